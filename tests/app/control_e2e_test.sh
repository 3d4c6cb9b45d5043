#!/usr/bin/env bash
# The editor driven end to end over its control server under Xvfb: started
# with a token file and automation roots, driven by tests/app/control_e2e.py,
# ended with app.quit: exit status 0, no GPU marker left, a log file written.
# Usage: control_e2e_test.sh QUILLMERE_BINARY
set -euo pipefail
BIN="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
for tool in Xvfb python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/read" "$WORK/write"
export AMBERVALE_CONFIG_DIR="$WORK/cfg"
# Under the sanitizers the leak check stays with the in-process tests: the
# system's OpenGL driver unloads itself at exit, so its lifetime allocations
# cannot be told apart from the editor's here.
export LSAN_OPTIONS="detect_leaks=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$ROOT/tools/xvfb-run.sh" bash -c '
  BIN="$0"; WORK="$1"; HERE="$2"
  port="$(python3 -c "import socket; s = socket.socket(); s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])")"
  "$BIN" --control "$port" --control-token-file "$WORK/token" \
    --automation-read-root "$WORK/read" --automation-write-root "$WORK/write" 2>"$WORK/stderr" &
  pid=$!
  listening=""
  for _ in $(seq 1 600); do
    if grep -q "control server listening on 127.0.0.1:$port" "$WORK/stderr"; then listening=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$listening" ]; then
    echo "FAIL: no listening line"; cat "$WORK/stderr"; kill -9 "$pid" 2>/dev/null; exit 1
  fi
  if ! timeout 120 python3 "$HERE/control_e2e.py" "$port" "$WORK"; then
    echo "FAIL: the client"; cat "$WORK/stderr"; kill -9 "$pid" 2>/dev/null; exit 1
  fi
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"; sleep 10; kill -9 "$pid" 2>/dev/null || true
    echo "FAIL: still running after app.quit"; exit 1
  fi
  status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then echo "FAIL: exit status $status"; cat "$WORK/stderr"; exit 1; fi
' "$BIN" "$WORK" "$HERE"
cfg="$WORK/cfg"
[ -f "$cfg/logs/ambervale.log" ] || { echo "FAIL: no log file"; exit 1; }
[ ! -e "$cfg/gpu-starting.json" ] || { echo "FAIL: the GPU marker is still there"; exit 1; }
echo "1 passed, 0 failed"
