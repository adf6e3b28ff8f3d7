// What the soaks check once the processor has stopped: every message filed
// into its In folder byte for byte and gone from Pending, nothing else left
// in either folder, the received and action rows each belonging to a message
// (their columns as the message says, so a torn row shows), the counts of
// those rows per message, `karvix-db check` clean over every table, and the
// row counts read back by an independent reader (python3 dbfread).
//
// The report only collects: faults are texts (empty = sound), and the counts
// are left to the soak, which knows how many rows a message may have.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/soak/soak_store.h"

namespace soak {

struct Expected {
  int account = 0;
  long n = 0;  // the message's number (soakMessage)
  std::string fileName;
};

struct FiledReport {
  std::vector<std::string> faults;
  size_t receivedRows = 0;
  size_t actionRows = 0;
  std::map<long, int> received;                         // rows per message
  std::map<std::pair<long, std::string>, int> actions;  // rows per message and AGENT_ID
  // Messages with more than one received row, and the rows beyond the first.
  std::vector<long> duplicated() const;
  size_t extraReceivedRows() const;
  size_t extraActionRows() const;
};

// `actionTexts`: the ACTION texts an action row may carry.
FiledReport checkFiled(const SoakStore& store, const std::vector<Expected>& expected,
                       const std::set<std::string>& actionTexts);

// Messages that have a received or an action row while their file is still
// in Pending: the processor was stopped between the row and the deletion.
std::set<long> inFlight(const SoakStore& store, const std::vector<Expected>& expected);

// `karvix-db check` over the database folder: its fault lines (empty = clean).
std::vector<std::string> karvixDbCheck(const std::string& dbFolder);

// Rows of a table that are not marked deleted, as python3 dbfread counts
// them; -1 (and a fault) when it cannot read the table.
long dbfreadCount(const std::string& tablePath, std::vector<std::string>& faults);

}  // namespace soak
