#include "cfgman/maintenance/table_maintenance.h"

#include <string>

namespace cfgman {
namespace {

using T = ManagerTables;

const MaintenanceTable kNodes{store::Table::Nodes, &T::TableNodes, {&T::TableNodes2}};
const MaintenanceTable kGroups{store::Table::Groups, &T::TableGroups, {&T::TableGroups2}};
const MaintenanceTable kReceived{store::Table::Received, &T::TableReceived, {}};
const MaintenanceTable kActions{store::Table::Actions, &T::TableActions, {&T::TableAgentActions}};
const MaintenanceTable kPending{store::Table::Pending, &T::TablePending, {}};
const MaintenanceTable kSent{store::Table::Sent, &T::TableSent, {}};
const MaintenanceTable kOut{store::Table::Outbox, &T::TableOut, {}};
const MaintenanceTable kRules{store::Table::Rules, &T::TableRules, {}};
const MaintenanceTable kAgents{store::Table::Agents, &T::TableAgents2, {&T::TableAgents}};

// Opens the cursors closed for a table again, shared, and links every cursor
// as at start. When that fails too the window cannot keep half its cursors:
// all of them are closed and the error goes on.
void reopen(ManagerTables& tables, const MaintenanceTable& m, const std::string& folder,
            const std::string& file) {
  try {
    tables.*m.working = xbase::Cursor::open(folder, file, xbase::OpenMode::Shared);
    for (MaintenanceTable::Slot s : m.others) tables.*s = xbase::Cursor::open(folder, file, xbase::OpenMode::Shared);
    tables.link();
  } catch (...) {
    tables.close();
    throw;
  }
}

}  // namespace

const std::vector<MaintenanceTable>& reindexOrder() {
  static const std::vector<MaintenanceTable> order{kNodes, kGroups, kReceived, kActions, kPending,
                                                   kSent,  kOut,    kRules,    kAgents};
  return order;
}

const std::vector<MaintenanceTable>& compressOrder() {
  static const std::vector<MaintenanceTable> order{kNodes, kGroups, kReceived, kPending,
                                                   kRules, kSent,   kOut,      kAgents};
  return order;
}

void maintainTable(ManagerTables& tables, const MaintenanceTable& m,
                   const std::function<void(xbase::Cursor&)>& work) {
  // The table is opened again where the window found it at start (the
  // database folder of the settings may have changed since), under the
  // spelling its file has there.
  const std::string folder = tables.folder;
  const std::string file = (tables.*m.working)->fileName();
  for (MaintenanceTable::Slot s : m.others) (tables.*s).reset();
  (tables.*m.working).reset();
  try {
    auto exclusive = xbase::Cursor::open(folder, file, xbase::OpenMode::Exclusive);
    work(*exclusive);
  } catch (...) {
    reopen(tables, m, folder, file);
    throw;
  }
  reopen(tables, m, folder, file);
}

void createTags(xbase::Cursor& c, store::Table table) {
  for (const xbase::TagDef& tag : store::tableDef(table).tags) c.createTag(tag.name, tag.name, tag.unique);
}

void reindexTables(ManagerTables& tables) {
  for (const MaintenanceTable& m : reindexOrder())
    maintainTable(tables, m, [&](xbase::Cursor& c) { createTags(c, m.table); });
}

void compressTables(ManagerTables& tables) {
  for (const MaintenanceTable& m : compressOrder()) maintainTable(tables, m, [](xbase::Cursor& c) { c.pack(); });
}

}  // namespace cfgman
