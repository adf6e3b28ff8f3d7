// TfrmModify: the dialog, its server and agents tabs, and the account texts.
#include "cfgman/properties/modify_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "cfgman/properties/modify_widgets.h"
#include "cfgman/rules/tip_panel.h"
#include "platform/xbase/cursor.h"

namespace cfgman {
namespace {

constexpr int RecnoRole = Qt::UserRole;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TfrmModify::TfrmModify(QWidget* parent) : QDialog(parent) {
  setObjectName("frmModify");
  setWindowTitle("Modify Account Properties");
  auto* layout = new QVBoxLayout(this);
  pageControl = new QTabWidget(this);
  pageControl->setObjectName("pageControl");
  layout->addWidget(pageControl, 1);
  buildServerTab();
  buildScheduleTab();
  TSrules = new TRulesPage;
  pageControl->addTab(TSrules, "Message Retrieval Restrictions");
  TSrules->onEmpty = [this] { pageControl->setCurrentWidget(TSrules); };
  buildAgentsTab();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmModify::buildServerTab() {
  TSserver = tabPage(pageControl, "Server / Log on",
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
  static_cast<QVBoxLayout*>(TSserver->layout())->addLayout(form, 1);
}

void TfrmModify::buildAgentsTab() {
  TSagents = tabPage(pageControl, "Agents",
                     {"Agents are the heart of Karvix.  They exist to automate the e-mail handling process, they "
                      "perform the \"grunt\" work for you.",
                      "The architecture of an agent is simple.  Define one or more Triggers (what makes the agent "
                      "go), and then define one or more \"actions\" that will occur when the agent is triggered.",
                      "The following agents are working on this account:"});
  auto* row = new QHBoxLayout;
  lstVAttachedAgents = new QTreeWidget(TSagents);
  lstVAttachedAgents->setObjectName("lstVAttachedAgents");
  lstVAttachedAgents->setRootIsDecorated(false);
  lstVAttachedAgents->setHeaderLabels({"Attached Agents"});
  lstVAttachedAgents->setColumnWidth(0, 300);
  lstVAttachedAgents->setSelectionMode(QAbstractItemView::SingleSelection);
  row->addWidget(lstVAttachedAgents, 1);
  auto* buttons = new QVBoxLayout;
  btnAttachAgent = new QPushButton("&Attach Agent", TSagents);
  btnDetatchAgent = new QPushButton("&Detatch Agent", TSagents);
  for (QPushButton* b : {btnAttachAgent, btnDetatchAgent}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  row->addLayout(buttons);
  auto* l = static_cast<QVBoxLayout*>(TSagents->layout());
  l->addLayout(row, 1);
  l->addWidget(tipPanel(TSagents, {"To Create a new Agent go to the main screen and select File | New | Agent."}));

  connect(lstVAttachedAgents, &QTreeWidget::itemSelectionChanged, this, &TfrmModify::lstVAttachedAgentsChange);
  connect(btnAttachAgent, &QPushButton::clicked, this, &TfrmModify::btnAttachAgentClick);
  connect(btnDetatchAgent, &QPushButton::clicked, this, &TfrmModify::btnDetatchAgentClick);
}

void TfrmModify::setAccount(xbase::Cursor* rules, xbase::Cursor* agents, const std::string& accountId) {
  TSrules->setAccount(rules, accountId);
  agents_ = agents;
  accountId_ = accountId;
}

void TfrmModify::setFields(const AccountFields& f) {
  edtName->setText(q(f.node));
  MemoComments->setPlainText(q(f.notes));
  edtAddress->setText(q(f.address));
  edtSMTPAddress->setText(q(f.smtpAddress));
  edtPopAddress->setText(q(f.popAddress));
  edtUserName->setText(q(f.login));
  edtPassword->setText(q(f.password));
}

AccountFields TfrmModify::fields() const {
  AccountFields f;
  f.node = edtName->text().toStdString();
  f.notes = MemoComments->toPlainText().toStdString();
  f.address = edtAddress->text().toStdString();
  f.smtpAddress = edtSMTPAddress->text().toStdString();
  f.popAddress = edtPopAddress->text().toStdString();
  f.login = edtUserName->text().toStdString();
  f.password = edtPassword->text().toStdString();
  return f;
}

void TfrmModify::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmModify::FormShow() {
  calChange();
  RefreshRules();
}

void TfrmModify::RefreshAttachedAgents() {
  lstVAttachedAgents->clear();
  if (!agents_ || accountId_.empty()) return;
  // The walk passes over the cursor; it is put back where it stood.
  const uint32_t stood = agents_->recno();
  agents_->refresh();
  for (bool found = agents_->seek(accountId_); found && !agents_->eof(); agents_->next()) {
    if (agents_->getString("LINK_ID") != accountId_) break;
    auto* item = new QTreeWidgetItem(lstVAttachedAgents, {q(agents_->getString("AGENT"))});
    item->setData(0, RecnoRole, agents_->recno());
  }
  if (stood) agents_->go(stood);
}

void TfrmModify::lstVAttachedAgentsChange() {
  const QList<QTreeWidgetItem*> sel = lstVAttachedAgents->selectedItems();
  if (!sel.isEmpty() && agents_) agents_->go(sel.front()->data(0, RecnoRole).toUInt());
}

void TfrmModify::btnAttachAgentClick() {
  if (attachAgent) attachAgent();
  RefreshAttachedAgents();
}

void TfrmModify::btnDetatchAgentClick() {
  const QList<QTreeWidgetItem*> sel = lstVAttachedAgents->selectedItems();
  if (sel.isEmpty()) return;
  if (agents_) agents_->go(sel.front()->data(0, RecnoRole).toUInt());
  if (detachAgent) detachAgent();
  RefreshAttachedAgents();
}

}  // namespace cfgman
