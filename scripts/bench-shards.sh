#!/usr/bin/env bash
# Speed of sharded dose calculations and of the tables over the cores, as ratios measured
# in one run, interleaved:
#   - tolvan-batch dose --histories H --jobs N against N plain sub_Tolvan_6 runs of H/N
#     histories each started at once (the same exchange files), for N = 2, 4, 8 and the
#     number of cores; the throughput ratio (goal: at least 0.85) and the efficiency
#     against --jobs 1 (speed-up / N);
#   - the fixed cost of a shard (engine start-up, staging, reading): H = K histories in K
#     shards, --jobs 1, per shard;
#   - the scatter of a shard's air kerma at 1e6 histories, whose square is the bias of the
#     mean of the shards' ratios;
#   - tables -j N against -j 1 on a subset of points, and the four files' time from it.
# Usage: scripts/bench-shards.sh [HISTORIES (1e8)] [REPEATS (3), medians are printed]
set -euo pipefail
cd "$(dirname "$0")/.."
histories=${1:-1e8}
repeats=${2:-3}
cores=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target tolvan-batch sub_Tolvan_6 stage_data > /dev/null
app=$PWD/build/app
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bench-shards-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR" "$scratch/work"
cd "$scratch/work"
cp "$app/Ransu.ini" Ransu.ini  # every calculation goes on from ./Ransu.ini

now() { date +%s.%N; }
seconds() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.3f}')" "$1" "$2"; }
calc() { python3 -c "import sys; print(eval(sys.argv[1]))" "$1"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The exchange files of the default exposure, as tolvan-batch stages them for one run.
kept=$("$app/tolvan-batch" dose --histories 1e5 --shards 1 --keep --quiet 2>&1 >/dev/null |
       sed -n 's/^tolvan-batch: kept //p')
[[ -d $kept ]] || { echo "bench-shards: no run directory kept" >&2; exit 1; }
mv "$kept" "$scratch/template"

# N plain engine runs of H/N histories, started at once; prints the wall time.
plain() {
  local n=$1 each
  each=$(calc "$histories / $n")
  for i in $(seq "$n"); do
    rm -rf "$scratch/plain$i"
    cp -r "$scratch/template" "$scratch/plain$i"
    printf '%.3E\r\n' "$each" > "$scratch/plain$i/HIST.dat"
  done
  local start end
  start=$(now)
  for i in $(seq "$n"); do (cd "$scratch/plain$i" && "$app/sub_Tolvan_6" < /dev/null > /dev/null) & done
  wait
  end=$(now)
  seconds "$start" "$end"
}

# tolvan-batch dose with N engines at once; prints the wall time.
ours() {
  local start end
  start=$(now)
  "$app/tolvan-batch" dose --histories "$histories" --jobs "$1" --quiet --json \
    > "$scratch/dose-$1.json"
  end=$(now)
  seconds "$start" "$end"
}

echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg); $cores cores; $histories histories"
echo "# the default shard count of $histories histories: $(grep -o '"shards": [0-9]*' < <("$app/tolvan-batch" dose \
  --histories "$histories" --jobs "$cores" --quiet --json) | cut -d' ' -f2)"

# Rounds of --jobs 1 and, for each worker count, the plain runs and ours, so that every
# ratio comes from measurements interleaved over the same stretch of time.
workers=(2 4 8 "$cores")
serial=()
declare -A plain_s ours_s
for _ in $(seq "$repeats"); do
  serial+=("$(ours 1)")
  for n in "${workers[@]}"; do
    plain_s[$n]+="$(plain "$n") "
    ours_s[$n]+="$(ours "$n") "
  done
done
t1=$(median "${serial[@]}")
echo "dose --jobs 1: ${t1} s"
printf '%8s %10s %10s %12s %10s %10s\n' workers "plain s" "ours s" "ours/plain" speed-up efficiency
for n in "${workers[@]}"; do
  # shellcheck disable=SC2086
  tp=$(median ${plain_s[$n]}); to=$(median ${ours_s[$n]})
  # Throughputs of the histories each side ran (HIST.dat keeps four significant digits).
  plain_histories=$(calc "float('%.3E' % ($histories / $n)) * $n")
  our_histories=$(python3 -c "import json; print(json.load(open('$scratch/dose-$n.json'))['histories'])")
  printf '%8s %10s %10s %12.3f %10.2f %10.3f\n' "$n" "$tp" "$to" \
    "$(calc "($our_histories / $to) / ($plain_histories / $tp)")" "$(calc "$t1 / $to")" "$(calc "$t1 / $to / $n")"
done

# The fixed cost of a shard: 1.2e6 histories in 120 shards against one run, one at a time.
one=(); many=()
for _ in $(seq "$repeats"); do
  start=$(now); "$app/tolvan-batch" dose --histories 1.2e6 --shards 1 --quiet > /dev/null; end=$(now)
  one+=("$(seconds "$start" "$end")")
  start=$(now); "$app/tolvan-batch" dose --histories 1.2e6 --shards 120 --jobs 1 --quiet > /dev/null; end=$(now)
  many+=("$(seconds "$start" "$end")")
done
echo "fixed cost per shard (1.2e6 histories in 120 shards against 1, --jobs 1):" \
  "$(calc "round(($(median "${many[@]}") - $(median "${one[@]}")) / 119 * 1000, 1)") ms"

# The bias of a mean of ratios: the relative scatter of the shards' air kerma, at 1e6.
python3 - "$scratch/dose-$cores.json" <<'PY'
import json, statistics, sys
run = json.load(open(sys.argv[1]))
kerma = run["shard_values"]["simulated_air_kerma_mGy"]
relative = statistics.stdev(kerma) / statistics.mean(kerma) * (run["histories_per_shard"] / 1e6) ** 0.5
agd = run["average_glandular_dose_stderr"] / run["average_glandular_dose"]
print(f"a shard's air kerma at 1e6 histories scatters by {100 * relative:.2f} %: bias of the mean of ratios "
      f"about {relative ** 2:.1e}; the merged AGD's relative standard error at {run['histories']:.0e}: {agd:.1e}")
PY

# Tables: a subset of 30 points, -j 1 against -j cores, interleaved.
subset=(--combinations MoMo --thicknesses 20,35,50 --glandulars 10,30,50,70,90 --kvs 26,32 --histories 5e6)
t1s=(); tns=()
for _ in $(seq "$repeats"); do
  mkdir -p t1 tn
  start=$(now); "$app/tolvan-batch" tables "${subset[@]}" -j 1 --quiet --out t1; end=$(now); t1s+=("$(seconds "$start" "$end")")
  start=$(now); "$app/tolvan-batch" tables "${subset[@]}" -j "$cores" --quiet --out tn; end=$(now); tns+=("$(seconds "$start" "$end")")
done
tt1=$(median "${t1s[@]}"); ttn=$(median "${tns[@]}")
cmp -s t1/MoMo.data tn/MoMo.data || echo "bench-shards: the tables differ between -j 1 and -j $cores" >&2
echo "tables, 30 points of 5e6 histories: -j 1 ${tt1} s, -j $cores ${ttn} s, efficiency $(calc "round($tt1 / $ttn / $cores, 3)")"
echo "the four files (96 points of 2e8 histories) at that rate with -j $cores: about $(calc "round($ttn / 30 / 5e6 * 96 * 2e8 / 60, 1)") min"
echo "# load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
