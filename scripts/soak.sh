#!/usr/bin/env bash
# Runs the soaks at full size: the crash soak (20,000 messages in 50
# accounts, the processor killed 50 times) and the concurrency soak (60 s of
# load). The default test run has short versions of both. Sizes can be
# changed through KARVIX_SOAK_MESSAGES, KARVIX_SOAK_ACCOUNTS,
# KARVIX_SOAK_KILLS, KARVIX_SOAK_SECONDS and KARVIX_SOAK_SEED.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target agentrun karvix-db soak_test
export QT_QPA_PLATFORM=offscreen KARVIX_SOURCE_DIR="$PWD" KARVIX_BIN_DIR="$PWD/$BUILD_DIR/bin"
export KARVIX_PYTHON=/usr/bin/python3 XDG_RUNTIME_DIR="$PWD/$BUILD_DIR/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
what=${1:-all}
if [[ $what == all || $what == crash ]]; then
  KARVIX_SOAK_MESSAGES=${KARVIX_SOAK_MESSAGES:-20000} KARVIX_SOAK_ACCOUNTS=${KARVIX_SOAK_ACCOUNTS:-50} \
  KARVIX_SOAK_KILLS=${KARVIX_SOAK_KILLS:-50} \
    "$BUILD_DIR/tests/soak_test" --gtest_filter='CrashSoak.*'
fi
if [[ $what == all || $what == concurrency ]]; then
  KARVIX_SOAK_SECONDS=${KARVIX_SOAK_SECONDS:-60} KARVIX_SOAK_ACCOUNTS=${KARVIX_SOAK_ACCOUNTS:-5} \
    "$BUILD_DIR/tests/soak_test" --gtest_filter='ConcurrencySoak.*'
fi
