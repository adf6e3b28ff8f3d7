#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one
# for a bounded time on a copy of its seed corpus (fuzz/corpus/<target>/).
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Targets: message header_lookup merge_codes profile agent_file dbf fpt cdx.
# Findings (crash-*, leak-*, timeout-*, oom-*) are written to
# build-fuzz/fuzz/findings/<target>/; the script exits non-zero when any
# target found something. New corpus entries stay in build-fuzz, the seed
# corpus in the tree is not changed.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(message header_lookup merge_codes profile agent_file dbf fpt cdx)
fi

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null
fi

BUILD=build-fuzz
# The machine is shared: builds and runs go at low priority; ccache is used
# when it is installed.
NICE=(nice -n "${KARVIX_NICE:-15}")
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
generator=()
if [ ! -f "$BUILD/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$BUILD" "${generator[@]}" "${launcher[@]}" -DKARVIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
"${NICE[@]}" cmake --build "$BUILD" -j2 --target "${TARGETS[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${TARGETS[@]}"; do
  work="$BUILD/fuzz/corpus/$t"
  findings="$BUILD/fuzz/findings/$t"
  mkdir -p "$work" "$findings"
  cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  dict=()
  if [ -f "fuzz/dict/$t.dict" ]; then dict=(-dict="fuzz/dict/$t.dict"); fi
  echo "== fuzz_$t for ${SECONDS_EACH}s"
  if ! "${NICE[@]}" "$BUILD/fuzz/fuzz_$t" "$work" "${dict[@]}" -max_total_time="$SECONDS_EACH" \
      -max_len=16384 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
      -print_final_stats=1 2>"$findings/log.txt"; then
    status=1
    echo "fuzz_$t found a fault: see $findings/log.txt"
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$findings/log.txt" | tail -2 || true
done
exit $status
