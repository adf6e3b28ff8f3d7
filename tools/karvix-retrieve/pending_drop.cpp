/*
 * Files retrieved messages into an account's pending folder and records each one in the store's
 * Pending table. drop writes the message to a flushed temp file in the Retrieve/tmp/ staging
 * folder, picks a free timestamp-and-random name, appends a row describing the message, then
 * hard-links (or renames) the temp file into pending. If that move fails, the row is removed
 * again. PendingDrop keeps the opened table in rows_ across drops, and flush syncs the pending
 * folder so new names persist. forgetFiledRows drops an account's rows whose file has left
 * pending, and writeDurably replaces a file through a flushed temp sibling, a rename and a folder
 * sync.
 */
#include "tools/karvix-retrieve/pending_drop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/mail/message_date.h"
#include "platform/system/error.h"
#include "platform/system/files.h"
#include "platform/system/format_datetime.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tools/karvix-retrieve/header_fields.h"
#include "tools/karvix-retrieve/schedule.h"

namespace retrieve {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw sys::Error(what + " " + path + ": " + std::strerror(err));
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("Unable to open folder", folder, errno);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // EINVAL is ignored because some file systems cannot fsync a directory.
  if (rc != 0 && err != EINVAL) fail("Unable to flush folder", folder, err);
}

// Writes content to a new file made from the template, flushed; returns its path.
std::string writeTempFile(std::string tmpl, const std::string& content) {
  // mkstemp replaces the trailing XXXXXX in place, so tmpl becomes the real path that is returned.
  // Any later failure unlinks that file before throwing.
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) fail("Unable to write file", tmpl, errno);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
    // Interrupted writes are retried, and short writes continue from done until every byte is
    // written.
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(tmpl.c_str());
      fail("Unable to write file", tmpl, err);
    }
    done += static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    fail("Unable to write file", tmpl, err);
  }
  ::close(fd);
  return tmpl;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // Keeps the trailing slash: "a/b/c.eml" gives "a/b/", and a bare name gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// A 14-digit timestamp, a dash and 8 hex digits make 23 characters, well within buf. The generator
// is seeded once per process. Two names in the same second differ only by the random part, and
// drop retries when one is taken.
std::string newFileBase(sys::DateTime now) {
  static std::mt19937 random{std::random_device{}()};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s-%08x", sys::formatDateTime("yyyymmddhhnnss", now).c_str(),
                static_cast<unsigned>(random()));
  return buf;
}

// The header of a whole message: everything up to the first blank line.
std::string headerOf(const std::string& message) {
  // Lines may end in LF or CR LF. For "A: 1\r\n\r\nbody" the second line starts at 6 and has
  // length 7-6-1 = 0, so "A: 1\r\n" is returned. A message with no blank line is returned whole.
  for (std::size_t pos = 0; pos < message.size();) {
    std::size_t end = message.find('\n', pos);
    if (end == std::string::npos) return message;
    const std::size_t len = end - pos - (end > pos && message[end - 1] == '\r' ? 1 : 0);
    if (len == 0) return message.substr(0, pos);
    pos = end + 1;
  }
  return message;
}

}  // namespace

std::string retrieverFolder(const std::string& messagesFolder, const std::string& accountId) {
  return messagesFolder + accountId + "/Retrieve/";
}

// The rename puts the complete content at path in one step, and syncing the folder makes the new
// name persist.
void writeDurably(const std::string& path, const std::string& content) {
  const std::string tmp = writeTempFile(path + ".tmpXXXXXX", content);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    fail("Unable to write file", path, err);
  }
  syncFolder(folderOf(path));
}

PendingDrop::PendingDrop(std::string messagesFolder, std::string dbFolder, std::string accountId)
    : pending_(store::pendingFolder(messagesFolder, accountId)),
      staging_(retrieverFolder(messagesFolder, accountId) + "tmp/"),
      accountId_(std::move(accountId)),
      dbFolder_(std::move(dbFolder)) {}

PendingDrop::~PendingDrop() = default;

void PendingDrop::flush() {
  if (sys::directoryExists(pending_)) syncFolder(pending_);
}

std::string PendingDrop::drop(const std::string& message, sys::DateTime now) {
  const std::string& pending = pending_;
  const std::string& staging = staging_;
  const std::string& accountId = accountId_;
  sys::forceDirectories(pending);
  sys::forceDirectories(staging);
  // The table is opened on the first drop and kept for later ones.
  if (!rows_) rows_ = store::openTable(dbFolder_, store::Table::Pending);
  xbase::Cursor* rows = rows_.get();
  // The message is written once; each naming attempt below only links or renames this same file.
  const std::string tmp = writeTempFile(staging + "message-XXXXXX", message);

  const HeaderFields header(headerOf(message));
  const mail::MailDateTime date = mail::parseMailDate(header.value("Date"));
  const sys::Date today = now.date();
  try {
    // At most 10 names are tried. A name is skipped when it already exists in pending, or when
    // link or rename reports EEXIST after the row was appended.
    for (int attempt = 0;; ++attempt) {
      if (attempt == 10) throw sys::Error("Unable to find a free file name in " + pending);
      const std::string base = newFileBase(now);
      const std::string fileName = base + ".eml";
      if (sys::fileExists(pending + fileName)) continue;

      // The row is appended before the file appears in pending, so a failed move must remove it
      // again by its record number. RECDATE is left unset when the Date header does not parse.
      rows->appendRow([&] {
        rows->setString("MESSAGE_ID", base);
        rows->setString("LINK_ID", accountId);
        if (!date.isZero()) rows->setDate("RECDATE", {date.year, date.month, date.day});
        rows->setString("FROM", header.value("From"));
        rows->setString("SUBJECT", header.value("Subject"));
        rows->setString("FILENAME", fileName);
        rows->setDate("CREATEON", {today.year, today.month, today.day});
        rows->setString("CREATEAT", hhmm(now));
      });
      const uint32_t recno = rows->recno();

      // link never replaces an existing file; it fails with EEXIST. rename is used only when link
      // failed for another reason and the name is still free.
      int rc = ::link(tmp.c_str(), (pending + fileName).c_str());
      int err = errno;
      if (rc != 0 && err != EEXIST && !sys::fileExists(pending + fileName)) {
        // A file system without hard links: a plain rename of a name that is free.
        rc = ::rename(tmp.c_str(), (pending + fileName).c_str());
        err = errno;
      }
      if (rc != 0) {
        rows->go(recno);
        rows->remove();
        if (err == EEXIST) continue;
        fail("Unable to move the message into", pending + fileName, err);
      }
      ::unlink(tmp.c_str());
      return fileName;
    }
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
}

void forgetFiledRows(const std::string& messagesFolder, const std::string& dbFolder, const std::string& accountId) {
  const std::string pending = store::pendingFolder(messagesFolder, accountId);
  auto rows = store::openTable(dbFolder, store::Table::Pending);
  // Record numbers are collected during the walk and removed only afterwards. Rows of other
  // accounts and rows with an empty FILENAME are kept.
  std::vector<uint32_t> gone;
  for (rows->first(); !rows->eof(); rows->next()) {
    if (rows->getString("LINK_ID") != accountId) continue;
    const std::string file = rows->getString("FILENAME");
    if (!file.empty() && !sys::fileExists(pending + file)) gone.push_back(rows->recno());
  }
  for (uint32_t recno : gone) {
    rows->go(recno);
    // A row is removed only when go actually landed on that record.
    if (rows->recno() == recno) rows->remove();
  }
}

}  // namespace retrieve
