#!/usr/bin/env bash
# Drives the real Tolvan_V6, Pelrin-ZEV6 and sub_Tolvan_6 under Xvfb as a person would,
# with the pointer and the keyboard (xdotool, positions from the window layouts in
# twips / 15): step 1 (X-ray Spectrum and OK in the spectrum window), step 2 (OK with
# the defaults), step 3 (20000 histories, Start; the engine runs in its terminal and
# is answered with Enter), the results, Save, and the exit button.
# Usage: end_to_end_under_xvfb.sh <folder of the staged installation>
set -euo pipefail
installation=$(realpath "$1")
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -s "$installation" <<'SCRIPT'
set -euo pipefail
installation=$1
fail() { echo "FAIL: $*"; exit 1; }

wait_for_file() {  # file, seconds
  for _ in $(seq $(($2 * 10))); do [[ -e $1 ]] && return 0; sleep 0.1; done
  return 1
}

# Clicks at a point of a window's inner area given in twips.
click_twips() {
  local window=$1 x=$2 y=$3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + x / 15)) $((Y + y / 15)) click 1
  sleep 0.3
}

window_named() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$installation"/. "$work"/
cd "$work"
./Tolvan_V6 > tolvan.log 2>&1 &
pid=$!
menu=$(window_named 'Tolvan_V6$')

# Step 1: the spectrum generator, X-ray Spectrum and OK.
click_twips "$menu" $((360 + 2400)) $((2580 + 300))
spectrum=$(window_named 'Pelrin for Tolvan-V6')
sleep 0.5
click_twips "$spectrum" $((11640 + 787)) $((3240 + 367))   # X-ray Spectrum
wait_for_file B_SPCTL.dat 10 || fail "no B_SPCTL.dat"
sleep 0.5
click_twips "$spectrum" $((11640 + 787)) $((4200 + 367))   # OK
wait_for_file AGD-temp.txt 10 || fail "no AGD-temp.txt"
echo "ok 1 - step 1 started the spectrum generator, which wrote its files"

# Step 2: the phantom window's OK with the defaults.
click_twips "$menu" $((360 + 2400)) $((3300 + 300))
phantom=$(window_named 'ファントムの設定$')
click_twips "$phantom" $((960 + 1027)) $((3540 + 307))
[[ "$(od -An -c Phantom.dat | tr -s ' ')" == " 5 \r \n 5 . 0 \r \n" ]] || fail "Phantom.dat: $(od -c Phantom.dat)"
echo "ok 2 - step 2 wrote Phantom.dat"

# Step 3: 20000 histories, Start.
click_twips "$menu" $((360 + 2400)) $((4020 + 300))
settings=$(window_named 'モンテカルロシミュレーション設定')
click_twips "$settings" $((2400 + 1087)) $((2490 + 225))
xdotool key ctrl+a type 20000
click_twips "$settings" $((960 + 1027)) $((4770 + 307))
[[ "$(cat HIST.dat)" == $'2.000E+04\r' ]] || fail "HIST.dat: $(od -c HIST.dat)"
wait_for_file F2B.dat 120 || fail "the engine wrote no F2B.dat"
sleep 1
terminal=$(xdotool search --onlyvisible --class xterm | head -1 || true)
[[ -n $terminal ]] && xdotool windowfocus --sync "$terminal" key Return
echo "ok 3 - step 3 wrote HIST.dat and the engine wrote F2B.dat"

# The results, saved as e2e.tv6.
click_twips "$menu" $((360 + 2400)) $((4920 + 300))
results=$(window_named 'Average Glandular Dose and Graph')
click_twips "$results" $((360 + 1800)) $((7620 + 225))
xdotool type e2e
click_twips "$results" $((1200 + 960)) $((8310 + 300))
wait_for_file e2e.tv6 10 || fail "no e2e.tv6"
[[ $(grep -c $'\r$' e2e.tv6) -eq 70 ]] || fail "e2e.tv6 has not 70 CR LF lines"
grep -q '^ depth  Primary  Scatter  Total' e2e.tv6 || fail "e2e.tv6 has no table heading"
echo "ok 4 - the results of the run were shown and saved as a result file"

# The saved message's OK and the results window's close button uncover the main menu;
# then its exit button: the exchange files go, the result file and Ransu.ini stay.
saved=$(window_named 'Tolvan-V5$')
click_twips "$saved" $((5685 - 1680 + 720)) $((1635 - 960 + 300))
click_twips "$results" $((2265 + 367)) $((5760 + 300))
click_twips "$menu" $((8520 + 367)) $((6300 + 345))
for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && { kill "$pid"; fail "the exit button did not end the program"; }
wait "$pid" || fail "exit status $?"
for name in HIST.dat Phantom.dat F2B.dat AGD-temp.txt B_SPCTL.dat; do
  [[ ! -e $name ]] || fail "$name was left"
done
[[ -e e2e.tv6 && -e Ransu.ini ]] || fail "the exit removed a file it must keep"
echo "ok 5 - the exit button removed the five exchange files and ended the program"
SCRIPT
