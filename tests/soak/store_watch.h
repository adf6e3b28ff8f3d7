// StoreWatch: lets the soaks wait for what the programs do instead of for
// time. It watches the folders of a soak store with inotify (the database
// folder, and every account's Pending and In folder) and counts the changes
// it sees; await() blocks until the counts satisfy a condition, the watched
// program ends (its pidfd becomes readable), or nothing at all happens for
// `quietSeconds` (the program hangs: a guard, not a measurement).
//
// Events queue up between calls, so a condition checked against a fresh
// look at the folders can return early but never misses a change.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/soak/soak_store.h"

namespace soak {

struct WatchCounts {
  long changes = 0;            // any event in any watched folder
  long tableOpens = 0;         // files opened in the database folder
  long pendingDeletions = 0;   // files gone from a Pending folder
  long inArrivals = 0;         // files renamed into an In folder (a filed copy)
};

class StoreWatch {
 public:
  enum class Outcome { Done, Ended, Quiet };

  explicit StoreWatch(const SoakStore& store);
  ~StoreWatch();
  StoreWatch(const StoreWatch&) = delete;
  StoreWatch& operator=(const StoreWatch&) = delete;

  // Counts from the call on; `pidfd` < 0 watches no program.
  Outcome await(const std::function<bool(const WatchCounts&)>& done, int pidfd, int quietSeconds);
  // Forgets the changes seen so far.
  void discard();

 private:
  void read(WatchCounts& counts);

  int fd_ = -1;
  int dbWatch_ = -1;
  std::set<int> pendingWatches_, inWatches_;
};

// Waits until every account's Pending folder is empty; the outcome says why
// it stopped waiting.
StoreWatch::Outcome awaitEmptyPending(StoreWatch& watch, const SoakStore& store, int pidfd, int quietSeconds);

}  // namespace soak
