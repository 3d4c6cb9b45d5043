#!/usr/bin/env bash
# Installs what is missing, builds Quillmere and starts the editor; the
# arguments are passed on (files to open, options).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${AV_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/tools/setup.sh"
bash "$ROOT/tools/build.sh"
exec "$BUILD/src/app/quillmere" "$@"
