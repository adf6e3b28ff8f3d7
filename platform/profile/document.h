// One profile (INI) file held in memory as its lines, with an index of its
// sections and keys. Section and key names are matched without regard to the
// case of a to z and without surrounding blanks; the first section of a name
// and the first key of a name in it count. Lines starting with ";" or "#" are
// comments. Editing keeps every other line, comment, blank line and the order
// of the file as it was: a key that exists has its line replaced in place
// (keeping the spelling of its name), a missing key is added after the last
// key of its section, a missing section is added at the end of the file.
// The file's line ending (CR LF or LF) and a leading UTF-8 byte-order mark are
// kept. Reading a key is a hash lookup: parse once, query often. Writing a
// key costs the same whatever the size of the file (lines are a list and the
// index is kept up to date line by line), so saving thousands of keys into
// one document stays linear.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace profile {

// Hash and equality of names without regard to the case of a to z; both
// take string views, so lookups need no folded copy of the name.
struct FoldedHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};
using NameIndex = std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual>;

class Document {
 public:
  Document() = default;
  // A copy indexes its own lines (the index points into the line list).
  Document(const Document& other);
  Document& operator=(const Document& other);
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  static Document parse(std::string_view text);

  // The raw text after "=" (blanks around it removed, quotes kept), or
  // nullptr when the section or key is missing.
  const std::string* find(std::string_view section, std::string_view key) const;
  bool hasSection(std::string_view section) const;

  std::string readString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  int readInteger(std::string_view section, std::string_view key, int fallback) const;
  bool readBool(std::string_view section, std::string_view key, bool fallback) const;

  // Line breaks inside a value are written as blanks: a value is one line and
  // can never add keys or sections to the file.
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);
  void writeBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  // Removes the key's line; nothing happens when it is missing.
  void eraseKey(std::string_view section, std::string_view key);

  std::string text() const;
  bool empty() const { return lines_.empty(); }

 private:
  struct Line {
    std::string text;   // as in the file, without line ending
    std::string value;  // raw trimmed value of a key line
  };
  using LinePos = std::list<Line>::iterator;
  using KeyIndex = std::unordered_map<std::string, LinePos, FoldedHash, FoldedEqual>;
  struct Section {
    std::string name;
    KeyIndex keys;    // key name -> its line
    LinePos lastKey;  // the last key line (the header line when none)
  };

  void rebuildIndex();
  // Indexes one line that follows every line indexed so far in its section
  // (the lines of one section stay in file order); `section` is the section
  // the lines before it belong to (-1: none). Returns the section of the
  // lines after it (a new one when the line is a section header).
  int indexLine(LinePos line, int section);
  const Section* findSection(std::string_view section) const;

  std::list<Line> lines_;
  std::vector<Section> sections_;
  NameIndex sectionIndex_;  // section name -> index into sections_
  std::string eol_ = "\n";
  bool bom_ = false;
  bool finalEol_ = true;
};

}  // namespace profile
