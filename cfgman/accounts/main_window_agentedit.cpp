// The main window's agent handlers: A1Click runs the agent wizard and writes
// the new agent file; btnAgentsModifyClick opens the selected agent of the
// Agents tab in the properties dialog and writes it back on OK. Both
// dialogs test their agent with the account of the tree's current node, and
// their action dialogs' "&Create New" opens a new template editor.
#include <QCoreApplication>

#include "cfgman/accounts/main_window.h"
#include "cfgman/agentedit/agent_properties.h"
#include "cfgman/agentedit/new_agent_wizard.h"
#include "cfgman/status/operator_dialogs.h"
#include "platform/system/error.h"
#include "store/agentfile.h"
#include "store/schema.h"
#include "store/settings.h"

namespace cfgman {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The account of the tree's current node (an account, or the account an
// attachment belongs to), read from NODES.DBF through a cursor of its own so
// that the window's cursors stay where they are. No such node: no account.
agentrun::DryRunAccount treeAccount(const QTreeWidget* tree, const std::string& databaseFolder) {
  const QTreeWidgetItem* node = tree->currentItem();
  std::optional<NodeKind> kind = TfrmMain::kindOf(node);
  if (kind == NodeKind::Agent) kind = TfrmMain::kindOf(node = node->parent());
  if (kind != NodeKind::Account) return {};
  const auto recno = static_cast<uint32_t>(node->data(0, TfrmMain::RecnoRole).toULongLong());
  auto nodes = store::openTable(databaseFolder, store::Table::Nodes);
  nodes->go(recno);  // a row marked deleted leaves the cursor off any row
  if (nodes->recno() != recno)
    throw sys::Error("The account " + node->text(0).toStdString() + " selected in the tree has been deleted");
  return agentrun::DryRunAccount{nodes->getString("UNIQUE_ID"), nodes->getString("NODE"),
                                 nodes->getString("ADDRESS"), nodes->getString("SMTPADDRES")};
}

// What the dialogs' "Test..." buttons use: the account is read when a test
// runs, so an unreadable table only matters to a test. It is read from the
// folder of the window's open tables, whose record numbers the tree carries
// (a database folder changed in the preferences only counts from the next
// start).
std::string tablesFolder(TfrmMain& w) { return w.tables().isOpen() ? w.tables().folder : w.DatabasePath; }

AgentTestContext testContext(const QTreeWidget* tree, const std::string& databaseFolder, const QString& name) {
  AgentTestContext c;
  c.agentName = name;
  c.account = [tree, databaseFolder] { return treeAccount(tree, databaseFolder); };
  return c;
}

}  // namespace

void TfrmMain::A1Click() {
  pageControlMain->setCurrentWidget(TSagents);
  PlaySoundEffect("newitem.wav");
  TfrmNewAgent wizard(this);
  wizard.entries().templatesPath = q(TemplatesPath);
  wizard.entries().testContext = testContext(treeMain, tablesFolder(*this), "(new agent)");
  wizard.entries().onCreateNew = [this] { MailMessageTemplate1Click(); };
  if (dialogs().runModal(wizard) != QDialog::Accepted) return;
  const std::string name = wizard.agentName().toStdString();
  store::saveMessageAgent(store::agentFilePath(AgentsPath, name), wizard.entries().agent());
  QCoreApplication::processEvents();
}

void TfrmMain::btnAgentsModifyClick() {
  const QList<QTreeWidgetItem*> selected = lstVAgents->selectedItems();
  if (selected.isEmpty()) return;
  const std::string path = store::agentFilePath(AgentsPath, selected.first()->text(0).toStdString());

  TfrmAgentProperties dlg(this);
  dlg.entries().templatesPath = q(TemplatesPath);
  dlg.entries().testContext = testContext(treeMain, tablesFolder(*this), selected.first()->text(0));
  dlg.entries().onCreateNew = [this] { MailMessageTemplate1Click(); };
  store::AgentFile agent;
  try {
    agent = store::readAgentFile(path);
  } catch (const std::exception& e) {
    // An unreadable file opens with empty lists; OK writes it anew.
    AppException(QString::fromUtf8(e.what()));
    agent = store::AgentFile{};
  }
  if (agent.agentType == "MESSAGE") dlg.entries().load(agent);
  QCoreApplication::processEvents();
  if (dialogs().runModal(dlg) != QDialog::Accepted) return;
  store::saveMessageAgent(path, dlg.entries().agent());
}

}  // namespace cfgman
