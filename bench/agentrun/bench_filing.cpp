// Filing throughput of one scan pass: 10,000 pending messages of 4 KB in 100
// accounts, no agents attached. Beside it, the floor for the same work: the
// same files copied into the In folders and deleted, and the same rows
// appended to RECEIVED.DBF through the table engine, with nothing else (no
// folder listing, no message parsing, no log).
//
//   bench_agentrun_filing [rounds]     (default 2; the best round of each counts)
#include <cstdio>
#include <string>

#include "agentrun/processor.h"
#include "bench/agentrun/bench_pass.h"
#include "bench/agentrun/bench_support.h"
#include "platform/system/files.h"

namespace {

constexpr int kAccounts = 100;
constexpr int kPerAccount = 100;
constexpr int kMessages = kAccounts * kPerAccount;

// The processor: start-up (untimed), then one timed scan pass.
double processorPass() {
  kxbench::Store s("filing");
  kxbench::addAccounts(s.db, kAccounts);
  kxbench::dropMessages(s, kAccounts, kPerAccount);
  kxbench::settle();

  const kxbench::PassOutcome pass = kxbench::timedPass(s, kAccounts);

  // What a user would check: every message filed, nothing left, no error.
  auto received = xbase::Cursor::open(s.db, "RECEIVED.DBF");
  const uint32_t rows = received->count();
  if (pass.left != 0 || pass.filed != size_t(kMessages) || rows != uint32_t(kMessages))
    throw std::runtime_error("the pass did not file every message (left " + std::to_string(pass.left) +
                             ", filed " + std::to_string(pass.filed) + ", rows " + std::to_string(rows) + ")");
  return pass.seconds;
}

// The floor: the same copies, deletions and rows, nothing else.
double floorPass() {
  kxbench::Store s("filing-floor");
  kxbench::addAccounts(s.db, kAccounts);
  const std::vector<kxbench::Filed> facts = kxbench::dropMessages(s, kAccounts, kPerAccount);
  kxbench::settle();

  auto received = xbase::Cursor::open(s.db, "RECEIVED.DBF");
  kxbench::Stopwatch w;
  std::string lastAccount;
  for (const auto& f : facts) {
    const std::string pending = s.pendingFolder(f.account) + f.fileName;
    const std::string in = s.inFolder(f.account);
    if (f.account != lastAccount) {
      sys::forceDirectories(in);
      lastAccount = f.account;
    }
    kxbench::appendReceived(*received, f);
    sys::copyFile(pending, in + f.fileName);
    sys::deleteFile(pending);
  }
  const double t = w.seconds();
  if (received->count() != uint32_t(kMessages)) throw std::runtime_error("the floor lost rows");
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  try {
    double best = 1e30, bestFloor = 1e30;
    for (int r = 0; r < rounds; ++r) {
      const double f = floorPass();
      const double t = processorPass();
      std::printf("round %d: floor %.3f s, processor pass %.3f s\n", r + 1, f, t);
      best = std::min(best, t);
      bestFloor = std::min(bestFloor, f);
    }
    const double rate = kMessages / best, limit = kMessages / bestFloor;
    std::printf("\nFiling %d messages of 4 KB in %d accounts, no agents (best of %d rounds)\n", kMessages,
                kAccounts, rounds);
    std::printf("  floor (copy + delete + RECEIVED.DBF row): %10.0f messages/s  (%.1f us each)\n", limit,
                1e6 / limit);
    std::printf("  processor, one scan pass:                  %10.0f messages/s  (%.1f us each)\n", rate,
                1e6 / rate);
    std::printf("  ratio processor / floor: %.2f  (target at least 0.50: %s)\n", rate / limit,
                rate / limit >= 0.5 ? "met" : "MISSED");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_agentrun_filing: %s\n", e.what());
    return 1;
  }
}
