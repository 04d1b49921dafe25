#!/usr/bin/env bash
# Lays out every tracked C++ source with the root .clang-format (Debian 12's
# clang-format 14). --check changes nothing and fails when a file differs.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
if [[ "${1:-}" == --check ]]; then
  exec clang-format --dry-run --Werror "${files[@]}"
fi
exec clang-format -i "${files[@]}"
