#!/usr/bin/python3
"""Runs the project's programs and writes docs/VALIDATION.md with its PNG plots.

Called by tools/validation/make-report.sh, which builds the programs first:
    write_report.py --build BUILD_DIR --out docs [-j N]
Standard library only (Debian's /usr/bin/python3); plots by gnuplot.
"""

import argparse
import concurrent.futures
import datetime
import json
import math
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import beams_section  # noqa: E402
import incident_air_kerma  # noqa: E402
import tomosynthesis  # noqa: E402
import reference_lookup as lookup  # noqa: E402
import reference_values as ref  # noqa: E402
import scene_validation  # noqa: E402
from report_runs import COMBINATIONS, DATA, ROOT, batch_dose, gnuplot, pct, run  # noqa: E402
NIST = os.path.join(ROOT, "tools", "physics-data", "nist")

# History counts: the doses are normalised through 1-cm reference windows (0.5 cm2 at 60 cm
# and at the entrance surface), whose photons set the noise: 2e7 histories in 10 batches give
# standard errors of about 0.4 % on the average dose.
DANCE_HISTORIES = "2e7"
DANCE_BATCHES = "10"
PDD_HISTORIES = "3e8"
RATIO_HISTORIES = "1e7"

KVS = [24, 26, 28, 30, 32, 34]
THICKNESSES = [20, 30, 40, 50]
GLANDULARS = [10, 30, 50, 70]

# Breast tissues of the supplied tables (weight fractions H, C, N, O, P; data/README.md).
BREAST = {
    10: [0.111, 0.576, 0.019, 0.294, 0.001],
    50: [0.107, 0.401, 0.025, 0.464, 0.003],
    100: [0.102, 0.184, 0.032, 0.677, 0.005],
}
BREAST_ELEMENTS = ["z01", "z06", "z07", "z08", "z15"]


# ---------------------------------------------------------------- supplied data vs NIST

def read_nist(name):
    rows = []
    with open(os.path.join(NIST, name + ".csv")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            e, mu, muen = (float(v) for v in line.split(","))
            rows.append((e * 1000.0, mu, muen))
    return rows


def nist_at(rows, energy, column):
    """NIST's value at a tabulated energy (the row above an edge), else straight log-log
    interpolation between the neighbouring rows: the reader's usual way with the table."""
    for i, r in enumerate(rows):
        if abs(r[0] - energy) < 1e-9:
            j = i
            while j + 1 < len(rows) and abs(rows[j + 1][0] - energy) < 1e-9:
                j += 1
            return rows[j][column], True
    for a, b in zip(rows, rows[1:]):
        if a[0] < energy < b[0]:
            f = math.log(energy / a[0]) / math.log(b[0] / a[0])
            return math.exp(math.log(a[column]) + f * (math.log(b[column]) - math.log(a[column]))), False
    raise ValueError(energy)


def read_grid_table(name):
    """MUs3.dat / Breast_Muen.dat: {bin: [fields 2 ...]}, bin i for 0.2 i keV."""
    table = {}
    with open(os.path.join(DATA, name)) as f:
        lines = f.read().splitlines()[1:]
    for i, line in enumerate(lines[:250], start=1):
        table[i] = [float(v) for v in line.split()[1:]]
    return table


def read_glandular(percent):
    with open(os.path.join(DATA, "Glandular_%d.dat" % percent)) as f:
        lines = f.read().splitlines()
    density = float(lines[1].split()[0])
    count = int(lines[2].split()[0])
    rows = []
    for line in lines[3:3 + count]:
        v = [float(x) for x in line.split()]
        rows.append((v[0] * 1000.0, v[1], v[2], v[3]))
    return density, rows


def glandular_total_at(rows, energy):
    """Coherent + incoherent + photoelectric as the engine looks them up: each coefficient on
    its own straight line in ln E - ln c between the rows that bracket E."""
    upper = 1
    while upper + 1 < len(rows) and rows[upper][0] <= energy:
        upper += 1
    a, b = rows[upper - 1], rows[upper]
    f = math.log(energy / a[0]) / math.log(b[0] / a[0])
    return sum(math.exp(math.log(a[k]) + f * (math.log(b[k]) - math.log(a[k]))) for k in (1, 2, 3))


def mixture_nist(percent, energy, column):
    w = BREAST[percent]
    total = sum(w)
    return sum(wi / total * nist_at(read_nist(el), energy, column)[0] for wi, el in zip(w, BREAST_ELEMENTS))


def data_vs_nist():
    mus3 = read_grid_table("MUs3.dat")
    muen = read_grid_table("Breast_Muen.dat")
    # (label, NIST table, column 1 mu/rho or 2 mu_en/rho, value at bin i)
    densities = {"Mo": 10.22, "Rh": 12.41, "Al": 2.699, "Be": 1.848, "W": 19.3}
    columns = {"Mo": 0, "Rh": 1, "Al": 2, "Be": 3, "W": 8}
    files = {"Mo": "z42", "Rh": "z45", "Al": "z13", "Be": "z04", "W": "z74"}
    rows = []
    energies = [10.0, 15.0, 17.4, 20.0, 25.0, 30.0, 40.0]
    for label in ["Mo", "Rh", "Al", "Be", "W"]:
        nist = read_nist(files[label])
        for e in energies:
            i = round(e / 0.2)
            value = mus3[i][columns[label]] / densities[label]
            ref_value, tabulated = nist_at(nist, e, 1)
            rows.append(("MUs3.dat", label + " μ/ρ", e, value, ref_value, tabulated))
    air = read_nist("air")
    for e in energies:
        i = round(e / 0.2)
        ref_value, tabulated = nist_at(air, e, 2)
        rows.append(("MUs3.dat", "air μen/ρ", e, mus3[i][6], ref_value, tabulated))
    for percent, field in [(10, 0), (50, 4), (100, 9)]:
        for e in energies:
            i = round(e / 0.2)
            # The mixture of the elements' values; "tabulated" when every element has the energy.
            ref_value = mixture_nist(percent, e, 2)
            tabulated = all(nist_at(read_nist(el), e, 2)[1] for el in BREAST_ELEMENTS)
            rows.append(("Breast_Muen.dat", "breast %d %% μen/ρ" % percent, e, muen[i][field], ref_value, tabulated))
    for percent in [10, 50, 100]:
        density, glandular = read_glandular(percent)
        for e in [10.0, 20.0, 30.0, 40.0]:
            ref_value = mixture_nist(percent, e, 1)
            rows.append(("Glandular_%d.dat" % percent, "breast %d %% μ/ρ (coh + incoh + photo)" % percent, e,
                         glandular_total_at(glandular, e), ref_value, True))
    return rows


# ---------------------------------------------------------------- program runs

def dance_runs(build, work, jobs):
    points = []
    for combo in COMBINATIONS:
        for t in THICKNESSES:
            for g in GLANDULARS:
                for kv in KVS:
                    points.append((combo, t, g, kv))

    def one(point):
        combo, t, g, kv = point
        target, filters, _ = COMBINATIONS[combo]
        args = ["--target", target, "--kv", str(kv), "--thickness", str(t), "--glandular", str(g),
                "--histories", DANCE_HISTORIES, "--batches", DANCE_BATCHES] + filters
        return point, batch_dose(build, work, "%s %d mm %d %% %d kV" % point, args)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return dict(pool.map(one, points))


def pdd_runs(build, work, jobs):
    cases = [("MoMo", 28, 45, 50), ("W-Rh", 30, 45, 50), ("W-Al", 32, 20, 10)]

    def one(case):
        combo, kv, t, g = case
        target, filters, _ = COMBINATIONS[combo]
        result = batch_dose(build, work, "pdd %s %d kV %d mm %d %%" % case,
                            ["--target", target, "--kv", str(kv), "--thickness", str(t), "--glandular", str(g),
                             "--histories", PDD_HISTORIES, "--pdd", "--jobs", str(max(1, jobs // len(cases)))]
                            + filters)
        engine = [row[4] for row in result["depth_dose"]["rows"]]  # central region, primary
        text = run([os.path.join(build, "tools", "validation", "validation_beams"), "primary-depth-dose", DATA,
                    combo, str(kv), str(t), str(g)])
        analytic = [float(line.split()[1]) for line in text.splitlines() if not line.startswith("#")]
        return case, (engine, analytic)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return dict(pool.map(one, cases))


# ---------------------------------------------------------------- Dance's factors

def surface_factor(thickness_mm):
    """Air kerma per unit air kerma at 60 cm, at the entrance surface 65 cm - thickness from
    the focal spot: the inverse square law."""
    d = 65.0 - thickness_mm / 10.0
    return (60.0 / d) ** 2


# ---------------------------------------------------------------- plots

def run_programs(build, work, jobs):
    """Every program run of the report: {name: outputs}, with the commit, time and -j."""
    started = time.time()
    runs = {"commit": run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"]).strip(),
            "when": datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), "jobs": jobs}
    print("validation: half-value layers", file=sys.stderr)
    runs["hvl_text"] = run([os.path.join(build, "tools", "validation", "validation_beams"), "hvl", DATA])
    runs["beams_text"] = run([os.path.join(build, "tools", "validation", "validation_beams"), "beams", DATA])
    print("validation: glandular-tissue ratio against the deposit-weighted engine", file=sys.stderr)
    runs["ratio_text"] = run([os.path.join(build, "tools", "bench", "glandular_ratio_check"), RATIO_HISTORIES])
    print("validation: %d dose points against Dance's factors" % (len(COMBINATIONS) * len(KVS) * len(THICKNESSES)
                                                                    * len(GLANDULARS)), file=sys.stderr)
    runs["doses"] = dance_runs(build, work, jobs)
    print("validation: %d dose points per incident air kerma, with and without the adipose shell"
          % len(incident_air_kerma.points()), file=sys.stderr)
    runs["incident"] = incident_air_kerma.run_points(build, work, jobs)
    print("validation: primary depth dose", file=sys.stderr)
    runs["pdds"] = pdd_runs(build, work, jobs)
    run_scene_programs(build, work, jobs, runs)
    runs["elapsed"] = time.time() - started
    return runs


def run_scene_programs(build, work, jobs, runs):
    """The breast scene's runs: TG-195's mammography case and Dance's breast."""
    print("validation: TG-195 case 3 in the breast scene", file=sys.stderr)
    runs["tg195"] = scene_validation.run_tg195(build, work, jobs)
    print("validation: %d points of Dance's breast" % len(scene_validation.dance_points()), file=sys.stderr)
    runs["dance_scene"] = scene_validation.run_dance(build, work, jobs)
    runs["air_check"] = scene_validation.run_air_check(build, work)
    print("validation: tomosynthesis sweeps", file=sys.stderr)
    runs["tomosynthesis"] = tomosynthesis.run_points(build, work, jobs)


def scene_sections(runs, work, out):
    """Sections 7, 8 and 9 (the tomosynthesis sweep) as Markdown, and their summary lines."""
    md = []
    summary = scene_validation.write_tg195(md.append, runs["tg195"])
    summary += scene_validation.write_dance(md.append, runs["dance_scene"], runs.get("air_check"))
    summary += tomosynthesis.write_section(md.append, runs["tomosynthesis"], work, out, 9)
    return md, summary


def splice_scene_sections(path, runs, work, out):
    """Writes sections 7, 8 and 9 into the report at `path` in place of the ones it has (before
    "Where and why"), and their lines at the end of its summary."""
    with open(path) as f:
        text = f.read()
    md, summary = scene_sections(runs, work, out)
    start = text.find("## 7. ")
    end = text.find("## Where and why")
    if start < 0:
        start = end
    text = text[:start] + "\n".join(md) + "\n" + text[end:]
    lines = text.split("\n")
    head = lines.index("## Summary")
    stop = head + 1
    while stop < len(lines) and not lines[stop].startswith("## "):
        stop += 1
    kept = [l for l in lines[head + 1:stop] if l.strip() and not l.startswith(("- TG-195 Case 3", "- Dance's breast", "- Tomosynthesis"))]
    lines[head + 1:stop] = [""] + kept + summary + [""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def splice_tomosynthesis_section(path, runs, work, out):
    """Writes section 9 (the tomosynthesis sweep) into the report at `path` in place of the one it
    has (before "Where and why"), and its lines at the end of its summary."""
    with open(path) as f:
        text = f.read()
    md = []
    summary = tomosynthesis.write_section(md.append, runs["tomosynthesis"], work, out, 9)
    end = text.find("## Where and why")
    start = text.find("## 9. ")
    text = text[:start if start >= 0 else end] + "\n".join(md) + "\n" + text[end:]
    lines = text.split("\n")
    head = lines.index("## Summary")
    stop = head + 1
    while stop < len(lines) and not lines[stop].startswith("## "):
        stop += 1
    kept = [l for l in lines[head + 1:stop] if l.strip() and not l.startswith("- Tomosynthesis")]
    lines[head + 1:stop] = [""] + kept + summary + [""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


# The runs' dictionaries keyed by tuples, as lists of [key, value] in the saved file.
KEYED_RUNS = {"doses": tuple, "pdds": tuple, "incident": lambda key: incident_air_kerma.Point(*key)}


def save_runs(path, runs):
    saved = dict(runs)
    for name in KEYED_RUNS:
        saved[name] = [[list(key), value] for key, value in runs[name].items()]
    with open(path, "w") as f:
        json.dump(saved, f)


def load_runs(path):
    with open(path) as f:
        runs = json.load(f)
    for name, key_of in KEYED_RUNS.items():
        runs[name] = {key_of(key): value for key, value in runs[name]}
    return runs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("-j", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--save-runs", metavar="FILE", help="keep the programs' outputs in FILE (JSON)")
    parser.add_argument("--reuse-runs", metavar="FILE",
                        help="write the report from the outputs saved in FILE instead of running the programs")
    parser.add_argument("--scene-sections", action="store_true",
                        help="run only the breast scene's calculations and write sections 7, 8 and 9 into the report")
    parser.add_argument("--tomosynthesis-section", action="store_true",
                        help="run only the tomosynthesis sweep's calculations and write section 9 into the report")
    a = parser.parse_args()
    build, out = os.path.abspath(a.build), os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tolvan-validation-")
    if a.tomosynthesis_section or a.scene_sections:
        # Only some sections, run again and written into the report as it stands.
        if a.tomosynthesis_section:
            runs = {"tomosynthesis": tomosynthesis.run_points(build, work, a.j)}
            splice, sections = splice_tomosynthesis_section, "section 9"
        else:
            runs = {}
            run_scene_programs(build, work, a.j, runs)
            splice, sections = splice_scene_sections, "sections 7, 8 and 9"
        if a.save_runs:
            with open(a.save_runs, "w") as f:
                json.dump(runs, f)
        splice(os.path.join(out, "VALIDATION.md"), runs, work, out)
        shutil.rmtree(work)
        print("validation: wrote %s into %s" % (sections, os.path.join(out, "VALIDATION.md")), file=sys.stderr)
        return

    print("validation: data against NIST", file=sys.stderr)
    nist_rows = data_vs_nist()
    if a.reuse_runs:
        runs = load_runs(a.reuse_runs)
        print("validation: the runs of commit %s from %s" % (runs["commit"], a.reuse_runs), file=sys.stderr)
    else:
        runs = run_programs(build, work, a.j)
        if a.save_runs:
            save_runs(a.save_runs, runs)
    hvl = {}
    for line in runs["hvl_text"].splitlines():
        if line.startswith("#"):
            continue
        combo, kv, plate, value = line.split("\t")
        hvl[(combo, int(kv), plate)] = float(value)
    ratio_rows = [line.split("\t") for line in runs["ratio_text"].splitlines() if not line.startswith("#")]
    doses, incident, pdds = runs["doses"], runs["incident"], runs["pdds"]
    commit, elapsed, jobs, when = runs["commit"], runs["elapsed"], runs["jobs"], runs["when"]

    md = []
    w = md.append
    w("# Validation: how close the doses are to published physics\n")
    w("Generated by `tools/validation/make-report.sh` (the programs run at commit %s, %s UTC, %.0f s with -j %d) "
      "from runs of "
      "`tolvan-batch` (which runs `tolvan-engine`; in the classic configuration its figures per 60-cm air kerma are "
      "`sub_Tolvan_6`'s), of the spectrum model (`validation_beams`), of a deposit-weighted "
      "variant of the engine library (`glandular_ratio_check`) and from the supplied data files. Do not edit by "
      "hand; the physics and the data were not tuned to these references.\n"
      % (commit, when, elapsed, jobs))
    w("Exposure conditions are those of the AGD tables unless stated: target angle 16°, tube tilt 6°, Be 0.8 mm, "
      "polycarbonate compression plate 1.5 mm; MoMo = Mo target with 0.03 mm Mo, MoRh = Mo target with 0.025 mm Rh, "
      "W-Rh = W target with 0.025 mm Rh, W-Al = W target with 0.7 mm Al.\n")

    # ------------------------------------------------------------ summary placeholder
    summary_at = len(md)
    w("")

    # ------------------------------------------------------------ 1. data
    w("## 1. Supplied data against NIST\n")
    w("μ/ρ (total with coherent scattering) and μen/ρ of the supplied tables against NIST SRD 126 [nist]. "
      "MUs3.dat holds μ in 1/cm; it is divided here by the density written in its header. The breast tissues "
      "are compared with the mixture rule over NIST's elements H, C, N, O, P with the weight fractions of the "
      "composition table (Hammerstein et al. 1979 [hammerstein1979], Boone 1999 [boone1999]). At energies that "
      "NIST tabulates (marked T) the comparison is exact; between them (17.4, 25 keV) NIST's neighbours are joined "
      "by a straight line in ln E – ln μ, so the difference there is the difference between two interpolations "
      "(the supplied files use a monotone cubic, see data/README.md). The Glandular_NN.dat coefficients come from "
      "xraylib's cross sections (a different evaluation than NIST's), interpolated as the engine does.\n")
    w("| file | quantity | E (keV) | supplied (cm²/g) | NIST (cm²/g) | difference |")
    w("|---|---|---|---|---|---|")
    worst_t, worst_i = 0.0, 0.0
    for f, q, e, v, r, tab in nist_rows:
        d = pct(v, r)
        if f.startswith("Glandular"):
            pass
        elif tab:
            worst_t = max(worst_t, abs(d))
        else:
            worst_i = max(worst_i, abs(d))
        w("| %s | %s | %.1f%s | %.5g | %.5g | %+.3f %% |" % (f, q, e, " T" if tab else "", v, r, d))
    gl = [abs(pct(v, r)) for f, q, e, v, r, tab in nist_rows if f.startswith("Glandular")]
    w("\nLargest differences: %.4f %% at NIST's energies (the six digits of the files), %.2f %% between them "
      "(interpolation), %.2f %% for the Glandular files' total (xraylib against NIST).\n" % (worst_t, worst_i, max(gl)))

    # ratio plot data
    muen = read_grid_table("Breast_Muen.dat")
    with open(os.path.join(work, "ratio.dat"), "w") as f:
        for i in range(10, 251):
            f.write("%.1f %.5f %.5f %.5f %.5f\n" % (0.2 * i, *(muen[i][9] / muen[i][k] for k in (0, 2, 4, 6))))
    gnuplot("""set terminal pngcairo noenhanced size 800,500 font 'Liberation Sans,11'
set output '%s/validation-glandular-ratio.png'
set title 'μen of 100 %% glandular tissue / μen of the mixture (Breast_Muen.dat)'
set xlabel 'photon energy (keV)'; set ylabel 'ratio'; set grid; set key top right
set xrange [5:50]
plot 'ratio.dat' u 1:2 w l lw 2 t '10 %%', '' u 1:3 w l lw 2 t '30 %%', '' u 1:4 w l lw 2 t '50 %%', '' u 1:5 w l lw 2 t '70 %%'
""" % out, work)

    # ------------------------------------------------------------ 2. HVL
    w("## 2. Half-value layers\n")
    w("First HVL in mm Al computed by the spectrum model (angle column 6, air kerma behind aluminium), with the "
      "1.5-mm polycarbonate plate and without it, against published values: the typical HVLs of clinical units "
      "with a compression plate from the European protocol [euref] (±0.02 mm, W/Rh ±0.03 mm; values through the "
      "project's reference list, a secondary source), the 30-kV Mo/Mo beam of AAPM TG-195 case 1 [tg195] "
      "(0.0386 mm Mo, 15° anode) and the regulatory minimum kVp/100 + 0.03 mm Al [mqsa].\n")
    w("| kV | " + " | ".join("%s plate | %s none" % (c, c) for c in COMBINATIONS) + " | minimum |")
    w("|---|" + "---|---|" * len(COMBINATIONS) + "---|")
    for kv in range(24, 35):
        w("| %d | " % kv + " | ".join("%.3f | %.3f" % (hvl[(c, kv, "0.15")], hvl[(c, kv, "0")]) for c in COMBINATIONS)
          + " | %.2f |" % (kv / 100 + 0.03))
    w("\n| beam | kV | this system (plate) | published | difference |")
    w("|---|---|---|---|---|")
    for (combo, kv), (value, tol) in ref.PROTOCOL_HVL.items():
        mine = hvl[(combo, kv, "0.15")]
        w("| %s | %d | %.3f | %.2f ± %.2f (European protocol) | %+.3f mm (%+.0f %%) |"
          % (combo, kv, mine, value, tol, mine - value, pct(mine, value)))
    mine = hvl[("MoMo", 30, "0")]
    w("| MoMo, no plate | 30 | %.3f | %.4f (TG-195, 0.0386 mm Mo) | %+.3f mm (%+.0f %%) |"
      % (mine, ref.TG195_MOMO_30KV_HVL, mine - ref.TG195_MOMO_30KV_HVL, pct(mine, ref.TG195_MOMO_30KV_HVL)))
    plate_gain = [hvl[(c, kv, "0.15")] - hvl[(c, kv, "0")] for c in COMBINATIONS for kv in range(24, 35)]
    offsets = {}
    for (combo, kv), (value, tol) in ref.PROTOCOL_HVL.items():
        offsets.setdefault(combo, []).append(hvl[(combo, kv, "0.15")] - value)
    below = {c: [kv for kv in range(24, 35) if hvl[(c, kv, "0.15")] < kv / 100 + 0.03] for c in COMBINATIONS}
    w("\nThe plate adds %.3f–%.3f mm Al to the HVL. Against the typical clinical units of the European protocol "
      "the system's beams are softer: %s. Those units carry more inherent filtration (tube port, mirror, face "
      "guard), other anode angles and plates, and their W/Rh beams commonly use 0.050 mm Rh where the system's "
      "W-Rh beam (the spectrum window's default) has 0.025 mm; the spectrum model includes only the Be window, "
      "the added filter, the air and the polycarbonate plate. Against TG-195's 30-kV Mo/Mo beam, made by another "
      "spectrum model with 0.0386 mm Mo instead of 0.03 mm, the system is %.3f mm softer. MoMo with the plate "
      "stays below the regulatory minimum at %s kV: a consequence of the 0.03-mm Mo filter and the soft spectrum "
      "of the model, not of the HVL calculation (which is the logarithmic interpolation of the air-kerma "
      "transmission through aluminium). The European table is a range for typical units, not a target.\n"
      % (min(plate_gain), max(plate_gain),
         "; ".join("%s by %.2f mm on average" % (c, -sum(v) / len(v)) for c, v in offsets.items()),
         ref.TG195_MOMO_30KV_HVL - hvl[("MoMo", 30, "0")],
         ", ".join(str(k) for k in below["MoMo"]) or "no"))
    summary_hvl = ("the spectrum model's beams are softer than the typical clinical units of the European protocol "
                   "(%s mm Al on average; see section 2 for why); the plate adds %.3f–%.3f mm Al"
                   % (", ".join("%s %+.2f" % (c, sum(v) / len(v)) for c, v in offsets.items()),
                      min(plate_gain), max(plate_gain)))
    with open(os.path.join(work, "hvl.dat"), "w") as f:
        for c in COMBINATIONS:
            f.write("# %s\n" % c)
            for kv in range(24, 35):
                f.write("%d %.4f %.4f\n" % (kv, hvl[(c, kv, "0.15")], hvl[(c, kv, "0")]))
            f.write("\n\n")
    with open(os.path.join(work, "hvl-ref.dat"), "w") as f:
        for c in ["MoMo", "MoRh", "W-Rh"]:
            for kv in (25, 28, 31):
                value, tol = ref.PROTOCOL_HVL[(c, kv)]
                f.write("%d %.2f %.2f\n" % (kv, value, tol))
            f.write("\n\n")
    gnuplot("""set terminal pngcairo noenhanced size 900,560 font 'Liberation Sans,11'
set output '%s/validation-hvl.png'
set title 'First HVL: spectrum model (lines) and published values (points)'
set xlabel 'tube voltage (kV)'; set ylabel 'HVL (mm Al)'; set grid; set key outside right
set xrange [23.5:34.5]
plot for [i=0:3] 'hvl.dat' index i u 1:2 w lp lc i+1 pt 7 ps 0.6 lw 2 t word('MoMo MoRh W-Rh W-Al',i+1).' plate', \
     for [i=0:3] 'hvl.dat' index i u 1:3 w l lc i+1 dt 2 lw 1.5 t word('MoMo MoRh W-Rh W-Al',i+1).' no plate', \
     for [i=0:2] 'hvl-ref.dat' index i u 1:2:3 w yerrorbars lc i+1 pt 5 ps 1.2 t word('MoMo MoRh W-Rh',i+1).' European protocol', \
     '-' u 1:2 w p pt 9 ps 1.8 lc rgb 'black' t 'TG-195 Mo/Mo (no plate)', \
     x/100+0.03 w l lc rgb 'gray40' dt 3 lw 2 t 'minimum kVp/100+0.03'
30 %.4f
e
""" % (out, ref.TG195_MOMO_30KV_HVL), work)
    w("![HVL](validation-hvl.png)\n")
    beams_md, summary_beams = beams_section.section(runs["beams_text"])
    md.extend(beams_md)

    # ------------------------------------------------------------ 3. ratio check
    w("## 3. The glandular-tissue ratio averaged over the spectrum\n")
    w("The engine's average glandular dose is the absorbed dose of the homogeneous mixture. The protocols "
      "[dance1990, dance2000, boone1999, boone2002] report the dose to the glandular tissue in it, "
      "D_g = D_mix · μen,g(E) / μen,mix(E) with μen,g of 100 %% glandular tissue. `tolvan-engine`, which "
      "`tolvan-batch dose` runs, weights every deposit with the ratio at the energy of the photon that made it "
      "(JSON `glandular_tissue_average_dose`, `glandular_tissue_max_dose`); `sub_Tolvan_6`, built without a "
      "deposit observer (`tolvan-batch dose --sub-tolvan-6`), gets the engine's doses multiplied by the ratio "
      "averaged over the spectrum with the weights of the energy the primary photons deposit in the averaged "
      "depth. This section compares that average with the exact per-deposit value of a variant of the engine "
      "library built with a deposit observer (`glandular_ratio_check`, %s histories per case).\n" % RATIO_HISTORIES)
    w("| beam | thickness (mm) | glandular | exact (average) | spectrum-averaged | difference | exact (max) | "
      "spectrum-averaged | difference | air-kerma weighted | difference |")
    w("|---|---|---|---|---|---|---|---|---|---|---|")
    worst_ratio, worst_air = 0.0, 0.0
    for r in ratio_rows:
        w("| %s | %s | %s %% | %s | %s | %s %% | %s | %s | %s %% | %s | %s %% |" % tuple(r))
        worst_ratio = max(worst_ratio, abs(float(r[5])), abs(float(r[8])))
        worst_air = max(worst_air, abs(float(r[10])))
    w("\nThe spectrum-averaged ratio is within %.3f %% of the exact one; the air-kerma weighting of the incident "
      "spectrum, a close stand-in, within %.2f %% (it gives the harder photons that reach the deeper layers too "
      "little weight). The ratio hardly changes over the mammographic spectrum (figure), which is why both "
      "averages are so close.\n" % (worst_ratio, worst_air))
    w("![ratio](validation-glandular-ratio.png)\n")

    # ------------------------------------------------------------ 4. Dance
    w("## 4. The classic configuration: glandular dose per air kerma at 60 cm against Dance's conversion factors\n")
    w("Dance's factor g is the mean glandular dose per unit incident air kerma at the upper breast surface "
      "(without backscatter) for a 50 %% glandular breast [dance1990, dance2000; table of the European protocol, "
      "values through the project's reference list, a secondary source]; s corrects for the spectrum (Mo/Mo 1.000, "
      "Mo/Rh 1.017, W/Rh 1.042 [dance2000]; W/Al by thickness, 1.075 at 21 mm to 1.208 at 103 mm [dance2009, iaea17]); "
      "c for other glandularities (c = 1 at 50 %%). The system's figures are "
      "per air kerma free in air 60 cm from the focal spot; the entrance surface lies 65 cm − thickness from it, "
      "so the figures are divided by (60 / (65 − t))² (1.103 at 20 mm, 1 at 50 mm). g is interpolated linearly in "
      "HVL (the spectrum model's HVL with the plate) and used only inside 0.30–0.60 mm Al; no extrapolation. "
      "Each point: %s histories in %s batches; ± is the standard error of the mean of the batches.\n"
      % (DANCE_HISTORIES, DANCE_BATCHES))
    w("What else differs: Dance's breast has a superficial layer of adipose tissue (5 mm in Dance 1990, as quoted "
      "in later papers — secondary source) and a semi-circular cross-section, and its dose is the mean over the "
      "whole glandular region; this system's phantom is a 15 cm × 15 cm slab of one mixture with no skin layer, "
      "and its average leaves out the 4 mm below each surface but is taken in the same mixture, over three 4 cm × "
      "8 cm regions. The engine normalises its doses through the entrance-surface tissue kerma in a 1-cm window "
      "(the layer-1 dose of the central region is set equal to it); Dance's codes have no such step. Dance's "
      "spectra are not the system's spectra: only the HVL links them.\n")

    def figures(key):
        combo, t, g, kv = key
        r = doses[key]
        k = surface_factor(t)
        return (r["hvl_mm_al"], r["glandular_tissue_average_dose"] / k, r["glandular_tissue_average_dose_stderr"] / k,
                r["average_glandular_dose"] / k, r["average_glandular_dose_stderr"] / k)

    w("### 50 % glandular tissue: the protocols' quantity against g·s\n")
    w("| beam | t (mm) | kV | HVL | g·s (Dance) | glandular-tissue AGD / K_surface | difference | engine AGD / "
      "K_surface | difference |")
    w("|---|---|---|---|---|---|---|---|---|")
    diffs_by_combo = {c: [] for c in COMBINATIONS}
    diffs_engine = []
    plot_rows = []
    notes = []
    for combo in COMBINATIONS:
        for t in THICKNESSES:
            for kv in KVS:
                h, dg, dge, agd, agde = figures((combo, t, 50, kv))
                g = lookup.g_factor(t, h)
                if g is None:
                    w("| %s | %d | %d | %.3f | (HVL outside the table) | %.4f ± %.4f | | %.4f ± %.4f | |"
                      % (combo, t, kv, h, dg, dge, agd, agde))
                    continue
                s = lookup.s_factor(combo, t)
                gs = g.value * s.value
                d = pct(dg, gs)
                de = pct(agd, gs)
                marks = ""
                for note in (g.note, s.note):
                    if note:
                        if note not in notes:
                            notes.append(note)
                        marks += "<sup>%d</sup>" % (notes.index(note) + 1)
                w("| %s | %d | %d | %.3f | %.4f%s | %.4f ± %.4f (%.1f %%) | %+.1f %% | %.4f ± %.4f | %+.1f %% |"
                  % (combo, t, kv, h, gs, marks, dg, dge, 100 * dge / dg, d, agd, agde, de))
                diffs_by_combo[combo].append((t, d))
                diffs_engine.append(de)
                plot_rows.append((combo, t, h, dg / s.value, dge / s.value))
    if notes:
        w("")
        w("Notes on the reference values: " + "; ".join("<sup>%d</sup> %s" % (i + 1, n) for i, n in enumerate(notes))
          + ".")
    all_d = [d for c in diffs_by_combo.values() for _, d in c]
    w("")
    summary_dance = []
    w("| beam | points | mean difference | range | by thickness 20 / 30 / 40 / 50 mm |")
    w("|---|---|---|---|---|")
    for combo, items in diffs_by_combo.items():
        if not items:
            continue
        ds = [d for _, d in items]
        by_t = []
        for t in THICKNESSES:
            dt = [d for tt, d in items if tt == t]
            by_t.append("%+.1f" % (sum(dt) / len(dt)) if dt else "–")
        w("| %s | %d | %+.1f %% | %+.1f … %+.1f %% | %s %% |"
          % (combo, len(ds), sum(ds) / len(ds), min(ds), max(ds), " / ".join(by_t)))
        summary_dance.append((combo, sum(ds) / len(ds), min(ds), max(ds)))
    w("\nOver all %d points with a g factor and an s factor, the glandular-tissue AGD differs from g·s by "
      "%+.1f %% on average (%+.1f … %+.1f %%); the engine's own AGD (the mixture's dose) by %+.1f %% on average. "
      "W-Al's s depends on the thickness (Dance et al. 2009 [dance2009]; IAEA [iaea17]): linear between the "
      "standard breasts, the 21-mm value at 20 mm.\n"
      "\nThe difference grows with thickness and HVL (table above): slightly negative at 20 mm, positive and "
      "growing at 40–50 mm, most for the W-Rh beam with its 0.025 mm Rh. The HVL fixes the attenuation of a spectrum "
      "in the first few tenths of a millimetre of aluminium only; a thick breast also senses the penetrating "
      "photons above 25 keV, of which the system's spectra carry a share different from Dance's spectra at the "
      "same HVL (probably more: the W-Rh beam's thin Rh filter passes more photons above the Rh K edge at 23.2 keV, "
      "and the W-Al beam's aluminium cuts the high energies least). A comparison "
      "with the same spectra (Boone's DgN for arbitrary spectra [boone2002]) would separate the spectrum from the "
      "transport.\n"
      % (len(all_d), sum(all_d) / len(all_d), min(all_d), max(all_d), sum(diffs_engine) / len(diffs_engine)))

    with open(os.path.join(work, "dance.dat"), "w") as f:
        for t in THICKNESSES:
            f.write("# %d mm\n" % t)
            for hv, gv in zip(ref.DANCE_G_HVLS, ref.DANCE_G[t / 10.0]):
                f.write("%.2f %.4f\n" % (hv, gv))
            f.write("\n\n")
    with open(os.path.join(work, "system.dat"), "w") as f:
        for t in THICKNESSES:
            for combo in COMBINATIONS:
                f.write("# %s %d mm\n" % (combo, t))
                for c, tt, h, v, e in plot_rows:
                    if c == combo and tt == t:
                        f.write("%.4f %.5f %.5f\n" % (h, v, e))
                f.write("\n\n")
    curves = ["'dance.dat' index %d u 1:2 w l lw 2 lc %d t '%d mm, Dance g'" % (i, i + 1, t)
              for i, t in enumerate(THICKNESSES)]
    point_types = {"MoMo": 6, "MoRh": 7, "W-Rh": 8, "W-Al": 9}
    for i, t in enumerate(THICKNESSES):
        for j, combo in enumerate(COMBINATIONS):
            curves.append("'system.dat' index %d u 1:2:3 w yerrorbars pt %d ps 1.0 lc %d notitle"
                          % (4 * i + j, point_types[combo], i + 1))
    for combo in COMBINATIONS:
        curves.append("NaN w p pt %d ps 1.2 lc rgb 'black' t '%s system'" % (point_types[combo], combo))
    gnuplot("""set terminal pngcairo noenhanced size 960,620 font 'Liberation Sans,11'
set output '%s/validation-dance.png'
set title "50 %% glandular: Dance's g (lines) and the system's glandular-tissue AGD / (K at the surface x s) (points)"
set xlabel 'HVL with plate (mm Al)'; set ylabel 'mGy per mGy incident air kerma'; set grid
set key outside right; set xrange [0.29:0.61]
plot %s
""" % (out, ", \\\n     ".join(curves)), work)
    w("![Dance](validation-dance.png)\n")
    w("Colours: thickness; point shapes: beam. Error bars: standard errors of the batches.\n")

    w("### Other glandular fractions\n")
    w("Dance et al. 2000 [dance2000] tabulate c for other glandularities; those tables are not in the project's "
      "reference list and are not typed here from memory (section 5 checks the glandularity dependence against g·c "
      "of the eight standard breasts), so this section gives the system's own c-equivalent, "
      "the glandular-tissue AGD at each fraction divided by that at 50 % (same beam, thickness and HVL), for the "
      "reader to set beside Dance's tables. Beside it the same ratio of the engine's AGD: the mixture's dose "
      "changes much less with the glandular fraction, because μen of the mixture moves with the attenuation.\n")
    w("| beam | t (mm) | kV | HVL | " + " | ".join("%d %% (tissue / engine)" % g for g in GLANDULARS)
      + " | largest standard error |")
    w("|---|---|---|---|" + "---|" * len(GLANDULARS) + "---|")
    for combo in COMBINATIONS:
        for t in THICKNESSES:
            for kv in (28, 32):
                base = figures((combo, t, 50, kv))
                cells, errs = [], []
                for g in GLANDULARS:
                    h, dg, dge, agd, agde = figures((combo, t, g, kv))
                    cells.append("%.3f / %.3f" % (dg / base[1], agd / base[3]))
                    errs.append(100 * math.hypot(dge / dg, base[2] / base[1]))
                w("| %s | %d | %d | %.3f | %s | %.1f %% |" % (combo, t, kv, base[0], " | ".join(cells), max(errs)))
    w("")
    w("All points of all fractions (per mGy of air kerma at 60 cm, before the inverse-square correction; "
      "± standard error):\n")
    w("<details><summary>%d points</summary>\n" % len(doses))
    w("| beam | t (mm) | glandular | kV | HVL | engine AGD | glandular-tissue AGD | engine max | glandular-tissue max |")
    w("|---|---|---|---|---|---|---|---|---|")
    for key in sorted(doses):
        r = doses[key]
        w("| %s | %d | %d %% | %d | %.3f | %.4f ± %.4f | %.4f ± %.4f | %.4f ± %.4f | %.4f ± %.4f |" % (
            key[0], key[1], key[2], key[3], r["hvl_mm_al"], r["average_glandular_dose"],
            r["average_glandular_dose_stderr"], r["glandular_tissue_average_dose"],
            r["glandular_tissue_average_dose_stderr"], r["max_glandular_dose"], r["max_glandular_dose_stderr"],
            r["glandular_tissue_max_dose"], r["glandular_tissue_max_dose_stderr"]))
    w("\n</details>\n")
    stderrs = [100 * r["average_glandular_dose_stderr"] / r["average_glandular_dose"] for r in doses.values()]
    w("Standard errors of the engine AGD: %.2f … %.2f %% (median %.2f %%).\n"
      % (min(stderrs), max(stderrs), sorted(stderrs)[len(stderrs) // 2]))

    # ------------------------------------------------------------ 5. per incident air kerma
    summary_incident = incident_air_kerma.write_section(w, incident, work, out)

    # ------------------------------------------------------------ 6. depth dose
    w("## 6. Primary depth dose against the analytic attenuation of the spectrum\n")
    w("The engine's primary depth dose of the central region (F2B.dat, `tolvan-batch dose --pdd`, %s histories) "
      "against the analytic curve: the sum over the rays of the point source that cross the region (|x| ≤ 4 cm, "
      "5.5 < y ≤ 9.5 cm) at depth z of N(E) E μdep(E) exp(−μ(E) z l) l, averaged over each 1-mm layer. N(E) is the "
      "spectrum of the ray's 1-degree angle bin (the photons are uniform in both angles, as the engine starts them), "
      "l = 1 / cos θ the ray's path per unit depth, μ the mixture's total attenuation (Glandular_NN.dat, as the "
      "engine interpolates it) and μdep what a primary photon's first interaction deposits: the photoelectric "
      "coefficient plus the incoherent coefficient times the electron's mean share of the energy over "
      "Klein–Nishina × S(x), the distribution the engine samples (a coherent scattering deposits nothing and makes "
      "the photon a scattered one). The region's rays narrow with depth (the inverse square) and move toward the "
      "central ray, whose angle bins have other spectra (the heel effect). The analytic curve is scaled to the "
      "engine's by the ratio of their sums over all layers (only the shape is compared).\n" % PDD_HISTORIES)
    w("| beam | t (mm) | glandular | largest difference | trend of the difference | scatter about the trend |")
    w("|---|---|---|---|---|---|")
    index = 0
    pdd_slopes = []
    pdd_slope_errors = []
    pdd_over_thickness = []
    pdd_scatter = []
    pdd_top = []
    for case, (engine, analytic) in sorted(pdds.items()):
        scale = sum(engine) / sum(analytic)
        fitted = [x * scale for x in analytic]
        diffs = [pct(e, f) for e, f in zip(engine, fitted)]
        n = len(diffs)
        mean_z = (n + 1) / 2
        slope = sum((k + 1 - mean_z) * d for k, d in enumerate(diffs)) / sum((k + 1 - mean_z) ** 2 for k in range(n))
        worst = max(diffs, key=abs)
        mean_d = sum(diffs) / n
        scatter = math.sqrt(sum((d - mean_d - slope * (k + 1 - mean_z)) ** 2 for k, d in enumerate(diffs)) / (n - 2))
        slope_error = scatter / math.sqrt(sum((k + 1 - mean_z) ** 2 for k in range(n)))
        pdd_slopes.append(slope)
        pdd_slope_errors.append(slope_error)
        pdd_over_thickness.append(slope * n)
        pdd_scatter.append(scatter)
        pdd_top.append(max(abs(d) for d in diffs[:20]))
        w("| %s %d kV | %d | %d %% | %+.2f %% (layer %d) | %+.3f ± %.3f %% per mm | %.2f %% |"
          % (case[0], case[1], case[2], case[3], worst, diffs.index(worst) + 1, slope, slope_error, scatter))
        name = "pdd%d.dat" % index
        with open(os.path.join(work, name), "w") as f:
            for k, (e, fi, d) in enumerate(zip(engine, fitted, diffs), start=1):
                f.write("%.2f %.6f %.6f %.4f\n" % (k - 0.5, 100 * e, 100 * fi, d))
        index += 1
    labels = ["%s %d kV, %d mm, %d %%" % c for c in sorted(pdds)]
    top = ", \\\n     ".join(
        ["'pdd%d.dat' u 1:2 w p pt 7 ps 0.5 lc %d t '%s engine'" % (i, i + 1, labels[i]) for i in range(index)] +
        ["'pdd%d.dat' u 1:3 w l lw 1.5 lc %d t 'analytic'" % (i, i + 1) for i in range(index)])
    bottom = ", \\\n     ".join(["'pdd%d.dat' u 1:4 w lp pt 7 ps 0.4 lc %d notitle" % (i, i + 1) for i in range(index)])
    gnuplot("""set terminal pngcairo noenhanced size 900,760 font 'Liberation Sans,11'
set output '%s/validation-depth-dose.png'
set multiplot layout 2,1
set title 'Primary depth dose, central region: engine (points) and analytic attenuation (lines)'
set xlabel ''; set ylabel '%% of the maximum surface dose'; set grid; set key top right; set logscale y
set xrange [0:46]
plot %s
unset logscale y; unset title
set xlabel 'depth (mm)'; set ylabel 'engine / analytic - 1 (%%)'; set yrange [-3:3]
plot %s, 0 w l lc rgb 'black' notitle
unset multiplot
""" % (out, top, bottom), work)
    w("")
    w("![depth dose](validation-depth-dose.png)\n")
    w("The engine's primary curve follows the analytic attenuation of the spectrum: the difference has a linear "
      "trend of %+.3f … %+.3f %% per mm (%+.2f … %+.2f %% over the thickness) and a scatter about it of %.2f–%.2f %%, "
      "the statistics of the layers, which grows with depth as the dose falls; the trend's standard error is "
      "± %.3f … %.3f %% per mm (from that scatter), so the trends are zero to within one to three standard errors. "
      "An earlier version of this comparison took one spectrum (that of the angle bins at the surface), one "
      "obliquity and the inverse square for the whole depth, and NIST's μen in place of μdep: its trend was "
      "+0.7 … +1.0 %% over the thickness, nearly all of it from the region's rays changing with depth (the heel "
      "effect and the photons' uniform spread in angle); μdep in place of μen changed it by about 0.001 %% per mm. "
      "The analytic curve takes each of the three coefficients of Glandular_NN.dat on its own straight line in "
      "ln E – ln c and then their sum, as the engine does; the line through the sums attenuates up to about 0.5 %% "
      "more between rows.\n"
      % (min(pdd_slopes), max(pdd_slopes), min(pdd_over_thickness), max(pdd_over_thickness), min(pdd_scatter),
         max(pdd_scatter), min(pdd_slope_errors), max(pdd_slope_errors)))

    scene_md, summary_scene = scene_sections(runs, work, out)
    md += scene_md

    # ------------------------------------------------------------ summary
    lines = ["## Summary\n"]
    lines.append("- Supplied data: equal to NIST at NIST's energies (largest difference %.4f %%); between NIST's "
                 "energies the interpolations differ by up to %.2f %%; the Glandular files (xraylib) are within "
                 "%.2f %% of NIST's μ/ρ." % (worst_t, worst_i, max(gl)))
    lines.append("- HVL: " + summary_hvl + ".")
    lines.append("- Beams of today's units: " + summary_beams + ".")
    lines.append("- Glandular-tissue ratio averaged over the spectrum (`tolvan-batch dose --sub-tolvan-6`): within "
                 "%.3f %% of the exact deposit-weighted "
                 "value (air-kerma weighting: %.2f %%)." % (worst_ratio, worst_air))
    for combo, mean, lo, hi in summary_dance:
        lines.append("- %s, the classic phantom (20 … 50 mm, no shell, per 60-cm air kerma by the inverse square), 50 %% "
                     "glandular, glandular-tissue AGD against Dance's g·s: %+.1f %% on average (%+.1f … %+.1f %%; "
                     "from thin to thick breasts, see section 4)." % (combo, mean, lo, hi))
    lines.append("- The engine's own AGD (the mixture's dose, as F2B.dat and the windows give it) is %+.1f %% from "
                 "g·s on average; the factor μen,g / μen,mix (1.24 at 50 %%) takes it to the %+.1f %% above: the two "
                 "definitions, not an error of either." % (sum(diffs_engine) / len(diffs_engine), sum(all_d) / len(all_d)))
    lines += summary_incident
    lines.append("- Primary depth dose: the engine's primary curve agrees with the analytic attenuation of the spectrum "
                 "to within %.1f %% over the first 20 mm, with a trend of %+.2f … %+.2f %% over the thickness "
                 "(standard error ± %.3f … %.3f %% per mm)."
                 % (max(pdd_top), min(pdd_over_thickness), max(pdd_over_thickness), min(pdd_slope_errors),
                    max(pdd_slope_errors)))
    lines += summary_scene
    lines.append("")
    md[summary_at] = "\n".join(lines)

    w("## Where and why the system departs from the references\n")
    w("- Geometry: a 15 cm × 15 cm slab phantom, not the protocols' semi-circular breast; the mean dose over "
      "three regions of the slab. In the classic configuration the slab has no skin or adipose layer and the four "
      "1-mm layers below each surface are left out, instead of the whole glandular volume under an adipose layer: "
      "for a 20-mm breast Dance's glandular region is 10 mm of mixture under 5 mm of adipose tissue, the seed "
      "averages 12 mm of mixture under 4 mm of the same mixture. With `--shell 5` the slab has Dance's adipose "
      "layers and the mean is over the whole mixture (section 5).\n"
      "- Normalisation: for the doses per 1 mGy at 60 cm (the classic figures, section 4) the engine sets the "
      "central region's layer-1 dose equal to the entrance-surface tissue kerma in a 1-cm window (primary plus "
      "backscatter; adipose tissue's with a shell), which raises them by its factor; the doses per incident air "
      "kerma (section 5) are without it. The 1-cm windows set most of the statistical noise.\n"
      "- Quantity: the engine's AGD is the mixture's dose; only the glandular-tissue AGD of `tolvan-batch dose` "
      "is the protocols' quantity.\n"
      "- Spectra: the comparison with Dance's g goes through the HVL only; the system's beams are softer than "
      "clinical ones for the same kV, so the HVL range 0.30–0.60 mm Al of the g table is reached only from "
      "about 28 kV for MoMo.\n"
      "- Data: the supplied tables reproduce NIST; the interaction coefficients of the transport come from "
      "xraylib and differ from NIST by the amounts in section 1.\n")
    w("## References\n")
    for key in ["dance1990", "dance2000", "dance2009", "euref", "iaea17", "boone1999", "boone2002", "hammerstein1979",
                "tg195", "dance2011", "dxmclib", "nist", "mqsa", "dance2014", "xraylib"]:
        w("- [%s] %s" % (key, ref.CITATIONS[key]))
    w("\nThe g table, the s factors and the typical HVLs were taken from the project's reference list "
      "(`dosimetry-references.md`), which itself names a secondary source for g; the values used are printed "
      "in `tools/validation/reference_values.py`.")

    with open(os.path.join(out, "VALIDATION.md"), "w") as f:
        f.write("\n".join(md) + "\n")
    shutil.rmtree(work)
    print("validation: wrote %s" % os.path.join(out, "VALIDATION.md"), file=sys.stderr)


if __name__ == "__main__":
    main()
