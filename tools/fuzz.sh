#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-16 into build-fuzz/ and runs one:
#   tools/fuzz.sh NAME [SECONDS]
# New inputs go to fuzz/out/NAME; the seed corpus fuzz/corpus/NAME is read.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
NAME="${1:?usage: tools/fuzz.sh NAME [SECONDS]}"
SECS="${2:-600}"
bash "$ROOT/tools/setup.sh"
CC=clang-16 CXX=clang++-16 cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DAV_FUZZ=ON -DAV_BUILD_TESTS=OFF -DAV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target "fuzz_$NAME"
mkdir -p "$ROOT/fuzz/out/$NAME"
# The sanitizers name functions and lines in a crash's stack through the
# symbolizer of the same LLVM as the compiler.
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16 || true)}"
export UBSAN_SYMBOLIZER_PATH="${UBSAN_SYMBOLIZER_PATH:-$ASAN_SYMBOLIZER_PATH}"
"$BUILD/fuzz/fuzz_$NAME" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=4096 \
  "$ROOT/fuzz/out/$NAME" "$ROOT/fuzz/corpus/$NAME"
