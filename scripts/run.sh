#!/usr/bin/env bash
# Installs what is missing, builds, and runs one complete default dose calculation
# (Mo target 30 kV, 0.03 mm Mo, 50 mm phantom of 50 % glandular tissue, 1e8 histories)
# in the staged working directory build/app/, whose Ransu.ini carries the random
# sequence on from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build/app
exec ./tolvan-batch dose "$@"
