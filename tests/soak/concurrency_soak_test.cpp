// Concurrency soak: for a while at once, the real agentrun in timer mode; a
// retriever stand-in dropping messages into Pending the safe way (written
// elsewhere, linked in) with their PENDING.DBF rows and forgetting filed rows
// as the retriever does; and a writer attaching and detaching agents and
// adding and removing restrictions through the store, as the Configuration
// Manager does. Then: nothing lost, no torn row, every index agrees with its
// table, and every message processed exactly once.
// About five seconds by default; scripts/soak.sh runs it for a minute. The
// stand-ins keep pace with the processor by watching the store: the
// retriever keeps at most a few messages waiting per account, the writer
// makes one change for each message the processor files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/system/clock.h"
#include "platform/xbase/cursor.h"
#include "store/schema.h"
#include "tests/soak/agentrun_process.h"
#include "tests/soak/soak_check.h"
#include "tests/soak/soak_params.h"
#include "tests/soak/soak_store.h"
#include "tests/soak/store_watch.h"
#include "tools/karvix-retrieve/pending_drop.h"

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;
// A processor that changes nothing in the store for this long hangs.
constexpr int kQuietSeconds = 60;
// Messages the retriever stand-in lets wait in one Pending folder.
constexpr size_t kMostWaiting = 8;
const char* const kAgents[] = {"Recorder-A", "Recorder-B", "Recorder-C"};
std::string scriptOf(const std::string& agent) { return agent + ".kxs"; }

// Runs `body` in a child process; returns its pid. The child ends with 0
// when the body returned, 1 (its error on stderr) when it threw.
template <class Body>
pid_t spawn(Body body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  int rc = 0;
  try {
    body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soak child: %s\n", e.what());
    rc = 1;
  }
  std::fflush(nullptr);
  ::_exit(rc);
}

int reap(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The retriever stand-in: a message into the Pending folder of the next
// account whenever fewer than kMostWaiting wait there, its line
// "account<TAB>number<TAB>file" in the manifest once the drop returned; now
// and then the Pending folder flushed and the filed rows of an account
// forgotten, as a poll ends.
void retrieverStandIn(const SoakStore& store, double seconds, const std::string& manifest) {
  std::ofstream out(manifest);
  StoreWatch watch(store);
  std::vector<std::unique_ptr<retrieve::PendingDrop>> drops;
  for (int a = 0; a < store.accounts(); ++a)
    drops.push_back(std::make_unique<retrieve::PendingDrop>(store.messages(), store.db(), accountId(a)));
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  for (long n = 0; Clock::now() < until; ++n) {
    const int a = int(n % store.accounts());
    while (store.pendingFiles(a).size() >= kMostWaiting)
      if (watch.await([](const WatchCounts& c) { return c.pendingDeletions > 0; }, -1, kQuietSeconds) !=
          StoreWatch::Outcome::Done)
        throw std::runtime_error("the processor filed nothing for " + std::to_string(kQuietSeconds) + " s");
    const std::string name = drops[size_t(a)]->drop(soakMessage(n), sys::now());
    out << a << '\t' << n << '\t' << name << '\n' << std::flush;
    if (n % 25 == 24) {
      drops[size_t(a)]->flush();
      retrieve::forgetFiledRows(store.messages(), store.db(), accountId(a));
    }
  }
}

// A row the writer made: every column follows from its key, so a row whose
// columns disagree with its key is torn.
struct WriterRow {
  std::string key;
  int account;
  std::string text;  // AGENT, or RULE
};

WriterRow agentRow(long i, int accounts) {
  char key[16];
  std::snprintf(key, sizeof key, "W%07ld", i);
  return {key, int(i % accounts), kAgents[1 + i % 2]};
}

WriterRow ruleRow(long i, int accounts) {
  char key[16];
  std::snprintf(key, sizeof key, "R%07ld", i);
  return {key, int((i / 3) % accounts), "Soak restriction " + std::to_string(i)};
}

// The writer: attaches and detaches agents (Agents.dbf) and adds and removes
// restrictions (rules.dbf) as the manager does, one change for each message
// filed, until the retriever stand-in (`retriever`, a pidfd) has ended; at
// the end the manifest holds the keys of the rows it left.
void configuringWriter(const SoakStore& store, int retriever, const std::string& manifest, unsigned seed) {
  std::mt19937 random(seed);
  StoreWatch watch(store);
  auto agents = store::openTable(store.db(), store::Table::Agents);
  auto rules = store::openTable(store.db(), store::Table::Rules);
  std::map<std::string, uint32_t> liveAgents, liveRules;  // key -> recno
  long made = 0;
  for (;;) {
    const auto outcome = watch.await([](const WatchCounts& c) { return c.inArrivals > 0; }, retriever, kQuietSeconds);
    if (outcome == StoreWatch::Outcome::Ended) break;
    if (outcome == StoreWatch::Outcome::Quiet)
      throw std::runtime_error("the processor filed nothing for " + std::to_string(kQuietSeconds) + " s");
    const int op = std::uniform_int_distribution<int>(0, 3)(random);
    xbase::Cursor& table = op < 2 ? *agents : *rules;
    auto& live = op < 2 ? liveAgents : liveRules;
    if (op % 2 == 0 || live.size() < 3) {
      const long i = made++;
      table.refresh();
      table.insert();
      if (op < 2) {
        const WriterRow r = agentRow(i, store.accounts());
        table.setString("UNIQUE_ID", r.key);
        table.setString("LINK_ID", accountId(r.account));
        table.setString("AGENT", r.text);
        table.setString("TYPE", "MESSAGE");
      } else {
        const WriterRow r = ruleRow(i, store.accounts());
        table.setString("UNIQUE_ID", r.key);
        table.setString("LINK_ID", accountId(r.account));
        table.setString("RULE", r.text);
        table.setString("COND", "C");
        table.setString("CONDVAL1", "Subject");
        table.setString("CONDVAL2", r.text);
        table.setString("ACT1", "Y");
        table.setString("ACT2", "N");
      }
      table.post();
      live[table.getString("UNIQUE_ID")] = table.recno();
    } else {
      // Detach or remove one of the writer's rows: found by record number
      // (the manager's current row) or through the key's tag.
      auto it = live.begin();
      std::advance(it, std::uniform_int_distribution<size_t>(0, live.size() - 1)(random));
      table.refresh();
      if (made % 2 == 0) {
        table.go(it->second);
      } else {
        table.setOrder("UNIQUE_ID");
        if (!table.seek(it->first)) throw std::runtime_error("row " + it->first + " not found by its key");
      }
      if (table.recno() != it->second || table.getString("UNIQUE_ID") != it->first)
        throw std::runtime_error("row " + it->first + " is not where it was written");
      table.remove();
      table.setOrder("");
      live.erase(it);
    }
  }
  std::ofstream out(manifest);
  for (const auto& [key, recno] : liveAgents) out << "agent\t" << key << '\n';
  for (const auto& [key, recno] : liveRules) out << "rule\t" << key << '\n';
  out << "made\t" << made << '\n';
}

std::vector<std::string> lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ConcurrencySoak, EveryMessageProcessedOnceBesideRetrieverAndWriter) {
  const double seconds = double(envNumber("KARVIX_SOAK_SECONDS", 5));
  const int accounts = int(envNumber("KARVIX_SOAK_ACCOUNTS", 5));
  const unsigned seed = soakSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));

  SoakStore store(accounts);
  std::set<std::string> actionTexts;
  for (const char* agent : kAgents) {
    store.writeAgent(agent, SoakStore::recordingAgent(scriptOf(agent)));
    actionTexts.insert(std::string("Ran karvix-Script: ") + scriptOf(agent));
  }
  // One agent stays attached to every account for the whole run.
  for (int a = 0; a < accounts; ++a) store.attach(a, kAgents[0], "BASE" + accountId(a));

  StoreWatch watch(store);
  AgentrunProcess process(store.program(), store.root() + "/profile");
  process.start();
  const auto started = Clock::now();
  const std::string dropped = store.root() + "/dropped.txt", written = store.root() + "/written.txt";
  const pid_t retriever = spawn([&] { retrieverStandIn(store, seconds, dropped); });
  const int retrieverFd = openPidfd(retriever);
  const pid_t writer = spawn([&] { configuringWriter(store, retrieverFd, written, seed); });
  EXPECT_EQ(reap(retriever), 0) << "the retriever stand-in failed";
  EXPECT_EQ(reap(writer), 0) << "the writer failed";

  ::close(retrieverFd);
  const StoreWatch::Outcome outcome = awaitEmptyPending(watch, store, process.pidfd(), kQuietSeconds);
  std::string why;
  ASSERT_FALSE(process.endedByItself(why)) << "agentrun ended by itself: " << why;
  ASSERT_EQ(outcome, StoreWatch::Outcome::Done) << "agentrun changed nothing in the store for " << kQuietSeconds << " s";
  process.kill();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

  std::vector<Expected> expected;
  for (const std::string& line : lines(dropped)) {
    std::istringstream fields(line);
    Expected e;
    fields >> e.account >> e.n >> e.fileName;
    expected.push_back(e);
  }
  ASSERT_GT(expected.size(), 0u);

  // PENDING.DBF: every row is one of the dropped messages, as it was written.
  {
    std::map<std::string, long> byFile;
    for (const Expected& e : expected) byFile[accountId(e.account) + "/" + e.fileName] = e.n;
    auto pending = store::openTable(store.db(), store::Table::Pending);
    for (pending->first(); !pending->eof(); pending->next()) {
      const std::string file = pending->getString("FILENAME");
      const auto it = byFile.find(pending->getString("LINK_ID") + "/" + file);
      if (it == byFile.end()) {
        ADD_FAILURE() << "PENDING.DBF row of no message: " << file;
        continue;
      }
      EXPECT_EQ(pending->getString("MESSAGE_ID") + ".eml", file);
      EXPECT_EQ(pending->getString("SUBJECT"), subjectOf(it->second)) << file;
      EXPECT_EQ(pending->getString("FROM"), fromOf(it->second)) << file;
    }
  }

  const FiledReport report = checkFiled(store, expected, actionTexts);
  for (const std::string& f : report.faults) ADD_FAILURE() << f;
  for (const Expected& e : expected) {
    const auto it = report.received.find(e.n);
    EXPECT_EQ(it == report.received.end() ? 0 : it->second, 1) << "received rows of " << e.fileName;
    if (triggers(e.n)) {
      EXPECT_EQ(report.actions.count({e.n, "BASE" + accountId(e.account)}), 1u) << "no action row for " << e.fileName;
    }
  }
  std::map<long, int> accountOf;
  for (const Expected& e : expected) accountOf[e.n] = e.account;
  for (const auto& [k, rows] : report.actions) {
    EXPECT_EQ(rows, 1) << messageFileName(k.first) << " by " << k.second;
    // Only agents attached to the message's own account act on it.
    const int account = accountOf[k.first];
    const bool own = k.second == "BASE" + accountId(account) ||
                     (k.second.rfind("W", 0) == 0 && agentRow(std::stol(k.second.substr(1)), accounts).account == account);
    EXPECT_TRUE(own) << messageFileName(k.first) << " by " << k.second;
  }

  // The writer's rows: exactly the ones it left, each as it was written.
  std::set<std::string> leftAgents, leftRules;
  long made = 0;
  for (const std::string& line : lines(written)) {
    std::istringstream fields(line);
    std::string kind, key;
    fields >> kind >> key;
    if (kind == "agent") leftAgents.insert(key);
    if (kind == "rule") leftRules.insert(key);
    if (kind == "made") made = std::stol(key);
  }
  std::set<std::string> foundAgents, foundRules;
  auto agents = store::openTable(store.db(), store::Table::Agents);
  for (agents->first(); !agents->eof(); agents->next()) {
    const std::string key = agents->getString("UNIQUE_ID");
    if (key.rfind("BASE", 0) == 0) continue;
    foundAgents.insert(key);
    const WriterRow r = agentRow(std::stol(key.substr(1)), accounts);
    EXPECT_EQ(agents->getString("LINK_ID"), accountId(r.account)) << "torn Agents.dbf row " << key;
    EXPECT_EQ(agents->getString("AGENT"), r.text) << "torn Agents.dbf row " << key;
  }
  auto rules = store::openTable(store.db(), store::Table::Rules);
  for (rules->first(); !rules->eof(); rules->next()) {
    const std::string key = rules->getString("UNIQUE_ID");
    foundRules.insert(key);
    const WriterRow r = ruleRow(std::stol(key.substr(1)), accounts);
    EXPECT_EQ(rules->getString("LINK_ID"), accountId(r.account)) << "torn rules.dbf row " << key;
    EXPECT_EQ(rules->getString("RULE"), r.text) << "torn rules.dbf row " << key;
    EXPECT_EQ(rules->getString("CONDVAL2"), r.text) << "torn rules.dbf row " << key;
  }
  EXPECT_EQ(foundAgents, leftAgents);
  EXPECT_EQ(foundRules, leftRules);

  // The retriever's next polls forget every filed row: nothing is left.
  for (int a = 0; a < accounts; ++a) retrieve::forgetFiledRows(store.messages(), store.db(), accountId(a));
  EXPECT_EQ(store::openTable(store.db(), store::Table::Pending)->count(), 0u);
  for (const std::string& f : karvixDbCheck(store.db())) ADD_FAILURE() << "after forgetting: " << f;

  std::printf("concurrency soak: %.0f s of load, %zu messages in %d accounts, %ld agent and restriction rows "
              "written, %zu action rows, %zu duplicates, %.1f s in all, seed %u\n",
              seconds, expected.size(), accounts, made, report.actionRows, report.extraReceivedRows(), elapsed,
              seed);
  RecordProperty("messages", int(expected.size()));
  RecordProperty("changes", int(made));
}

}  // namespace
}  // namespace soak
