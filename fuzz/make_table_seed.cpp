// Writes the sound table the table fuzzers start from (T.DBF, T.FPT, T.CDX):
// every column type, a memo column, tags on text, number and date columns
// (one unique), enough rows for more than one index page, some rows deleted.
// Usage: make_table_seed <empty folder>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/xbase/cursor.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_table_seed <folder>\n");
    return 2;
  }
  try {
    using xbase::FieldType;
    xbase::TableDef def;
    def.fileName = "T.DBF";
    def.indexBaseName = "T";
    def.fields = {{"NAME", FieldType::Character, 12, 0},
                  {"AGE", FieldType::Numeric, 5, 0},
                  {"BORN", FieldType::Date, 8, 0},
                  {"OK", FieldType::Logical, 1, 0},
                  {"NOTES", FieldType::Memo, 10, 0}};
    def.tags = {{"NAME", false}, {"AGE", true}, {"BORN", false}};
    auto c = xbase::Cursor::create(argv[1], def);
    for (int i = 0; i < 120; ++i) {
      c->insert();
      c->setString("NAME", "SMITH" + std::to_string(i * 7 % 120));
      c->setInt("AGE", i);
      if (i % 5) c->setDate("BORN", {1970 + i, 1 + i % 12, 1 + i % 28});
      c->setBool("OK", i % 2);
      if (i % 3 == 0) c->setString("NOTES", std::string(static_cast<std::size_t>(i * 3), 'x') + "\r\nline");
      c->post();
    }
    c->go(4);
    c->remove();
    c->go(17);
    c->remove();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
