#include "cfgman/properties/account_values.h"

#include "platform/system/convert.h"
#include "platform/system/error.h"
#include "platform/system/format_datetime.h"
#include "platform/system/parse_datetime.h"

namespace cfgman {

AccountFields readAccountFields(const xbase::Cursor& nodes) {
  AccountFields f;
  f.node = nodes.getString("NODE");
  f.notes = nodes.getString("NOTES");
  f.address = nodes.getString("ADDRESS");
  f.smtpAddress = nodes.getString("SMTPADDRES");
  f.popAddress = nodes.getString("POPADDRESS");
  f.login = nodes.getString("LOGIN");
  f.password = nodes.getString("PASSWORD");
  return f;
}

AccountSchedule convertSchedule(const std::string& minutes, const std::string& date, const std::string& time) {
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
    nodes.setString("NODE", f.node);
    nodes.setString("NOTES", f.notes);
    nodes.setString("ADDRESS", f.address);
    nodes.setString("LOGIN", f.login);
    nodes.setString("PASSWORD", f.password);
    nodes.setString("POPADDRESS", f.popAddress);
    nodes.setString("SMTPADDRES", f.smtpAddress);
    nodes.setInt("FREQVAL", s.freqVal);
    nodes.setDate("NEXTDATE", s.nextDate);
    nodes.setString("NEXTTIME", s.nextTime);
    nodes.post();
  } catch (...) {
    nodes.cancel();
    throw;
  }
}

}  // namespace cfgman
