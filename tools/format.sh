#!/usr/bin/env bash
# Applies .clang-format to every C++ file of the project.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CF="$(command -v clang-format-16 || command -v clang-format)"
cd "$ROOT"
git ls-files '*.h' '*.cpp' | xargs -r "$CF" -i --style=file
