/*
 * Gives a view of one table over its rows. Impl holds the table, the current order, the position,
 * the link to a master view and the row being inserted or edited. Moves go through firstInView and
 * nextInView: without a tag they scan records one by one; with a tag they walk index entries under
 * cdx.reading and check each one with accept. Detail views catch up with their master in sync,
 * which compares generation counters, so public methods call finishEdit and then sync before they
 * read or move.
 */
#include "platform/xbase/cursor.h"

#include <algorithm>
#include <optional>

#include "platform/system/error.h"
#include "platform/xbase/field_codec.h"
#include "platform/xbase/file_names.h"
#include "platform/xbase/key.h"
#include "platform/xbase/table.h"

namespace xbase {

namespace {
// Bytes read per call when counting in record order; with a record length of 100 that gives 2621
// records per read.
constexpr uint32_t kCountChunkBytes = 1 << 18;
}

struct Cursor::Impl {
  enum class Mode { Browse, Insert, Edit };

  // Set by the constructor, so that finishEdit can post through the public Cursor and
  // detachFromMaster can find this cursor in its master's list.
  Cursor* self = nullptr;
  std::unique_ptr<Table> t;
  // The table's blank record: getters read it when off any row, and insert copies it into buf.
  std::string blank;

  // Order.
  int tag = -1;
  // The tag name as stored; resolveOrder maps it back to an index after maintenance may have
  // changed the tag list.
  std::string orderName;

  // Position: record number (0 = off any row), its bytes, and its key in the
  // current order (where a walk through the tag goes on from).
  uint32_t rec = 0;
  std::string row;
  std::string posKey;
  // Starts at 1 while seenMasterGen starts at 0, so a detail view always computes its range on its
  // first sync.
  uint64_t gen = 1;  // bumped whenever the current row changes

  // Detail view.
  Cursor* master = nullptr;
  // Index of the master's column whose text becomes this view's rangeKey.
  int masterField = -1;
  // Cursors that follow this one; each is unlinked when this cursor is destroyed.
  std::vector<Cursor*> details;
  uint64_t seenMasterGen = 0;
  bool restricted = false;
  bool rangeNone = false;  // the master stands on no row: the view is empty
  // Key in this cursor's order tag that every row of a restricted view must carry.
  std::string rangeKey;

  // Row being inserted or edited.
  Mode mode = Mode::Browse;
  // Working copy of the record: insert starts it from blank and edit starts it from row.
  std::string buf;
  // One flag per field, handed to rewrite so that only set columns overwrite the row on disk.
  std::vector<char> changed;
  // Memo text set for the row; nullopt leaves that memo as it is.
  std::vector<std::optional<std::string>> memos;

  bool showDeleted = false;
  std::string scratch;  // a record read while walking

  // ---- helpers ----

  const Table::Tag& orderTag() const { return t->tags()[size_t(tag)]; }
  // The tag's position in the compound index file, which Table keeps apart from its position in
  // tags().
  int cdxTag() const { return orderTag().cdxIndex; }

  FieldCodec codec(int field) const { return FieldCodec(t->fields()[size_t(field)], t->fileName()); }

  // Getters read the edit buffer while inserting or editing, else the current row, else the blank
  // record, which makes values off a row blank.
  const char* source() const {
    if (mode != Mode::Browse) return buf.data();
    if (rec != 0) return row.data();
    return blank.data();
  }

  void setEof() {
    rec = 0;
    row.clear();
    posKey.clear();
    ++gen;
  }

  void land(uint32_t recno, const std::string& bytes, std::string key) {
    rec = recno;
    row = bytes;
    posKey = std::move(key);
    ++gen;
  }

  // Lands on the record just read into `scratch` (swapped, not copied).
  void landScratch(uint32_t recno, std::string_view key) {
    rec = recno;
    row.swap(scratch);
    posKey.assign(key.data(), key.size());
    ++gen;
  }

  // Resized before each use, so a record read fits whatever the record length is.
  std::string& scratchRecord() {
    scratch.resize(t->dbf().recordLength());
    return scratch;
  }

  // The key of the current row in the current order.
  std::string keyInOrder(uint32_t recno, const std::string& bytes) {
    if (tag < 0) return {};
    const Table::Tag& tg = orderTag();
    // A computable tag builds the key from the row bytes. Otherwise every entry of the tag is
    // scanned for recno, and the result is empty when none matches.
    if (tg.computable) return t->keyOf(tg, bytes.data());
    std::string found;
    t->index().forEach(tg.cdxIndex, [&](const IndexEntry& e) {
      if (e.recno != recno) return true;
      found = e.key;
      return false;
    });
    return found;
  }

  // An index entry leads to a visible row: in the table, not deleted (unless
  // shown), and still holding the entry's key (another program may be
  // changing it right now).
  bool accept(const IndexEntry& e, std::string& bytes) {
    // Record number 0 never names a row.
    if (e.recno == 0) return false;
    // An entry past the known row count may point at a row another program just appended, so the
    // count is refreshed once before the entry is rejected.
    if (e.recno > t->count()) {
      t->refresh();
      if (e.recno > t->count()) return false;
    }
    t->dbf().readRecord(e.recno, bytes.data());
    if (!showDeleted && bytes[0] == kDeleted) return false;
    const Table::Tag& tg = orderTag();
    // The key is recomputed from the bytes just read. A mismatch means the row changed after the
    // entry was read, so the entry is skipped.
    if (tg.computable && !t->keyEquals(tg, bytes.data(), e.key)) return false;
    return true;
  }

  // Lands on the first entry from e onward that accept passes. A restricted view stops at the
  // first entry whose key differs from rangeKey. Running out of entries leaves the cursor at eof
  // and returns false.
  bool walk(std::optional<IndexEntry> e) {
    CdxFile& cdx = t->index();
    std::string& bytes = scratchRecord();
    while (e) {
      if (restricted && e->key != rangeKey) break;
      if (accept(*e, bytes)) {
        landScratch(e->recno, e->key);
        return true;
      }
      // Passing the recno as well as the key moves past this exact entry even among entries with
      // equal keys.
      e = cdx.after(cdxTag(), e->key, e->recno);
    }
    setEof();
    return false;
  }

  // Record-order move. The count is refreshed once when r passes it, so rows appended by others
  // are reached. The cursor lands on the first row that is not deleted (or on any row with
  // showDeleted), and posKey stays empty because there is no tag.
  void scanFrom(uint32_t start) {
    std::string bytes(t->dbf().recordLength(), ' ');
    for (uint32_t r = start;; ++r) {
      if (r > t->count()) {
        t->refresh();
        if (r > t->count()) {
          setEof();
          return;
        }
      }
      t->dbf().readRecord(r, bytes.data());
      if (showDeleted || bytes[0] != kDeleted) {
        land(r, bytes, {});
        return;
      }
    }
  }

  void firstInView() {
    if (tag < 0) {
      scanFrom(1);
      return;
    }
    if (restricted && rangeNone) {
      setEof();
      return;
    }
    CdxFile& cdx = t->index();
    // A restricted view starts at the first entry of rangeKey; an unrestricted view starts at the
    // tag's first entry.
    cdx.reading([&] { walk(restricted ? cdx.seek(cdxTag(), rangeKey) : cdx.first(cdxTag())); });
  }

  void nextInView() {
    // Off any row, next stays at eof.
    if (rec == 0) return;
    if (tag < 0) {
      scanFrom(rec + 1);
      return;
    }
    if (restricted && rangeNone) {
      setEof();
      return;
    }
    CdxFile& cdx = t->index();
    // Resumes after the key saved at landing, not the row's current bytes, so the walk goes on
    // from the same place in the tag even if the row changed.
    cdx.reading([&] { walk(cdx.after(cdxTag(), posKey, rec)); });
  }

  // Follows the master: when it has moved since we last looked, stand on the
  // first row of the new range.
  void sync() {
    if (!master) return;
    Impl& m = *master->impl_;
    // The master syncs first, so a chain of detail views catches up from the top down.
    m.sync();
    if (seenMasterGen == m.gen) return;
    seenMasterGen = m.gen;
    restricted = true;
    // A master off any row leaves this view empty until the master lands again.
    if (m.rec == 0) {
      rangeNone = true;
      setEof();
      return;
    }
    rangeNone = false;
    // The master's column is read as text and turned into a key of this cursor's order tag by
    // keyForValue.
    rangeKey = t->keyForValue(orderTag(), m.codec(masterField).text(m.row.data()));
    // Landing bumps this cursor's gen, so its own details follow at their next access.
    firstInView();
  }

  void finishEdit() {
    if (mode != Mode::Browse) self->post();
  }

  void requireEditing() const {
    if (mode == Mode::Browse)
      throw sys::Error("Table '" + t->fileName() + "' is not in edit or insert mode");
  }

  // Sets a column of the row being inserted or edited: `write` gets the
  // column's index; the column is then marked for the post.
  template <typename Write>
  void setColumn(std::string_view column, Write&& write) {
    // The column is looked up before the mode check, so an unknown column is reported even outside
    // insert or edit.
    const int i = t->fieldIndex(column);
    requireEditing();
    write(i);
    changed[size_t(i)] = 1;
  }

  void resolveOrder() {
    if (orderName.empty()) {
      tag = -1;
      return;
    }
    tag = t->findTag(orderName);
    if (tag < 0) {
      // The name is copied before clearing. When the tag has disappeared, tag stays -1 and
      // orderName is empty, so the cursor is left in record order.
      const std::string gone = orderName;
      orderName.clear();
      throw sys::Error("Tag '" + gone + "' not found in the index of table '" + t->fileName() + "'");
    }
  }

  // Each follower becomes an independent, unrestricted view and keeps its current row.
  void detachDetails() {
    for (Cursor* d : details) {
      Impl& di = *d->impl_;
      di.master = nullptr;
      di.restricted = false;
      di.rangeNone = false;
    }
    details.clear();
  }

  void detachFromMaster() {
    if (!master) return;
    auto& list = master->impl_->details;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    master = nullptr;
    restricted = false;
    rangeNone = false;
  }

  // Refreshes first, so rows appended by others are counted. With showDeleted every row counts;
  // otherwise the count comes from the deletion flag in byte 0 of each record, read in chunks.
  uint32_t countRecordOrder() {
    t->refresh();
    const uint32_t n = t->count();
    if (showDeleted) return n;
    const uint32_t rl = t->dbf().recordLength();
    // The floor of 1 lets records longer than the chunk size still be read one at a time.
    const uint32_t perChunk = std::max<uint32_t>(1, kCountChunkBytes / rl);
    std::string chunk(size_t(perChunk) * rl, ' ');
    uint32_t visible = 0;
    for (uint32_t first = 1; first <= n;) {
      // The last chunk is shorter: with 5000 rows and 2621 per chunk, the second read asks for
      // 2379 records.
      const uint32_t got = t->dbf().readRecords(first, std::min(perChunk, n - first + 1), chunk.data());
      // A read that returns nothing ends the count instead of looping on the same record.
      if (got == 0) break;
      for (uint32_t i = 0; i < got; ++i)
        if (chunk[size_t(i) * rl] != kDeleted) ++visible;
      first += got;
    }
    return visible;
  }

  uint32_t countTagOrder() {
    if (restricted && rangeNone) return 0;
    CdxFile& cdx = t->index();
    std::string bytes(t->dbf().recordLength(), ' ');
    uint32_t visible = 0;
    cdx.reading([&] {
      // Reset inside the body, so the count holds only the entries seen in the last run of it.
      visible = 0;
      if (restricted) {
        for (auto e = cdx.seek(cdxTag(), rangeKey); e && e->key == rangeKey; e = cdx.after(cdxTag(), e->key, e->recno))
          if (accept(*e, bytes)) ++visible;
        return;
      }
      cdx.forEach(cdxTag(), [&](const IndexEntry& e) {
        if (accept(e, bytes)) ++visible;
        return true;
      });
    });
    return visible;
  }

  bool seekKey(const std::string& key, bool nearest) {
    // A restricted view holds only rangeKey, so any other key cannot be found there.
    if (restricted && (rangeNone || key != rangeKey)) {
      // Only rows of the master's key are in the view.
      if (nearest && !rangeNone && key < rangeKey) {
        firstInView();
      } else {
        setEof();
      }
      return false;
    }
    CdxFile& cdx = t->index();
    bool found = false;
    cdx.reading([&] {
      found = false;
      std::string& bytes = scratchRecord();
      auto e = cdx.seek(cdxTag(), key);
      // Only entries with exactly this key count as found.
      while (e && e->key == key) {
        if (accept(*e, bytes)) {
          landScratch(e->recno, e->key);
          found = true;
          return;
        }
        e = cdx.after(cdxTag(), e->key, e->recno);
      }
      if (!nearest) {
        setEof();
        return;
      }
      // No accepted exact match: the walk goes on from the first entry past the matches. In a
      // restricted view that entry's key differs from rangeKey, so the walk ends at eof.
      walk(e);
    });
    return found;
  }

  // Maintenance may renumber or drop tags, so the order is looked up again by name. Clearing
  // seenMasterGen makes a detail view compute its range again. resolveOrder raises before any move
  // when the tag is gone.
  void afterMaintenance() {
    resolveOrder();
    seenMasterGen = 0;
    if (master) {
      sync();
    } else {
      firstInView();
    }
  }
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->self = this;
  // Cached once; insert and the off-row getters use it.
  impl_->blank = impl_->t->dbf().blankRecord();
}

Cursor::~Cursor() {
  // Followers are unlinked so they hold no pointer to this cursor, and then this cursor leaves its
  // master's list.
  impl_->detachDetails();
  impl_->detachFromMaster();
}

std::unique_ptr<Cursor> Cursor::open(const std::string& folder, const std::string& fileName, OpenMode mode) {
  auto impl = std::make_unique<Impl>();
  impl->t = Table::open(folder, fileName, mode);
  return std::unique_ptr<Cursor>(new Cursor(std::move(impl)));
}

std::unique_ptr<Cursor> Cursor::create(const std::string& folder, const TableDef& def) {
  auto impl = std::make_unique<Impl>();
  impl->t = Table::create(folder, def);
  return std::unique_ptr<Cursor>(new Cursor(std::move(impl)));
}

const std::string& Cursor::fileName() const { return impl_->t->fileName(); }
const std::string& Cursor::path() const { return impl_->t->path(); }
bool Cursor::exclusive() const { return impl_->t->exclusive(); }

std::vector<FieldDef> Cursor::fields() const {
  std::vector<FieldDef> out;
  for (const FieldLayout& f : impl_->t->fields()) out.push_back(f.def);
  return out;
}

std::vector<std::string> Cursor::tagNames() const {
  std::vector<std::string> out;
  for (const Table::Tag& t : impl_->t->tags()) out.push_back(t.info.name);
  return out;
}

void Cursor::setOrder(const std::string& tag) {
  Impl& m = *impl_;
  m.sync();
  m.finishEdit();
  // A detail view may only name its current tag again, compared without regard to case. setMaster
  // calls setOrder after detaching, so it may pick any tag.
  if (m.master && !equalNoCase(tag, m.orderName))
    throw sys::Error("A detail view of table '" + m.t->fileName() + "' keeps the order of its link tag");
  // The empty name means record order, and posKey is cleared because it belongs to no tag.
  if (tag.empty()) {
    m.tag = -1;
    m.orderName.clear();
    m.posKey.clear();
    return;
  }
  m.t->index();
  const int i = m.t->findTag(tag);
  if (i < 0) throw sys::Error("Tag '" + tag + "' not found in the index of table '" + m.t->fileName() + "'");
  if (m.t->tags()[size_t(i)].info.descending)
    throw sys::Error("Tag '" + tag + "' of table '" + m.t->fileName() + "' is descending, which is not supported");
  m.tag = i;
  m.orderName = m.t->tags()[size_t(i)].info.name;
  // posKey is recomputed so that next continues from the current row in the new order; a tag that
  // is not computable scans all its entries for it.
  m.posKey = m.rec ? m.keyInOrder(m.rec, m.row) : std::string();
}

const std::string& Cursor::order() const { return impl_->orderName; }

void Cursor::setMaster(Cursor* master, const std::string& masterColumn, const std::string& tag) {
  Impl& m = *impl_;
  m.finishEdit();
  if (!master) {
    m.detachFromMaster();
    return;
  }
  // Walks up the master chain to refuse a cycle, such as A following B while B follows A.
  for (Cursor* c = master; c; c = c->impl_->master)
    if (c == this) throw sys::Error("A table view cannot follow itself");
  // The column is resolved before detaching, so an unknown column leaves the old link in place.
  const int field = master->impl_->t->fieldIndex(masterColumn);
  m.detachFromMaster();
  // Also syncs and posts any pending row, and raises for an unknown or descending tag.
  setOrder(tag);
  // The tag must index a plain column, because rangeKey is built from the master's column text by
  // keyForValue.
  if (m.orderTag().field < 0)
    throw sys::Error("Tag '" + tag + "' of table '" + m.t->fileName() + "' does not index a column");
  m.master = master;
  m.masterField = field;
  master->impl_->details.push_back(this);
  // The cursor is not moved here; the next access computes the range and stands on its first row.
  m.seenMasterGen = 0;
  m.restricted = true;
}

void Cursor::first() {
  impl_->finishEdit();
  impl_->sync();
  impl_->firstInView();
}

void Cursor::next() {
  impl_->finishEdit();
  impl_->sync();
  impl_->nextInView();
}

// Syncs first, so a detail view sees a move of its master.
bool Cursor::eof() {
  impl_->sync();
  return impl_->rec == 0;
}

uint32_t Cursor::recno() const {
  impl_->sync();
  return impl_->rec;
}

void Cursor::go(uint32_t recno) {
  Impl& m = *impl_;
  m.finishEdit();
  m.sync();
  // The count is refreshed only when recno lies outside the known range.
  if (recno == 0 || recno > m.t->count()) m.t->refresh();
  if (recno == 0 || recno > m.t->count())
    throw sys::Error("Record " + std::to_string(recno) + " is out of range in table '" + m.t->fileName() + "' (" +
                     std::to_string(m.t->count()) + " rows)");
  std::string bytes(m.t->dbf().recordLength(), ' ');
  m.t->read(recno, bytes.data());
  if (!m.showDeleted && bytes[0] == kDeleted) {
    m.setEof();
    return;
  }
  // Lands without checking the detail range, and stores the key so that next continues in the
  // current order.
  m.land(recno, bytes, m.keyInOrder(recno, bytes));
}

bool Cursor::seek(std::string_view value, bool nearest) {
  Impl& m = *impl_;
  m.finishEdit();
  m.sync();
  if (m.tag < 0) throw sys::Error("Table '" + m.t->fileName() + "' has no index order to seek in");
  const Table::Tag& tg = m.orderTag();
  std::string key;
  // A tag on a column converts the value as that column; a character expression tag pads it to its
  // key length; any other tag cannot be searched by value.
  if (tg.field >= 0)
    key = m.t->keyForValue(tg, value);
  else if (tg.info.type == KeyType::Character)
    key = characterKey(value, tg.info.keyLength);
  else
    throw sys::Error("Tag '" + tg.info.name + "' of table '" + m.t->fileName() + "' cannot be searched by value");
  return m.seekKey(key, nearest);
}

bool Cursor::seekDate(int year, int month, int day, bool nearest) {
  Impl& m = *impl_;
  m.finishEdit();
  m.sync();
  if (m.tag < 0) throw sys::Error("Table '" + m.t->fileName() + "' has no index order to seek in");
  if (m.orderTag().info.type != KeyType::Date)
    throw sys::Error("Tag '" + m.orderName + "' of table '" + m.t->fileName() + "' is not a date tag");
  // Year 0 stands for the empty date; it skips validation and seeks the empty date key.
  if (year != 0 && !validDate(year, month, day))
    throw sys::Error("'" + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) +
                     "' is not a valid date");
  return m.seekKey(dateKey(year, month, day), nearest);
}

uint32_t Cursor::count() {
  impl_->sync();
  return impl_->tag < 0 ? impl_->countRecordOrder() : impl_->countTagOrder();
}

void Cursor::refresh() {
  Impl& m = *impl_;
  m.finishEdit();
  m.sync();
  m.t->refresh();
  // Off any row, gen is still bumped, so detail views recompute their range.
  if (m.rec == 0) {
    ++m.gen;
    return;
  }
  // The row number now lies past the row count, so the cursor leaves the row.
  if (m.rec > m.t->count()) {
    m.setEof();
    return;
  }
  std::string bytes(m.t->dbf().recordLength(), ' ');
  m.t->read(m.rec, bytes.data());
  // The row was deleted by another program, so the cursor moves on from the stored key.
  if (!m.showDeleted && bytes[0] == kDeleted) {
    m.nextInView();
    return;
  }
  // Takes the row's new bytes but keeps posKey, so later moves continue from the position it had.
  m.row = bytes;
  ++m.gen;
}

std::string Cursor::getString(std::string_view column) const {
  Impl& m = *impl_;
  m.sync();
  const int i = m.t->fieldIndex(column);
  if (m.t->fields()[size_t(i)].def.type == FieldType::Memo) {
    // While inserting or editing, memo text that was set but not yet posted is returned.
    if (m.mode != Impl::Mode::Browse && m.memos[size_t(i)]) return *m.memos[size_t(i)];
    return m.t->memoText(m.source(), i);
  }
  return m.codec(i).text(m.source());
}

long Cursor::getInt(std::string_view column) const {
  Impl& m = *impl_;
  m.sync();
  return m.codec(m.t->fieldIndex(column)).integer(m.source());
}

bool Cursor::getBool(std::string_view column) const {
  Impl& m = *impl_;
  m.sync();
  return m.codec(m.t->fieldIndex(column)).logical(m.source());
}

Cursor::Date Cursor::getDate(std::string_view column) const {
  Impl& m = *impl_;
  m.sync();
  const Ymd d = m.codec(m.t->fieldIndex(column)).date(m.source());
  return Date{d.year, d.month, d.day};
}

void Cursor::setString(std::string_view column, std::string_view value) {
  Impl& m = *impl_;
  // Memo text waits in memos until post; other columns are encoded straight into buf.
  m.setColumn(column, [&](int i) {
    if (m.t->fields()[size_t(i)].def.type == FieldType::Memo)
      m.memos[size_t(i)] = std::string(value);
    else
      m.codec(i).setText(m.buf.data(), value);
  });
}

void Cursor::setInt(std::string_view column, long value) {
  Impl& m = *impl_;
  m.setColumn(column, [&](int i) { m.codec(i).setInteger(m.buf.data(), value); });
}

void Cursor::setBool(std::string_view column, bool value) {
  Impl& m = *impl_;
  m.setColumn(column, [&](int i) { m.codec(i).setLogical(m.buf.data(), value); });
}

void Cursor::setDate(std::string_view column, Date value) {
  Impl& m = *impl_;
  m.setColumn(column, [&](int i) { m.codec(i).setDate(m.buf.data(), Ymd{value.year, value.month, value.day}); });
}

void Cursor::insert() {
  Impl& m = *impl_;
  // A row still pending is posted before the new one starts.
  m.finishEdit();
  m.sync();
  m.mode = Impl::Mode::Insert;
  m.buf = m.blank;
  m.changed.assign(m.t->fields().size(), 0);
  m.memos.assign(m.t->fields().size(), std::nullopt);
  // In a detail view that has a range, the link column (the order tag's field) takes the master's
  // column text and is marked as set.
  if (m.master && m.restricted && !m.rangeNone) {
    const Impl& mi = *m.master->impl_;
    const int field = m.orderTag().field;
    m.codec(field).setText(m.buf.data(), mi.codec(m.masterField).text(mi.row.data()));
    m.changed[size_t(field)] = 1;
  }
  if (afterInsert) {
    // An error in the hook drops the new row before the error goes on.
    try {
      afterInsert(*this);
    } catch (...) {
      cancel();
      throw;
    }
  }
}

void Cursor::edit() {
  Impl& m = *impl_;
  m.sync();
  // Already editing or inserting: nothing changes, and buf keeps its pending values.
  if (m.mode != Impl::Mode::Browse) return;
  if (m.rec == 0) throw sys::Error("Table '" + m.t->fileName() + "' has no current row to edit");
  m.mode = Impl::Mode::Edit;
  m.buf = m.row;
  m.changed.assign(m.t->fields().size(), 0);
  m.memos.assign(m.t->fields().size(), std::nullopt);
}

void Cursor::post() {
  Impl& m = *impl_;
  if (m.mode == Impl::Mode::Browse) return;
  std::vector<Table::MemoValue> memos;
  // Only memos that were set are passed on; the others keep their pointers.
  for (size_t i = 0; i < m.memos.size(); ++i)
    if (m.memos[i]) memos.push_back({int(i), *m.memos[i]});
  if (m.mode == Impl::Mode::Insert) {
    // The cursor lands on the appended row. Mode is reset only after the write returns, so a
    // failed write leaves the row pending.
    const uint32_t recno = m.t->append(m.buf, memos);
    m.mode = Impl::Mode::Browse;
    m.land(recno, m.buf, m.keyInOrder(recno, m.buf));
  } else {
    // Rewrites only the flagged columns into the row as it is on disk.
    m.t->rewrite(m.rec, m.buf, m.changed, memos);
    m.mode = Impl::Mode::Browse;
    m.land(m.rec, m.buf, m.keyInOrder(m.rec, m.buf));
  }
  m.buf.clear();
}

void Cursor::appendRow(const std::function<void()>& fill) {
  insert();
  try {
    fill();
    post();
  } catch (...) {
    cancel();
    throw;
  }
}

void Cursor::cancel() {
  // changed and memos are left as they are; insert and edit reset them.
  impl_->mode = Impl::Mode::Browse;
  impl_->buf.clear();
}

void Cursor::remove() {
  Impl& m = *impl_;
  m.sync();
  // A row being inserted is only dropped; nothing on disk is deleted.
  if (m.mode == Impl::Mode::Insert) {
    cancel();
    return;
  }
  // Pending edits are dropped, not posted, before the row is marked.
  cancel();
  if (m.rec == 0) throw sys::Error("Table '" + m.t->fileName() + "' has no current row to delete");
  m.t->markDeleted(m.rec);
  // With showDeleted the cursor stays on the row and updates the flag in its cached bytes.
  if (m.showDeleted) {
    m.row[0] = kDeleted;
    ++m.gen;
    return;
  }
  m.nextInView();
}

bool Cursor::editing() const { return impl_->mode != Impl::Mode::Browse; }

void Cursor::setShowDeleted(bool show) { impl_->showDeleted = show; }

bool Cursor::deleted() const {
  impl_->sync();
  return impl_->rec != 0 && impl_->row[0] == kDeleted;
}

std::vector<uint32_t> Cursor::completeIndexTail(uint32_t rows) { return impl_->t->completeIndexTail(rows); }

void Cursor::pack() {
  // A pending row is dropped, not posted, and afterMaintenance then stands on the first row of the
  // view.
  cancel();
  impl_->t->pack();
  impl_->afterMaintenance();
}

void Cursor::zap() {
  cancel();
  impl_->t->zap();
  impl_->afterMaintenance();
}

void Cursor::reindex() {
  cancel();
  impl_->t->reindex();
  impl_->afterMaintenance();
}

void Cursor::reindex(const std::vector<TagDef>& tags) {
  cancel();
  impl_->t->reindex(&tags);
  impl_->afterMaintenance();
}

void Cursor::createTag(const std::string& name, const std::string& column, bool unique) {
  cancel();
  impl_->t->createTag(name, column, unique);
  impl_->afterMaintenance();
}

}  // namespace xbase
