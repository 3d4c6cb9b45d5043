#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs
# every test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${AV_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/tools/setup.sh"
bash "$ROOT/tools/build.sh"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 600
