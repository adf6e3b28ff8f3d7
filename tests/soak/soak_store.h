// SoakStore: a whole store for the soaks in a fresh temporary folder: the ten
// tables, karvix.ini in a profile folder of its own (KARVIX_PROFILE_DIR is
// set to it), the messages, agents and program folders, the accounts, and
// the recording agents attached to them.
//
// Messages are made from their number alone (soakMessage), so a check can
// compare what the processor filed with what was dropped, byte for byte,
// without keeping the originals in memory. Every message has its own
// Message-ID "<soak-N@example.com>"; its subject contains "order" for even N
// (the recording agents trigger on that) and "note" for odd N.
#pragma once

#include <string>
#include <vector>

#include "store/agentfile.h"
#include "tests/support/temp_dir.h"

namespace soak {

inline constexpr const char* kScript = "soak.kxs";
inline constexpr const char* kRecordedAction = "Ran karvix-Script: soak.kxs";

std::string accountId(int account);             // "ACCT0007"
std::string messageFileName(long n);            // "m0000123.eml"
std::string messageIdOf(long n);                // "<soak-123@example.com>"
std::string subjectOf(long n);
std::string fromOf(long n);
std::string soakMessage(long n);
bool triggers(long n);                          // the recording agent acts on it
// The number in a Message-ID made by messageIdOf, or -1.
long messageNumberOf(const std::string& messageId);

class SoakStore {
 public:
  explicit SoakStore(int accounts);

  const std::string& root() const { return dir_.path(); }
  std::string db() const { return root() + "/db/"; }
  std::string messages() const { return root() + "/messages/"; }
  std::string agents() const { return root() + "/agents/"; }
  std::string program() const { return root() + "/program/"; }
  int accounts() const { return accounts_; }

  std::string pendingPath(int account, const std::string& file) const;
  std::string inPath(int account, const std::string& file) const;

  // An agent file in the agents folder.
  void writeAgent(const std::string& name, const store::AgentFile& agent) const;
  // An Agents.dbf row; returns its key.
  void attach(int account, const std::string& agent, const std::string& key) const;
  // The message written straight into the account's Pending folder (for a
  // store the processor is not running on yet).
  void dropDirect(int account, long n) const;

  // Names of the files in the account's Pending or In folder (any name).
  std::vector<std::string> pendingFiles(int account) const;
  std::vector<std::string> inFiles(int account) const;
  size_t pendingCount() const;

  // The recording agent: subject contains "order" -> one action row.
  static store::AgentFile recordingAgent(const std::string& script = kScript);

 private:
  kxtest::TempDir dir_;
  int accounts_;
};

}  // namespace soak
