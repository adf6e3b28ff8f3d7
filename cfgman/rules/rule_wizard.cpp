/*
 * Builds the three-page Restriction Wizard on the shared restriction controls: the condition with
 * its panels and the all-messages note, then the two answers, then a name page. The name page asks
 * EPWizardPage3DoneQuery whether it is complete, and every edit of the name makes it ask again, so
 * Finish is enabled only while a name is typed. restriction() reads the chosen values into a fresh
 * Restriction.
 */
#include "cfgman/rules/rule_wizard.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWizardPage>

namespace cfgman {
namespace {

// The name page is complete only while the wizard says so.
class NamePage : public QWizardPage {
 public:
  explicit NamePage(const TfrmRuleWiz* wizard) : wizard_(wizard) {}
  // QWizard enables Finish on this last page only while isComplete returns true.
  bool isComplete() const override { return wizard_->EPWizardPage3DoneQuery(); }

 private:
  const TfrmRuleWiz* wizard_;
};

QVBoxLayout* pageLayout(QWizardPage* page, const QString& heading, const QString& text) {
  page->setTitle(heading);
  auto* l = new QVBoxLayout(page);
  if (!text.isEmpty()) {
    auto* t = new QLabel(text, page);
    t->setWordWrap(true);
    l->addWidget(t);
  }
  return l;
}

}  // namespace

TfrmRuleWiz::TfrmRuleWiz(QWidget* parent) : QWizard(parent) {
  setObjectName("frmRuleWiz");
  setWindowTitle("Restriction Wizard");
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  // The condition page opens the wizard, so it shows no Back button.
  setOptions(QWizard::NoBackButtonOnStartPage);
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::NextButton, "Next >");
  setButtonText(QWizard::FinishButton, "&Finish");
  setButtonText(QWizard::CancelButton, "Cancel");

  auto* p1 = new QWizardPage;
  QVBoxLayout* l1 =
      pageLayout(p1, "Step 1: Choose a condition",
                 "This wizard will guide you through the process of creating a restriction. "
                 "Restrictions control if and how a message is retrieved for processing.");
  // true adds the note shown for "All messages".
  controls.buildCondition(p1, l1, true);
  l1->addStretch(1);
  setPage(PageCondition, p1);

  auto* p2 = new QWizardPage;
  QVBoxLayout* l2 =
      pageLayout(p2, "Step 2: Choose an action",
                 "Please select an action for the message header when this condition is met.");
  controls.buildAnswers(p2, l2, "Retrieve from server for agent processing?",
                        "Remove from server after retrieval?");
  l2->addStretch(1);
  setPage(PageAction, p2);

  auto* p3 = new NamePage(this);
  QVBoxLayout* l3 = pageLayout(p3, "Step 3: Name the restriction",
                               "Please enter a descriptive name for this restriction");
  edtName = new QLineEdit(p3);
  edtName->setObjectName("edtName");
  edtName->setMaxLength(49);
  l3->addWidget(edtName);
  auto* hint = new QLabel(
      "This name should describe the basic functionallity of this restriction for your reference.",
      p3);
  hint->setWordWrap(true);
  l3->addWidget(hint);
  l3->addStretch(1);
  setPage(PageName, p3);

  // Connected before FormCreate, so its selection of the first kind also reaches the slot.
  connect(controls.cmbCondition, &QComboBox::currentIndexChanged, this,
          &TfrmRuleWiz::cmbConditionChange);
  connect(edtName, &QLineEdit::textChanged, this, &TfrmRuleWiz::edtNameChange);
  FormCreate();
}

void TfrmRuleWiz::FormCreate() {
  controls.cmbCondition->setCurrentIndex(KindContains);
  // On the editable field list, this replaces the "Select a Field" prompt with the entry text
  // "From".
  controls.cmbField->setCurrentText("From");
  controls.cmbAction1->setCurrentText("YES");
  controls.cmbAction2->setCurrentText("YES");
  cmbConditionChange();
}

void TfrmRuleWiz::cmbConditionChange() { controls.showPanel(); }

bool TfrmRuleWiz::EPWizardPage3DoneQuery() const { return !edtName->text().isEmpty(); }

// Every change of the name makes the name page answer again whether
// Finish is allowed.
void TfrmRuleWiz::edtNameChange() { Q_EMIT page(PageName)->completeChanged(); }

void TfrmRuleWiz::EPWizard1FinishClick() { accept(); }

// Starts from an empty Restriction, so "All messages" leaves both values empty and no selected
// condition leaves COND empty. UNIQUE_ID and LINK_ID are left for the caller to write.
Restriction TfrmRuleWiz::restriction() const {
  Restriction r;
  r.rule = edtName->text().toStdString();
  controls.apply(r);
  return r;
}

}  // namespace cfgman
