#include "cfgman/rules/restriction.h"

#include "platform/xbase/cursor.h"

namespace cfgman {

RestrictionKind kindOfCond(const std::string& cond) {
  if (cond.empty()) return KindNone;
  switch (cond.front()) {
    case 'C': return KindContains;
    case 'L': return KindLonger;
    case 'G': return KindSize;
    case 'A': return KindAll;
    default: return KindNone;
  }
}

std::string condOfKind(RestrictionKind kind) {
  switch (kind) {
    case KindContains: return "C";
    case KindLonger: return "L";
    case KindSize: return "G";
    case KindAll: return "A";
    default: return "";
  }
}

QString answerText(const std::string& stored) { return stored == "Y" ? "YES" : "NO"; }

std::string answerLetter(const QString& answer) { return answer.left(1).toStdString(); }

std::string sizeToStored(const QString& kb) { return kb.toStdString() + "000"; }

QString sizeFromStored(const std::string& stored) {
  const QString s = QString::fromStdString(stored).trimmed();
  return s.left(std::max<qsizetype>(0, s.size() - 3));
}

Restriction readRestriction(const xbase::Cursor& rules) {
  Restriction r;
  r.rule = rules.getString("RULE");
  r.cond = rules.getString("COND").substr(0, 1);
  r.condVal1 = rules.getString("CONDVAL1");
  r.condVal2 = rules.getString("CONDVAL2");
  r.act1 = rules.getString("ACT1");
  r.act2 = rules.getString("ACT2");
  return r;
}

void writeRestriction(xbase::Cursor& rules, const Restriction& r) {
  rules.setString("RULE", r.rule);
  rules.setString("COND", r.cond);
  rules.setString("CONDVAL1", r.condVal1);
  rules.setString("CONDVAL2", r.condVal2);
  rules.setString("ACT1", r.act1);
  rules.setString("ACT2", r.act2);
}

}  // namespace cfgman
