// Damaged tables, memos and indexes: an error naming the file and the fault,
// never a crash or a hang; check() lists the fault; re-indexing repairs an
// index. Also the states a writer killed half-way leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "platform/system/error.h"
#include "platform/xbase/cursor.h"
#include "platform/xbase/table_check.h"
#include "tests/platform/xbase/test_support.h"

namespace xbase::test {
namespace {

// Header length in bytes: a 32-byte header, one 32-byte descriptor for each of sampleDef's eight
// columns, and a one-byte terminator.
constexpr long kHeader = 289;  // sampleDef: 32 + 8 * 32 + 1
// The record length of sampleDef rows, which the tests use to find where row n starts: kHeader +
// (n - 1) * kRecord.
constexpr long kRecord = 84;
constexpr long kNotes = 74;    // offset of NOTES in the record

// Encodes v as four little-endian bytes. For example, 99 becomes 0x63 followed by three zero
// bytes.
std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}

// Decodes n little-endian bytes starting at `at`. It walks from the highest byte down, so bytes
// 0x34 0x12 with n = 2 give 0x1234.
uint32_t readLe(const std::string& s, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
  return v;
}

// File offsets of the tag headers, from the index's tag directory (a leaf
// whose record numbers are header offsets).
std::vector<uint32_t> tagHeaders(const std::string& cdx) {
  // The first four bytes of the index give the offset of the tag directory node. That node's key
  // count, record-number mask and record-number width are read at fixed offsets within it.
  const uint32_t root = readLe(cdx, 0, 4);
  const size_t n = readLe(cdx, root + 2, 2);
  const uint32_t mask = readLe(cdx, root + 14, 4);
  const int bytes = uint8_t(cdx[root + 23]);
  std::vector<uint32_t> out;
  // Entries start 24 bytes into the node, each `bytes` wide. The mask drops the other bits packed
  // with the record number.
  for (size_t i = 0; i < n; ++i) out.push_back(readLe(cdx, root + 24 + i * size_t(bytes), bytes) & mask);
  return out;
}

// Rows ID1, ID2, … with LINK_ID L and a NOTES memo "note i", so every row has a memo pointer to
// damage.
void makeTable(const TempDir& dir, int rows = 3) {
  auto t = Cursor::create(dir.path(), sampleDef());
  for (int i = 1; i <= rows; ++i) {
    t->insert();
    t->setString("UNIQUE_ID", "ID" + std::to_string(i));
    t->setString("LINK_ID", "L");
    t->setString("NOTES", "note " + std::to_string(i));
    t->post();
  }
}

// Returns the message of a sys::Error thrown by f, or "" when f returns. Any other exception
// propagates and fails the test.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const sys::Error& e) {
    return e.what();
  }
  return "";
}

// True when any fault contains text as a substring.
bool mentions(const std::vector<std::string>& faults, const std::string& text) {
  for (const std::string& f : faults)
    if (f.find(text) != std::string::npos) return true;
  return false;
}

struct TableDamage {
  const char* name;
  long offset;
  std::string bytes;
  std::string message;  // part of the error on open
};

class DamagedTable : public ::testing::TestWithParam<TableDamage> {};

TEST_P(DamagedTable, FailsToOpenNamingTheFileAndTheFault) {
  const TableDamage& c = GetParam();
  TempDir dir;
  makeTable(dir);
  // Overwrites bytes at a header offset of a valid three-row table. Bytes 4 to 7 are the row
  // count, so le32(99) gives the "claims 99 rows" case.
  patchBytes(dir.file("ITEMS.DBF"), c.offset, c.bytes);
  const std::string before = readBytes(dir.file("ITEMS.DBF"));
  // Both open modes must detect the damage at open rather than at a later read.
  for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
    const std::string e = errorOf([&] { Cursor::open(dir.path(), "ITEMS.DBF", mode); });
    EXPECT_NE(e.find("Table 'ITEMS.DBF' is damaged"), std::string::npos) << e;
    EXPECT_NE(e.find(c.message), std::string::npos) << e;
  }
  const auto faults = checkTable(dir.path(), "ITEMS.DBF");
  EXPECT_TRUE(mentions(faults, c.message));
  // Neither the failed opens nor checkTable may try to repair the file in place.
  EXPECT_EQ(readBytes(dir.file("ITEMS.DBF")), before) << "nothing written into the damage";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTable,
    ::testing::Values(TableDamage{"header_claims_more_rows", 4, le32(99), "the header claims 99 rows, the file holds 3"},
                      TableDamage{"header_length_past_the_end", 8, std::string("\xFF\x7F", 2), "header length"},
                      TableDamage{"record_length_wrong", 10, std::string("\x50\x00", 2), "record length 80"},
                      TableDamage{"column_list_unterminated", 288, "X", "no end marker"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MemoDamage {
  const char* name;
  std::string pointer;  // the NOTES pointer of row 2
  std::string message;
  std::string file;     // the file named in the error
};

class DamagedMemo : public ::testing::TestWithParam<MemoDamage> {};

TEST_P(DamagedMemo, ReadingTheMemoFailsNamingTheMemoFile) {
  const MemoDamage& c = GetParam();
  TempDir dir;
  makeTable(dir);
  // Row 2 starts one record after the header, and NOTES lies kNotes bytes into it.
  patchBytes(dir.file("ITEMS.DBF"), kHeader + kRecord + kNotes, c.pointer);
  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  t->go(2);
  // Only the memo read fails. The row's other columns and row 1's memo still read.
  EXPECT_EQ(t->getString("UNIQUE_ID"), "ID2") << "the rest of the row reads";
  const std::string e = errorOf([&] { t->getString("NOTES"); });
  EXPECT_NE(e.find(c.file), std::string::npos) << e;
  EXPECT_NE(e.find(c.message), std::string::npos) << e;
  t->go(1);
  EXPECT_EQ(t->getString("NOTES"), "note 1");
  EXPECT_TRUE(mentions(checkTable(dir.path(), "ITEMS.DBF"), c.message));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedMemo,
                         ::testing::Values(MemoDamage{"past_the_end", "     99999", "past the end", "ITEMS.FPT"},
                                           MemoDamage{"inside_the_header", "         3", "inside the header", "ITEMS.FPT"},
                                           MemoDamage{"pointer_garbled_in_the_table", "   12x4   ", "damaged memo pointer", "ITEMS.DBF"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedMemo, LengthRunningPastTheEndIsAnError) {
  TempDir dir;
  makeTable(dir);
  // The length given to the first memo runs past the end of the memo file. This is only found when
  // the memo is read, since open succeeds.
  patchBytes(dir.file("ITEMS.FPT"), 512 + 4, std::string("\x7F\xFF\xFF\xFF", 4));  // first memo's length
  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  t->first();
  const std::string e = errorOf([&] { t->getString("NOTES"); });
  EXPECT_NE(e.find("Memo file 'ITEMS.FPT' is damaged"), std::string::npos) << e;
}

TEST(DamagedMemo, NextFreePastTheEndPutsNewMemosAtTheEndOfTheFile) {
  TempDir dir;
  makeTable(dir);
  const long before = fileLength(dir.file("ITEMS.FPT"));
  // The memo file's next-free block now lies past the end of the file. checkTable reports this,
  // but writing is not refused.
  patchBytes(dir.file("ITEMS.FPT"), 0, std::string("\x40\x00\x00\x00", 4));  // block 2^30: 64 GB out
  EXPECT_TRUE(mentions(checkTable(dir.path(), "ITEMS.DBF"), "lies past the end of the file"));
  {
    auto t = Cursor::open(dir.path(), "ITEMS.DBF");
    t->insert();
    t->setString("UNIQUE_ID", "ID4");
    t->setString("NOTES", "note 4");
    t->post();
  }
  // The new memo must be appended at the actual end of the file, in one 64-byte block, not at the
  // block the header claims.
  EXPECT_EQ(fileLength(dir.file("ITEMS.FPT")), before + 64) << "one block added at the end";
  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  int n = 0;
  for (t->first(); !t->eof(); t->next()) EXPECT_EQ(t->getString("NOTES"), "note " + std::to_string(++n));
  EXPECT_EQ(n, 4);
  // The append also writes the next-free pointer, so checkTable is clean again.
  EXPECT_EQ(checkTable(dir.path(), "ITEMS.DBF"), std::vector<std::string>{}) << "the header points at the end again";
}

// How one case damages the index file, and whether its tag list can still be read.
struct IndexDamage {
  const char* name;
  std::function<void(const std::string& path)> damage;
  bool tagsKnown;  // the tag list can still be read: reindex() alone repairs
};

class DamagedIndex : public ::testing::TestWithParam<IndexDamage> {};

TEST_P(DamagedIndex, ErrorsNameTheIndexAndReindexingRepairs) {
  const IndexDamage& c = GetParam();
  TempDir dir;
  // Fifty rows give the tags more than a single node to walk.
  makeTable(dir, 50);
  c.damage(dir.file("ITEMS.CDX"));
  {
    auto t = Cursor::open(dir.path(), "ITEMS.DBF");
    // count() in record order does not touch the index, so the table stays readable.
    EXPECT_EQ(t->count(), 50u) << "record order still reads";
    const std::string e = errorOf([&] {
      t->setOrder("UNIQUE_ID");
      t->seek("ID7");
      t->first();
      // The walk is limited to 100 steps, so an index whose nodes form a loop ends the test
      // instead of hanging it.
      for (int i = 0; i < 100 && !t->eof(); ++i) t->next();
    });
    EXPECT_NE(e.find("ITEMS.CDX"), std::string::npos) << "error: " << e;
    const std::string w = errorOf([&] {
      // Each change uses a new cursor, so the errors do not depend on the state of cursor t.
      auto u = Cursor::open(dir.path(), "ITEMS.DBF");
      u->insert();
      u->setString("UNIQUE_ID", "NEW");
      u->post();
    });
    EXPECT_NE(w.find("ITEMS.CDX"), std::string::npos) << "a change is refused: " << w;
    const std::string e2 = errorOf([&] {
      auto u = Cursor::open(dir.path(), "ITEMS.DBF");
      u->go(5);
      u->edit();
      u->setString("UNIQUE_ID", "CHANGED");
      u->post();
    });
    EXPECT_NE(e2.find("ITEMS.CDX"), std::string::npos) << "a change is refused: " << e2;
  }
  {
    // A refused change leaves no trace in the table: no new row, and the
    // changed row as it was.
    auto t = Cursor::open(dir.path(), "ITEMS.DBF");
    // The refused insert added no row, and the refused edit left row 5's key unchanged.
    EXPECT_EQ(t->count(), 50u);
    t->go(5);
    EXPECT_EQ(t->getString("UNIQUE_ID"), "ID5");
  }
  EXPECT_TRUE(mentions(checkTable(dir.path(), "ITEMS.DBF"), "ITEMS.CDX"));
  {
    auto x = Cursor::open(dir.path(), "ITEMS.DBF", OpenMode::Exclusive);
    // reindex() with no arguments rebuilds the tags the index lists. When that list is unreadable,
    // the tag definitions are passed in instead.
    if (c.tagsKnown)
      x->reindex();
    else
      x->reindex(sampleDef().tags);
  }
  EXPECT_EQ(checkTable(dir.path(), "ITEMS.DBF"), std::vector<std::string>{});
  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  t->setOrder("UNIQUE_ID");
  EXPECT_TRUE(t->seek("ID42"));
  EXPECT_EQ(t->recno(), 42u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedIndex,
    ::testing::Values(
        IndexDamage{"tag_root_out_of_range",
                    [](const std::string& p) {
                      // Each tag header begins with its root node's offset, and this case points
                      // every root far outside the file.
                      for (uint32_t h : tagHeaders(readBytes(p))) patchBytes(p, long(h), le32(0x7FFFF000));
                    },
                    true},
        IndexDamage{"tag_root_not_on_a_page",
                    [](const std::string& p) {
                      // Here each root points just past the tag's own header, an offset that is
                      // not the start of a node.
                      for (uint32_t h : tagHeaders(readBytes(p))) patchBytes(p, long(h), le32(h + 3));
                    },
                    true},
        IndexDamage{"tag_nodes_overwritten",
                    [](const std::string& p) {
                      const std::string cdx = readBytes(p);
                      for (uint32_t h : tagHeaders(cdx)) {
                        const uint32_t root = readLe(cdx, h, 4);
                        // Here the offsets are left intact, but each root node is filled with 512
                        // bytes of 0xEE.
                        patchBytes(p, long(root), std::string(512, '\xEE'));
                      }
                    },
                    true},
        IndexDamage{"directory_overwritten",
                    [](const std::string& p) { patchBytes(p, 0, std::string(1024, '\xEE')); }, false},
        IndexDamage{"file_cut_short", [](const std::string& p) { ::truncate(p.c_str(), 700); }, false},
        IndexDamage{"file_missing", [](const std::string& p) { ::unlink(p.c_str()); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterruptedWriter, ATornRowAtTheEndIsNotARowAndTheNextAppendReplacesIt) {
  TempDir dir;
  makeTable(dir);
  const std::string path = dir.file("ITEMS.DBF");
  // Writes 38 bytes of a fifth… no: of a fourth row where the end of the table lies. Byte 0 is the
  // row's deletion flag. The header count stays at 3.
  patchBytes(path, kHeader + 3 * kRecord, " ID-TORN" + std::string(30, 'x'));  // 38 of 84 bytes
  {
    auto t = Cursor::open(dir.path(), "ITEMS.DBF");
    EXPECT_EQ(t->count(), 3u);
    t->go(3);
    t->next();
    // The torn bytes are not a row: count() stays 3 and no row follows row 3.
    EXPECT_TRUE(t->eof());
  }
  EXPECT_TRUE(checkTable(dir.path(), "ITEMS.DBF").empty());
  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  t->insert();
  t->setString("UNIQUE_ID", "ID4");
  t->post();
  EXPECT_EQ(t->recno(), 4u);
  // The new row overwrites the torn bytes, so the file holds exactly four rows and the single byte
  // after them.
  EXPECT_EQ(fileLength(path), kHeader + 4 * kRecord + 1);
  EXPECT_TRUE(checkTable(dir.path(), "ITEMS.DBF").empty());
}

TEST(InterruptedWriter, ARowWrittenBeforeItsTagsIsFoundByCheckAndReindexRepairs) {
  TempDir dir;
  makeTable(dir);
  const std::string path = dir.file("ITEMS.DBF");
  // Copies row 1, then gives the copy key ID9 (bytes 1 to 3, after the deletion flag) and a blank
  // memo pointer, so it shares no memo block with row 1.
  std::string row = readBytes(path).substr(kHeader, kRecord);
  row.replace(1, 3, "ID9");
  row.replace(size_t(kNotes), 10, std::string(10, ' '));
  // Appends the row and the end marker, but the header still counts three rows and no tag holds
  // row 4. checkTable must report the row anyway.
  patchBytes(path, kHeader + 3 * kRecord, row + "\x1A");  // header count and tags not updated
  const auto faults = checkTable(dir.path(), "ITEMS.DBF");
  EXPECT_TRUE(mentions(faults, "row 4")) << (faults.empty() ? "" : faults[0]);
  {
    auto x = Cursor::open(dir.path(), "ITEMS.DBF", OpenMode::Exclusive);
    // reindex() also takes in row 4, which the header did not count.
    x->reindex();
  }
  EXPECT_TRUE(checkTable(dir.path(), "ITEMS.DBF").empty());
  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  t->setOrder("UNIQUE_ID");
  EXPECT_TRUE(t->seek("ID9"));
}

TEST(InterruptedWriter, RowsAWriterLeftOutOfTheIndexAreAddedToIt) {
  // Two writers were killed after writing their row and the header count,
  // before reaching the tags; the second row repeats the first row's unique
  // key, so only the LINK_ID tag may take it.
  TempDir dir;
  makeTable(dir);
  const std::string path = dir.file("ITEMS.DBF");
  const std::string row1 = readBytes(path).substr(kHeader, kRecord);
  std::string row4 = row1;
  // Row 4 gets a new key, ID4. Row 5 keeps row 1's key ID1, so the unique tag must keep row 1 and
  // take only row 4.
  row4.replace(1, 3, "ID4");
  row4.replace(size_t(kNotes), 10, std::string(10, ' '));
  std::string row5 = row1;
  row5.replace(size_t(kNotes), 10, std::string(10, ' '));
  patchBytes(path, kHeader + 3 * kRecord, row4 + row5 + "\x1A");
  // Both rows are counted in the header, matching a writer killed after the count but before the
  // tags.
  patchBytes(path, 4, le32(5));
  EXPECT_TRUE(mentions(checkTable(dir.path(), "ITEMS.DBF"), "row 4"));

  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  // Returns the record numbers it added to the tags: row 5 goes into LINK_ID only, yet is still
  // listed.
  EXPECT_EQ(t->completeIndexTail(16), (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(checkTable(dir.path(), "ITEMS.DBF"), std::vector<std::string>{});
  EXPECT_EQ(t->completeIndexTail(16), std::vector<uint32_t>{}) << "a sound index is left alone";
  t->setOrder("UNIQUE_ID");
  EXPECT_TRUE(t->seek("ID4"));
  EXPECT_EQ(t->recno(), 4u);
  EXPECT_TRUE(t->seek("ID1"));
  EXPECT_EQ(t->recno(), 1u);
}

TEST(InterruptedWriter, AStaleTagEntryIsSkippedAndReported) {
  // The row changed in the table but its tag was not yet updated.
  TempDir dir;
  makeTable(dir);
  // Row 2's key changes from ID2 to XX2 in the table, while its tag entry still says ID2.
  patchBytes(dir.file("ITEMS.DBF"), kHeader + kRecord + 1, "XX");  // row 2: ID2 -> XX2
  auto t = Cursor::open(dir.path(), "ITEMS.DBF");
  t->setOrder("UNIQUE_ID");
  // The seek checks the row itself against the entry it found. An entry whose row no longer holds
  // the key is skipped, not returned.
  EXPECT_FALSE(t->seek("ID2")) << "the row no longer holds that key";
  std::vector<uint32_t> recs;
  for (t->first(); !t->eof(); t->next()) recs.push_back(t->recno());
  EXPECT_EQ(recs, (std::vector<uint32_t>{1, 3}));
  EXPECT_TRUE(mentions(checkTable(dir.path(), "ITEMS.DBF"), "row 2"));
}

}  // namespace
}  // namespace xbase::test
