// TfrmModify: the dialog, its server and agents tabs, and the account texts.
#include "cfgman/properties/modify_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "cfgman/properties/modify_widgets.h"
#include "cfgman/rules/dialog_widgets.h"
#include "platform/xbase/cursor.h"

namespace cfgman {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Tabs are added in the order server, schedule, restrictions, agents, which is the order of the
// tab bar; the OK and Cancel buttons come last, below the tabs.
TfrmModify::TfrmModify(QWidget* parent) : QDialog(parent) {
  setObjectName("frmModify");
  setWindowTitle("Modify Account Properties");
  auto* layout = new QVBoxLayout(this);
  pageControl = new QTabWidget(this);
  pageControl->setObjectName("pageControl");
  // All four tabs stay in sight: the dialog is as wide as its tab captions.
  pageControl->setUsesScrollButtons(false);
  layout->addWidget(pageControl, 1);
  buildServerTab();
  buildScheduleTab();
  TSrules = new TRulesPage;
  pageControl->addTab(TSrules, "Message Retrieval Restrictions");
  // Whenever the restriction page calls onEmpty, that page is brought to the front of the tabs.
  TSrules->onEmpty = [this] { pageControl->setCurrentWidget(TSrules); };
  buildAgentsTab();

  const OkCancel b = addOkCancel(this, layout);
  btnOK = b.ok;
  btnCancel = b.cancel;
}

void TfrmModify::buildServerTab() {
  TSserver = tabPage(
      pageControl, "Server / Log on",
      {"These settings control the identifying name, reply-to address and login information that "
       "will be used when sending or retrieving mail from this account."});
  auto* form = new QFormLayout;
  edtName = labelledEdit(TSserver, form, "&Account Name", "edtName");
  MemoComments = new QPlainTextEdit(TSserver);
  MemoComments->setObjectName("MemoComments");
  addLabelled(form, "&Detail and Comments", MemoComments);
  edtAddress = labelledEdit(TSserver, form, "&E-Mail Address", "edtAddress");
  edtSMTPAddress = labelledEdit(TSserver, form, "&SMTP Server Address", "edtSMTPAddress");
  edtPopAddress = labelledEdit(TSserver, form, "&POP Server Address:", "edtPopAddress");
  edtUserName = labelledEdit(TSserver, form, "&Username", "edtUserName");
  edtPassword = labelledEdit(TSserver, form, "Pass&word", "edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  // tabPage gives each page a QVBoxLayout, which makes this cast hold; the stretch of 1 lets the
  // form take the spare height below the texts.
  static_cast<QVBoxLayout*>(TSserver->layout())->addLayout(form, 1);
  // Typing starts in the account's name rather than on the tab bar.
  edtName->setFocus();
}

void TfrmModify::buildAgentsTab() {
  TSagents = tabPage(
      pageControl, "Agents",
      {"Agents are the heart of Karvix.  They exist to automate the e-mail handling process, they "
       "perform the \"grunt\" work for you.",
       "The architecture of an agent is simple.  Define one or more Triggers (what makes the agent "
       "go), and then define one or more \"actions\" that will occur when the agent is triggered.",
       "The following agents are working on this account:"});
  btnAttachAgent = new QPushButton("&Attach Agent", TSagents);
  btnDetatchAgent = new QPushButton("&Detatch Agent", TSagents);
  auto* l = static_cast<QVBoxLayout*>(TSagents->layout());
  lstVAttachedAgents = recordList(TSagents, l, "lstVAttachedAgents", "Attached Agents", 300,
                                  {btnAttachAgent, btnDetatchAgent});
  l->addWidget(tipPanel(
      TSagents, {"To Create a new Agent go to the main screen and select File | New | Agent."}));

  // Selecting a row moves the attachment cursor to it, so the main window's operations find that
  // row current.
  connect(lstVAttachedAgents, &QTreeWidget::itemSelectionChanged, this,
          &TfrmModify::lstVAttachedAgentsChange);
  connect(btnAttachAgent, &QPushButton::clicked, this, &TfrmModify::btnAttachAgentClick);
  connect(btnDetatchAgent, &QPushButton::clicked, this, &TfrmModify::btnDetatchAgentClick);
}

void TfrmModify::setAccount(xbase::Cursor* rules, xbase::Cursor* agents,
                            const std::string& accountId) {
  // The rules cursor goes to the restriction page; only the attachment cursor and the key are kept
  // here, for RefreshAttachedAgents.
  TSrules->setAccount(rules, accountId);
  agents_ = agents;
  accountId_ = accountId;
}

namespace {

// The one-line boxes of the first tab and the account texts they show.
const std::pair<QLineEdit * TfrmModify::*, std::string AccountFields::*> kBoxes[] = {
    {&TfrmModify::edtName, &AccountFields::node},
    {&TfrmModify::edtAddress, &AccountFields::address},
    {&TfrmModify::edtSMTPAddress, &AccountFields::smtpAddress},
    {&TfrmModify::edtPopAddress, &AccountFields::popAddress},
    {&TfrmModify::edtUserName, &AccountFields::login},
    {&TfrmModify::edtPassword, &AccountFields::password}};

}  // namespace

void TfrmModify::setFields(const AccountFields& f) {
  // kBoxes pairs each line edit with its account text, so setFields and fields() move the same six
  // values; the notes go through the multi-line box separately.
  for (const auto& [box, member] : kBoxes) (this->*box)->setText(q(f.*member));
  MemoComments->setPlainText(q(f.notes));
}

AccountFields TfrmModify::fields() const {
  AccountFields f;
  for (const auto& [box, member] : kBoxes) f.*member = (this->*box)->text().toStdString();
  f.notes = MemoComments->toPlainText().toStdString();
  return f;
}

void TfrmModify::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore from minimised, so only a
  // show() call refreshes the date texts and the restrictions.
  if (!event->spontaneous()) FormShow();
}

void TfrmModify::FormShow() {
  calChange();
  RefreshRules();
}

void TfrmModify::RefreshAttachedAgents() {
  lstVAttachedAgents->clear();
  // With no cursor or no account key the list stays empty.
  if (!agents_ || accountId_.empty()) return;
  // The walk passes over the cursor; it is put back where it stood.
  const uint32_t stood = agents_->recno();
  agents_->refresh();
  // seek places the cursor on the first row with this key; rows sharing it follow in LINK_ID
  // order, so the walk stops at the first row of another account or at the end.
  for (bool found = agents_->seek(accountId_); found && !agents_->eof(); agents_->next()) {
    if (agents_->getString("LINK_ID") != accountId_) break;
    // Each item carries its record number, which selectedRecno later reads back.
    addRecordItem(lstVAttachedAgents, agents_->getString("AGENT"), agents_->recno());
  }
  // A record number of zero is not gone back to, leaving the cursor where the walk ended.
  if (stood) agents_->go(stood);
}

void TfrmModify::lstVAttachedAgentsChange() {
  const uint32_t recno = selectedRecno(lstVAttachedAgents);
  // A zero record number is taken as no selection and leaves the cursor in place.
  if (recno && agents_) agents_->go(recno);
}

void TfrmModify::btnAttachAgentClick() {
  // The list is read again even when no attach operation is set.
  if (attachAgent) attachAgent();
  RefreshAttachedAgents();
}

void TfrmModify::btnDetatchAgentClick() {
  const uint32_t recno = selectedRecno(lstVAttachedAgents);
  if (!recno) return;
  // detachAgent receives no row, so the selected one is made current on the cursor before it runs.
  if (agents_) agents_->go(recno);
  if (detachAgent) detachAgent();
  RefreshAttachedAgents();
}

}  // namespace cfgman
