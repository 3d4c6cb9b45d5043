#!/usr/bin/env bash
# Installs what is missing, builds Quillmere and starts it. The editor's
# window does not exist yet: until it does, this runs the benchmarks of what
# is built so far.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${AV_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/tools/setup.sh"
bash "$ROOT/tools/build.sh"
if [ -x "$BUILD/src/app/quillmere" ]; then
  exec "$BUILD/src/app/quillmere" "$@"
fi
echo "The editor's window is not built yet; running the benchmarks instead."
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
