// The main window's Agents tab: the agent list of the agents folder, its
// toolbar and pop-up menu, and attaching agents to accounts and detaching
// them.
#include <QToolBar>
#include <QVBoxLayout>

#include "cfgman/accounts/main_window.h"

namespace cfgman {

void TfrmMain::buildAgentsTab() {
  auto* layout = new QVBoxLayout(TSagents);
  auto* bar = new QToolBar(TSagents);
  bar->addAction("New");
  bar->addAction("Modify");
  bar->addAction("Delete");
  layout->addWidget(bar);
  lstVAgents = new QTreeWidget(TSagents);
  lstVAgents->setObjectName("lstVAgents");
  lstVAgents->setRootIsDecorated(false);
  layout->addWidget(lstVAgents, 1);
}

void TfrmMain::connectAgentsArea() {}

void TfrmMain::RefreshAgents() {}

void TfrmMain::mnuAttachClick() {}

void TfrmMain::mnuDetachClick() {}

}  // namespace cfgman
