// Fuzzes the table readers. One of the three files of a table (.dbf, .fpt or
// .cdx, chosen by KARVIX_FUZZ_FILE at build time) is the fuzzed bytes; the
// other two come from a small sound table in table_seed/. Each input opens the
// table shared, walks it in record order and along every tag forwards reading
// every column (memos included), seeks through every tag, runs the integrity
// check, appends, rewrites and deletes rows on a shared open, checks again, and
// re-indexes an exclusive open. Damage may only raise sys::Error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/system/error.h"
#include "platform/xbase/cursor.h"
#include "platform/xbase/table_check.h"

namespace {

const char* const kNames[3] = {"T.DBF", "T.FPT", "T.CDX"};

const std::string& seedFile(int which) {
  static std::string seeds[3];
  if (seeds[which].empty())
    seeds[which] = fuzz::readWholeFile(std::string(KARVIX_FUZZ_TABLE_SEED) + "/" + kNames[which]);
  return seeds[which];
}

// No walk may visit more rows than this: inputs are a few kilobytes, so a
// walk that goes on is a cycle in the file the reader failed to notice.
constexpr unsigned kMaxSteps = 200000;

void walk(xbase::Cursor& c) {
  const auto fields = c.fields();
  unsigned steps = 0;
  for (c.first(); !c.eof(); c.next()) {
    if (++steps > kMaxSteps) {
      std::fprintf(stderr, "walk does not end\n");
      std::abort();
    }
    (void)c.recno();
    (void)c.deleted();
    for (const auto& f : fields) {
      (void)c.getString(f.name);
      switch (f.type) {
        case xbase::FieldType::Numeric: (void)c.getInt(f.name); break;
        case xbase::FieldType::Logical: (void)c.getBool(f.name); break;
        case xbase::FieldType::Date: (void)c.getDate(f.name); break;
        default: break;
      }
    }
  }
}

// Sets every column of the row being inserted or edited to a value of its type.
void setEveryColumn(xbase::Cursor& c, int n) {
  for (const auto& f : c.fields()) {
    switch (f.type) {
      case xbase::FieldType::Numeric: c.setInt(f.name, n); break;
      case xbase::FieldType::Logical: c.setBool(f.name, n % 2); break;
      case xbase::FieldType::Date: c.setDate(f.name, {2000 + n, 1 + n % 12, 1 + n % 28}); break;
      case xbase::FieldType::Memo: c.setString(f.name, std::string(std::size_t(n) * 50, 'm')); break;
      default: c.setString(f.name, "SMITH" + std::to_string(n)); break;
    }
  }
}

// What the processor does to a shared table: append rows (tags and memos
// kept), rewrite the first row with a longer memo, delete one row.
void writeRows(const std::string& folder) {
  try {
    auto c = xbase::Cursor::open(folder, kNames[0], xbase::OpenMode::Shared);
    for (int n : {3, 250}) {
      try {
        c->insert();
        setEveryColumn(*c, n);
        c->post();
      } catch (const sys::Error&) {
        c->cancel();
      }
    }
    c->first();
    if (!c->eof()) {
      c->edit();
      setEveryColumn(*c, 40);
      c->post();
      c->next();
      if (!c->eof()) c->remove();
    }
  } catch (const sys::Error&) {
  }
}

void readTable(const std::string& folder) {
  try {
    auto c = xbase::Cursor::open(folder, kNames[0], xbase::OpenMode::Shared);
    walk(*c);
    (void)c->count();
    for (const auto& tag : c->tagNames()) {
      try {
        c->setOrder(tag);
        walk(*c);
        (void)c->seek("S", true);
        (void)c->seek("SMITH");
        (void)c->seek("");
      } catch (const sys::Error&) {
      }
    }
    c->setOrder("");
    c->setShowDeleted(true);
    walk(*c);
  } catch (const sys::Error&) {
  }
  (void)xbase::checkTable(folder, kNames[0]);
  writeRows(folder);
  (void)xbase::checkTable(folder, kNames[0]);
  try {
    auto c = xbase::Cursor::open(folder, kNames[0], xbase::OpenMode::Exclusive);
    c->reindex();
    c->setOrder(c->tagNames().empty() ? "" : c->tagNames().front());
    walk(*c);
  } catch (const sys::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int i = 0; i < 3; ++i) {
    if (i == KARVIX_FUZZ_FILE)
      fuzz::writeScratch(kNames[i], std::string_view(reinterpret_cast<const char*>(data), size));
    else
      fuzz::writeScratch(kNames[i], seedFile(i));
  }
  readTable(fuzz::scratchFolder());
  return 0;
}
