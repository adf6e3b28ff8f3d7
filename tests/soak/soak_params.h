// Sizes of a soak run, from the environment so that scripts/soak.sh can run
// the full soaks with the same program the default suite runs short:
//   KARVIX_SOAK_MESSAGES, KARVIX_SOAK_ACCOUNTS, KARVIX_SOAK_KILLS  (crash soak)
//   KARVIX_SOAK_SECONDS, KARVIX_SOAK_ACCOUNTS                      (concurrency soak)
//   KARVIX_SOAK_SEED   the random seed (a fresh one by default; printed)
#pragma once

#include <cstdlib>
#include <random>
#include <string>

namespace soak {

inline long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return (*end == '\0' && n > 0) ? n : fallback;
}

inline unsigned soakSeed() {
  return unsigned(envNumber("KARVIX_SOAK_SEED", long(std::random_device{}() & 0x7fffffff)));
}

}  // namespace soak
