#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system in the staged working
# directory build/app/, whose Ransu.ini carries the random sequence on from run to run:
#   - with a usable display ($DISPLAY or $WAYLAND_DISPLAY), and no arguments, the
#     front-end Tolvan_V6, for a calculation through its windows;
#   - otherwise one complete default dose calculation without windows, tolvan-batch dose
#     (Mo target 30 kV, 0.03 mm Mo, 50 mm phantom of 50 % glandular tissue, 1e8
#     histories); arguments are its options (tolvan-batch dose --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

display_usable() {
  if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
    local socket=$WAYLAND_DISPLAY
    [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
    [[ -S $socket ]] && return 0
  fi
  [[ -n ${DISPLAY:-} ]] && xdpyinfo > /dev/null 2>&1
}

cd build/app
if (($# == 0)) && display_usable; then
  exec ./Tolvan_V6
fi
exec ./tolvan-batch dose "$@"
