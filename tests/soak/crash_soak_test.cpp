// Crash soak: the real agentrun in timer mode over a store full of pending
// messages, killed with SIGKILL at random moments and started again each
// time, until Pending is empty. Then every message must be in its In folder
// byte for byte, each received and action row must belong to a message, a
// message may have more than one row only when a kill fell between its row
// and the deletion of its pending file (at most one extra row per kill), and
// every table and index must pass `karvix-db check`.
// Short by default; scripts/soak.sh runs it at full size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "tests/soak/agentrun_process.h"
#include "tests/soak/soak_check.h"
#include "tests/soak/soak_params.h"
#include "tests/soak/soak_store.h"
#include "tests/soak/store_watch.h"

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;

// A processor that changes nothing in the store for this long hangs.
constexpr int kQuietSeconds = 60;

// The reason a wait for the processor stopped early, for the failure text.
std::string whyStopped(StoreWatch::Outcome outcome, AgentrunProcess& process) {
  std::string why;
  if (outcome == StoreWatch::Outcome::Quiet)
    return "agentrun changed nothing in the store for " + std::to_string(kQuietSeconds) + " s";
  process.endedByItself(why);
  return "agentrun ended by itself: " + why;
}

TEST(CrashSoak, EveryMessageFiledOnceExceptAcrossKills) {
  const long messages = envNumber("KARVIX_SOAK_MESSAGES", 300);
  const int accounts = int(envNumber("KARVIX_SOAK_ACCOUNTS", 5));
  const int kills = int(envNumber("KARVIX_SOAK_KILLS", 5));
  const unsigned seed = soakSeed();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  SoakStore store(accounts);
  store.writeAgent("Recorder", SoakStore::recordingAgent());
  for (int a = 0; a < accounts; ++a) store.attach(a, "Recorder", "ATT" + accountId(a));
  std::vector<Expected> expected;
  for (long n = 0; n < messages; ++n) {
    expected.push_back({int(n % accounts), n, messageFileName(n)});
    store.dropDirect(int(n % accounts), n);
  }

  // The kills fall after a random number of changes the processor makes in
  // the store (table writes, files created, renamed and deleted), so they
  // land anywhere in filing; one in ten falls in start-up, after a random
  // number of the table files it opens.
  StoreWatch watch(store);
  AgentrunProcess process(store.program(), store.root() + "/profile");
  const auto started = Clock::now();
  std::set<long> inFlightAtKills;
  int killed = 0, killsInStartUp = 0;
  double changesPerMessage = 20;  // until measured
  long changesCounted = 0, filedCounted = 0;
  size_t remaining = store.pendingCount();
  for (; killed < kills && remaining > 0; ++killed) {
    watch.discard();
    process.start();
    const bool inStartUp = std::uniform_int_distribution<int>(0, 9)(random) == 0;
    long changes = 0;
    StoreWatch::Outcome outcome;
    if (inStartUp) {
      const long opens = std::uniform_int_distribution<long>(0, 12)(random);
      outcome = watch.await([&](const WatchCounts& c) { return c.tableOpens >= opens; }, process.pidfd(),
                            kQuietSeconds);
      ++killsInStartUp;
    } else {
      // Up to twice an even share of the changes still to come (and well
      // short of all of them), so the kills reach over the whole run. Should
      // the estimate be off and Pending run empty first, the wait ends there.
      const double left = double(remaining) * changesPerMessage;
      const long window = std::max(1L, long(std::min(2.0 * left / double(kills - killed + 1), 0.8 * left)));
      changes = std::uniform_int_distribution<long>(1, window)(random);
      const long pendingLeft = long(remaining);
      outcome = watch.await(
          [&](const WatchCounts& c) { return c.changes >= changes || c.pendingDeletions >= pendingLeft; },
          process.pidfd(), kQuietSeconds);
    }
    ASSERT_EQ(outcome, StoreWatch::Outcome::Done) << whyStopped(outcome, process);
    process.kill();
    const size_t before = remaining;
    remaining = store.pendingCount();
    changesCounted += changes;
    filedCounted += long(before - remaining);
    if (filedCounted > 0) changesPerMessage = std::max(1.0, double(changesCounted) / double(filedCounted));
    for (long n : inFlight(store, expected)) inFlightAtKills.insert(n);
  }

  // The last run files what is left; then the program is stopped.
  process.start();
  const StoreWatch::Outcome outcome = awaitEmptyPending(watch, store, process.pidfd(), kQuietSeconds);
  ASSERT_EQ(outcome, StoreWatch::Outcome::Done) << whyStopped(outcome, process);
  process.kill();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

  const FiledReport report = checkFiled(store, expected, {kRecordedAction});
  for (const std::string& f : report.faults) ADD_FAILURE() << f;

  EXPECT_EQ(killed, kills) << "Pending emptied before every kill was made";
  for (const Expected& e : expected) {
    const auto it = report.received.find(e.n);
    EXPECT_TRUE(it != report.received.end()) << "no received row for " << e.fileName;
    if (triggers(e.n)) {
      EXPECT_GE(report.actions.count({e.n, "ATT" + accountId(e.account)}), 1u) << "no action row for " << e.fileName;
    }
  }
  // Rows beyond the first only for messages a kill caught between their row
  // and their deletion, and at most one such message per kill.
  EXPECT_LE(inFlightAtKills.size(), size_t(killed));
  EXPECT_LE(report.extraReceivedRows(), size_t(killed));
  EXPECT_LE(report.extraActionRows(), size_t(killed));
  for (long n : report.duplicated())
    EXPECT_TRUE(inFlightAtKills.count(n)) << messageFileName(n) << " has two received rows but no kill caught it";
  for (const auto& [k, rows] : report.actions) {
    // Only the agent attached to the message's own account acts on it.
    EXPECT_EQ(k.second, "ATT" + accountId(int(k.first % accounts))) << messageFileName(k.first);
    if (rows > 1) {
      EXPECT_TRUE(inFlightAtKills.count(k.first)) << messageFileName(k.first) << " has " << rows
                                                  << " action rows but no kill caught it";
    }
  }

  std::printf("crash soak: %ld messages in %d accounts, %d kills (%d in start-up), %zu caught between row and "
              "deletion, %zu duplicate received rows, %zu duplicate action rows, %zu received rows, %zu action "
              "rows, %.0f store changes per message filed, %.1f s, seed %u\n",
              messages, accounts, killed, killsInStartUp, inFlightAtKills.size(), report.extraReceivedRows(),
              report.extraActionRows(), report.receivedRows, report.actionRows, changesPerMessage, elapsed, seed);
  RecordProperty("messages", int(messages));
  RecordProperty("kills", killed);
  RecordProperty("duplicates", int(report.extraReceivedRows()));
  RecordProperty("seconds", int(elapsed));
}

}  // namespace
}  // namespace soak
