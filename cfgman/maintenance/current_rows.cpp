#include "cfgman/maintenance/current_rows.h"

namespace cfgman {
namespace {

std::string keyOf(xbase::Cursor& c) { return c.recno() ? c.getString("UNIQUE_ID") : std::string(); }

// Walks the view (a handful of rows) to the first row with the key.
void standOn(xbase::Cursor& c, const std::string& key) {
  c.first();
  if (key.empty()) return;
  for (; !c.eof(); c.next())
    if (c.getString("UNIQUE_ID") == key) return;
  c.first();
}

}  // namespace

CurrentRows rememberCurrentRows(ManagerTables& t) {
  return {keyOf(*t.TableGroups2), keyOf(*t.TableNodes2), keyOf(*t.TableAgents2)};
}

void restoreCurrentRows(ManagerTables& t, const CurrentRows& rows) {
  standOn(*t.TableGroups2, rows.group);
  standOn(*t.TableNodes2, rows.node);
  standOn(*t.TableAgents2, rows.agent);
}

}  // namespace cfgman
