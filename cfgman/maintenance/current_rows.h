// The rows the current-row cursors (TableGroups2, TableNodes2, TableAgents2)
// stand on, remembered by key so that they can be found again after the
// cursors were closed and reopened and record numbers changed (compressing
// renumbers the rows after a deleted one). A row that is gone leaves its
// cursor on its first row.
#pragma once

#include <string>

#include "cfgman/accounts/manager_tables.h"

namespace cfgman {

struct CurrentRows {
  std::string group, node, agent;  // UNIQUE_ID; empty when off any row
};

CurrentRows rememberCurrentRows(ManagerTables& tables);
void restoreCurrentRows(ManagerTables& tables, const CurrentRows& rows);

}  // namespace cfgman
