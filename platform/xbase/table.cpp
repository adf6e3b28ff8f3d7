/*
 * Ties the table file, its memo file and its structural index into one open table, and carries out
 * opening, creating, reading and the write protocols over them. open() and create() build a Table
 * and take a share mode on each file; openIndex() records why the index cannot be used instead of
 * failing. Every change passes requireWritable() and, in shared mode, the byte locks laid out by
 * scheme(): memos first, then the record and header count, then every tag inside a CdxFile
 * session. Pack and zap write a temporary file beside the table and rename it over, then rebuild
 * the index through rebuildIndex(), which reads records in chunks through scanEntries().
 */
#include "platform/xbase/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/system/error.h"
#include "platform/xbase/field_codec.h"
#include "platform/xbase/file_names.h"
#include "platform/xbase/key.h"

namespace xbase {

namespace {

// Bytes read at a time by pack and index scans (256 KiB): a 100-byte record gives 2621 records per
// read.
constexpr uint32_t kScanChunkBytes = 1 << 18;

// Same device and inode means the open descriptor still refers to the file now found under path; a
// failing stat, as when the name was removed, counts as not the same.
bool sameFile(int fd, const std::string& path) {
  struct stat a {}, b {};
  if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens a file of the table read-write (read-only when that is all the
// system allows) and takes its share mode; retries when the name was
// replaced (pack renames a new file over the old) between open and lock.
Fd openShared(const std::string& path, const std::string& name, const std::string& what, bool exclusive,
              bool& writable) {
  // The name is compared after the share lock because the swap can happen while waiting for it. At
  // attempt 10 the descriptor is returned whether it matches or not.
  for (int attempt = 0;; ++attempt) {
    int flags = writable ? O_RDWR : O_RDONLY;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    // Falling back to read-only clears writable for the caller, and open() then treats the whole
    // table as read-only.
    if (fd < 0 && writable && (errno == EACCES || errno == EROFS)) {
      writable = false;
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) throw sys::Error("Cannot open " + what + " '" + path + "': " + systemReason(errno));
    Fd owned(fd);
    // The message depends on which side asked for exclusivity: this opener or the other holder.
    if (!shareLock(fd, exclusive)) {
      if (exclusive) throw sys::Error("Cannot open '" + name + "' exclusively: it is in use by another program");
      throw sys::Error("Cannot open '" + name + "': it is opened exclusively by another program");
    }
    if (sameFile(fd, path) || attempt >= 10) return owned;
  }
}

// An empty folder means the current directory. Syncing the directory makes a rename or link inside
// it durable; failures to open or sync it are ignored.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A hidden name beside the target: 'ORDERS.DBF' gives '.ORDERS.DBF.new'. Callers unlink any
// leftover of it first.
std::string tempNameFor(const std::string& fileName) { return "." + fileName + ".new"; }

// Takes back a write whose index update failed. The failure being handled is
// the one reported; a second failure while taking back adds nothing the
// caller could act on.
template <class Undo>
void undoWrite(Undo undo) {
  try {
    undo();
  } catch (...) {
  }
}

}  // namespace

Table::~Table() = default;

// The table file is opened first because its header decides whether a memo file and an index
// exist. writable_ starts true and only narrows.
std::unique_ptr<Table> Table::open(const std::string& folder, const std::string& fileName, OpenMode mode) {
  std::unique_ptr<Table> t(new Table);
  t->folder_ = folder;
  t->exclusive_ = mode == OpenMode::Exclusive;
  const std::string name = findFile(folder, fileName);
  if (name.empty()) throw sys::Error("Table '" + fileName + "' not found in '" + folder + "'");
  const std::string path = joinPath(folder, name);
  Fd fd = openShared(path, name, "table", t->exclusive_, t->writable_);
  t->dbf_ = std::make_unique<DbfFile>(std::move(fd), path, name);
  if (t->dbf_->hasMemo()) {
    const std::string wanted = companionName(name, "fpt");
    const std::string memoName = findFile(folder, wanted);
    if (memoName.empty()) throw sys::Error("Memo file '" + wanted + "' of table '" + name + "' is missing");
    const std::string memoPath = joinPath(folder, memoName);
    // The memo file may open read-only while the table opens writable; either being read-only
    // makes the table read-only.
    bool memoWritable = t->writable_;
    Fd mfd = openShared(memoPath, memoName, "memo file", t->exclusive_, memoWritable);
    t->writable_ = t->writable_ && memoWritable;
    t->memo_ = std::make_unique<MemoFile>(std::move(mfd), memoPath, memoName, t->exclusive_);
  }
  // A missing or unreadable index leaves indexError_ set instead of throwing, so the table still
  // opens; refresh() then loads the record count.
  if (t->hasIndex()) t->openIndex();
  t->refresh();
  return t;
}

void Table::openIndex() {
  const std::string wanted = companionName(fileName(), "cdx");
  const std::string found = findFile(folder_, wanted);
  // Set even when the file is missing, so a later rebuild creates the index under the expected
  // name.
  indexName_ = found.empty() ? wanted : found;
  if (found.empty()) {
    indexError_ = "Index file '" + wanted + "' of table '" + fileName() + "' is missing";
    return;
  }
  const std::string path = joinPath(folder_, found);
  bool w = writable_;
  // Held for the life of the table so the index file keeps its share mode; like the other files it
  // can narrow writable_.
  indexShareFd_ = openShared(path, found, "index file", exclusive_, w);
  writable_ = writable_ && w;
  try {
    // The index does not record key types: a tag on a date or number column
    // has keys of that type.
    const DbfFile* dbf = dbf_.get();
    // The expression is normalised as loadTags() does (upper case, trimmed at both ends), so '
    // name ' finds column NAME; anything that is not a plain column gets character keys.
    cdx_ = CdxFile::open(path, writable_, exclusive_, [dbf](const TagInfo& info) {
      std::string expr = upperAscii(info.expression);
      while (!expr.empty() && expr.back() == ' ') expr.pop_back();
      while (!expr.empty() && expr.front() == ' ') expr.erase(expr.begin());
      const int f = dbf->findField(expr);
      if (f < 0) return KeyType::Character;
      const FieldType type = dbf->fields()[size_t(f)].def.type;
      if (type == FieldType::Date) return KeyType::Date;
      if (type == FieldType::Numeric) return KeyType::Numeric;
      return KeyType::Character;
    });
    loadTags();
  } catch (const sys::Error& e) {
    // Damage is remembered, not raised: index() and requireWritable() raise this text later, and
    // no tags are listed.
    indexError_ = e.what();
    tags_.clear();
  }
}

void Table::loadTags() {
  std::vector<Tag> tags;
  // A read session (false) is enough to list the tags.
  CdxFile::Session s(*cdx_, false);
  const std::vector<TagInfo> infos = cdx_->tags();
  for (size_t i = 0; i < infos.size(); ++i) {
    Tag t;
    t.info = infos[i];
    t.cdxIndex = int(i);
    std::string expr = upperAscii(infos[i].expression);
    while (!expr.empty() && expr.back() == ' ') expr.pop_back();
    while (!expr.empty() && expr.front() == ' ') expr.erase(expr.begin());
    t.field = dbf_->findField(expr);
    // A tag is computable only for a plain column with no FOR clause whose index key type and
    // length match what keyOf() builds: any positive length for 'C' columns, exactly 8 for dates
    // and numbers. A numeric tag of length 4 stays non-computable and blocks every change.
    if (t.field >= 0 && infos[i].forExpression.empty()) {
      const FieldType ft = dbf_->fields()[size_t(t.field)].def.type;
      const char letter = dbf_->fields()[size_t(t.field)].type;
      t.computable = (letter == 'C' && infos[i].type == KeyType::Character && infos[i].keyLength > 0) ||
                     (ft == FieldType::Date && infos[i].type == KeyType::Date && infos[i].keyLength == 8) ||
                     (ft == FieldType::Numeric && infos[i].type == KeyType::Numeric && infos[i].keyLength == 8);
    }
    tags.push_back(std::move(t));
  }
  // Assigned only after the whole list is built, so a throw while reading leaves the previous tags
  // in place.
  tags_ = std::move(tags);
}

int Table::fieldIndex(std::string_view column) const {
  const int i = dbf_->findField(column);
  if (i < 0) throw sys::Error("Field '" + std::string(column) + "' not found in table '" + fileName() + "'");
  return i;
}

CdxFile& Table::index() {
  if (!hasIndex()) throw sys::Error("Table '" + fileName() + "' has no index");
  if (!indexError_.empty() || !cdx_) throw sys::Error(indexError_);
  return *cdx_;
}

int Table::findTag(std::string_view name) const {
  for (size_t i = 0; i < tags_.size(); ++i)
    if (equalNoCase(tags_[i].info.name, name)) return int(i);
  return -1;
}

std::string Table::keyOf(const Tag& tag, const char* record) const {
  // Needs tag.field >= 0, which computable tags always have.
  const FieldLayout& f = dbf_->fields()[size_t(tag.field)];
  const FieldCodec codec(f, fileName());
  switch (tag.info.type) {
    case KeyType::Character:
      return characterKey(codec.raw(record), tag.info.keyLength);
    case KeyType::Date: {
      const Ymd d = codec.date(record);
      return dateKey(d.year, d.month, d.day);
    }
    case KeyType::Numeric:
      return numericKey(codec.number(record));
  }
  return {};
}

// Text keys are compared on the raw column bytes: with a 10-byte column and a 12-byte key, bytes 0
// to 9 must match and key bytes 10 and 11 must be blanks.
bool Table::keyEquals(const Tag& tag, const char* record, std::string_view key) const {
  if (tag.info.type != KeyType::Character) return keyOf(tag, record) == key;
  const FieldLayout& f = dbf_->fields()[size_t(tag.field)];
  const size_t keyLength = size_t(tag.info.keyLength);
  // A key of any other length never matches, so callers must pass full-length keys.
  if (key.size() != keyLength) return false;
  const size_t shared = std::min(keyLength, size_t(f.def.length));
  if (std::memcmp(record + f.offset, key.data(), shared) != 0) return false;
  for (size_t i = shared; i < keyLength; ++i)
    if (key[i] != ' ') return false;
  return true;
}

std::string Table::keyForValue(const Tag& tag, std::string_view value) const {
  // The scratch record is reset only when its size is wrong (first use); leftovers in other
  // columns do not matter because keyOf reads only the tag's column.
  if (scratch_.size() != dbf_->recordLength()) scratch_ = dbf_->blankRecord();
  const FieldLayout& f = dbf_->fields()[size_t(tag.field)];
  FieldCodec(f, fileName()).setText(scratch_.data(), value);
  return keyOf(tag, scratch_.data());
}

uint32_t Table::refresh() {
  // With an exclusive open no other writer exists, so the count is read with no locking.
  if (exclusive_) {
    count_ = dbf_->count();
    return count_;
  }
  try {
    count_ = dbf_->count();
  } catch (const sys::Error&) {
    // Another writer may stand between its record and header writes: look
    // again once it has let go of the header.
    const LockScheme s = scheme();
    // append holds this header byte from its count read until the header count is written; reading
    // again while holding it sees a finished header. A second failure propagates.
    lockBytes(dbf_->fd(), s.headerOffset(), 1, true, true);
    ByteLock held(dbf_->fd(), s.headerOffset(), 1);
    count_ = dbf_->count();
  }
  return count_;
}

void Table::read(uint32_t recno, char* buf) {
  // A record past the cached count triggers refresh() first, since another program may have
  // appended; record 0 is refused without refreshing.
  if (recno == 0 || recno > count_) {
    if (recno != 0) refresh();
    if (recno == 0 || recno > count_)
      throw sys::Error("Record " + std::to_string(recno) + " is out of range in table '" + fileName() + "' (" +
                       std::to_string(count_) + " rows)");
  }
  dbf_->readRecord(recno, buf);
}

std::string Table::memoText(const char* record, int field) {
  const FieldCodec codec(dbf_->fields()[size_t(field)], fileName());
  const uint32_t block = codec.memoBlock(record);
  // Block 0 means no memo, so an empty memo column needs no memo file.
  if (block == 0) return {};
  if (!memo_) throw sys::Error("Table '" + fileName() + "' has no memo file");
  return memo_->read(block);
}

LockScheme Table::scheme() const {
  // Built on each call from the current header and record lengths.
  LockScheme s;
  s.structuralIndex = hasIndex();
  s.headerLength = dbf_->headerLength();
  s.recordLength = dbf_->recordLength();
  return s;
}

void Table::requireWritable() {
  if (!writable_) throw sys::Error("Table '" + fileName() + "' is read-only");
  if (!hasIndex()) return;
  // index() raises the stored index error, so a missing or damaged index blocks every change; each
  // tag must also be computable because every change must keep every tag.
  index();
  for (const Tag& t : tags_)
    if (!t.computable)
      throw sys::Error("Table '" + fileName() + "' cannot be changed: its index tag '" + t.info.name +
                       "' has the key '" + t.info.expression +
                       (t.info.forExpression.empty() ? "'" : "' with a FOR clause") +
                       ", which this engine cannot keep");
}

void Table::requireExclusive(const char* operation) const {
  if (!exclusive_)
    throw sys::Error(std::string("Table '") + fileName() + "' must be opened exclusively to " + operation);
}

ByteLock Table::lockRecord(uint32_t recno) {
  // Exclusive opens return an empty lock. Otherwise this waits up to recordLockTimeout() for the
  // record's byte, and the returned ByteLock holds it.
  if (exclusive_) return {};
  const off_t at = scheme().recordOffset(recno);
  if (!lockBytesFor(dbf_->fd(), at, 1, true, recordLockTimeout()))
    throw sys::Error("Record " + std::to_string(recno) + " of table '" + fileName() +
                     "' is locked by another program");
  return ByteLock(dbf_->fd(), at, 1);
}

std::vector<uint32_t> Table::completeIndexTail(uint32_t rows) {
  std::vector<uint32_t> completed;
  // Nothing is done without a usable, writable index.
  if (!cdx_ || tags_.empty() || !indexError_.empty() || !writable_) return completed;
  refresh();
  std::string rec(dbf_->recordLength(), ' ');
  // Scans the last rows records: count 100 and rows 5 gives records 96 to 100; rows beyond the
  // count starts at record 1.
  for (uint32_t r = count_ > rows ? count_ - rows + 1 : 1; r <= count_; ++r) {
    // The record lock first, as append takes it: a writer still posting
    // this row holds it until every tag has the row.
    ByteLock lock = lockRecord(r);
    read(r, rec.data());
    CdxFile::Session w(*cdx_, true);
    bool added = false;
    for (const Tag& t : tags_) {
      const std::string key = keyOf(t, rec.data());
      // A unique tag counts the row as present when any row holds its key; otherwise the lookup
      // starts after (key, r - 1) and the row is present only if the entry found is exactly (key,
      // r).
      const std::optional<IndexEntry> at = t.info.unique ? cdx_->seek(t.cdxIndex, key) : cdx_->after(t.cdxIndex, key, r - 1);
      const bool present = at && at->key == key && (t.info.unique || at->recno == r);
      if (present) continue;
      cdx_->insert(t.cdxIndex, key, r);
      added = true;
    }
    // Only rows that needed at least one insert are reported.
    if (added) completed.push_back(r);
  }
  return completed;
}

// The row is marked live and every memo is written before any lock is taken, so a failed append
// leaves at worst unused memo blocks.
uint32_t Table::append(std::string& record, const std::vector<MemoValue>& memos) {
  requireWritable();
  record[0] = kLive;
  for (const MemoValue& m : memos) {
    const FieldCodec codec(dbf_->fields()[size_t(m.field)], fileName());
    if (!memo_) throw sys::Error("Table '" + fileName() + "' has no memo file");
    codec.setMemoBlock(record.data(), memo_->write(m.text, 0));
  }
  const LockScheme s = scheme();
  ByteLock header;
  ByteLock row;
  // Exclusive opens use the cached count. Shared ones take the header lock and count from the file
  // size, which includes rows whose header count another writer has not yet written.
  uint32_t n = count_;
  if (!exclusive_) {
    lockBytes(dbf_->fd(), s.headerOffset(), 1, true, true);
    header = ByteLock(dbf_->fd(), s.headerOffset(), 1);
    n = dbf_->countFromSize();
  }
  const uint32_t recno = n + 1;
  // recno 0 means the count wrapped past 32 bits; otherwise the record plus its end mark must stay
  // within the lock scheme's data limit for that record.
  if (recno == 0 || dbf_->recordOffset(recno) + off_t(dbf_->recordLength()) + 1 > s.dataLimit(recno))
    throw sys::Error("Table '" + fileName() + "' is full");
  if (!exclusive_) {
    if (!lockBytes(dbf_->fd(), s.recordOffset(recno), 1, true, false))
      throw sys::Error("Record " + std::to_string(recno) + " of table '" + fileName() +
                       "' is locked by another program");
    // completeIndexTail() waits on this lock, so it sees the new row only after every tag has it;
    // the lock is held until append returns.
    row = ByteLock(dbf_->fd(), s.recordOffset(recno), 1);
  }
  try {
    dbf_->writeAppended(recno, record.data());
  } catch (...) {
    // A short write (disk full) must not leave a torn row behind.
    ::ftruncate(dbf_->fd(), dbf_->recordOffset(recno));
    throw;
  }
  // The header lock is let go right after the count is written and before the tags are updated;
  // the row lock stays held through the tag inserts.
  dbf_->writeHeaderCount(recno);
  header.release();
  count_ = recno;
  if (cdx_ && !tags_.empty()) {
    try {
      CdxFile::Session w(*cdx_, true);
      for (const Tag& t : tags_) cdx_->insert(t.cdxIndex, keyOf(t, record.data()), recno);
    } catch (...) {
      // The index refused the row (it is damaged, and says so): the row is
      // marked deleted, so a post that failed leaves no row behind that a
      // later repair of the index would bring to light.
      undoWrite([&] { dbf_->writeDeletionFlag(recno, kDeleted); });
      throw;
    }
  }
  return recno;
}

// Changed non-memo columns are copied into the row re-read under the lock, so columns another
// program changed meanwhile survive.
void Table::rewrite(uint32_t recno, std::string& record, const std::vector<char>& changed,
                    const std::vector<MemoValue>& memos) {
  requireWritable();
  ByteLock lock = lockRecord(recno);
  std::string fresh(dbf_->recordLength(), ' ');
  read(recno, fresh.data());
  if (fresh[0] == kDeleted)
    throw sys::Error("Record " + std::to_string(recno) + " of table '" + fileName() + "' has been deleted");
  std::string merged = fresh;
  const auto& fields = dbf_->fields();
  for (size_t i = 0; i < fields.size() && i < changed.size(); ++i)
    if (changed[i] && fields[i].def.type != FieldType::Memo)
      std::memcpy(merged.data() + fields[i].offset, record.data() + fields[i].offset, size_t(fields[i].def.length));
  for (const MemoValue& m : memos) {
    const FieldCodec codec(fields[size_t(m.field)], fileName());
    if (!memo_) throw sys::Error("Table '" + fileName() + "' has no memo file");
    // Each memo reuses the block the fresh row points at when the new text fits it.
    codec.setMemoBlock(merged.data(), memo_->write(m.text, codec.memoBlock(fresh.data())));
  }
  // When nothing differs, nothing is written and the index is untouched, but record still receives
  // the fresh row.
  if (merged != fresh) {
    dbf_->writeRecord(recno, merged.data());
    if (cdx_ && !tags_.empty()) {
      try {
        CdxFile::Session w(*cdx_, true);
        for (const Tag& t : tags_) {
          const std::string oldKey = keyOf(t, fresh.data());
          const std::string newKey = keyOf(t, merged.data());
          // Only tags whose key changed are touched; the old entry is removed before the new one
          // goes in.
          if (oldKey == newKey) continue;
          cdx_->remove(t.cdxIndex, oldKey, recno);
          cdx_->insert(t.cdxIndex, newKey, recno);
        }
      } catch (...) {
        // The index refused the change: the row gets its former values back,
        // so a post that failed changes nothing in the table.
        undoWrite([&] { dbf_->writeRecord(recno, fresh.data()); });
        throw;
      }
    }
  }
  record = std::move(merged);
}

void Table::markDeleted(uint32_t recno) {
  // Only writable_ is checked, not the tags: the flag byte is no part of any key, so tags keep the
  // row. Reading the flag first avoids rewriting a row that is already deleted.
  if (!writable_) throw sys::Error("Table '" + fileName() + "' is read-only");
  ByteLock lock = lockRecord(recno);
  char flag = 0;
  if (recno == 0 || recno > count_) refresh();
  if (recno == 0 || recno > count_ ||
      readAt(dbf_->fd(), &flag, 1, dbf_->recordOffset(recno), fileName()) != 1)
    throw sys::Error("Record " + std::to_string(recno) + " is out of range in table '" + fileName() + "'");
  if (flag != kDeleted) dbf_->writeDeletionFlag(recno, kDeleted);
}

// Copies the header, then (with keepLive) each record not flagged deleted, then the end mark and
// the new count; the sync before the rename means the name shows either the old file or the
// complete new one.
void Table::replaceTableFile(bool keepLive) {
  const std::string tmpName = tempNameFor(fileName());
  const std::string tmpPath = joinPath(folder_, tmpName);
  ::unlink(tmpPath.c_str());
  struct stat st {};
  ::fstat(dbf_->fd(), &st);
  // Created with O_EXCL and the old file's permission bits, after any leftover was unlinked above.
  Fd nfd = openFile(tmpPath, O_RDWR | O_CREAT | O_EXCL, "table", st.st_mode & 0777);
  try {
    shareLock(nfd.get(), true);
    const uint32_t hl = dbf_->headerLength();
    const uint32_t rl = dbf_->recordLength();
    std::string header(hl, '\0');
    readAt(dbf_->fd(), header.data(), hl, 0, fileName());
    writeAt(nfd.get(), header.data(), hl, 0, tmpName);
    uint32_t out = 0;
    if (keepLive) {
      const uint32_t perChunk = std::max<uint32_t>(1, kScanChunkBytes / rl);
      std::string in(size_t(perChunk) * rl, ' ');
      std::string kept;
      for (uint32_t first = 1; first <= count_;) {
        // At most what is left: count 5000 with 2621 per chunk reads 2621, then 2379.
        const uint32_t want = std::min(perChunk, count_ - first + 1);
        const uint32_t got = dbf_->readRecords(first, want, in.data());
        // A short file ends the copy where reading stopped.
        if (got == 0) break;
        kept.clear();
        for (uint32_t i = 0; i < got; ++i)
          if (in[size_t(i) * rl] != kDeleted) kept.append(in, size_t(i) * rl, rl);
        writeAt(nfd.get(), kept.data(), kept.size(), off_t(hl) + off_t(out) * rl, tmpName);
        out += uint32_t(kept.size() / rl);
        first += got;
      }
    }
    const char eof = 0x1A;
    writeAt(nfd.get(), &eof, 1, off_t(hl) + off_t(out) * rl, tmpName);
    // The count is the number of rows kept, 0 for zap.
    DbfFile::writeHeaderCount(nfd.get(), tmpName, out);
    syncFile(nfd.get(), tmpName);
    if (::rename(tmpPath.c_str(), dbf_->path().c_str()) != 0)
      throw sys::Error("Cannot replace '" + fileName() + "': " + systemReason(errno));
    syncFolder(folder_);
    dbf_->replaceFd(std::move(nfd));
    count_ = out;
  } catch (...) {
    ::unlink(tmpPath.c_str());
    throw;
  }
}

void Table::pack() {
  // count_ is refreshed because replaceTableFile copies exactly count_ records. Memo blocks are
  // not compacted, so kept rows' memo pointers stay valid.
  requireExclusive("pack it");
  requireWritable();
  refresh();
  replaceTableFile(true);
  if (hasIndex()) reindex();
}

void Table::zap() {
  requireExclusive("zap it");
  requireWritable();
  replaceTableFile(false);
  // The memo file is emptied only after the table file was replaced; a failed rename throws before
  // any memo is lost.
  if (memo_) memo_->reset();
  if (hasIndex()) reindex();
}

// The expression is the column's own name, so loadTags() and openIndex() find the column again
// from it. Names are upper-cased and 1 to 10 characters; text keys take the column width up to 240
// bytes, dates and numbers 8.
TagInfo Table::describeTag(const std::string& name, const std::string& column, bool unique) const {
  const FieldLayout& f = dbf_->fields()[size_t(fieldIndex(column))];
  const std::string tagName = upperAscii(name);
  if (tagName.empty() || tagName.size() > 10)
    throw sys::Error("Cannot create tag '" + name + "' in table '" + fileName() +
                     "': a tag name has 1 to 10 characters");
  TagInfo info;
  info.name = tagName;
  info.expression = f.def.name;
  info.unique = unique;
  if (f.type == 'C') {
    if (f.def.length > 240)
      throw sys::Error("Cannot index column '" + f.def.name + "' of table '" + fileName() +
                       "': keys are limited to 240 bytes");
    info.type = KeyType::Character;
    info.keyLength = f.def.length;
  } else if (f.def.type == FieldType::Date) {
    info.type = KeyType::Date;
    info.keyLength = 8;
  } else if (f.def.type == FieldType::Numeric) {
    info.type = KeyType::Numeric;
    info.keyLength = 8;
  } else {
    throw sys::Error("Cannot index column '" + f.def.name + "' of table '" + fileName() +
                     "': only text, number and date columns can be indexed");
  }
  return info;
}

// One entry per record, deleted or not, in record order; the third record of a chunk starting at
// 2622 gets number 2624.
std::vector<IndexEntry> Table::scanEntries(const Tag& tag) {
  std::vector<IndexEntry> entries;
  entries.reserve(count_);
  const uint32_t rl = dbf_->recordLength();
  const uint32_t perChunk = std::max<uint32_t>(1, kScanChunkBytes / rl);
  std::string in(size_t(perChunk) * rl, ' ');
  for (uint32_t first = 1; first <= count_;) {
    const uint32_t got = dbf_->readRecords(first, std::min(perChunk, count_ - first + 1), in.data());
    if (got == 0) break;
    for (uint32_t i = 0; i < got; ++i)
      entries.push_back({keyOf(tag, in.data() + size_t(i) * rl), first + i});
    first += got;
  }
  return entries;
}

void Table::rebuildIndex(const std::vector<TagInfo>& tagInfos, bool fresh) {
  // A new empty index file is created when asked, when none is open, or when the open one is
  // unusable; the tag list starts empty.
  if (fresh || !cdx_ || !indexError_.empty()) {
    cdx_.reset();
    const std::string name = indexName_.empty() ? companionName(fileName(), "cdx") : indexName_;
    const std::string path = joinPath(folder_, name);
    cdx_ = CdxFile::create(path, exclusive_);
    indexName_ = name;
    // The share descriptor is checked against the path because creating may have replaced the file
    // it held; the exclusive share lock moves to the new file.
    if (indexShareFd_.get() < 0 || !sameFile(indexShareFd_.get(), path)) {
      Fd share = openFile(path, O_RDONLY, "index file");
      indexShareFd_.reset();
      if (!shareLock(share.get(), true))
        throw sys::Error("Cannot open '" + name + "' exclusively: it is in use by another program");
      indexShareFd_ = std::move(share);
    }
    indexError_.clear();
    tags_.clear();
  }
  // Sets the header's structural-index flag so later opens look for the index.
  if (!hasIndex()) dbf_->setFlags(uint8_t(dbf_->flags() | kFlagStructuralIndex));
  std::vector<Tag> planned;
  for (size_t i = 0; i < tagInfos.size(); ++i) {
    Tag t;
    t.info = tagInfos[i];
    t.cdxIndex = int(i);
    // planned follows the order of tagInfos, so the rebuild callback's index i picks the matching
    // tag.
    t.field = dbf_->findField(tagInfos[i].expression);
    planned.push_back(t);
  }
  {
    CdxFile::Session w(*cdx_, true);
    cdx_->rebuild(tagInfos, [&](size_t i) { return scanEntries(planned[i]); });
  }
  // Tags are read back from the rebuilt index so their computable flags match what was written.
  loadTags();
}

// Without tags, every existing tag is rebuilt from its own description and all must be computable.
// With tags, the index is remade with exactly those; an empty list on a table without an index
// does nothing.
void Table::reindex(const std::vector<TagDef>* tags) {
  requireExclusive("re-index it");
  if (!writable_) throw sys::Error("Table '" + fileName() + "' is read-only");
  refresh();
  std::vector<TagInfo> tagInfos;
  if (tags) {
    if (tags->empty() && !hasIndex()) return;
    // Each TagDef name serves as both tag name and column name.
    for (const TagDef& d : *tags) tagInfos.push_back(describeTag(d.name, d.name, d.unique));
    rebuildIndex(tagInfos, false);
    return;
  }
  if (!hasIndex()) return;
  index();
  for (const Tag& t : tags_) {
    if (!t.computable)
      throw sys::Error("Cannot re-index table '" + fileName() + "': its tag '" + t.info.name + "' has the key '" +
                       t.info.expression + "', which this engine cannot compute");
    tagInfos.push_back(t.info);
  }
  rebuildIndex(tagInfos, false);
}

// A name matching an existing tag case-insensitively replaces it through a full rebuild; a new
// name is added alone with addTag, leaving the other tags as they are.
void Table::createTag(const std::string& name, const std::string& column, bool unique) {
  requireExclusive("create a tag");
  if (!writable_) throw sys::Error("Table '" + fileName() + "' is read-only");
  refresh();
  const TagInfo wanted = describeTag(name, column, unique);
  if (!hasIndex() || !cdx_ || !indexError_.empty()) {
    // No index yet, or one that cannot be read: start a new one.
    rebuildIndex({wanted}, true);
    return;
  }
  std::vector<TagInfo> tagInfos;
  bool replaced = false;
  for (const Tag& t : tags_) {
    if (equalNoCase(t.info.name, wanted.name)) {
      tagInfos.push_back(wanted);
      replaced = true;
    } else {
      tagInfos.push_back(t.info);
    }
  }
  if (replaced) {
    rebuildIndex(tagInfos, false);
    return;
  }
  Tag t;
  t.info = wanted;
  // cdxIndex stays -1 here: scanEntries needs only the column.
  t.field = dbf_->findField(wanted.expression);
  {
    CdxFile::Session w(*cdx_, true);
    cdx_->addTag(wanted, scanEntries(t));
  }
  loadTags();
}

// The table file is built under a hidden temporary name, with its memo file and index, and gets
// its real name only at the end.
std::unique_ptr<Table> Table::create(const std::string& folder, const TableDef& def) {
  DbfFile::checkFields(def.fileName, def.fields);
  if (!findFile(folder, def.fileName).empty())
    throw sys::Error("Table '" + def.fileName + "' already exists in '" + folder + "'");
  std::unique_ptr<Table> t(new Table);
  t->folder_ = folder;
  t->exclusive_ = true;
  // An index is made when a base name or any tag is given.
  const bool withIndex = !def.indexBaseName.empty() || !def.tags.empty();
  const std::string path = joinPath(folder, def.fileName);
  const std::string tmpName = tempNameFor(def.fileName);
  const std::string tmpPath = joinPath(folder, tmpName);
  ::unlink(tmpPath.c_str());
  Fd fd = openFile(tmpPath, O_RDWR | O_CREAT | O_EXCL, "table");
  bool linked = false;
  try {
    shareLock(fd.get(), true);
    DbfFile::writeNew(fd.get(), def.fileName, def.fields, withIndex);
    t->dbf_ = std::make_unique<DbfFile>(std::move(fd), path, def.fileName);
    if (t->dbf_->hasMemo()) {
      const std::string found = findFile(folder, companionName(def.fileName, "fpt"));
      const std::string memoName = found.empty() ? companionName(def.fileName, "fpt") : found;
      const std::string memoPath = joinPath(folder, memoName);
      // Unlike the table file, the memo file is created and truncated directly under its final
      // name.
      Fd mfd = openFile(memoPath, O_RDWR | O_CREAT | O_TRUNC, "memo file");
      shareLock(mfd.get(), true);
      MemoFile::writeNew(mfd.get(), memoName);
      t->memo_ = std::make_unique<MemoFile>(std::move(mfd), memoPath, memoName, true);
    }
    if (withIndex) {
      const std::string found = findFile(folder, companionName(def.fileName, "cdx"));
      t->indexName_ = found.empty() ? companionName(def.fileName, "cdx") : found;
      std::vector<TagInfo> tagInfos;
      for (const TagDef& d : def.tags) tagInfos.push_back(t->describeTag(d.name, d.name, d.unique));
      t->rebuildIndex(tagInfos, true);
    }
    // The table appears under its name only now, whole, and already held
    // exclusively; link() refuses to replace a table made meanwhile.
    if (::link(tmpPath.c_str(), path.c_str()) != 0) {
      if (errno == EEXIST)
        throw sys::Error("Table '" + def.fileName + "' already exists in '" + folder + "'");
      // Where hard links are not supported, rename() is used instead; unlike link() it does not
      // refuse an existing name.
      if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        throw sys::Error("Cannot create table '" + path + "': " + systemReason(errno));
      if (::rename(tmpPath.c_str(), path.c_str()) != 0)
        throw sys::Error("Cannot create table '" + path + "': " + systemReason(errno));
    }
    // Once linked, the temporary name is just a second link to the same file, so unlinking it
    // leaves the table in place.
    linked = true;
    ::unlink(tmpPath.c_str());
    syncFolder(folder);
  } catch (...) {
    // Before the link, failure removes the temporary table file.
    if (!linked) ::unlink(tmpPath.c_str());
    throw;
  }
  t->refresh();
  return t;
}

}  // namespace xbase
