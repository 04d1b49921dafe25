#!/usr/bin/env bash
# Installs what is missing, builds, and runs one complete default dose calculation
# in the staged working directory build/app/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec scripts/default-run.sh build/app
