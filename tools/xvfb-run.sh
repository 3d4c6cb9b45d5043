#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) with software OpenGL, for tests
# and CI runs of the editor's window:
#   tools/xvfb-run.sh COMMAND [ARGS...]
# Starts Xvfb on a free display, waits for its socket, exports DISPLAY, the
# Mesa llvmpipe variables, SDL_VIDEODRIVER=x11 and a temporary settings folder
# (XDG_CONFIG_HOME), runs the command and stops the server. The command's
# exit status is the script's.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "xvfb-run.sh: Xvfb is not installed (tools/setup.sh installs it)" >&2
  exit 127
fi

tmp="$(mktemp -d "${TMPDIR:-/tmp}/quillmere-xvfb.XXXXXX")"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# -displayfd makes the server pick a free display and write its number;
# -noreset keeps it from resetting when its last client leaves, which would
# refuse the next test's connection for a moment.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!

display=""
for _ in $(seq 1 200); do
  display="$(tr -d '[:space:]' <"$tmp/display" 2>/dev/null || true)"
  if [ -n "$display" ] && [ -S "/tmp/.X11-unix/X$display" ]; then break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "xvfb-run.sh: Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  display=""
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "xvfb-run.sh: Xvfb's socket did not appear within 10 s" >&2
  exit 1
fi

mkdir -p "$tmp/config"
export DISPLAY=":$display"
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
export LP_NUM_THREADS=4
export SDL_VIDEODRIVER=x11
export XDG_CONFIG_HOME="$tmp/config"

status=0
"$@" || status=$?
exit "$status"
