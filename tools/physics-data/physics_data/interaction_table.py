"""Block 1 of Glandular_NN.dat: coherent, incoherent and photoelectric mass coefficients of a
breast tissue at a few energies, for log-log interpolation between rows.

The coefficients are xraylib's (CS_Rayl, CS_Compt, CS_Photo; they follow XCOM), mixed by the
mixture rule.  The energies are chosen once for all ten tissues, greedily: each row is the
highest candidate energy for which straight-line log-log interpolation from the previous row
stays within TOLERANCE of the source at every test energy in between, for every tissue and
every one of the three coefficients.  The phosphorus K edge is a repeated energy: the first
row holds the values just below the edge, the second those above.
"""
import math
from decimal import Decimal

import xraylib

from .materials import PHOSPHORUS

LOWEST_KEV = 1.0
HIGHEST_KEV = 60.0          # a NIST energy above every photon energy that can occur (50 keV)
TOLERANCE = 0.002           # accepted log-log interpolation error between rows
TESTS_PER_SEGMENT = 24
MAX_ROWS = 30

CROSS_SECTIONS = (xraylib.CS_Rayl, xraylib.CS_Compt, xraylib.CS_Photo)
BELOW_EDGE = 1.0 - 1e-9


def edge_kev():
    """The phosphorus K edge, and the energy written for it: the smallest energy of four
    significant digits that is not below the edge (the row's field keeps four)."""
    edge = xraylib.EdgeEnergy(PHOSPHORUS, xraylib.K_SHELL)
    written = float(Decimal(repr(edge)).quantize(Decimal("0.001"), rounding="ROUND_CEILING"))
    return edge, written


def coefficients(weights, energy, below_edge=False):
    """(coherent, incoherent, photoelectric) in cm2/g at energy; below_edge takes the
    photoelectric coefficient as its limit from below the phosphorus K edge (the scattering
    coefficients have no edge)."""
    photo_energy = min(energy, edge_kev()[0] * BELOW_EDGE) if below_edge else energy
    energies = (energy, energy, photo_energy)
    return tuple(sum(weights[z] * cs(z, e) for z in sorted(weights))
                 for cs, e in zip(CROSS_SECTIONS, energies))


def candidate_energies(low, high):
    """Energies above low up to high (keV) that four significant digits write exactly:
    multiples of 0.01 keV below 10 keV, of 0.1 keV from 10 keV up; high itself last."""
    out = []
    e = Decimal("1.00")
    while e < Decimal(repr(high)):
        if e > Decimal(repr(low)):
            out.append(float(e))
        e += Decimal("0.01") if e < 10 else Decimal("0.1")
    return [low] + out + [high]


def _segment_error(tissues, a, b, b_below_edge):
    """Largest relative error of log-log interpolation from a to b over the test energies."""
    worst = 0.0
    for weights in tissues:
        ca = coefficients(weights, a)
        cb = coefficients(weights, b, b_below_edge)
        for k in range(1, TESTS_PER_SEGMENT + 1):
            e = math.exp(math.log(a) + (math.log(b) - math.log(a)) * k / (TESTS_PER_SEGMENT + 1))
            f = (math.log(e) - math.log(a)) / (math.log(b) - math.log(a))
            exact = coefficients(weights, e)
            for va, vb, vt in zip(ca, cb, exact):
                estimate = math.exp(math.log(va) + f * (math.log(vb) - math.log(va)))
                worst = max(worst, abs(estimate / vt - 1.0))
    return worst


def _greedy(tissues, low, high, ends_below_edge):
    """Row energies from low to high, each segment within TOLERANCE."""
    candidates = candidate_energies(low, high)
    rows = [low]
    start = 0
    while rows[-1] < high:
        best = None
        for k in range(start + 1, len(candidates)):
            b = candidates[k]
            below = ends_below_edge and b == high
            if _segment_error(tissues, rows[-1], b, below) > TOLERANCE:
                break
            best = k
        if best is None:
            raise RuntimeError("no candidate after %g keV meets the tolerance" % rows[-1])
        rows.append(candidates[best])
        start = best
    return rows


def row_energies(tissues):
    """[(energy keV, below_edge)] of block 1, ascending, the edge energy twice."""
    written_edge = edge_kev()[1]
    below = _greedy(tissues, LOWEST_KEV, written_edge, True)
    above = _greedy(tissues, written_edge, HIGHEST_KEV, False)
    rows = [(e, False) for e in below[:-1]] + [(written_edge, True)] + [(e, False) for e in above]
    if len(rows) > MAX_ROWS:
        raise RuntimeError("%d rows exceed the %d the engine holds" % (len(rows), MAX_ROWS))
    return rows


def interpolation_error(tissues, rows):
    """Largest relative error of the engine's log-log interpolation between the rows."""
    worst = 0.0
    for (a, _), (b, b_below) in zip(rows, rows[1:]):
        if a != b:
            worst = max(worst, _segment_error(tissues, a, b, b_below))
    return worst
