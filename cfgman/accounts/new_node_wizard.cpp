/*
 * Builds the seven-page mail account wizard, copies values between its fields as the user types,
 * and collects the entries into a NewAccountInput. Each page comes from WizardPage::make with a
 * title and paragraphs of explanation, and local helpers stack labelled fields on the page's
 * layout. Page one counts as complete only while the account name is non-empty. The identity page
 * derives the username from the e-mail address. Each time the program shows the wizard, the next
 * processing date and time are reset to now. Callers read selectedGroup() and input() once the
 * wizard is done.
 */
#include "cfgman/accounts/new_node_wizard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>

#include "cfgman/status/wizard_page.h"
#include "platform/system/clock.h"
#include "platform/system/format_datetime.h"

namespace cfgman {
namespace {

using Page = WizardPage;
constexpr auto makePage = &WizardPage::make;

// Puts the label above the line edit. As buddy, the edit receives focus from the label's &
// shortcut.
QLineEdit* makeField(Page* p, const QString& label, const char* name) {
  auto* e = new QLineEdit(p);
  e->setObjectName(name);
  auto* l = new QLabel(label, p);
  l->setBuddy(e);
  p->layout()->addWidget(l);
  p->layout()->addWidget(e);
  return e;
}

// Like makeField but with a YES/NO combo box; YES is first, so it is the initial choice.
QComboBox* yesNo(Page* p, const QString& label, const char* name) {
  auto* c = new QComboBox(p);
  c->setObjectName(name);
  c->addItems({"YES", "NO"});
  auto* l = new QLabel(label, p);
  l->setBuddy(c);
  p->layout()->addWidget(l);
  p->layout()->addWidget(c);
  return c;
}

// Moves a short field out of its own row into a row with its unit after it
// ("10 Minutes"), the field as wide as `widest` needs.
void besideUnit(Page* p, QLineEdit* field, QLabel* unit, const QString& widest) {
  p->layout()->removeWidget(field);
  auto* row = new QHBoxLayout;
  // The field is as wide as the sample text plus 16 pixels for frame and margins; with "0000" it
  // fits four digits.
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(widest) + 16);
  row->addWidget(field);
  row->addWidget(unit);
  row->addStretch(1);
  // addLayout exists only on box layouts, so the page layout must be a QVBoxLayout; the new row
  // goes to the end of the page.
  static_cast<QVBoxLayout*>(p->layout())->addLayout(row);
}

}  // namespace

TfrmNewNode::TfrmNewNode(QWidget* parent) : QWizard(parent) {
  setObjectName("frmNewNode");
  setWindowTitle("Mail Account Wizard");
  // Page one shows no Back button, since there is nothing before it.
  setOptions(QWizard::NoBackButtonOnStartPage);
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::NextButton, "Next >");
  setButtonText(QWizard::FinishButton, "&Finish");
  setButtonText(QWizard::CancelButton, "Cancel");

  Page* p1 = makePage(this, PageName, "Account Name",
                  {"Enter a descriptive name for the new account.  This name can be a real persons name, a "
                   "department name or a name that accurately reflects the function and/or rules of the account.",
                   "This is the name that Karvix will use to identify this account on the accounts list."});
  edtNodeName = makeField(p1, "&Account Name:", "edtNodeName");
  // The Next button on page one depends on this. nameChanged calls p1->changed() so the check runs
  // again as the name is typed.
  p1->complete = [this] { return WizPage1DoneQuery(); };

  Page* p2 = makePage(this, PageGroup, "Select a Group", {"Select a group to place the new account."});
  lstGroups = new QListWidget(p2);
  lstGroups->setObjectName("lstGroups");
  // Several groups can be selected, but selectedGroup() returns only the first.
  lstGroups->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* lg = new QLabel("&Available Groups", p2);
  lg->setBuddy(lstGroups);
  p2->layout()->addWidget(lg);
  p2->layout()->addWidget(lstGroups);

  Page* p3 = makePage(this, PageServer, "Server Information",
                  {"Please enter the following server addresses.  If they are on your local network, you may "
                   "just put the computer name.",
                   "(mail.example.com)",
                   "These addresses are often the same.  But can be different.  Check with the Internet "
                   "Service Provider (ISP) to be sure."});
  edtSMTP = makeField(p3, "&SMTP Server Address (Outgoing Mail):", "edtSMTP");
  edtPOP = makeField(p3, "&POP Server Address (Incoming Mail);", "edtPOP");

  Page* p4 = makePage(this, PageLogin, "Login Information", {"Please enter the login information for this account."});
  edtUsername = makeField(p4, "&Username", "edtUsername");
  edtPassword = makeField(p4, "&Password ", "edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);

  Page* p5 = makePage(this, PageIdentity, "Identification",
                  {"This is the real name that people will see when receiving mail sent from this account.",
                   "This is the full e-mail address that people will reply to when receiving mail from this "
                   "node. (someone@example.com)"});
  edtRealName = makeField(p5, "&Sender name:", "edtRealName");
  edtEmail = makeField(p5, "&E-Mail Address:", "edtEmail");
  // The check runs both on entering and on leaving the identity page. It always returns true, so
  // it never blocks leaving the page.
  p5->enter = [this] { EPWizardPage3DoneQuery(); };
  p5->leave = [this] { return EPWizardPage3DoneQuery(); };

  Page* p6 = makePage(this, PageInterval, "Processing Interval",
                  {"When automated processing is ON, the following information will be used to determine the "
                   "interval at which this account will be checked."});
  edtMins = makeField(p6, "This account's mail will be &processed every", "edtMins");
  edtMins->setText("10");
  // The "processed every" label stays above, and the field moves into a row followed by "Minutes".
  besideUnit(p6, edtMins, new QLabel("Minutes", p6), "0000");
  p6->layout()->addWidget(new QLabel("Starting:", p6));
  MedtNextDate = makeField(p6, "Next Processing &Date:", "MedtNextDate");
  // Six digits are required, laid out as mm/dd/yy to match the text FormShow writes; _ marks empty
  // positions.
  MedtNextDate->setInputMask("99/99/99;_");
  MedtNextTime = makeField(p6, "Next Processing &Time:", "MedtNextTime");
  // The first hour digit is optional (0), so a single-digit hour fits. The > makes the two
  // required letters upper case.
  MedtNextTime->setInputMask("09:99>AA;_");
  // The date and time boxes are as wide as what they hold.
  for (QLineEdit* e : {MedtNextDate, MedtNextTime})
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance("00/00/00WW") + 16);

  Page* p7 = makePage(this, PageControl, "Control Restriction",
                  {"The Control Restriction determines what is done by default with the messages found on the "
                   "server.  Further restrictions can deal with different messages in different ways.",
                   "Exclusions and additional restrictions are set up through the account's Properties after "
                   "this wizard.",
                   "All Messages on Server"});
  cmbAction1 = yesNo(p7, "&Retreive from server?", "cmbAction1");
  cmbAction2 = yesNo(p7, "&Delete from server after retreival", "cmbAction2");
  auto* note = new QLabel(
      "NOTE:  The normal setting is YES for both options.  Do not change these unless Karvix will not be "
      "the main mail retriever for this account.",
      p7);
  note->setWordWrap(true);
  p7->layout()->addWidget(note);

  // A change to any of these four fields copies the account name into the sender name, not just a
  // change to the name itself. It also asks page one to check again.
  auto nameChanged = [this, p1] {
    edtNodeNameChange();
    p1->changed();
  };
  for (QLineEdit* e : {edtNodeName, edtPOP, edtUsername, edtPassword})
    connect(e, &QLineEdit::textChanged, this, nameChanged);
  // Typing in SMTP overwrites POP. That change fires POP's textChanged, so nameChanged also runs.
  connect(edtSMTP, &QLineEdit::textChanged, this, &TfrmNewNode::edtSMTPChange);
}

void TfrmNewNode::showEvent(QShowEvent* event) {
  QWizard::showEvent(event);
  // Only shows the program asks for, not ones from the window system. So the date and time are
  // refreshed each time the wizard is opened.
  if (!event->spontaneous()) FormShow();
}

void TfrmNewNode::FormShow() {
  const sys::DateTime now = sys::now();
  // These formats give the same layout as the input masks on these fields.
  MedtNextDate->setText(QString::fromStdString(sys::formatDateTime("mm/dd/yy", now)));
  MedtNextTime->setText(QString::fromStdString(sys::formatDateTime("hh:nnampm", now)));
}

bool TfrmNewNode::WizPage1DoneQuery() const { return !edtNodeName->text().isEmpty(); }

void TfrmNewNode::edtNodeNameChange() { edtRealName->setText(edtNodeName->text()); }

void TfrmNewNode::edtSMTPChange() { edtPOP->setText(edtSMTP->text()); }

bool TfrmNewNode::EPWizardPage3DoneQuery() {
  const QString mail = edtEmail->text();
  if (!mail.isEmpty()) {
    const int at = mail.indexOf('@');
    edtUsername->setText(at < 0 ? QString() : mail.left(at));
  }
  return true;
}

void TfrmNewNode::NewNodeWizFinishClick() { accept(); }

void TfrmNewNode::NewNodeWizCancelClick() { reject(); }

QString TfrmNewNode::selectedGroup() const {
  const QList<QListWidgetItem*> sel = lstGroups->selectedItems();
  // Only the first selected item counts; the result is an empty string when nothing is selected.
  return sel.isEmpty() ? QString() : sel.front()->text();
}

// Copies each field's text with no checks. Minutes and time are trimmed of surrounding spaces, and
// the combo boxes give "YES" or "NO".
NewAccountInput TfrmNewNode::input() const {
  NewAccountInput in;
  in.name = edtNodeName->text().toStdString();
  in.smtp = edtSMTP->text().toStdString();
  in.pop = edtPOP->text().toStdString();
  in.login = edtUsername->text().toStdString();
  in.password = edtPassword->text().toStdString();
  in.email = edtEmail->text().toStdString();
  in.minutes = edtMins->text().trimmed().toStdString();
  in.nextDate = MedtNextDate->text().toStdString();
  in.nextTime = MedtNextTime->text().trimmed().toStdString();
  in.retrieve = cmbAction1->currentText().toStdString();
  in.deleteAfter = cmbAction2->currentText().toStdString();
  return in;
}

}  // namespace cfgman
