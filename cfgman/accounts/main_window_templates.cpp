// The main window's Auto-Reply Templates tab: the templates of the
// templates folder, its toolbar and the message editors it opens.
#include <QToolBar>
#include <QVBoxLayout>

#include "cfgman/accounts/main_window.h"

namespace cfgman {

void TfrmMain::buildTemplatesTab() {
  auto* layout = new QVBoxLayout(TStemplates);
  auto* bar = new QToolBar(TStemplates);
  bar->addAction("New");
  bar->addAction("Modify");
  bar->addAction("Delete");
  layout->addWidget(bar);
  lstVTemplates = new QTreeWidget(TStemplates);
  lstVTemplates->setObjectName("lstVTemplates");
  lstVTemplates->setRootIsDecorated(false);
  layout->addWidget(lstVTemplates, 1);
}

void TfrmMain::connectTemplatesArea() {}

void TfrmMain::RefreshTemplates() {}

}  // namespace cfgman
