#!/usr/bin/env bash
# Checks that the numbers do not depend on the build: builds the engine, the
# spectrum model and tolvan-batch four ways (g++ and clang++, Debug and Release)
# into build-repro/<compiler>-<type>/, runs the same two exposures with each (the
# default molybdenum one, and tungsten with a 20 mm phantom of 100 % glandular
# tissue) from the installed generator state, and compares B_SPCTL.dat, AGD-temp.txt,
# F2B.dat and Ransu.ini byte for byte. On a processor with fused multiply-add,
# two more Release builds for it (-march=x86-64-v3) show that the compilers do
# not fuse. Exits non-zero when any differ.
# Usage: scripts/reproducibility.sh [HISTORIES]      (default 200000)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --clang
histories="${1:-200000}"
root=build-repro
builds=(gcc-Debug gcc-Release clang-Debug clang-Release)
grep -qw fma /proc/cpuinfo && builds+=(gcc-ReleaseFMA clang-ReleaseFMA)

for b in "${builds[@]}"; do
  compiler=${b%-*}
  type=${b#*-}
  if [[ $compiler == gcc ]]; then cc=gcc cxx=g++; else cc=clang cxx=clang++; fi
  flags=""
  [[ $type == ReleaseFMA ]] && type=Release flags="-march=x86-64-v3"
  CC=$cc CXX=$cxx cmake -S . -B "$root/$b" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$root/$b" --target sub_Tolvan_6 tolvan-batch stage_data >/dev/null
done

status=0
cases=("mo" "w")
declare -A options=([mo]="" [w]="--target w --thickness 20 --glandular 100")
for c in "${cases[@]}"; do
  reference=""
  for b in "${builds[@]}"; do
    out="$root/runs/$c/$b"
    rm -rf "$out" && mkdir -p "$out"
    cp data/Ransu.ini "$out/Ransu.ini"
    # shellcheck disable=SC2086
    kept=$("$root/$b/app/tolvan-batch" dose ${options[$c]} --sub-tolvan-6 --histories "$histories" --quiet --keep \
             --rng-state "$out/Ransu.ini" 2>&1 >/dev/null | sed -n 's/^tolvan-batch: kept //p')
    for f in B_SPCTL.dat AGD-temp.txt F2B.dat; do cp "$kept/$f" "$out/$f"; done
    rm -rf "$kept"
    if [[ -z $reference ]]; then
      reference=$out
      continue
    fi
    for f in B_SPCTL.dat AGD-temp.txt F2B.dat Ransu.ini; do
      if cmp -s "$reference/$f" "$out/$f"; then
        echo "$c, $b: $f identical to ${builds[0]}"
      else
        echo "$c, $b: $f DIFFERS from ${builds[0]}"
        status=1
      fi
    done
  done
done
exit $status
