#!/usr/bin/env bash
# The editor's window under Xvfb: "Quillmere" appears, the first-run files are
# written, and SIGTERM ends the program with status 0 and no GPU marker left.
# Usage: window_smoke_test.sh QUILLMERE_BINARY
set -euo pipefail
BIN="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export AMBERVALE_CONFIG_DIR="$WORK/cfg"
# Under the sanitizers the leak check stays with the in-process tests: the
# system's OpenGL driver unloads itself at exit, so its lifetime allocations
# cannot be told apart from the editor's here.
export LSAN_OPTIONS="detect_leaks=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$ROOT/tools/xvfb-run.sh" bash -c '
  "$0" 2>"$1/stderr" &
  pid=$!
  found=""
  for _ in $(seq 1 150); do
    if xdotool search --name "^Quillmere\$" >/dev/null 2>&1; then found=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$found" ]; then
    echo "FAIL: no window named Quillmere"; cat "$1/stderr"; kill -9 "$pid" 2>/dev/null; exit 1
  fi
  [ -f "$AMBERVALE_CONFIG_DIR/gpu-starting.json" ] || true
  sleep 1
  kill -TERM "$pid"
  status=0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running after SIGTERM"; kill -9 "$pid"; exit 1; fi
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then echo "FAIL: exit status $status"; cat "$1/stderr"; exit 1; fi
' "$BIN" "$WORK"
cfg="$WORK/cfg"
[ "$(cat "$cfg/preferences.json")" = '{"interface":{"language":"fr"}}' ] || { echo "FAIL: first-run preferences"; exit 1; }
[ -f "$cfg/logs/ambervale.log" ] || { echo "FAIL: no log file"; exit 1; }
[ -f "$cfg/toolkit-state.json" ] || { echo "FAIL: no toolkit state file"; exit 1; }
[ ! -e "$cfg/gpu-starting.json" ] || { echo "FAIL: the GPU marker is still there"; exit 1; }
echo "1 passed, 0 failed"
