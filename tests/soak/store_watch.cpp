/*
 * Counts changes to a soak store's folders through one non-blocking inotify descriptor, so a soak
 * can wait on the programs instead of sleeping. The constructor creates and watches the database
 * folder and every account's Pending and In folder. read() empties the kernel queue into a
 * WatchCounts. await() repeats a read, a check of the condition and a poll, and
 * awaitEmptyPending() builds on await(). Events queue between calls, so discard() is how a caller
 * drops changes it has already seen.
 */
#include "tests/soak/store_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "store/settings.h"

namespace soak {

namespace {

// The database folder also gets IN_OPEN, which is what counts table opens.
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_MODIFY | IN_CLOSE_WRITE;

int addWatch(int fd, const std::string& folder, uint32_t mask) {
  // inotify_add_watch fails on a path that does not exist, so the folder is made first.
  std::filesystem::create_directories(folder);
  const int wd = ::inotify_add_watch(fd, folder.c_str(), mask);
  if (wd < 0) throw std::runtime_error("cannot watch " + folder + ": " + std::strerror(errno));
  return wd;
}

}  // namespace

StoreWatch::StoreWatch(const SoakStore& store) {
  // IN_NONBLOCK makes read() return EAGAIN on an empty queue, and that is the only way the drain
  // loop in read() ends.
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  dbWatch_ = addWatch(fd_, store.db(), kChanges | IN_OPEN);
  for (int a = 0; a < store.accounts(); ++a) {
    pendingWatches_.insert(addWatch(fd_, store::pendingFolder(store.messages(), accountId(a)), kChanges));
    inWatches_.insert(addWatch(fd_, store::inFolder(store.messages(), accountId(a)), kChanges));
  }
}

StoreWatch::~StoreWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void StoreWatch::read(WatchCounts& counts) {
  // The buffer is aligned for inotify_event because events are read in place through a cast.
  alignas(inotify_event) char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;  // EAGAIN: nothing more queued
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      // Each record is the fixed header plus `len` bytes of padded name, so this steps to the next
      // record.
      at += ssize_t(sizeof(inotify_event) + e->len);
      // On an overflow every counter moves by one, so a waiting condition is checked again against
      // counts that may be short.
      if (e->mask & IN_Q_OVERFLOW) {
        ++counts.changes;  // changes were lost; a caller re-checks the folders
        ++counts.pendingDeletions;
        ++counts.inArrivals;
        continue;
      }
      ++counts.changes;
      if (e->wd == dbWatch_ && (e->mask & IN_OPEN)) ++counts.tableOpens;
      if (pendingWatches_.count(e->wd) && (e->mask & (IN_DELETE | IN_MOVED_FROM))) ++counts.pendingDeletions;
      if (inWatches_.count(e->wd) && (e->mask & IN_MOVED_TO)) ++counts.inArrivals;
    }
  }
}

StoreWatch::Outcome StoreWatch::await(const std::function<bool(const WatchCounts&)>& done, int pidfd,
                                      int quietSeconds) {
  WatchCounts counts;
  for (;;) {
    read(counts);
    if (done(counts)) return Outcome::Done;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {pidfd, POLLIN, 0}};
    // The timeout restarts on every pass, so Quiet means a whole `quietSeconds` with no event.
    // With pidfd < 0 only the inotify descriptor is polled.
    const int ready = ::poll(fds, pidfd >= 0 ? 2 : 1, quietSeconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Outcome::Quiet;
    // The program has ended. Draining once more lets its last changes decide between Done and
    // Ended.
    if (pidfd >= 0 && (fds[1].revents & POLLIN)) {
      read(counts);
      return done(counts) ? Outcome::Done : Outcome::Ended;
    }
  }
}

void StoreWatch::discard() {
  WatchCounts ignored;
  read(ignored);
}

// Each round waits for as many Pending deletions as there are files left. With 5 left it waits for
// 5, then counts again in case new files arrived. A Quiet or Ended wait still reports Done if the
// folders are empty by then.
StoreWatch::Outcome awaitEmptyPending(StoreWatch& watch, const SoakStore& store, int pidfd, int quietSeconds) {
  for (;;) {
    const long left = long(store.pendingCount());
    if (left == 0) return StoreWatch::Outcome::Done;
    const auto outcome =
        watch.await([&](const WatchCounts& c) { return c.pendingDeletions >= left; }, pidfd, quietSeconds);
    if (outcome != StoreWatch::Outcome::Done) return store.pendingCount() == 0 ? StoreWatch::Outcome::Done : outcome;
  }
}

}  // namespace soak
