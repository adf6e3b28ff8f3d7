/*
 * Parses INI text into a list of lines and an index mapping each section name to its key lines,
 * then answers reads from the index and applies writes to the lines while keeping the index
 * current. The index holds list iterators, so a copy rebuilds it over its own lines. An edit
 * either indexes the one line it adds or, when it removes a line or adds a header mid-file,
 * rebuilds the whole index. text() writes the lines back with the file's line end, byte-order mark
 * and final line end.
 */
#include "platform/profile/document.h"

#include <iterator>
#include <string>

#include "platform/profile/value.h"
#include "platform/system/text.h"

namespace profile {
namespace {

// Only spaces and tabs count as blanks here.
std::string_view trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Folds only a to z; every other byte, UTF-8 included, is compared as it is.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The section name of a "[name]" line, or false for any other line.
bool sectionName(std::string_view line, std::string_view& name) {
  const std::string_view t = trimBlanks(line);
  if (t.empty() || t.front() != '[') return false;
  // The name runs to the last "]" on the line: "[ Main ]" gives "Main", while "[Main" with no "]"
  // is not a header and is read as a key line.
  const auto close = t.rfind(']');
  if (close == std::string_view::npos || close == 0) return false;
  name = trimBlanks(t.substr(1, close - 1));
  return true;
}

bool isComment(std::string_view t) { return !t.empty() && (t.front() == ';' || t.front() == '#'); }

// Each CR or LF becomes one blank, so "a\r\nb" becomes "a  b".
std::string oneLine(std::string_view value) {
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

std::size_t FoldedHash::operator()(std::string_view s) const noexcept {
  // Upper-casing each byte before hashing makes "main" and "MAIN" hash alike, as FoldedEqual
  // requires of the names it calls equal.
  std::size_t h = 1469598103934665603ull;  // FNV-1a over the upper-cased bytes
  for (char c : s) {
    h ^= static_cast<unsigned char>(upper(c));
    h *= 1099511628211ull;
  }
  return h;
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return sys::equalsIgnoreCaseAscii(a, b);
}

Document::Document(const Document& other)
    : lines_(other.lines_), eol_(other.eol_), bom_(other.bom_), finalEol_(other.finalEol_) {
  rebuildIndex();
}

Document& Document::operator=(const Document& other) {
  // Copies into a temporary that indexes its own lines, then moves it in; moving the list keeps
  // the moved index's iterators on the same lines.
  if (this != &other) *this = Document(other);
  return *this;
}

Document Document::parse(std::string_view text) {
  Document doc;
  // A UTF-8 byte-order mark is dropped from the lines and remembered so text() puts it back.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.bom_ = true;
    text.remove_prefix(3);
  }
  const auto firstLf = text.find('\n');
  // The line end is taken from the first line only: CR LF when the first LF has a CR before it,
  // else the default LF.
  if (firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r') doc.eol_ = "\r\n";
  // Empty text counts as ending with a line end, so a document built only by writes ends with one.
  doc.finalEol_ = text.empty() || text.back() == '\n';
  std::size_t start = 0;
  // The loop stops when start reaches the end, so "a\nb\n" has two lines and "a\n\n" has "a" and
  // one empty line.
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A CR before each LF is dropped line by line, whatever line end the first line had.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    doc.lines_.push_back(Line{std::string(line)});
    start = end + 1;
  }
  doc.rebuildIndex();
  return doc;
}

void Document::rebuildIndex() {
  sections_.clear();
  sectionIndex_.clear();
  // Starts at -1: lines before the first header belong to no section and are not indexed as keys.
  int section = -1;
  for (auto it = lines_.begin(); it != lines_.end(); ++it) section = indexLine(it, section);
}

int Document::indexLine(LinePos line, int section) {
  // Cleared first, so a line no longer read as a key keeps no old value.
  line->value.clear();
  std::string_view name;
  if (sectionName(line->text, name)) {
    section = static_cast<int>(sections_.size());
    sections_.push_back(Section{std::string(name), {}, line});
    // A later section with the same name still gets its own Section and keys, but lookups by name
    // never reach it.
    sectionIndex_.emplace(std::string(name), static_cast<std::size_t>(section));  // first one counts
    return section;
  }
  const std::string_view t = trimBlanks(line->text);
  if (t.empty() || isComment(t) || section < 0) return section;
  const auto eq = t.find('=');
  // A line without "=" is a key with an empty value: "Flag" is key Flag.
  const std::string_view key = trimBlanks(eq == std::string_view::npos ? t : t.substr(0, eq));
  if (key.empty()) return section;
  if (eq != std::string_view::npos) line->value = std::string(trimBlanks(t.substr(eq + 1)));
  Section& s = sections_[static_cast<std::size_t>(section)];
  // Later lines with the same key name stay in the file but are hidden; lastKey still moves to
  // them, so a new key goes after them.
  s.keys.emplace(std::string(key), line);  // the first key of a name counts
  s.lastKey = line;
  return section;
}

const Document::Section* Document::findSection(std::string_view section) const {
  const auto it = sectionIndex_.find(trimBlanks(section));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const std::string* Document::find(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return nullptr;
  const auto it = s->keys.find(trimBlanks(key));
  return it == s->keys.end() ? nullptr : &it->second->value;
}

bool Document::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

std::string Document::readString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
  if (const std::string* raw = find(section, key)) return cookValue(*raw);
  // The default loses its trailing blanks and is cut like a value.
  std::size_t e = fallback.size();
  while (e > 0 && (fallback[e - 1] == ' ' || fallback[e - 1] == '\t')) --e;
  // The fallback keeps its leading blanks; only trailing ones are removed.
  return sys::utf8Left(fallback.substr(0, e), kMaxValueChars);
}

int Document::readInteger(std::string_view section, std::string_view key, int fallback) const {
  const std::string* raw = find(section, key);
  if (!raw) return fallback;
  const std::string cooked = cookValue(*raw);
  // A key that is present but empty also reads as the fallback.
  return cooked.empty() ? fallback : parseInteger(cooked);
}

bool Document::readBool(std::string_view section, std::string_view key, bool fallback) const {
  // Any nonzero integer reads as true; the fallback goes through as 1 or 0.
  return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void Document::writeString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string keyName(trimBlanks(key));
  const std::string v = oneLine(value);
  // Any write makes the text end with a line end, even when the parsed text did not.
  finalEol_ = true;
  const Section* s = findSection(section);
  if (!s) {
    // Appended at the end of the file: the lines are indexed after all others.
    const int last = static_cast<int>(sections_.size()) - 1;
    const LinePos header = lines_.insert(lines_.end(), Line{"[" + std::string(trimBlanks(section)) + "]"});
    // The header starts a new section, whatever section is passed, and the key line is indexed
    // under it.
    const int added = indexLine(header, last);
    indexLine(lines_.insert(lines_.end(), Line{keyName + "=" + v}), added);
    return;
  }
  const auto it = s->keys.find(std::string_view(keyName));
  if (it != s->keys.end()) {
    Line& line = *it->second;
    const std::string_view t = trimBlanks(line.text);
    const auto eq = t.find('=');
    // The line keeps the spelling of the key's name as it is in the file.
    const std::string existing(trimBlanks(eq == std::string_view::npos ? t : t.substr(0, eq)));
    // Blanks around "=" and any indent are lost: "  Width = 10" written with 20 becomes
    // "Width=20".
    line.text = existing + "=" + v;
    line.value = std::string(trimBlanks(v));
    return;
  }
  // Right after the section's last key: still inside the section, after
  // every key of it. A key name starting with "[" makes a line that reads as
  // a section header in the middle of the file: the index is then re-read.
  const int owner = static_cast<int>(s - sections_.data());
  // Inserted right after lastKey, so comments and blank lines after the section's last key stay
  // after the new one; with no key yet, it goes right after the header.
  const LinePos line = lines_.insert(std::next(s->lastKey), Line{keyName + "=" + v});
  std::string_view header;
  if (sectionName(line->text, header)) {
    rebuildIndex();
    return;
  }
  indexLine(line, owner);
}

void Document::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

void Document::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void Document::eraseKey(std::string_view section, std::string_view key) {
  const Section* s = findSection(section);
  if (!s) return;
  const auto it = s->keys.find(trimBlanks(key));
  if (it == s->keys.end()) return;
  lines_.erase(it->second);
  // The whole index is rebuilt: the section's lastKey may be the erased line, and a later line
  // with the same key name now becomes the one that counts.
  rebuildIndex();
}

std::string Document::text() const {
  std::string out;
  if (bom_) out = "\xEF\xBB\xBF";
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    out += it->text;
    // Every line but the last gets eol; the last gets it only when the parsed text ended with one
    // or something was written since.
    if (std::next(it) != lines_.end() || finalEol_) out += eol_;
  }
  return out;
}

}  // namespace profile
