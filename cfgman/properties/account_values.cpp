/*
 * Reads and writes one account's NODES row through kColumns, a table that pairs each text column
 * name with the AccountFields member holding it, so reading and storing cover the same seven
 * columns. convertSchedule turns the schedule texts into typed values before storeAccount is
 * called, so a bad text fails before the row is put into edit mode.
 */
#include "cfgman/properties/account_values.h"

#include <utility>

#include "platform/system/convert.h"
#include "platform/system/error.h"
#include "platform/system/format_datetime.h"
#include "platform/system/parse_datetime.h"

namespace cfgman {

namespace {

// The NODES text columns the dialog edits, and where they are kept.
const std::pair<const char*, std::string AccountFields::*> kColumns[] = {
    {"NODE", &AccountFields::node},
    {"NOTES", &AccountFields::notes},
    {"ADDRESS", &AccountFields::address},
    {"LOGIN", &AccountFields::login},
    {"PASSWORD", &AccountFields::password},
    {"POPADDRESS", &AccountFields::popAddress},
    {"SMTPADDRES", &AccountFields::smtpAddress}};

}  // namespace

AccountFields readAccountFields(const xbase::Cursor& nodes) {
  AccountFields f;
  // Each member pointer selects the field to fill, so a column added to kColumns is both read here
  // and written by storeAccount.
  for (const auto& [column, member] : kColumns) f.*member = nodes.getString(column);
  return f;
}

AccountSchedule convertSchedule(const std::string& minutes, const std::string& date,
                                const std::string& time) {
  AccountSchedule s;
  if (!sys::tryStrToInt(minutes, s.freqVal))
    throw sys::Error("'" + minutes + "' is not a valid integer value for field 'FREQVAL'");
  const sys::DateTime d = sys::strToDate(date);
  s.nextDate = {d.year(), d.month(), d.day()};
  s.nextTime = sys::formatDateTime("hh:nn", sys::strToTime(time));
  return s;
}

void storeAccount(xbase::Cursor& nodes, const AccountFields& f, const AccountSchedule& s) {
  nodes.edit();
  try {
    for (const auto& [column, member] : kColumns) nodes.setString(column, f.*member);
    nodes.setInt("FREQVAL", s.freqVal);
    nodes.setDate("NEXTDATE", s.nextDate);
    nodes.setString("NEXTTIME", s.nextTime);
    nodes.post();
  } catch (...) {
    // The edit begun by nodes.edit() is abandoned before the error reaches the caller, so no
    // half-set row is posted.
    nodes.cancel();
    throw;
  }
}

}  // namespace cfgman
