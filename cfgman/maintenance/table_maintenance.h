// Database maintenance on the main window's own cursors (ManagerTables):
// re-indexing and compressing the shared tables, one table after another in
// a fixed order, without questions or feedback.
//
// Each table needs its files for itself. The step for one table: close every
// cursor of the window on it, open the working cursor exclusive, do the work
// through it, close it, and open the closed cursors shared again, with their
// orders and detail links as at start; the reopened cursors stand on their
// first rows.
//
// An exclusive open fails while anyone else (another program such as the
// Agent Processor) has the table open. The cursors closed for that table are
// then opened again, so the program goes on working, and the engine's error
// is raised as sys::Error: the tables before it are done, the ones after it
// are not. Should even the shared reopening fail, every cursor is closed
// (ManagerTables::isOpen() is false) and that error is raised instead.
//
// Re-indexing creates each tag of the table (its key is the column of the
// same name, ascending, no condition, unique where the table list says so)
// in the structural index that bears the table's base name; creating a tag
// that exists builds it anew. ORGS.DBF is neither re-indexed nor compressed,
// and actions.DBF is not compressed.
#pragma once

#include <functional>
#include <vector>

#include "cfgman/accounts/manager_tables.h"
#include "store/schema.h"

namespace cfgman {

struct MaintenanceTable {
  using Slot = ManagerTables::Ptr ManagerTables::*;
  store::Table table;
  Slot working;
  std::vector<Slot> others;  // the window's other cursors on the table
};

// The tables in the order each command works through them.
const std::vector<MaintenanceTable>& reindexOrder();
const std::vector<MaintenanceTable>& compressOrder();

// The per-table step with `work` done on the exclusive working cursor.
void maintainTable(ManagerTables& tables, const MaintenanceTable& m,
                   const std::function<void(xbase::Cursor&)>& work);

// Creates the table's tags in their order (re-index).
void createTags(xbase::Cursor& c, store::Table table);

void reindexTables(ManagerTables& tables);
void compressTables(ManagerTables& tables);

}  // namespace cfgman
