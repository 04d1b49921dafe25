#!/usr/bin/env bash
# Starts the real Pelrin-ZEV6 under Xvfb, as a person would, in a working
# directory holding MUs3.dat and Mo-STP.dat, and takes screenshots: after the
# start, after clicking X-ray Spectrum and moving the pointer over the graph,
# and with the angle diagram open. Needs xvfb, xdotool and numpy.
#   spectrum/window/tools/screenshot-under-xvfb.sh <Pelrin-ZEV6> <working dir> <output dir>
set -euo pipefail
program=$(realpath "$1"); work=$(realpath "$2"); out=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")
mkdir -p "$out"
fb=$(mktemp -d)
xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $fb" bash -c '
  set -euo pipefail
  program=$1; work=$2; out=$3; fb=$4; here=$5
  shot() { /usr/bin/python3 "$here/xwd_to_png.py" "$fb/Xvfb_screen0" "$out/$1"; echo "wrote $out/$1"; }
  cd "$work"
  "$program" > "$out/pelrin.log" 2>&1 &
  pid=$!
  sleep 3
  shot xvfb-start.png
  # Without a window manager the window has no frame: its inner area starts
  # at its position. Buttons from the layout, twips / 15.
  geometry=$(xdotool search --sync --name "Pelrin for Tolvan-V6" getwindowgeometry --shell)
  eval "$geometry"
  click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 1; }
  click $(((11640 + 787) / 15)) $(((3240 + 367) / 15))      # X-ray Spectrum
  xdotool mousemove $((X + 16 + 2 + 483)) $((Y + 24 + 2 + 185)); sleep 1   # 25 keV, mid-frame
  xdotool key Right Right; sleep 1
  shot xvfb-after-run.png
  click $(((600 + 1380) / 15)) $(((9240 + 217) / 15))       # the θ, φ, ψ diagram
  shot xvfb-angles.png
  kill "$pid"
' _ "$program" "$work" "$out" "$fb" "$here"
rm -rf "$fb"
