// The account row as the properties dialog edits it. readAccountFields
// reads the texts of the server and login tab from the current NODES row.
// convertSchedule reads the schedule tab's texts: the interval as a whole
// number ("'x' is not a valid integer value for field 'FREQVAL'"), the date
// with the system's short date format and the time with its time format
// (the conversion messages of sys::strToDate / strToTime); it raises
// sys::Error before anything is written. storeAccount writes both into the
// current row and posts it; a failure cancels the edit, so the row on disk
// is either fully written or untouched. FREQTYPE, LASTDATE and LASTTIME are
// not touched.
#pragma once

#include <string>

#include "platform/xbase/cursor.h"

namespace cfgman {

struct AccountFields {
  std::string node, notes, address, smtpAddress, popAddress, login, password;
};

struct AccountSchedule {
  int freqVal = 0;
  xbase::Cursor::Date nextDate;
  std::string nextTime;  // "hh:mm", 24-hour
};

AccountFields readAccountFields(const xbase::Cursor& nodes);

AccountSchedule convertSchedule(const std::string& minutes, const std::string& date,
                                const std::string& time);

void storeAccount(xbase::Cursor& nodes, const AccountFields& fields,
                  const AccountSchedule& schedule);

}  // namespace cfgman
