#!/usr/bin/env bash
# Regenerates data/icc/coated_cmyk.icc, the stored coated CMYK press profile,
# by running the profile synthesis (through the test program, which writes
# the synthesised bytes when AV_WRITE_COATED_CMYK_ICC names a file), then
# rebuilds so that the program embeds the new file.
#   tools/make_coated_cmyk_icc.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${AV_BUILD_DIR:-$ROOT/build}"
OUT="$ROOT/data/icc/coated_cmyk.icc"
mkdir -p "$(dirname "$OUT")"
AV_BUILD_DIR="$BUILD" bash "$ROOT/tools/build.sh"
AV_WRITE_COATED_CMYK_ICC="$OUT.new" "$BUILD/tests/test_cms" \
  --gtest_filter='CoatedCmykStored.MatchesSynthesisByteForByte' >/dev/null || true
test -s "$OUT.new"
mv "$OUT.new" "$OUT"
echo "wrote $OUT ($(stat -c %s "$OUT") bytes)"
AV_BUILD_DIR="$BUILD" bash "$ROOT/tools/build.sh"
