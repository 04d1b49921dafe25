"""Block 2 of Glandular_NN.dat: the momentum-transfer table of a breast tissue.

x = sin(theta/2) / lambda in 1/Angstrom (xraylib's convention for FF_Rayl and SF_Compt).
Independent-atom approximation, each element weighted by w_i / A_i (atoms per gram over
Avogadro's number):
  A(x) = integral from 0 to x of sum_i w_i/A_i F_i(x')^2 d(x'^2)   (cumulative coherent)
  S(x) = sum_i w_i/A_i S_i(x)                                      (incoherent function)
The x grid is uniform in ln(1 + x / X_SCALE), so it is densest at small x, where F falls
fastest, and reaches X_MAX; each x is rounded to the four significant digits its field keeps.
"""
import math
from decimal import Decimal

import xraylib

from .materials import atomic_weight

ROWS = 45
X_MAX = 10.0
X_SCALE = 0.1
SIMPSON_STEPS = 64   # per grid interval, even


def _four_digits(x):
    return float(Decimal(repr(x)).quantize(
        Decimal(1).scaleb(Decimal(repr(x)).adjusted() - 3), rounding="ROUND_HALF_EVEN"))


def momentum_transfers():
    u_max = math.log(1.0 + X_MAX / X_SCALE)
    xs = [0.0]
    for j in range(1, ROWS - 1):
        xs.append(_four_digits(X_SCALE * (math.exp(u_max * j / (ROWS - 1)) - 1.0)))
    xs.append(X_MAX)
    if any(b <= a for a, b in zip(xs, xs[1:])):
        raise RuntimeError("momentum transfers do not increase strictly")
    return xs


def per_gram(weights):
    return [(z, weights[z] / atomic_weight(z)) for z in sorted(weights)]


def squared_form_factor(parts, x):
    return sum(n * xraylib.FF_Rayl(z, x) ** 2 for z, n in parts)


def incoherent_function(parts, x):
    if x == 0.0:
        return 0.0          # S(0, Z) = 0; xraylib accepts only x > 0
    return sum(n * xraylib.SF_Compt(z, x) for z, n in parts)


def _integral(parts, a, b):
    """Simpson's rule for the integral of F^2 d(x^2) = 2 x F^2 dx from a to b."""
    h = (b - a) / SIMPSON_STEPS
    total = 0.0
    for k in range(SIMPSON_STEPS + 1):
        x = a + k * h
        weight = 1 if k in (0, SIMPSON_STEPS) else (4 if k % 2 else 2)
        total += weight * 2.0 * x * squared_form_factor(parts, x)
    return total * h / 3.0


def rows(weights):
    """[(x, A(x), S(x))] for the tissue of the given weight fractions."""
    parts = per_gram(weights)
    xs = momentum_transfers()
    out = []
    cumulative = 0.0
    for j, x in enumerate(xs):
        if j > 0:
            cumulative += _integral(parts, xs[j - 1], x)
        out.append((x, cumulative, incoherent_function(parts, x)))
    return out
