"""The tables of any material given by its elemental mass fractions and density: a file in
the layout of Glandular_NN.dat (density, coherent, incoherent and photoelectric mass
coefficients at rows chosen for log-log interpolation, the cumulative form factor and the
incoherent scattering function) and its mu_en/rho on the 250-bin grid in the layout of
Breast_Muen_0.dat.  Everything from xraylib (CS_Rayl, CS_Compt, CS_Photo, FF_Rayl, SF_Compt and
the K-shell fluorescence data), mixed by the mixture rule.

mu_en/rho is worked from the interaction coefficients, as for photons below 50 keV it is:
the photoelectric coefficient less the energy that K fluorescence carries away, plus the
incoherent coefficient times the mean share of the photon's energy that a Klein-Nishina
scattering gives the electron (no bremsstrahlung worth counting at these energies).  For air
this is within 0.8 % of NIST SRD 126 from 10 to 40 keV; xraylib's own CS_Energy is 18 ... 34 %
below NIST there (Debian 12's xraylib 4.1), so it is not used.

The rows of block 1 are chosen as those of the supplied tissues are (interaction_table), with
every absorption edge of the composition between 1 and 60 keV as a repeated energy: the first
row holds the photoelectric coefficient just below the edge, the second the one above.
"""
import math
from decimal import Decimal

import xraylib

from . import scatter_table
from .energy_grid import grid_energies
# The rows are chosen as the supplied tissues' are: the same range, candidates and tests.
from .interaction_table import BELOW_EDGE, HIGHEST_KEV, LOWEST_KEV, MAX_ROWS, TESTS_PER_SEGMENT, candidate_energies
from .records import exponent_field

TOLERANCES = (0.002, 0.005, 0.01)   # tried in turn until the rows fit in the engine's 30
SHELLS = (xraylib.K_SHELL, xraylib.L1_SHELL, xraylib.L2_SHELL, xraylib.L3_SHELL)


def _written(edge):
    """The smallest energy of four significant digits that is not below the edge."""
    d = Decimal(repr(edge))
    return float(d.quantize(Decimal(1).scaleb(d.adjusted() - 3), rounding="ROUND_CEILING"))


def edges(weights):
    """[(edge keV, written keV)] of the composition's elements within the table's range."""
    out = set()
    for z in weights:
        for shell in SHELLS:
            try:
                e = xraylib.EdgeEnergy(z, shell)
            except ValueError:
                continue
            if LOWEST_KEV < e < HIGHEST_KEV:
                out.add((e, _written(e)))
    return sorted(out)


def coefficients(weights, energy, edge_below=None):
    """(coherent, incoherent, photoelectric) cm2/g; edge_below takes the photoelectric
    coefficient as its limit from below that edge."""
    photo_energy = edge_below * BELOW_EDGE if edge_below is not None else energy
    return (sum(w * xraylib.CS_Rayl(z, energy) for z, w in sorted(weights.items())),
            sum(w * xraylib.CS_Compt(z, energy) for z, w in sorted(weights.items())),
            sum(w * xraylib.CS_Photo(z, photo_energy) for z, w in sorted(weights.items())))


def _segment_error(weights, a, b, b_edge):
    ca = coefficients(weights, a)
    cb = coefficients(weights, b, b_edge)
    worst = 0.0
    for k in range(1, TESTS_PER_SEGMENT + 1):
        e = math.exp(math.log(a) + (math.log(b) - math.log(a)) * k / (TESTS_PER_SEGMENT + 1))
        f = (math.log(e) - math.log(a)) / (math.log(b) - math.log(a))
        for va, vb, vt in zip(ca, cb, coefficients(weights, e)):
            estimate = math.exp(math.log(va) + f * (math.log(vb) - math.log(va)))
            worst = max(worst, abs(estimate / vt - 1.0))
    return worst


def _greedy(weights, low, high, high_edge, tolerance):
    candidates = candidate_energies(low, high)
    rows = [low]
    start = 0
    while rows[-1] < high:
        best = None
        for k in range(start + 1, len(candidates)):
            b = candidates[k]
            if _segment_error(weights, rows[-1], b, high_edge if b == high else None) > tolerance:
                break
            best = k
        if best is None:
            best = start + 1    # the next candidate: no step meets the tolerance
        rows.append(candidates[best])
        start = best
    return rows


def row_energies(weights):
    """[(energy keV, edge or None)] of block 1: edge is set on the row just below it."""
    for tolerance in TOLERANCES:
        rows = []
        low = LOWEST_KEV
        for edge, written in edges(weights) + [(None, HIGHEST_KEV)]:
            segment = _greedy(weights, low, written, edge, tolerance)
            rows += [(e, None) for e in segment[:-1]]
            if edge is not None:
                rows.append((written, edge))
            low = written
        rows.append((HIGHEST_KEV, None))
        if len(rows) <= MAX_ROWS:
            return rows, tolerance
    raise RuntimeError("the composition needs more than %d rows" % MAX_ROWS)


def glandular_layout_lines(name, weights, density):
    rows, tolerance = row_energies(weights)
    described = " ".join("%s %.6g" % (xraylib.AtomicNumberToSymbol(z), w) for z, w in sorted(weights.items()))
    out = ["%s: %s by weight, %.6g g/cm3 (xraylib, rows within %g); E(MeV) coh incoh photo total"
           " total-coh (cm2/g); x(1/A) A S" % (name, described, density, tolerance),
           "%.6g" % density, "%d" % len(rows)]
    for energy, edge in rows:
        coh, incoh, photo = coefficients(weights, energy, edge)
        values = (coh, incoh, photo, coh + incoh + photo, incoh + photo)
        out.append(exponent_field(energy / 1000.0, 9, 4) + "".join(exponent_field(v, 10, 4) for v in values))
    for x, cumulative, incoherent in scatter_table.rows(weights):
        out.append(exponent_field(x, 10, 4) + exponent_field(cumulative, 12, 6)
                   + exponent_field(incoherent, 12, 6))
    return out


def klein_nishina_transfer_share(energy, steps=2000):
    """The mean share of the photon's energy given to the electron by a free-electron
    (Klein-Nishina) scattering at energy keV: midpoint rule over the cosine."""
    k = energy / 511.0
    given = total = 0.0
    for i in range(steps):
        c = -1.0 + (i + 0.5) * 2.0 / steps
        r = 1.0 / (1.0 + k * (1.0 - c))       # E' / E
        cross_section = r * r * (r + 1.0 / r - (1.0 - c * c))
        given += cross_section * (1.0 - r)
        total += cross_section
    return given / total


def _fluorescence_escape(z, energy):
    """The share of a photoabsorption's energy that K fluorescence carries away."""
    try:
        if energy <= xraylib.EdgeEnergy(z, xraylib.K_SHELL):
            return 0.0
        k_share = 1.0 - 1.0 / xraylib.JumpFactor(z, xraylib.K_SHELL)
        return k_share * xraylib.FluorYield(z, xraylib.K_SHELL) * xraylib.LineEnergy(z, xraylib.KA_LINE) / energy
    except ValueError:  # hydrogen and helium have no K line
        return 0.0


def energy_absorption(weights, energy):
    share = klein_nishina_transfer_share(energy)
    return sum(w * (xraylib.CS_Photo(z, energy) * (1.0 - _fluorescence_escape(z, energy))
                    + xraylib.CS_Compt(z, energy) * share) for z, w in sorted(weights.items()))


def energy_absorption_lines(name, weights):
    out = ["E(keV), mu_en/rho (cm2/g) of %s (xraylib's interaction coefficients, mixture rule)" % name]
    for energy in grid_energies():
        # Below 1 keV the engine emits and follows nothing: the 1 keV value stands there.
        mu_en = energy_absorption(weights, max(energy, LOWEST_KEV))
        out.append(exponent_field(energy, 9, 4) + exponent_field(mu_en, 13, 5))
    return out
