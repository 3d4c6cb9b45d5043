#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs
# every test; then builds the libraries and tests again with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-asan/ and runs every test there,
# where any sanitizer report fails its test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${AV_BUILD_DIR:-$ROOT/build}"
ASAN_BUILD="${AV_ASAN_BUILD_DIR:-$ROOT/build-asan}"
JOBS="${AV_JOBS:-$(nproc)}"
bash "$ROOT/tools/setup.sh"
AV_BUILD_DIR="$BUILD" AV_JOBS="$JOBS" bash "$ROOT/tools/build.sh"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600

cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DAV_SANITIZE=ON -DAV_BUILD_BENCH=OFF >/dev/null
cmake --build "$ASAN_BUILD" -j "$JOBS"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$JOBS" --timeout 1200
