/*
 * Holds one mail message as its header lines, each with its own line end, plus the raw bytes after
 * them. A loaded message saved with only From, To or Subject changed therefore comes back byte for
 * byte apart from those entries. The MIME tree is parsed from those bytes only when attachments,
 * body lines or a rebuilt body are needed. render() rewrites the From, To and Subject entries from
 * the properties that were set, then either keeps the loaded bytes after the header or writes the
 * tree's content headers and content with one line end throughout. loadFromBytes builds a whole
 * new state and swaps it in only at the end, so a failed load leaves the message as it was.
 */
#include "platform/mail/message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/mail/content_types.h"
#include "platform/mail/header_lookup.h"
#include "platform/mail/header_text.h"
#include "platform/mail/mime_tree.h"
#include "platform/system/error.h"

namespace mail {

namespace {

// Limit handed to detail::cutUtf8 for names, addresses and the subject given to the setters;
// values read at load are not cut.
constexpr std::size_t kPropertyMaxChars = 255;

// A header line as it may be stored: one line, a field name and a colon (or
// a continuation of the line before).
std::string cleanHeaderLine(const std::string& line, bool continuationAllowed) {
  std::string s = detail::singleLine(line);
  // Text that is nothing but blanks is refused; a line with text keeps its blanks.
  if (detail::trimBlanks(s).empty()) throw sys::Error("A header line cannot be empty");
  // A continuation (leading blank) is kept as is when a line comes before it; the first header
  // line cannot be one, since there is nothing for it to continue.
  if (detail::isContinuation(s)) {
    if (!continuationAllowed)
      throw sys::Error("A header line cannot begin with a blank: \"" + s + "\"");
    return s;
  }
  // The name is everything before the first colon and must be at least one printable ASCII
  // character other than the blank: "X-Tag: 1" passes, while ": x" and "X Tag: 1" are refused.
  std::size_t colon = s.find(':');
  bool nameOk = colon != std::string::npos && colon > 0;
  for (std::size_t i = 0; nameOk && i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    nameOk = c > 32 && c < 127;
  }
  if (!nameOk) throw sys::Error("Not a header line (\"Name: value\"): \"" + s + "\"");
  return s;
}

std::string cleanProperty(const std::string& text) {
  return detail::cutUtf8(detail::singleLine(text), kPropertyMaxChars);
}

// Like cleanProperty, but the text also goes through detail::trimBlanks before it is cut.
std::string cleanAddress(const std::string& text) {
  return detail::cutUtf8(detail::trimBlanks(detail::singleLine(text)), kPropertyMaxChars);
}

// Matches every Content-* entry; render removes them all before writing the tree's own content
// headers.
bool isContentHeader(const std::string& line) {
  return detail::startsWithName(line, "Content-");
}

}  // namespace

struct TmsMessage::Impl {
  std::vector<std::string> lines;
  std::vector<std::string> ends;  // each line's own line end; "" for a last line without one
  // The line end used for new and rewritten lines: the first one found in the loaded header, CR LF
  // otherwise.
  std::string eol = "\r\n";
  std::string rest;  // bytes after the header lines: the blank line and the body
  // Set only by loadFromBytes; a message built from scratch always has its body written from the
  // tree.
  bool loaded = false;

  detail::MimeTree tree;
  // The tree is parsed from the raw bytes (header lines and rest) on first
  // need; the body lines are taken from it then unless they are known.
  bool treePending = false;
  // True while body has not yet been taken from the tree; reading the body lines then parses the
  // message.
  bool bodyPending = false;
  bool treeCopiedChanged = false;  // a copy of a changed tree: written as changed
  std::vector<std::string> body;
  // Cleared once render or addAttachment has handed body to the tree.
  bool bodyChanged = false;

  // Each *Changed flag makes render rewrite that header entry from the property; without it the
  // loaded lines for that entry stay untouched.
  MailAddress sender;
  bool senderChanged = false;
  MailAddressList recipients;
  bool recipientsChanged = false;
  std::string subject;
  bool subjectChanged = false;

  // A working copy of the header lines and their ends that render edits, so rendering never alters
  // the stored header.
  struct Out {
    std::vector<std::string> lines;
    std::vector<std::string> ends;

    // Every added line gets the same line end, eol.
    void insert(std::size_t at, const std::vector<std::string>& add, const std::string& eol) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
      ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(at), add.size(), eol);
    }
    // Removes every entry whose first line matches; returns the first one's index.
    std::size_t removeAll(const std::function<bool(const std::string&)>& match) {
      std::size_t first = std::string::npos;
      // i is not advanced after an erase, because the entry that followed has moved into position
      // i. When nothing matches, the size is returned, so inserting there appends.
      for (std::size_t i = 0; i < lines.size();) {
        if (!match(lines[i])) {
          ++i;
          continue;
        }
        // A matched entry takes its continuation lines with it.
        std::size_t end = i + 1;
        while (end < lines.size() && detail::isContinuation(lines[end])) ++end;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(i),
                   ends.begin() + static_cast<std::ptrdiff_t>(end));
        if (first == std::string::npos) first = i;
      }
      return first == std::string::npos ? lines.size() : first;
    }
    // The index just past entry i and its continuation lines.
    std::size_t entryEnd(std::size_t i) const {
      std::size_t end = i + 1;
      while (end < lines.size() && detail::isContinuation(lines[end])) ++end;
      return end;
    }
  };

  // Where a new From, To or Subject entry goes: after the entry that comes
  // before it in the usual order, else before the one after it, else first.
  static std::size_t placeFor(const Out& out, const std::string& name) {
    static const std::vector<std::string> kOrder = {"From", "To", "Cc", "Subject"};
    auto pos = std::find(kOrder.begin(), kOrder.end(), name);
    std::size_t k = static_cast<std::size_t>(pos - kOrder.begin());
    auto firstOf = [&](const std::string& n) -> std::size_t {
      for (std::size_t i = 0; i < out.lines.size(); ++i)
        if (detail::startsWithName(out.lines[i], n + ":")) return i;
      return out.lines.size();
    };
    // The search runs backward from the name's own position. Placing Subject with From and To
    // present checks Cc, then To, and returns the line after To's last continuation.
    for (std::size_t j = k; j-- > 0;) {
      std::size_t i = firstOf(kOrder[j]);
      if (i < out.lines.size()) return out.entryEnd(i);
    }
    // When nothing comes before it, placing To with only Subject present puts To just before
    // Subject.
    for (std::size_t j = k + 1; j < kOrder.size(); ++j) {
      std::size_t i = firstOf(kOrder[j]);
      if (i < out.lines.size()) return i;
    }
    return 0;
  }

  // The header lines with their own line ends and the rest: the file's bytes
  // as loaded, with the header lines as they are now.
  std::string rawBytes() const { return joined(lines, ends); }

  // Header lines with their own line ends, then the rest.
  std::string joined(const std::vector<std::string>& headerLines, const std::vector<std::string>& lineEnds) const {
    std::string bytes;
    for (std::size_t i = 0; i < headerLines.size(); ++i) {
      const bool last = i + 1 == headerLines.size();
      // A line that had no line end gets one as soon as something follows it.
      bytes += headerLines[i];
      // A loaded file whose last header line, such as "To: a", had no LF and no rest is written
      // back without one; once a line follows it, that line gets eol.
      bytes += lineEnds[i].empty() && (!last || !rest.empty()) ? eol : lineEnds[i];
    }
    bytes += rest;
    return bytes;
  }

  void ensureTree() {
    if (!treePending) return;
    // Cleared before parsing, so an unreadable message is parsed and reported only once; later
    // calls return at once.
    treePending = false;
    if (!tree.parse(rawBytes())) {
      // bodyPending is dropped too, so ensureBody does not try again.
      bodyPending = false;
      throw sys::Error("The file is not a readable mail message");
    }
    // Body lines come from the tree only while no caller has set them.
    if (bodyPending) {
      body = tree.bodyLines();
      bodyPending = false;
    }
  }
  void ensureBody() {
    if (bodyPending) ensureTree();
  }
  // A tree still pending was never parsed, so it counts as unchanged.
  bool treeChanged() const { return treeCopiedChanged || (!treePending && tree.changed()); }

  std::string render() {
    Out out{lines, ends};
    auto place = [&](const std::string& name, const std::vector<std::string>& newLines) {
      std::string withColon = name + ":";
      bool present = std::any_of(out.lines.begin(), out.lines.end(), [&](const std::string& l) {
        return detail::startsWithName(l, withColon);
      });
      if (present) {
        std::size_t at = out.removeAll(
            [&](const std::string& l) { return detail::startsWithName(l, withColon); });
        out.insert(at, newLines, eol);
      } else if (!newLines.empty()) {
        out.insert(placeFor(out, name), newLines, eol);
      }
    };
    // When both the sender's name and address are empty, every From entry is removed rather than
    // an empty one written.
    if (senderChanged)
      place("From", sender.name.empty() && sender.address.empty()
                        ? std::vector<std::string>{}
                        : detail::addressHeaderLines("From", {sender}));
    if (recipientsChanged) place("To", detail::addressHeaderLines("To", recipients));
    if (subjectChanged) place("Subject", detail::subjectHeaderLines(subject));

    // The loaded bytes after the header are reused byte for byte only when neither the body lines
    // nor the tree changed; the tree is then never parsed.
    bool keepBody = loaded && !bodyChanged && !treeChanged();
    if (!keepBody) ensureTree();
    // The caller's body lines go into the tree when they were changed, or when the tree is empty,
    // as for a message built from scratch.
    if (!keepBody && (bodyChanged || tree.empty())) {
      tree.setBodyLines(body);
      bodyChanged = false;
    }

    if (keepBody) return joined(out.lines, out.ends);

    std::string bytes;

    // The loaded Content-* entries are replaced by the tree's, placed where the first one was, or
    // after the last header line when there was none.
    std::size_t at = out.removeAll(isContentHeader);
    std::vector<std::string> mime = tree.contentHeaderLines();
    bool hasVersion = std::any_of(out.lines.begin(), out.lines.end(), [](const std::string& l) {
      return detail::startsWithName(l, "MIME-Version:");
    });
    // A MIME-Version entry already in the header is kept; otherwise one is added ahead of the
    // content headers.
    if (!hasVersion) mime.insert(mime.begin(), "MIME-Version: 1.0");
    out.insert(at, mime, eol);
    // On this path every header line, old ones included, ends with eol and its own end is dropped;
    // the tree is told whether eol is CR LF.
    for (const std::string& line : out.lines) bytes += line + eol;
    bytes += eol;
    bytes += tree.content(eol == "\r\n");
    return bytes;
  }

  // Runs only at load, so header lines added or set later are not reflected in sender(),
  // recipients() or subject(). The first From address becomes the sender, and it is empty when
  // there is none.
  void readProperties() {
    MailAddressList from = detail::parseAddressList(detail::unfoldedValue(lines, "From"));
    sender = from.empty() ? MailAddress{} : from.front();
    recipients = detail::parseAddressList(detail::unfoldedValue(lines, "To"));
    subject = detail::decodeHeaderText(detail::unfoldedValue(lines, "Subject"));
    senderChanged = recipientsChanged = subjectChanged = false;
  }
};

namespace {

// The bytes of a file, read in a few large reads (a stream iterator reads
// them one by one). `what` names the file in the errors: "Unable to open
// <what> file <path>", "Unable to read <what> file <path>".
std::string wholeFile(const std::string& path, const char* what) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw sys::Error(std::string("Unable to open ") + what + " file " + path);
  struct stat st{};
  std::string bytes;
  // The size only reserves room: the loop reads until read returns 0, so a file that changes size
  // meanwhile is still read to its end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read cut short by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw sys::Error(std::string("Unable to read ") + what + " file " + path);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

TmsMessage::TmsMessage() : d_(std::make_unique<Impl>()) {}
TmsMessage::~TmsMessage() = default;
TmsMessage::TmsMessage(TmsMessage&&) noexcept = default;
TmsMessage& TmsMessage::operator=(TmsMessage&&) noexcept = default;

// Starts over with a fresh state, dropping header, body, properties and tree; the line end goes
// back to CR LF.
void TmsMessage::clear() { d_ = std::make_unique<Impl>(); }

void TmsMessage::loadFromFile(const std::string& path, Parse parse) {
  // Open and read errors already name the path; only errors about the bytes get ": <path>" added.
  std::string bytes = wholeFile(path, "message");
  try {
    loadFromBytes(std::move(bytes), parse);
  } catch (const sys::Error& e) {
    throw sys::Error(std::string(e.what()) + ": " + path);
  }
}

void TmsMessage::loadFromBytes(std::string bytes, Parse parse) {
  auto d = std::make_unique<Impl>();
  d->loaded = true;
  // Splits at LF. For "From: a\r\nTo: b\n\r\nHi" the lines are "From: a" (end CR LF) and "To: b"
  // (end LF), and the rest starts at the blank line: "\r\nHi".
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::size_t stop = nl == std::string::npos ? bytes.size() : nl;
    std::string line = bytes.substr(pos, stop - pos);
    std::string end = nl == std::string::npos ? "" : "\n";
    // A CR counts as part of the line end only when an LF follows it; a last line without LF keeps
    // a trailing CR in its text.
    if (!line.empty() && line.back() == '\r' && !end.empty()) {
      line.pop_back();
      end = "\r\n";
    }
    if (line.empty()) break;  // the blank line that ends the header
    d->lines.push_back(std::move(line));
    d->ends.push_back(std::move(end));
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
  }
  d->rest = bytes.substr(pos);
  // The first line end found becomes eol; a header with no line end keeps CR LF.
  for (const std::string& e : d->ends)
    if (!e.empty()) {
      d->eol = e;
      break;
    }
  // Empty bytes leave nothing to parse. Other bytes are parsed now or, with Parse::WhenNeeded, at
  // first need; in that case an unreadable message is reported only then.
  if (!bytes.empty()) {
    if (parse == Parse::WhenNeeded) {
      d->treePending = d->bodyPending = true;
    } else {
      if (!d->tree.parse(bytes)) throw sys::Error("The file is not a readable mail message");
      d->body = d->tree.bodyLines();
    }
  }
  d->readProperties();
  d_ = std::move(d);
}

void TmsMessage::saveToFile(const std::string& path) const {
  // Rendering comes first, so a message that cannot be rendered leaves every file untouched.
  std::string bytes = toBytes();
  // The bytes go to a ".part" file beside the target, which is then renamed over it, so the target
  // changes only through the rename. A ".part" file already there is overwritten.
  std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw sys::Error("Unable to save message file " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      throw sys::Error("Unable to save message file " + path);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  // After a failed write or rename, the .part file is removed.
  if (ec) {
    std::remove(temp.c_str());
    throw sys::Error("Unable to save message file " + path + ": " + ec.message());
  }
}

std::string TmsMessage::toBytes() const { return d_->render(); }

TmsMessage TmsMessage::clone() const {
  const Impl& s = *d_;
  TmsMessage copy;
  Impl& c = *copy.d_;
  if (s.treeChanged()) {
    // Attachments were added or the body part re-encoded: the copy's tree
    // is read from what this tree writes.
    std::string mime;
    for (const std::string& line : s.tree.contentHeaderLines()) mime += line + "\r\n";
    mime += "\r\n" + s.tree.content(true);
    if (!c.tree.parse(mime)) throw sys::Error("The message cannot be copied");
    // Makes the copy's treeChanged() true, so its render writes the tree as this message's would.
    c.treeCopiedChanged = true;
  }
  c.lines = s.lines;
  c.ends = s.ends;
  c.eol = s.eol;
  c.rest = s.rest;
  c.loaded = s.loaded;
  c.body = s.body;
  c.bodyChanged = s.bodyChanged;
  c.bodyPending = s.bodyPending;
  // A parsed, unchanged tree is parsed again from the same bytes, and only
  // when the copy needs it.
  c.treePending = !c.treeCopiedChanged && (s.treePending || !s.tree.empty());
  c.sender = s.sender;
  c.senderChanged = s.senderChanged;
  c.recipients = s.recipients;
  c.recipientsChanged = s.recipientsChanged;
  c.subject = s.subject;
  c.subjectChanged = s.subjectChanged;
  return copy;
}

const std::vector<std::string>& TmsMessage::headerLines() const { return d_->lines; }

void TmsMessage::addHeaderLine(const std::string& line) {
  // A continuation line is accepted only once the header has a line for it to continue.
  std::string clean = cleanHeaderLine(line, !d_->lines.empty());
  // The new entry is not read into the properties, and when the matching property was set, render
  // replaces this entry with it.
  d_->lines.push_back(clean);
  d_->ends.push_back(d_->eol);
  // A last line loaded without a line end gets eol, so its stored end matches what joined writes
  // now that a line follows it.
  if (d_->ends.size() >= 2 && d_->ends[d_->ends.size() - 2].empty())
    d_->ends[d_->ends.size() - 2] = d_->eol;
}

void TmsMessage::setHeaderLine(std::size_t index, const std::string& line) {
  if (index >= d_->lines.size())
    throw sys::Error("No header line number " + std::to_string(index + 1));
  d_->lines[index] = cleanHeaderLine(line, index > 0);
}

std::string TmsMessage::headerValue(std::string_view name) const {
  return mail::headerValue(d_->lines, name);
}

const std::vector<std::string>& TmsMessage::bodyLines() const {
  d_->ensureBody();
  return d_->body;
}

void TmsMessage::setBodyLines(std::vector<std::string> lines) {
  // Cleared so a later parse does not replace these lines with the tree's.
  d_->bodyPending = false;
  d_->body = std::move(lines);
  d_->bodyChanged = true;
}

void TmsMessage::setBodyLine(std::size_t index, const std::string& line) {
  // The loaded body lines are fetched first, so the edit applies to them and not to an empty list.
  d_->ensureBody();
  if (index >= d_->body.size())
    throw sys::Error("No body line number " + std::to_string(index + 1));
  d_->body[index] = line;
  d_->bodyChanged = true;
}

void TmsMessage::insertBodyLine(const std::string& line) {
  d_->ensureBody();
  // The new line goes first, ahead of every existing body line.
  d_->body.insert(d_->body.begin(), line);
  d_->bodyChanged = true;
}

MailAddress TmsMessage::sender() const { return d_->sender; }

void TmsMessage::setSender(const std::string& name, const std::string& address) {
  d_->sender = {cleanProperty(name), cleanAddress(address)};
  d_->senderChanged = true;
}

const MailAddressList& TmsMessage::recipients() const { return d_->recipients; }

void TmsMessage::clearRecipients() {
  d_->recipients.clear();
  d_->recipientsChanged = true;
}

void TmsMessage::addRecipient(const std::string& address, const std::string& name) {
  d_->recipients.push_back({cleanProperty(name), cleanAddress(address)});
  d_->recipientsChanged = true;
}

void TmsMessage::setRecipients(MailAddressList recipients) {
  d_->recipients.clear();
  for (const MailAddress& a : recipients)
    d_->recipients.push_back({cleanProperty(a.name), cleanAddress(a.address)});
  d_->recipientsChanged = true;
}

std::string TmsMessage::subject() const { return d_->subject; }

void TmsMessage::setSubject(const std::string& subject) {
  d_->subject = cleanProperty(subject);
  d_->subjectChanged = true;
}

std::vector<AttachmentInfo> TmsMessage::attachments() const {
  // Parses the message on first use, so an unreadable loaded message throws here.
  d_->ensureTree();
  return d_->tree.attachments();
}

std::string TmsMessage::attachmentContent(std::size_t index) const {
  d_->ensureTree();
  return d_->tree.attachmentContent(index);
}

void TmsMessage::addAttachment(const std::string& filePath) {
  const std::string content = wholeFile(filePath, "attachment");
  // The attachment is named by the file name without its folder, and its content type is chosen
  // from that name.
  std::string name = std::filesystem::path(filePath).filename().string();
  addAttachment(name, content, contentTypeForFileName(name));
}

void TmsMessage::addAttachment(const std::string& fileName, const std::string& content,
                               const std::string& contentType) {
  d_->ensureTree();
  if (!d_->loaded && d_->tree.empty()) {
    // Keep the body lines set so far: the text part is made from them first.
    d_->tree.setBodyLines(d_->body);
    // Cleared so render, finding a non-empty tree, leaves this text part as it is.
    d_->bodyChanged = false;
  }
  // An empty content type is chosen from the file name.
  d_->tree.addAttachment(fileName, contentType.empty() ? contentTypeForFileName(fileName) : contentType,
                         content);
}

}  // namespace mail
