/*
 * Implements the karvix-db command-line tool. run looks up the first argument among the
 * subcommands and passes the whole argument list on, so each command finds DIR at a[1] and TABLE,
 * if any, at a[2]. A command reports bad arguments by throwing UsageError, which run turns into
 * the usage text and exit code 2; sys::Error and other std::exception failures print one line and
 * give 1. Table names go through resolveTable to find a real file in DIR, and reindex, pack and
 * check use tablesOf to work on one named table or on every table of DIR.
 */
#include "tools/karvix-db/commands.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "platform/system/error.h"
#include "platform/xbase/cursor.h"
#include "platform/xbase/file_names.h"
#include "platform/xbase/table_check.h"
#include "store/schema.h"
#include "store/schema_check.h"

namespace karvixdb {

namespace {

const char* kUsage =
    "usage: karvix-db create DIR\n"
    "       karvix-db append DIR TABLE COLUMN=VALUE ...\n"
    "       karvix-db list DIR TABLE [--tag TAG] [--deleted]\n"
    "       karvix-db delete DIR TABLE RECNO\n"
    "       karvix-db reindex DIR [TABLE]\n"
    "       karvix-db pack DIR [TABLE]\n"
    "       karvix-db check DIR [TABLE]\n"
    "TABLE is a table file name of DIR, with or without .dbf, in any case.\n"
    "list prints the column names, then one line per row, tab-separated; dates\n"
    "as YYYY-MM-DD, line breaks as \\n, tabs as \\t. With --deleted, rows marked\n"
    "deleted are listed too, and a first column DELETED holds * for them.\n";

struct UsageError {};

// The table file of DIR that TABLE names.
std::string resolveTable(const std::string& dir, const std::string& table) {
  // A name that already ends in .dbf, in any case, is tried as given first. Otherwise, or when
  // that finds nothing, .dbf and then .DBF are appended: "orders" tries "orders.dbf", then
  // "orders.DBF". The size check keeps a bare ".dbf" from counting as a name with a suffix.
  std::string found;
  if (table.size() > 4 && xbase::equalNoCase(table.substr(table.size() - 4), ".dbf"))
    found = xbase::findFile(dir, table);
  if (found.empty()) found = xbase::findFile(dir, table + ".dbf");
  if (found.empty()) found = xbase::findFile(dir, table + ".DBF");
  if (found.empty()) throw sys::Error("Table '" + table + "' not found in '" + dir + "'");
  return found;
}

// at is the index of the optional TABLE argument. More than one argument from there on is a usage
// error, and none means every table that listTables finds in DIR.
std::vector<std::string> tablesOf(const std::string& dir, const std::vector<std::string>& args, size_t at) {
  if (args.size() > at + 1) throw UsageError{};
  if (args.size() == at + 1) return {resolveTable(dir, args[at])};
  return xbase::listTables(dir);
}

std::string listValue(xbase::Cursor& c, const xbase::FieldDef& f) {
  std::string v = c.getString(f.name);
  // Only an 8-character value, as YYYYMMDD, is reformatted to YYYY-MM-DD; a date of any other
  // length, such as an empty one, goes through the escaping below unchanged.
  if (f.type == xbase::FieldType::Date && v.size() == 8) return v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // A CR LF pair counts as one break, so "a\r\nb" prints as a\nb. A lone CR or LF also gives \n,
    // which keeps each row on one output line.
    if (v[i] == '\r') {
      out += "\\n";
      if (i + 1 < v.size() && v[i + 1] == '\n') ++i;
    } else if (v[i] == '\n') {
      out += "\\n";
    } else if (v[i] == '\t') {
      out += "\\t";
    } else {
      out += v[i];
    }
  }
  return out;
}

int cmdCreate(const std::vector<std::string>& a, std::ostream& out, std::ostream&) {
  if (a.size() != 2) throw UsageError{};
  for (const std::string& name : store::createStore(a[1])) out << "created " << name << "\n";
  return 0;
}

// Every COLUMN=VALUE pair is parsed before the table is opened, so a malformed pair (no '=' or an
// empty column name) fails without touching the file. An empty value after '=' is allowed. The new
// record number is printed.
int cmdAppend(const std::vector<std::string>& a, std::ostream& out, std::ostream&) {
  if (a.size() < 4) throw UsageError{};
  std::vector<std::pair<std::string, std::string>> values;
  for (size_t i = 3; i < a.size(); ++i) {
    const size_t eq = a[i].find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError{};
    values.emplace_back(a[i].substr(0, eq), a[i].substr(eq + 1));
  }
  auto c = xbase::Cursor::open(a[1], resolveTable(a[1], a[2]));
  c->insert();
  for (const auto& [column, value] : values) c->setString(column, value);
  c->post();
  out << c->recno() << "\n";
  return 0;
}

int cmdList(const std::vector<std::string>& a, std::ostream& out, std::ostream&) {
  if (a.size() < 3) throw UsageError{};
  std::string tag;
  bool deleted = false;
  for (size_t i = 3; i < a.size(); ++i) {
    // A trailing --tag with no value after it falls through to the usage error.
    if (a[i] == "--tag" && i + 1 < a.size())
      tag = a[++i];
    else if (a[i] == "--deleted")
      deleted = true;
    else
      throw UsageError{};
  }
  auto c = xbase::Cursor::open(a[1], resolveTable(a[1], a[2]));
  // Deleted rows are shown and the tag order is set before first(), so the loop below walks the
  // rows in that order and visits deleted ones.
  c->setShowDeleted(deleted);
  if (!tag.empty()) c->setOrder(tag);
  const std::vector<xbase::FieldDef> fields = c->fields();
  std::string line = deleted ? "DELETED" : "";
  // Without --deleted the first column gets no leading tab; with it, the DELETED column comes
  // first and every field gets one. For fields A and B the header is "A\tB" or "DELETED\tA\tB".
  for (size_t i = 0; i < fields.size(); ++i) line += (i == 0 && !deleted ? "" : "\t") + fields[i].name;
  out << line << "\n";
  for (c->first(); !c->eof(); c->next()) {
    line = deleted ? (c->deleted() ? "*" : "") : "";
    for (size_t i = 0; i < fields.size(); ++i) line += (i == 0 && !deleted ? "" : "\t") + listValue(*c, fields[i]);
    out << line << "\n";
  }
  return 0;
}

int cmdDelete(const std::vector<std::string>& a, std::ostream&, std::ostream&) {
  if (a.size() != 4) throw UsageError{};
  char* end = nullptr;
  const unsigned long recno = std::strtoul(a[3].c_str(), &end, 10);
  // Rejects an empty argument, trailing characters as in "12x", record 0, and values that do not
  // fit in 32 bits.
  if (a[3].empty() || *end != '\0' || recno == 0 || recno > 0xFFFFFFFFul) throw UsageError{};
  auto c = xbase::Cursor::open(a[1], resolveTable(a[1], a[2]));
  c->go(uint32_t(recno));
  // When the cursor is at eof after go, the record is reported as already deleted and nothing is
  // removed.
  if (c->eof()) throw sys::Error("Record " + a[3] + " of table '" + c->fileName() + "' is already deleted");
  c->remove();
  return 0;
}

int cmdReindex(const std::vector<std::string>& a, std::ostream& out, std::ostream&) {
  if (a.size() < 2) throw UsageError{};
  for (const std::string& name : tablesOf(a[1], a, 2)) {
    auto c = xbase::Cursor::open(a[1], name, xbase::OpenMode::Exclusive);
    // Tables known to the store schema are rebuilt with the schema's tags; any other table calls
    // reindex() with no tag list.
    if (const xbase::TableDef* d = store::findTableDef(name))
      c->reindex(d->tags);  // the store's own tags: also repairs an unreadable index
    else
      c->reindex();
    if (c->tagNames().empty())
      out << name << " has no index\n";
    else
      out << "re-indexed " << name << "\n";
  }
  return 0;
}

int cmdPack(const std::vector<std::string>& a, std::ostream& out, std::ostream&) {
  if (a.size() < 2) throw UsageError{};
  for (const std::string& name : tablesOf(a[1], a, 2)) {
    auto c = xbase::Cursor::open(a[1], name, xbase::OpenMode::Exclusive);
    c->pack();
    out << "packed " << name << "\n";
  }
  return 0;
}

int cmdCheck(const std::vector<std::string>& a, std::ostream& out, std::ostream&) {
  if (a.size() < 2) throw UsageError{};
  const std::vector<std::string> tables = tablesOf(a[1], a, 2);
  size_t faults = 0;
  // Prints each fault prefixed by its table name and adds it to the count that decides the exit
  // code.
  const auto report = [&](const std::string& name, const std::vector<std::string>& lines) {
    for (const std::string& f : lines) out << name << ": " << f << "\n";
    faults += lines.size();
  };
  for (const std::string& name : tables) {
    report(name, xbase::checkTable(a[1], name));
    report(name, store::layoutFaults(a[1], name));
  }
  // Missing tables are looked for only when no TABLE was named. They count as faults but not in
  // the table total: one good table and one missing gives "checked 1 table, 1 fault" and exit code
  // 1.
  if (a.size() == 2)
    for (const std::string& name : store::missingTables(a[1])) report(name, {"The table file is missing"});
  out << "checked " << tables.size() << " table" << (tables.size() == 1 ? "" : "s") << ", " << faults << " fault"
      << (faults == 1 ? "" : "s") << "\n";
  return faults == 0 ? 0 : 1;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Built once on the first call. Lookup is by exact, case-sensitive command name.
  static const std::map<std::string, std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)>>
      commands = {{"create", cmdCreate}, {"append", cmdAppend},   {"list", cmdList},  {"delete", cmdDelete},
                  {"reindex", cmdReindex}, {"pack", cmdPack}, {"check", cmdCheck}};
  try {
    if (args.empty()) throw UsageError{};
    const auto it = commands.find(args[0]);
    if (it == commands.end()) throw UsageError{};
    return it->second(args, out, err);
  } catch (const UsageError&) {
    err << kUsage;
    return 2;
  } catch (const sys::Error& e) {
    err << "karvix-db: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << "karvix-db: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace karvixdb
