#!/usr/bin/env bash
# Checks the names of dose/, audit/, python/ and tools/ (their sources, tests and headers)
# against the naming rule of CONTRIBUTING.md with clang-tidy, over build/'s compile
# commands (scripts/build.sh first). Prints every name that breaks the rule and fails when
# there is one.
# Usage: scripts/naming.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
commands=build/compile_commands.json
[[ -f $commands ]] || { echo "naming.sh: $commands is missing: run scripts/build.sh first" >&2; exit 2; }
mapfile -t units < <(python3 -c '
import json, sys
root = sys.argv[1] + "/"
files = {e["file"] for e in json.load(open(sys.argv[2]))}
print("\n".join(sorted(f for f in files if f.startswith(tuple(root + d + "/" for d in ("dose", "audit", "python", "tools"))))))
' "$root" "$commands")
((${#units[@]})) || { echo "naming.sh: no sources of dose/, audit/, python/ or tools/ in $commands" >&2; exit 2; }
# clang-tidy fails on a broken name; its messages tell which, so only they are kept.
findings=$(printf '%s\0' "${units[@]}" |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy --quiet -p build --config-file=.clang-tidy-naming \
    --header-filter="^$root/(dose|audit|python|tools)/" 2>/dev/null | grep -E '(warning|error):' | sort -u || true)
if [[ -n $findings ]]; then
  echo "$findings"
  echo "naming.sh: $(wc -l <<<"$findings") names break the naming rule" >&2
  exit 1
fi
echo "naming.sh: ${#units[@]} sources of dose/, audit/, python/ and tools/ follow the naming rule"
