// One retrieval restriction of an account: a rules.dbf row as the
// Configuration Manager writes and reads it. The condition kinds are offered
// in this order: 0 "header field contains" (COND "C"), 1 "header field is
// longer than" ("L"), 2 "size is greater than" ("G"), 3 "all messages"
// ("A"); any other COND selects no kind. The answers are stored as their
// first letter; only exactly "Y" reads back as "YES". A size is typed in Kb
// and stored in bytes as the typed text followed by "000"; it reads back as
// the stored text (blanks trimmed) without its last three characters.
#pragma once

#include <QString>
#include <string>

namespace xbase {
class Cursor;
}

namespace cfgman {

enum RestrictionKind { KindNone = -1, KindContains = 0, KindLonger = 1, KindSize = 2, KindAll = 3 };

struct Restriction {
  std::string rule, cond, condVal1, condVal2, act1, act2;
};

// The kind a stored COND selects (its first character), KindNone otherwise.
RestrictionKind kindOfCond(const std::string& cond);
// The COND letter of a kind ("" for KindNone).
std::string condOfKind(RestrictionKind kind);

// "YES" for exactly "Y", "NO" for anything else; and back: the first letter.
QString answerText(const std::string& stored);
std::string answerLetter(const QString& answer);

// Kb typed -> bytes stored, and back.
std::string sizeToStored(const QString& kb);
QString sizeFromStored(const std::string& stored);

// The row the cursor stands on, and the named columns written into the row
// being inserted or edited (UNIQUE_ID and LINK_ID are the caller's).
Restriction readRestriction(const xbase::Cursor& rules);
void writeRestriction(xbase::Cursor& rules, const Restriction& r);

}  // namespace cfgman
