"""Lookups in the published reference values (reference_values.py) for the validation report.

Every lookup returns a Lookup (value, note), or None where the tables define no value; the
note is None for a plain table value and otherwise says what the value rests on (a flagged
cell, the nearest row outside a table, an estimate), so that a comparison can state it.
Thicknesses are breast thicknesses in mm, HVLs first half-value layers in mm Al. Values are
interpolated linearly (in thickness and in HVL) and never extrapolated along HVL.
"""
from collections import namedtuple

import reference_values as ref

Lookup = namedtuple("Lookup", "value note")

# Tables agree on their grid to this (float thicknesses and HVLs).
_EPS = 1e-9


def _bracket(grid, x):
    """(i, f): x lies at grid[i] + f * (grid[i + 1] - grid[i]), 0 <= f <= 1; None outside."""
    if x < grid[0] - _EPS or x > grid[-1] + _EPS:
        return None
    for i in range(len(grid) - 1):
        if x <= grid[i + 1] + _EPS:
            f = (x - grid[i]) / (grid[i + 1] - grid[i])
            return i, min(max(f, 0.0), 1.0)
    return len(grid) - 2, 1.0


def _cells(i, f):
    """The grid indices an interpolation at (i, f) uses: one at a grid point, two between."""
    if f <= _EPS:
        return [i]
    if f >= 1.0 - _EPS:
        return [i + 1]
    return [i, i + 1]


def _join(notes):
    notes = [n for n in notes if n]
    return "; ".join(notes) if notes else None


def _interpolate_hvl(values, hvl):
    """(value, HVL indices used) along DANCE_G_HVLS, or None outside 0.30 ... 0.60 mm Al."""
    at = _bracket(ref.DANCE_G_HVLS, hvl)
    if at is None:
        return None
    i, f = at
    value = values[i] if f <= _EPS else values[i] + f * (values[i + 1] - values[i])
    return value, _cells(i, f)


def g_factor(thickness_mm, hvl):
    """Dance's g (50 % glandular) at a thickness of 20 ... 110 mm and an HVL of 0.30 ... 0.60
    mm Al, bilinear in thickness and HVL; None outside. The note names the flagged cells the
    value uses."""
    thicknesses = sorted(ref.DANCE_G)
    at = _bracket(thicknesses, thickness_mm / 10.0)
    if at is None:
        return None
    i, f = at
    rows = []
    for k in _cells(i, f):
        hit = _interpolate_hvl(ref.DANCE_G[thicknesses[k]], hvl)
        if hit is None:
            return None
        rows.append((thicknesses[k], hit))
    if len(rows) == 1:
        value = rows[0][1][0]
    else:
        value = rows[0][1][0] + f * (rows[1][1][0] - rows[0][1][0])
    flagged = sorted((t, ref.DANCE_G_HVLS[h]) for t, (_, used) in rows for h in used
                     if (t, ref.DANCE_G_HVLS[h]) in ref.DANCE_G_FLAGGED)
    note = ("uses the flagged cell(s) " + ", ".join("%g cm / %.2f mm Al" % c for c in flagged)
            if flagged else None)
    return Lookup(value, note)


def _by_thickness(table, thickness_mm, what):
    """Linear in thickness within a {thickness mm: value} table; outside it the nearest row's
    value, with a note."""
    grid = sorted(table)
    if thickness_mm < grid[0]:
        return Lookup(table[grid[0]], "%s: %g mm lies below the table (%d ... %d mm); the %d-mm "
                      "row's value" % (what, thickness_mm, grid[0], grid[-1], grid[0]))
    if thickness_mm > grid[-1]:
        return Lookup(table[grid[-1]], "%s: %g mm lies above the table (%d ... %d mm); the %d-mm "
                      "row's value" % (what, thickness_mm, grid[0], grid[-1], grid[-1]))
    i, f = _bracket(grid, thickness_mm)
    a, b = table[grid[i]], table[grid[i + 1]]
    return Lookup(a + f * (b - a), None)


def s_factor(combination, thickness_mm=None):
    """Dance's s of a target/filter combination (reference_values.DANCE_S keys); W-Al by the
    breast's thickness (nearest row outside 21 ... 103 mm, with a note). None for a
    combination without a published factor."""
    if combination == "W-Al":
        if thickness_mm is None:
            return None
        return _by_thickness(ref.DANCE_S_W_AL, thickness_mm, "s (W/Al)")
    value = ref.DANCE_S.get(combination)
    return None if value is None else Lookup(value, None)


def typical_glandularity(thickness_mm):
    """The protocols' typical glandularity (% by weight) for a breast thickness: linear between
    the standard breasts (21 ... 103 mm), the nearest one's outside, with a note."""
    table = {breast: gland for _, breast, gland, _ in ref.STANDARD_BREASTS}
    return _by_thickness(table, thickness_mm, "typical glandularity")


def standard_breast(breast_mm):
    """The standard breast of that thickness (PMMA mm, breast mm, glandularity %, g*c row), or
    None."""
    for row in ref.STANDARD_BREASTS:
        if row[1] == breast_mm:
            return row
    return None


def standard_breast_gc(breast_mm, hvl):
    """g*c of a standard breast (by its thickness, 21 ... 103 mm) at an HVL of 0.30 ... 0.60
    mm Al, linear in HVL; None for another thickness or outside the HVLs."""
    row = standard_breast(breast_mm)
    if row is None:
        return None
    hit = _interpolate_hvl(row[3], hvl)
    return None if hit is None else Lookup(hit[0], None)


def c_estimate(breast_mm, hvl):
    """c of a standard breast's glandularity estimated as g*c / g (g at its thickness):
    Dance's c table itself is not in the reference list."""
    gc, g = standard_breast_gc(breast_mm, hvl), g_factor(breast_mm, hvl)
    if gc is None or g is None:
        return None
    return Lookup(gc.value / g.value, _join(["g*c / g, an estimate, not Dance's c table", g.note]))
