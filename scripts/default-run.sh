#!/usr/bin/env bash
# One complete engine run on the example exchange files: copies examples/Phantom.dat
# (50 % glandular, 5.0 cm), examples/HIST.dat and examples/B_SPCTL.dat into the
# working directory DIR (the staged build/app), runs DIR/sub_Tolvan_6 there with
# standard input from /dev/null, and prints the first four lines of F2B.dat.
# Usage: scripts/default-run.sh DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:?usage: scripts/default-run.sh DIR (the working directory, e.g. build/app)}"
examples="$root/examples"
for file in Phantom.dat HIST.dat B_SPCTL.dat; do
  if [[ ! -f "$examples/$file" ]]; then
    echo "default-run: $examples/$file is missing; the example spectrum is written by the spectrum model (Pelrin-ZEV6 or its batch driver)" >&2
    exit 1
  fi
done
if [[ ! -x "$dir/sub_Tolvan_6" ]]; then
  echo "default-run: $dir/sub_Tolvan_6 does not exist; build first (scripts/build.sh)" >&2
  exit 1
fi
cp "$examples/Phantom.dat" "$examples/HIST.dat" "$examples/B_SPCTL.dat" "$dir/"
cd "$dir"
start=$(date +%s%N)
./sub_Tolvan_6 < /dev/null | tail -n 9
end=$(date +%s%N)
labels=("air kerma (mGy)" "maximum surface dose (mGy/mGy)" "maximum glandular dose (mGy/mGy)" "mean glandular dose (mGy/mGy)")
for i in 0 1 2 3; do
  value=$(sed -n "$((i + 1))p" F2B.dat | tr -d '\r')
  printf '%-34s %s\n' "${labels[$i]}" "$value"
done
elapsed=$(( (end - start) / 1000000 ))
printf 'engine run time: %d.%03d s\n' $((elapsed / 1000)) $((elapsed % 1000))
