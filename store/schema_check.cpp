/*
 * Compares a table file in the folder with the store's definition of that name: every defined
 * column must be present with the same type, and every defined tag must be in the index. Names
 * outside the store and files that will not open give no faults. An index that cannot be read
 * skips only the tag comparison.
 */
#include "store/schema_check.h"

#include <exception>

#include "platform/xbase/cursor.h"
#include "platform/xbase/file_names.h"
#include "store/schema.h"

namespace store {

std::vector<std::string> layoutFaults(const std::string& dbFolder, const std::string& fileName) {
  const xbase::TableDef* def = findTableDef(fileName);
  if (!def) return {};
  std::vector<xbase::FieldDef> have;
  std::vector<std::string> tags;
  bool indexReadable = true;
  try {
    auto table = xbase::Cursor::open(dbFolder, fileName);
    have = table->fields();
    try {
      tags = table->tagNames();
    } catch (const std::exception&) {
      indexReadable = false;  // the table check says why
    }
  } catch (const std::exception&) {
    return {};
  }
  std::vector<std::string> faults;
  for (const xbase::FieldDef& want : def->fields) {
    const xbase::FieldDef* found = nullptr;
    for (const xbase::FieldDef& f : have)
      if (xbase::equalNoCase(f.name, want.name)) found = &f;
    // The type is shown as its letter, as in "type C".
    const std::string wantType(1, char(want.type));
    if (!found)
      faults.push_back("Column '" + want.name + "' (type " + wantType + ") is missing");
    else if (found->type != want.type)
      faults.push_back("Column '" + want.name + "' has type " + std::string(1, char(found->type)) +
                       ", the store's table has type " + wantType);
  }
  if (indexReadable)
    for (const xbase::TagDef& want : def->tags) {
      bool found = false;
      for (const std::string& t : tags) found = found || xbase::equalNoCase(t, want.name);
      if (!found) faults.push_back("Tag '" + want.name + "' is missing from the index");
    }
  return faults;
}

std::vector<std::string> missingTables(const std::string& dbFolder) {
  std::vector<std::string> out;
  for (Table t : allTables()) {
    const std::string& name = tableDef(t).fileName;
    // Looked up without regard to case, as createStore does.
    if (xbase::findFile(dbFolder, name).empty()) out.push_back(name);
  }
  return out;
}

}  // namespace store
