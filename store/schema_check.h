// The layout of a table file compared with the store's own table of that
// name: every column the store's table has must be there with the same type
// (widths may differ: installations supply their own table files, and values
// are cut to the column), and its index must hold every tag of the store's
// table (an index rebuild that was stopped can leave tags out). Used by the
// maintenance tool's check and by the processor's check at start.
//
// Contract: never raises; each fault is one line naming the column. A table
// that cannot be opened, or that is none of the store's tables, gives no
// line here (the table check reports what keeps it from opening).
#pragma once

#include <string>
#include <vector>

namespace store {

std::vector<std::string> layoutFaults(const std::string& dbFolder, const std::string& fileName);

// The store's tables that have no file in the folder, by their file names.
std::vector<std::string> missingTables(const std::string& dbFolder);

}  // namespace store
