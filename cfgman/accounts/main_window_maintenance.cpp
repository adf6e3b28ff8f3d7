// The main window's database maintenance commands: re-index and compress.
// Both work on the window's own cursors (cfgman/maintenance). Afterwards the
// tree is built again, since compressing renumbers rows and the tree's nodes
// carry record numbers, and the node selected before is selected again, which
// puts the current-row cursors back on it; a table that could not be had for
// itself is reported through AppException and the program goes on.
#include "cfgman/accounts/main_window.h"
#include "cfgman/maintenance/current_rows.h"
#include "cfgman/maintenance/table_maintenance.h"
#include "cfgman/maintenance/tree_place.h"

namespace cfgman {
namespace {

void runMaintenance(TfrmMain& w, void (*command)(ManagerTables&)) {
  if (!w.tables().isOpen()) return;
  const TreePlace place = placeOf(w.treeMain->currentItem(), TfrmMain::KindRole);
  const CurrentRows rows = rememberCurrentRows(w.tables());
  try {
    command(w.tables());
  } catch (const std::exception& e) {
    w.AppException(QString::fromUtf8(e.what()));
  }
  if (!w.tables().isOpen()) {
    // The tables could not even be opened shared again: no node may point
    // at them any longer.
    w.treeMain->clear();
    return;
  }
  w.populateGroups();
  restoreCurrentRows(w.tables(), rows);
  QTreeWidgetItem* node = findPlace(*w.treeMain, place, TfrmMain::KindRole);
  for (QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent()) p->setExpanded(true);
  if (w.treeMain->currentItem() == node) {
    w.treeMainChange(node);
  } else {
    w.treeMain->setCurrentItem(node);
  }
  // Started from another tab, whose commands follow its own selection.
  if (w.pageControlMain->currentWidget() != w.TSaccounts) w.pageControlMainChange(w.pageControlMain->currentIndex());
}

}  // namespace

void TfrmMain::connectMaintenanceArea() {
  connect(ReIndex1, &QAction::triggered, this, &TfrmMain::ReIndex1Click);
  connect(Compress1, &QAction::triggered, this, &TfrmMain::Pack1Click);
}

void TfrmMain::ReIndex1Click() { runMaintenance(*this, reindexTables); }

void TfrmMain::Pack1Click() { runMaintenance(*this, compressTables); }

}  // namespace cfgman
