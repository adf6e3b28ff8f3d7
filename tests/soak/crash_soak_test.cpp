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
#include <thread>

#include "tests/soak/agentrun_process.h"
#include "tests/soak/soak_check.h"
#include "tests/soak/soak_params.h"
#include "tests/soak/soak_store.h"

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Waits `seconds` of real time (the program runs in real time), watching that
// the processor does not end by itself.
void runFor(AgentrunProcess& process, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  std::string why;
  while (Clock::now() < until) {
    if (process.endedByItself(why)) FAIL() << "agentrun ended by itself: " << why;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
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

  AgentrunProcess process(store.program(), store.root() + "/profile");
  const auto started = Clock::now();
  std::set<long> inFlightAtKills;
  int killed = 0, killsInStartUp = 0;
  double processingTime = 0;  // time the program ran after its first timer tick
  size_t remaining = store.pendingCount();
  for (; killed < kills && remaining > 0; ++killed) {
    // Most kills fall while messages are being filed; some during start-up.
    // The spread follows the rate measured so far, so the kills reach over
    // the whole run rather than bunching at its start.
    const double rate = processingTime > 0.5 ? double(messages - remaining) / processingTime : 200.0;
    // The first timer tick comes one second after the start. A run is cut
    // short enough that work is left for the kills still to come.
    const double left = double(remaining) / std::max(rate, 1.0);
    const double window = std::min(2.0 * left / double(kills - killed + 1), 0.8 * left);
    const bool inStartUp = std::uniform_int_distribution<int>(0, 9)(random) == 0;
    const double delay = inStartUp ? std::uniform_real_distribution<double>(0.0, 1.2)(random)
                                   : 1.0 + std::uniform_real_distribution<double>(0.0, window)(random);
    process.start();
    runFor(process, delay);
    if (HasFatalFailure()) return;
    process.kill();
    if (inStartUp) ++killsInStartUp;
    processingTime += std::max(0.0, delay - 1.0);
    remaining = store.pendingCount();
    for (long n : inFlight(store, expected)) inFlightAtKills.insert(n);
  }

  // The last run files what is left; then the program is stopped.
  process.start();
  const double limit = 120.0 + double(messages) / 20.0;
  const auto lastStart = Clock::now();
  std::string why;
  while (store.pendingCount() > 0 && secondsSince(lastStart) < limit) {
    ASSERT_FALSE(process.endedByItself(why)) << "agentrun ended by itself: " << why;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  process.kill();
  const double elapsed = secondsSince(started);
  ASSERT_EQ(store.pendingCount(), 0u) << "Pending was not emptied within " << limit << " s";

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
  for (const auto& [k, rows] : report.actions)
    if (rows > 1) {
      EXPECT_TRUE(inFlightAtKills.count(k.first)) << messageFileName(k.first) << " has " << rows
                                                  << " action rows but no kill caught it";
    }

  std::printf("crash soak: %ld messages in %d accounts, %d kills (%d in start-up), %zu caught between row and "
              "deletion, %zu duplicate received rows, %zu duplicate action rows, %zu received rows, %zu action "
              "rows, %.1f s, seed %u\n",
              messages, accounts, killed, killsInStartUp, inFlightAtKills.size(), report.extraReceivedRows(),
              report.extraActionRows(), report.receivedRows, report.actionRows, elapsed, seed);
  RecordProperty("messages", int(messages));
  RecordProperty("kills", killed);
  RecordProperty("duplicates", int(report.extraReceivedRows()));
  RecordProperty("seconds", int(elapsed));
}

}  // namespace
}  // namespace soak
