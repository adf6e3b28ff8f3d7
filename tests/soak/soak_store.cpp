/*
 * Builds a soak's store on disk and generates every message from its number alone, so checks can
 * regenerate the expected text and fields instead of keeping them. The constructor writes the
 * profile and its ini, creates the database with one Nodes row and one Pending folder per account,
 * and must run before agents are written or attached and before messages are dropped. Paths and
 * folder listings are derived through the store's own folder functions, so they match where the
 * processor reads and files.
 */
#include "tests/soak/soak_store.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/xbase/cursor.h"
#include "store/schema.h"
#include "store/settings.h"

namespace soak {

namespace fs = std::filesystem;

std::string accountId(int account) {
  char buf[16];
  // Account 7 gives "ACCT0007"; this text is both the Nodes UNIQUE_ID and the folder name the
  // store derives.
  std::snprintf(buf, sizeof buf, "ACCT%04d", account);
  return buf;
}

std::string messageFileName(long n) {
  char buf[24];
  // Message 42 gives "m0000042.eml".
  std::snprintf(buf, sizeof buf, "m%07ld.eml", n);
  return buf;
}

std::string messageIdOf(long n) { return "<soak-" + std::to_string(n) + "@example.com>"; }

// Even messages get the subject word named in the recording agent's trigger, and the checks expect
// action rows for them alone.
bool triggers(long n) { return n % 2 == 0; }

std::string subjectOf(long n) {
  return (triggers(n) ? "Order " : "Note ") + std::to_string(n) + " for the desk";
}

std::string fromOf(long n) {
  return "Sender " + std::to_string(n % 97) + " <sender" + std::to_string(n % 97) + "@example.com>";
}

long messageNumberOf(const std::string& messageId) {
  const std::string head = "<soak-";
  if (messageId.rfind(head, 0) != 0) return -1;
  const size_t at = messageId.find('@');
  if (at == std::string::npos || at == head.size()) return -1;
  long n = 0;
  for (size_t i = head.size(); i < at; ++i) {
    if (messageId[i] < '0' || messageId[i] > '9') return -1;
    n = n * 10 + (messageId[i] - '0');
  }
  return messageId.substr(at) == "@example.com>" ? n : -1;
}

std::string soakMessage(long n) {
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[64];
  // Message 0 gives "Mon, 1 Jan 2000 00:00:00 +0100"; every field is reduced to a valid range by
  // modulo.
  std::snprintf(date, sizeof date, "%s, %ld %s %ld %02ld:%02ld:%02ld +0100", kDays[n % 7], 1 + n % 28,
                kMonths[n % 12], 2000 + n % 27, n % 24, n % 60, (n / 7) % 60);
  std::string m = "From: " + fromOf(n) + "\r\nTo: desk@acme.example\r\nSubject: " + subjectOf(n) +
                  "\r\nDate: " + date + "\r\nMessage-ID: " + messageIdOf(n) +
                  "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Content-Transfer-Encoding: 8bit\r\n\r\n";
  // Bodies from a few lines to several kilobytes; some lines end with a bare
  // LF, some carry 8-bit text, so a filing that rewrote line ends or bytes
  // would show.
  const long lines = 2 + (n * 7919) % 120;
  // Between 2 and 121 lines; for message 1, 7919 % 120 is 119, so it has 121 lines.
  for (long i = 0; i < lines; ++i) {
    m += "Line " + std::to_string(i) + " of message " + std::to_string(n);
    if (i % 5 == 0) m += " - Zürich, Ærø, naïve \xE2\x82\xAC";
    if (i % 11 == 0) m += std::string(40 + (n + i) % 50, 'x');
    // Every line where i % 13 is 7 ends with a bare LF, and all others with CRLF.
    m += (i % 13 == 7) ? "\n" : "\r\n";
  }
  return m;
}

SoakStore::SoakStore(int accounts) : dir_("kx-soak"), accounts_(accounts) {
  fs::create_directories(db());
  fs::create_directories(messages());
  fs::create_directories(agents());
  fs::create_directories(program());
  fs::create_directories(root() + "/profile");
  ::setenv("KARVIX_PROFILE_DIR", (root() + "/profile").c_str(), 1);
  kxtest::writeFileBytes(root() + "/profile/karvix.ini", "[Folders]\nMessages=" + messages() + "\nAgents=" +
                                                              agents() + "\nDataBase=" + db() + "\n");
  store::createStore(db());
  auto nodes = store::openTable(db(), store::Table::Nodes);
  for (int a = 0; a < accounts; ++a) {
    nodes->insert();
    nodes->setString("UNIQUE_ID", accountId(a));
    nodes->setString("NODE", "Desk " + std::to_string(a));
    nodes->setString("ADDRESS", "desk" + std::to_string(a) + "@acme.example");
    nodes->setString("SMTPADDRES", "127.0.0.1:1");
    nodes->post();
    // Each account gets its Pending folder at once; its In folder is not created here.
    fs::create_directories(store::pendingFolder(messages(), accountId(a)));
  }
}

std::string SoakStore::pendingPath(int account, const std::string& file) const {
  return store::pendingFolder(messages(), accountId(account)) + file;
}

std::string SoakStore::inPath(int account, const std::string& file) const {
  return store::inFolder(messages(), accountId(account)) + file;
}

void SoakStore::writeAgent(const std::string& name, const store::AgentFile& agent) const {
  store::writeAgentFile(store::agentFilePath(agents(), name), agent);
}

// The key becomes the row's UNIQUE_ID; the crash soak passes "ATT" plus the account id and expects
// the same text in AGENT_ID of the action rows.
void SoakStore::attach(int account, const std::string& agent, const std::string& key) const {
  auto rows = store::openTable(db(), store::Table::Agents);
  rows->insert();
  rows->setString("UNIQUE_ID", key);
  rows->setString("LINK_ID", accountId(account));
  rows->setString("AGENT", agent);
  rows->post();
}

void SoakStore::dropDirect(int account, long n) const {
  // A message enters the run only as its file in Pending; no table row is written for it.
  kxtest::writeFileBytes(pendingPath(account, messageFileName(n)), soakMessage(n));
}

namespace {
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.c_str());
  // A folder that cannot be opened lists as empty, so a missing In folder reads as no files.
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") out.push_back(name);
  }
  ::closedir(d);
  return out;
}
}  // namespace

std::vector<std::string> SoakStore::pendingFiles(int account) const {
  return namesIn(store::pendingFolder(messages(), accountId(account)));
}

std::vector<std::string> SoakStore::inFiles(int account) const {
  return namesIn(store::inFolder(messages(), accountId(account)));
}

size_t SoakStore::pendingCount() const {
  size_t n = 0;
  // Counts every name in each Pending folder, stray files included, so the soak's loop stops only
  // when all of them are gone.
  for (int a = 0; a < accounts_; ++a) n += pendingFiles(a).size();
  return n;
}

store::AgentFile SoakStore::recordingAgent(const std::string& script) {
  store::AgentFile agent;
  agent.agentType = "MESSAGE";
  agent.triggers = {{"Subject", "contains", "order"}};
  agent.actions = {{"RUN AN KARVIXSCRIPT", script, ""}};
  return agent;
}

}  // namespace soak
