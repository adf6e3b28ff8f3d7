/*
 * Checks a stopped soak against the message list it was given, turning each problem into a text
 * fault, and counts the received and action rows per message so the soak can judge them.
 * checkFiled compares the files in Pending and In, then walks both tables and matches every row
 * back to a message by account and file name or by Message-ID. inFlight does the same row walk
 * during the run to find messages caught between their row and their file's deletion. The external
 * checks, karvix-db check and a dbfread count, run only after the table cursors' scope has closed.
 */
#include "tests/soak/soak_check.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <unordered_map>

#include "platform/xbase/cursor.h"
#include "store/schema.h"
#include "tests/soak/agentrun_process.h"
#include "tests/support/run_command.h"

namespace soak {

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Joins an account id and a file name into one key; a received row's LINK_ID and FILENAME build
// the same key.
std::string key(const std::string& account, const std::string& fileName) { return account + "/" + fileName; }

// Faults are listed up to a limit per kind, then counted.
class Faults {
 public:
  explicit Faults(std::vector<std::string>& out) : out_(out) {}
  void add(const std::string& kind, const std::string& text) {
    // The first five faults of a kind are listed. With eight "not filed" faults, five lines are
    // listed and the destructor adds "not filed: 3 more".
    if (++count_[kind] <= 5) out_.push_back(kind + ": " + text);
  }
  ~Faults() {
    // The "more" lines come out in the map's order of kinds, after every listed fault.
    for (const auto& [kind, n] : count_)
      if (n > 5) out_.push_back(kind + ": " + std::to_string(n - 5) + " more");
  }

 private:
  std::vector<std::string>& out_;
  std::map<std::string, int> count_;
};

}  // namespace

// With received {3:1, 7:3}, message 7 is returned and extraReceivedRows gives 2.
std::vector<long> FiledReport::duplicated() const {
  std::vector<long> out;
  for (const auto& [n, rows] : received)
    if (rows > 1) out.push_back(n);
  return out;
}

size_t FiledReport::extraReceivedRows() const {
  size_t extra = 0;
  for (const auto& [n, rows] : received)
    if (rows > 1) extra += size_t(rows - 1);
  return extra;
}

// Counted per message and AGENT_ID, so one message acted on by two agents gives two keys of one
// row each, not an extra row.
size_t FiledReport::extraActionRows() const {
  size_t extra = 0;
  for (const auto& [k, rows] : actions)
    if (rows > 1) extra += size_t(rows - 1);
  return extra;
}

FiledReport checkFiled(const SoakStore& store, const std::vector<Expected>& expected,
                       const std::set<std::string>& actionTexts) {
  FiledReport report;
  {
    Faults faults(report.faults);
    std::unordered_map<std::string, const Expected*> byFile;
    std::unordered_map<long, const Expected*> byNumber;
    // Per account, the file names that belong in its In folder; anything else found there is a
    // stray.
    std::vector<std::set<std::string>> inNames(size_t(store.accounts()));
    for (const Expected& e : expected) {
      byFile[key(accountId(e.account), e.fileName)] = &e;
      byNumber[e.n] = &e;
      inNames[size_t(e.account)].insert(e.fileName);
      if (exists(store.pendingPath(e.account, e.fileName)))
        faults.add("left in Pending", e.fileName);
      const std::string filed = store.inPath(e.account, e.fileName);
      if (!exists(filed)) {
        faults.add("not filed", accountId(e.account) + "/In/" + e.fileName);
      } else if (kxtest::readFileBytes(filed) != soakMessage(e.n)) {
        faults.add("filed copy differs", accountId(e.account) + "/In/" + e.fileName);
      }
    }
    for (int a = 0; a < store.accounts(); ++a) {
      // Every file still in Pending is listed here, so a missing message shows as both "left in
      // Pending" and a stray.
      for (const std::string& name : store.pendingFiles(a)) faults.add("stray file in Pending", accountId(a) + "/" + name);
      for (const std::string& name : store.inFiles(a))
        if (!inNames[size_t(a)].count(name)) faults.add("stray file in In", accountId(a) + "/" + name);
    }

    auto received = store::openTable(store.db(), store::Table::Received);
    for (received->first(); !received->eof(); received->next()) {
      ++report.receivedRows;
      const std::string link = received->getString("LINK_ID");
      const std::string file = received->getString("FILENAME");
      const auto it = byFile.find(key(link, file));
      if (it == byFile.end()) {
        faults.add("received row of no message", link + "/" + file);
        // An unmatched row is not counted against any message, so it cannot hide among another
        // message's duplicates.
        continue;
      }
      const long n = it->second->n;
      ++report.received[n];
      // A row whose columns are torn or mixed with another row's shows here, because the subject
      // and sender are derived from the same number as the file name.
      if (received->getString("SUBJECT") != subjectOf(n) || received->getString("FROM") != fromOf(n))
        faults.add("received row does not match its message",
                   file + ": '" + received->getString("SUBJECT") + "' '" + received->getString("FROM") + "'");
    }

    auto actions = store::openTable(store.db(), store::Table::Actions);
    for (actions->first(); !actions->eof(); actions->next()) {
      ++report.actionRows;
      const std::string id = actions->getString("MESSAGE_ID");
      // messageNumberOf returns -1 for a foreign Message-ID, and no message has that number, so
      // such rows land in the branch below.
      const auto it = byNumber.find(messageNumberOf(id));
      if (it == byNumber.end()) {
        faults.add("action row of no message", id);
        continue;
      }
      const Expected& e = *it->second;
      if (!triggers(e.n)) faults.add("action row of a message the agent does not act on", id);
      if (actions->getString("NODE_ID") != accountId(e.account))
        faults.add("action row names another account", id + " " + actions->getString("NODE_ID"));
      if (!actionTexts.count(actions->getString("ACTION")))
        faults.add("action row with another text", id + " '" + actions->getString("ACTION") + "'");
      ++report.actions[{e.n, actions->getString("AGENT_ID")}];
    }
  }

  for (const std::string& f : karvixDbCheck(store.db())) report.faults.push_back("karvix-db check: " + f);
  // The row counts from the store's cursor are checked against a reader that shares no code with
  // it.
  for (const auto& [table, rows] : {std::pair<const char*, size_t>{"received.dbf", report.receivedRows},
                                    std::pair<const char*, size_t>{"ACTIONS.DBF", report.actionRows}}) {
    const long counted = dbfreadCount(store.db() + table, report.faults);
    // A count of -1 means dbfread has already added its own fault, so no mismatch is reported as
    // well.
    if (counted >= 0 && size_t(counted) != rows)
      report.faults.push_back(std::string("dbfread counts ") + std::to_string(counted) + " rows in " + table +
                              ", the store's cursor " + std::to_string(rows));
  }
  return report;
}

std::set<long> inFlight(const SoakStore& store, const std::vector<Expected>& expected) {
  std::unordered_map<std::string, const Expected*> byFile;
  std::unordered_map<long, const Expected*> byNumber;
  for (const Expected& e : expected) {
    byFile[key(accountId(e.account), e.fileName)] = &e;
    byNumber[e.n] = &e;
  }
  std::set<long> out;
  auto received = store::openTable(store.db(), store::Table::Received);
  for (received->first(); !received->eof(); received->next()) {
    const auto it = byFile.find(key(received->getString("LINK_ID"), received->getString("FILENAME")));
    // A row alone does not mark a message in flight; its file must also still be in Pending, as
    // the kill interrupted before deletion.
    if (it != byFile.end() && exists(store.pendingPath(it->second->account, it->second->fileName)))
      out.insert(it->second->n);
  }
  auto actions = store::openTable(store.db(), store::Table::Actions);
  for (actions->first(); !actions->eof(); actions->next()) {
    const auto it = byNumber.find(messageNumberOf(actions->getString("MESSAGE_ID")));
    if (it != byNumber.end() && exists(store.pendingPath(it->second->account, it->second->fileName)))
      out.insert(it->second->n);
  }
  return out;
}

std::vector<std::string> karvixDbCheck(const std::string& dbFolder) {
  // Stderr is merged into the output, so any error text becomes a fault line.
  const kxtest::CommandResult run =
      kxtest::runCommand(kxtest::shellQuoted(binDir() + "/karvix-db") + " check " + kxtest::shellQuoted(dbFolder) + " 2>&1");
  const int rc = run.code;
  std::vector<std::string> faults;
  std::istringstream lines(run.output);
  std::string line;
  bool summary = false;
  while (std::getline(lines, line)) {
    // The summary line is a fault only when it does not report zero faults; every other non-empty
    // line is a fault as it stands.
    if (line.rfind("checked ", 0) == 0) {
      summary = true;
      if (line.find(", 0 faults") == std::string::npos) faults.push_back(line);
    } else if (!line.empty()) {
      faults.push_back(line);
    }
  }
  // A failing exit code with no output still counts as a fault.
  if (rc != 0 && faults.empty()) faults.push_back("exit code " + std::to_string(rc));
  if (!summary) faults.push_back("no summary line");
  return faults;
}

long dbfreadCount(const std::string& tablePath, std::vector<std::string>& faults) {
  const char* python = std::getenv("KARVIX_PYTHON");
  const std::string py = python && *python ? python : "/usr/bin/python3";
  const kxtest::CommandResult run = kxtest::runCommand(
      kxtest::shellQuoted(py) +
      " -c 'import sys, dbfread; "
      "print(sum(1 for _ in dbfread.DBF(sys.argv[1], encoding=\"utf-8\", load=False)))' " +
      kxtest::shellQuoted(tablePath) + " 2>&1");
  char* end = nullptr;
  const long n = std::strtol(run.output.c_str(), &end, 10);
  // No digits at the start of the output, or a nonzero exit code, means the count cannot be
  // trusted.
  if (run.code != 0 || end == run.output.c_str()) {
    faults.push_back("dbfread cannot read " + tablePath + ": " + run.output);
    return -1;
  }
  return n;
}

}  // namespace soak
