/*
 * Converts between the strings stored in a rules.dbf row and what the dialogs show: the COND
 * letter and the condition kind, the answer letter and YES/NO, and a size in bytes and the Kb
 * typed. Reading and writing a row both walk one table of six column names, so the two cover the
 * same columns.
 */
#include "cfgman/rules/restriction.h"

#include <utility>

#include "platform/xbase/cursor.h"

namespace cfgman {

RestrictionKind kindOfCond(const std::string& cond) {
  if (cond.empty()) return KindNone;
  switch (cond.front()) {
    case 'C':
      return KindContains;
    case 'L':
      return KindLonger;
    case 'G':
      return KindSize;
    case 'A':
      return KindAll;
    default:
      return KindNone;
  }
}

std::string condOfKind(RestrictionKind kind) {
  switch (kind) {
    case KindContains:
      return "C";
    case KindLonger:
      return "L";
    case KindSize:
      return "G";
    case KindAll:
      return "A";
    default:
      return "";
  }
}

QString answerText(const std::string& stored) { return stored == "Y" ? "YES" : "NO"; }

std::string answerLetter(const QString& answer) { return answer.left(1).toStdString(); }

std::string sizeToStored(const QString& kb) { return kb.toStdString() + "000"; }

QString sizeFromStored(const std::string& stored) {
  const QString s = QString::fromStdString(stored).trimmed();
  // For " 250000 " the trimmed text is "250000" and its last three characters are dropped, giving
  // "250". Text of three characters or fewer gives an empty string.
  return s.left(std::max<qsizetype>(0, s.size() - 3));
}

namespace {

const std::pair<const char*, std::string Restriction::*> kColumns[] = {
    {"RULE", &Restriction::rule},         {"COND", &Restriction::cond},
    {"CONDVAL1", &Restriction::condVal1}, {"CONDVAL2", &Restriction::condVal2},
    {"ACT1", &Restriction::act1},         {"ACT2", &Restriction::act2}};

}  // namespace

Restriction readRestriction(const xbase::Cursor& rules) {
  Restriction r;
  for (const auto& [column, member] : kColumns) r.*member = rules.getString(column);
  r.cond = r.cond.substr(0, 1);
  return r;
}

void writeRestriction(xbase::Cursor& rules, const Restriction& r) {
  for (const auto& [column, member] : kColumns) rules.setString(column, r.*member);
}

}  // namespace cfgman
