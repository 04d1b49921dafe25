#!/usr/bin/python3
"""Prints the interpolation errors of the supplied tables (the figures in data/README.md):

    /usr/bin/python3 tools/physics-data/interpolation_errors.py data

1. NIST tables to the 0.2-keV grid (MUs3.dat, Breast_Muen.dat).  NIST lists few energies, so
   the error of the log-log monotone cubic is estimated on smooth stand-ins that are known at
   every energy: xraylib's CS_Total for mu/rho, and CS_Photo + CS_Compt * (mean energy
   fraction given to the electron, Klein-Nishina) for mu_en/rho.  Each stand-in is sampled at
   NIST's energies (edges included), interpolated like the NIST data, and compared with its
   exact value at every grid energy from 1 to 50 keV.  Straight log-log lines for comparison.
2. Glandular block 1: the engine's log-log lookup in the written rows against xraylib.
3. Glandular block 2: linear interpolation of A (coherent sampling) and S in the 45 rows.
4. Mo-STP.dat: log-log interpolation between its rows against the formula.
5. Mixing by weight: two files mixed at w = 0.5 (per-mass values linearly, the density by
   1/rho = w/rho1 + (1 - w)/rho2) against the file of the fraction between them.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xraylib  # noqa: E402

from physics_data import materials as m  # noqa: E402
from physics_data import scatter_table, stopping_power_file  # noqa: E402
from physics_data.energy_grid import grid_energies  # noqa: E402
from physics_data.interaction_table import CROSS_SECTIONS  # noqa: E402
from physics_data.nist_tables import Table, element_file, read_rows  # noqa: E402
from physics_data.self_checks import log_log_lookup, read_glandular, read_grid_table  # noqa: E402


def kn_energy_fraction(energy_kev, steps=2000):
    """Mean fraction of the photon energy given to the electron in Klein-Nishina scattering."""
    k = energy_kev / 511.0
    h = 2.0 / steps
    num = den = 0.0
    for i in range(steps + 1):
        mu = -1.0 + i * h
        w = 1 if i in (0, steps) else (4 if i % 2 else 2)
        p = 1.0 / (1.0 + k * (1.0 - mu))
        d = p * p * (p + 1.0 / p - (1.0 - mu * mu))
        num += w * d * (1.0 - p)
        den += w * d
    return num / den


def stand_in_mu(z, e):
    return xraylib.CS_Total(z, e)


def stand_in_mu_en(z, e):
    return xraylib.CS_Photo(z, e) + xraylib.CS_Compt(z, e) * kn_energy_fraction(e)


EDGE_STEP = 2e-3


def _edge_side_value(function, z, e, above):
    """The stand-in at a NIST edge row, as the limit from the side the row stands for.
    xraylib's step does not lie exactly at its EdgeEnergy (Al: between 1.559 and 1.5594 keV,
    edge 1.5596), so the value is extrapolated in log-log to e from two energies 0.2 % and
    0.4 % beyond the nearest xraylib edge."""
    edges = []
    for shell in range(0, 9):
        try:
            edges.append(xraylib.EdgeEnergy(z, shell))
        except ValueError:
            pass
    nearest = min(edges, key=lambda x: abs(x / e - 1.0))
    if abs(nearest / e - 1.0) > EDGE_STEP:
        return function(z, e)
    sign = 1.0 if above else -1.0
    e1 = nearest * (1.0 + sign * EDGE_STEP)
    e2 = nearest * (1.0 + 2.0 * sign * EDGE_STEP)
    v1, v2 = function(z, e1), function(z, e2)
    return v1 * math.exp(math.log(v2 / v1) / math.log(e2 / e1) * math.log(e / e1))


def stand_in_rows(file_name, weights, function):
    """NIST's energies (as rows) with the stand-in's values in both columns."""
    rows = [row for row in read_rows(file_name) if row[0] <= 500.0]   # xraylib's range
    out = []
    for k, row in enumerate(rows):
        e = row[0]
        edge_row = (k + 1 < len(rows) and rows[k + 1][0] == e) or (k > 0 and rows[k - 1][0] == e)
        above = k > 0 and rows[k - 1][0] == e
        value = 0.0
        for z in sorted(weights):
            value += weights[z] * (_edge_side_value(function, z, e, above) if edge_row
                                   else function(z, e))
        out.append((e, value, value))
    return out


def grid_error(parts, function, cubic, lowest):
    """parts: [(weight, NIST file, composition of that file's material)], interpolated each
    on its own and added, as the generator does."""
    tables = [(w, Table(stand_in_rows(f, c, function), 1, cubic), c) for w, f, c in parts]
    edges = [edge for _, t, _ in tables for edge in t.edges]
    worst = (0.0, 0.0)
    for e in grid_energies():
        if e < lowest:
            continue
        if any(abs(e / edge - 1.0) < EDGE_STEP for edge in edges):
            continue   # NIST's 4-digit edge energies differ from xraylib's in the 4th digit
        got = sum(w * t.value(e) for w, t, _ in tables)
        exact = sum(w * sum(c[z] * function(z, e) for z in sorted(c)) for w, _, c in tables)
        worst = max(worst, (abs(got / exact - 1.0), e))
    return worst


def _element(z):
    return [(1.0, element_file(z), {z: 1.0})]


def _mixture(weights):
    return [(weights[z], element_file(z), {z: 1.0}) for z in sorted(weights)]


def nist_grid_errors():
    print("1. NIST tables to the 0.2-keV grid: largest relative error (at keV) from 1 keV |"
          " from 3 keV up to 50 keV;\n   monotone cubic in log-log (used) ; straight lines in"
          " log-log (for comparison)")
    air = [(1.0, "air.csv", m.AIR)]
    cases = [("Mo mu", _element(m.MOLYBDENUM), stand_in_mu),
             ("Rh mu", _element(m.RHODIUM), stand_in_mu),
             ("Al mu", _element(m.ALUMINIUM), stand_in_mu),
             ("Be mu", _element(m.BERYLLIUM), stand_in_mu),
             ("Ag mu", _element(m.SILVER), stand_in_mu),
             ("W mu", _element(m.TUNGSTEN), stand_in_mu),
             ("air mu", air, stand_in_mu),
             ("air mu_en", air, stand_in_mu_en),
             ("PC mu", _mixture(m.POLYCARBONATE), stand_in_mu)]
    for tissue in m.ALL_BREAST_TISSUES:
        if tissue.percent in (0, 10, 50, 100):
            cases.append(("%d%% mu_en" % tissue.percent, _mixture(tissue.weights),
                          stand_in_mu_en))
    for name, parts, function in cases:
        figures = []
        for cubic in (True, False):
            for lowest in (1.0, 3.0):
                figures.append(grid_error(parts, function, cubic, lowest))
        print("   %-9s %6.3f %% (%4g) | %6.3f %% (%4g) ; %6.3f %% (%4g) | %6.3f %% (%4g)"
              % ((name,) + tuple(v for f in figures for v in (100 * f[0], f[1]))))


def block1_errors(folder):
    print("2. Glandular block 1, engine's log-log lookup in the written rows against xraylib,"
          " 1 ... 50 keV")
    names = ("coherent", "incoherent", "photoelectric")
    for tissue in m.ALL_BREAST_TISSUES:
        _, block1, _ = read_glandular(folder, "Glandular_%d.dat" % tissue.percent)
        worst = [(0.0, 0.0)] * 3
        e = 1.0
        while e <= 50.0:
            if not 2.1 < e < 2.2:      # the edge itself lies within 0.5 eV of its row
                got = log_log_lookup(block1, e)
                for c, cs in enumerate(CROSS_SECTIONS):
                    exact = sum(tissue.weights[z] * cs(z, e) for z in sorted(tissue.weights))
                    worst[c] = max(worst[c], (abs(got[c] / exact - 1.0), e))
            e = round(e + 0.01, 2)
        print("   %3d %%: " % tissue.percent + ", ".join(
            "%s %.3f %% (%g keV)" % (n, 100 * w[0], w[1]) for n, w in zip(names, worst)))


def block2_errors(folder):
    print("3. Glandular block 2, linear interpolation between rows, x < 4.1 1/A (50 keV, "
          "backward), in units of A(45) and S(45)")
    for tissue in m.ALL_BREAST_TISSUES:
        _, _, block2 = read_glandular(folder, "Glandular_%d.dat" % tissue.percent)
        parts = scatter_table.per_gram(tissue.weights)
        xs = [r[0] for r in block2]
        worst_a = worst_s = (0.0, 0.0)
        for j in range(1, len(xs)):
            if xs[j - 1] >= 4.1:
                break
            a0 = block2[j - 1][1]
            for k in range(1, 8):
                x = xs[j - 1] + (xs[j] - xs[j - 1]) * k / 8
                exact_a = a0 + _fine_integral(parts, xs[j - 1], x)
                lin_a = a0 + (block2[j][1] - a0) * k / 8
                worst_a = max(worst_a, (abs(lin_a - exact_a) / block2[-1][1], x))
                exact_s = scatter_table.incoherent_function(parts, x)
                lin_s = block2[j - 1][2] + (block2[j][2] - block2[j - 1][2]) * k / 8
                worst_s = max(worst_s, (abs(lin_s - exact_s) / block2[-1][2], x))
        print("   %3d %%: A %.4f (x %.3g), S %.4f (x %.3g)"
              % (tissue.percent, worst_a[0], worst_a[1], worst_s[0], worst_s[1]))


def _fine_integral(parts, a, b, steps=256):
    h = (b - a) / steps
    total = 0.0
    for k in range(steps + 1):
        x = a + k * h
        w = 1 if k in (0, steps) else (4 if k % 2 else 2)
        total += w * 2.0 * x * scatter_table.squared_form_factor(parts, x)
    return total * h / 3.0


def stopping_power_errors():
    rows = stopping_power_file.energies()
    s = stopping_power_file.stopping_power
    worst = (0.0, 0.0)
    for a, b in zip(rows, rows[1:]):
        for k in range(1, 20):
            t = math.exp(math.log(a) + (math.log(b) - math.log(a)) * k / 20)
            f = (math.log(t) - math.log(a)) / (math.log(b) - math.log(a))
            est = math.exp(math.log(s(a)) + f * (math.log(s(b)) - math.log(s(a))))
            worst = max(worst, (abs(est / s(t) - 1.0), t))
    print("4. Mo-STP.dat, log-log between rows against the formula: %.3f %% (at %.3g keV)"
          % (100 * worst[0], worst[1]))
    from physics_data.stopping_power import collision_stopping_power
    z = m.MOLYBDENUM
    for t in (1.0, 10.0, 50.0):
        plain = collision_stopping_power(z, m.z_over_a(z), m.mean_excitation_energy_ev(z), t,
                                         False)
        print("   Joy-Luo correction at %g keV: %+.2f %%" % (t, 100 * (s(t) / plain - 1.0)))


def _muen_columns(folder):
    """{percent: [mu_en/rho of bins 1 ... 250]} of Breast_Muen.dat and Breast_Muen_0.dat."""
    rows = read_grid_table(folder, "Breast_Muen.dat", 11)
    columns = {t.percent: [r[g + 1] for r in rows] for g, t in enumerate(m.BREAST_TISSUES)}
    columns[0] = [r[1] for r in read_grid_table(folder, "Breast_Muen_0.dat", 2)]
    return columns


def mixing_errors(folder):
    print("5. Mixing two files at w = 0.5 against the file between, largest relative difference"
          " (mu_en from 2 keV; block 1 all rows; block 2 A and S where > 0)")
    muen = _muen_columns(folder)
    for low, middle, high in ((40, 50, 60), (0, 10, 20), (80, 90, 100)):
        mixed = [0.5 * a + 0.5 * b for a, b in zip(muen[low], muen[high])]
        worst_muen = max(abs(x / y - 1.0) for x, y in list(zip(mixed, muen[middle]))[9:])
        files = {p: read_glandular(folder, "Glandular_%d.dat" % p) for p in (low, middle, high)}
        worst1 = max(abs((0.5 * a[k] + 0.5 * b[k]) / c[k] - 1.0)
                     for a, c, b in zip(files[low][1], files[middle][1], files[high][1])
                     for k in (1, 2, 3))
        worst2 = max(abs((0.5 * a[k] + 0.5 * b[k]) / c[k] - 1.0)
                     for a, c, b in zip(files[low][2], files[middle][2], files[high][2])
                     for k in (1, 2) if c[k] > 0.0)
        density = 1.0 / (0.5 / files[low][0] + 0.5 / files[high][0])
        print("   %3d %% + %3d %% -> %3d %%: mu_en %.3f %%, block 1 %.3f %%, block 2 %.3f %%,"
              " density %.5f (file %.4f)" % (low, high, middle, 100 * worst_muen, 100 * worst1,
                                             100 * worst2, density, files[middle][0]))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "data"
    nist_grid_errors()
    block1_errors(folder)
    block2_errors(folder)
    stopping_power_errors()
    mixing_errors(folder)


if __name__ == "__main__":
    main()
