/*
 * Lays out the Restriction Properties dialog: an explanation, the name box, the shared condition
 * controls in "Criteria" without the all-messages note, the two answers in "Action", then OK and
 * Cancel. Changes of the condition list's index drive showPanel, and each non-spontaneous show
 * does so again. load and apply add the RULE name to what RestrictionControls reads and writes.
 */
#include "cfgman/rules/rule_properties.h"

#include "cfgman/rules/dialog_widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace cfgman {

TfrmRuleProp::TfrmRuleProp(QWidget* parent) : QDialog(parent) {
  setObjectName("frmRuleProp");
  setWindowTitle("Restriction Properties");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      wrappedLabel(this,
                   "Restrictions are evaluated to determine what mesages Karvix will deal with in "
                   "a given mailbox.  "
                   "Restrictions do not peform handling of mail except for deciding whether to "
                   "retrieve and/or remove "
                   "messages from the mail server.  In order for a message to be processed by the "
                   "automated agents, it must "
                   "be retrived first -- restrictions decide which messages to retrieve."));

  auto* nameLabel = new QLabel("Restriction Name", this);
  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  // 49 characters, the same limit as the wizard's name box.
  edtName->setMaxLength(49);
  nameLabel->setBuddy(edtName);
  layout->addWidget(nameLabel);
  layout->addWidget(edtName);

  auto* criteria = new QGroupBox("Criteria", this);
  auto* cl = new QVBoxLayout(criteria);
  controls.buildCondition(criteria, cl, false);
  layout->addWidget(criteria);

  auto* action = new QGroupBox("Action", this);
  auto* al = new QVBoxLayout(action);
  controls.buildAnswers(action, al, "Retreive from server?", "Remove from server?");
  layout->addWidget(action);

  const OkCancel b = addOkCancel(this, layout);
  btnOK = b.ok;
  btnCancel = b.cancel;
  // Connected after buildCondition, so the initial unselection there does not reach the slot;
  // buildCondition shows the right panels itself.
  connect(controls.cmbCondition, &QComboBox::currentIndexChanged, this,
          &TfrmRuleProp::cmbConditionChange);
  FormCreate();
}

// The lists start with their offered entries (made with the controls); the
// condition stays unselected until a restriction is loaded.
void TfrmRuleProp::FormCreate() {
  // Both answers start at YES; a later load replaces them with the stored answers.
  controls.cmbAction1->setCurrentText("YES");
  controls.cmbAction2->setCurrentText("YES");
}

void TfrmRuleProp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimized window;
  // only a show made by the program refreshes the panels.
  if (!event->spontaneous()) FormShow();
}

void TfrmRuleProp::FormShow() { cmbConditionChange(); }

void TfrmRuleProp::cmbConditionChange() { controls.showPanel(); }

void TfrmRuleProp::load(const Restriction& r) {
  edtName->setText(QString::fromStdString(r.rule));
  controls.load(r);
}

void TfrmRuleProp::apply(Restriction& r) const {
  r.rule = edtName->text().toStdString();
  controls.apply(r);
}

}  // namespace cfgman
