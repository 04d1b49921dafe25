#!/usr/bin/env bash
# Drives the real Pelrin-ZEV6 under Xvfb as a person would, with the pointer
# (xdotool, positions from the window layout in twips / 15):
#   1. X-ray Spectrum, then OK: B_SPCTL.dat and AGD-temp.txt written, exit 0;
#   2. X-ray Spectrum, then Cancel: B_SPCTL.dat gone, no AGD-temp.txt, exit 0;
#   3. no tables: the error box, Enter, exit status 1, nothing written.
# Usage: end_to_end_under_xvfb.sh <Pelrin-ZEV6> <folder with MUs3.dat and Mo-STP.dat>
set -euo pipefail
program=$(realpath "$1"); tables=$(realpath "$2")
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$program" "$tables" <<'SCRIPT'
set -euo pipefail
program=$1; tables=$2
fail() { echo "FAIL: $*"; exit 1; }

wait_for_file() {  # file, seconds
  for _ in $(seq $(($2 * 10))); do [[ -e $1 ]] && return 0; sleep 0.1; done
  return 1
}

start_in() {  # folder
  cd "$1"
  "$program" > /dev/null 2>&1 &
  pid=$!
}

# Clicks at a point of the window's inner area given in twips.
click_twips() {
  local window=$1 x=$2 y=$3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + x / 15)) $((Y + y / 15)) click 1
}

main_window() { xdotool search --sync --onlyvisible --name "Pelrin for Tolvan-V6" | head -1; }

run_spectrum() {
  local window
  window=$(main_window)
  click_twips "$window" $((11640 + 787)) $((3240 + 367))   # X-ray Spectrum
  wait_for_file B_SPCTL.dat 10 || fail "no B_SPCTL.dat after X-ray Spectrum"
  sleep 0.5
  echo "$window"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1. OK
mkdir "$work/ok"; cp "$tables/MUs3.dat" "$tables/Mo-STP.dat" "$work/ok/"
start_in "$work/ok"
window=$(run_spectrum)
[[ $(wc -l < B_SPCTL.dat) -eq 250 ]] || fail "B_SPCTL.dat has not 250 lines"
click_twips "$window" $((11640 + 787)) $((4200 + 367))    # OK
wait "$pid" || fail "OK: exit status $?"
expected=$' 0 \r\n16.0\r\n06.0\r\n00.0800\r\n00.0000\r\n00.0030\r\n00.0000\r\n60.00\r\n00.1500\r\n30.0\r\n'
[[ "$(cat AGD-temp.txt; echo x)" == "${expected}x" ]] || fail "AGD-temp.txt differs: $(od -c AGD-temp.txt | head)"
echo "ok 1 - X-ray Spectrum and OK write both files and end with status 0"

# 2. Cancel
mkdir "$work/cancel"; cp "$tables/MUs3.dat" "$tables/Mo-STP.dat" "$work/cancel/"
start_in "$work/cancel"
window=$(run_spectrum)
click_twips "$window" $((11640 + 787)) $((6000 + 247))    # Cancel
wait "$pid" || fail "Cancel: exit status $?"
[[ ! -e B_SPCTL.dat ]] || fail "Cancel left B_SPCTL.dat"
[[ ! -e AGD-temp.txt ]] || fail "Cancel wrote AGD-temp.txt"
echo "ok 2 - Cancel deletes B_SPCTL.dat, writes nothing and ends with status 0"

# 3. No tables
mkdir "$work/empty"
start_in "$work/empty"
box=$(xdotool search --sync --onlyvisible --name "^Pelrin-ZEV6$" | head -1)
xdotool windowfocus --sync "$box" key Return
status=0; wait "$pid" || status=$?
[[ $status -eq 1 ]] || fail "missing tables: exit status $status"
[[ -z "$(ls -A)" ]] || fail "missing tables: files written: $(ls -A)"
echo "ok 3 - missing tables end the program with status 1 after the box"
SCRIPT
