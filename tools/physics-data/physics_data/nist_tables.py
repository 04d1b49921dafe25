"""NIST SRD 126 tables (Hubbell and Seltzer) and their interpolation between tabulated energies.

A table is split at its absorption edges (an energy listed twice) into edge-free segments.
Within a segment the coefficient is interpolated in log-log space, by a monotone cubic (the
default) or by straight lines.  An energy at or above an edge takes the segment above it, so a
value listed at the edge energy itself is the one just above the edge.  Only the bytes of the
copied tables are used; nothing here depends on xraylib.
"""
import math
import os
from decimal import Decimal

from . import monotone_cubic

NIST_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "nist")

MU = 1      # column of mu/rho, cm2/g
MU_EN = 2   # column of mu_en/rho, cm2/g


def read_rows(file_name):
    """Rows (energy in keV, mu/rho, mu_en/rho) of one table in nist/."""
    rows = []
    with open(os.path.join(NIST_DIR, file_name), encoding="ascii") as table:
        for line in table:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            mev, mu, mu_en = line.split(",")
            # Decimal keeps 1.500e-03 MeV exactly 1.5 keV, so grid energies meet it exactly.
            rows.append((float(Decimal(mev) * 1000), float(mu), float(mu_en)))
    return rows


def element_file(z):
    return "z%02d.csv" % z


def read_element_properties():
    """{Z: (symbol, Z/A, I in eV)} from nist/elements.csv."""
    properties = {}
    with open(os.path.join(NIST_DIR, "elements.csv"), encoding="ascii") as table:
        next(table)
        for line in table:
            items = line.strip().split(",")
            properties[int(items[0])] = (items[1], float(items[3]), float(items[4]))
    return properties


class Segment:
    """One edge-free run of rows, interpolated in log-log space."""

    def __init__(self, rows, column, cubic):
        assert len(rows) >= 2, "a segment between edges needs two rows"
        self.energies = [row[0] for row in rows]
        self.log_e = [math.log(row[0]) for row in rows]
        self.log_c = [math.log(row[column]) for row in rows]
        self.values = [row[column] for row in rows]
        self.cubic = cubic and len(rows) > 2
        if self.cubic:
            self.slopes = monotone_cubic.node_slopes(self.log_e, self.log_c)

    def value(self, energy):
        for k, tabulated in enumerate(self.energies):
            if energy == tabulated:
                return self.values[k]    # NIST's own energies reproduce NIST's values
        x = math.log(energy)
        if self.cubic:
            return math.exp(monotone_cubic.evaluate(self.log_e, self.log_c, self.slopes, x))
        k = 0
        while k + 2 < len(self.log_e) and self.log_e[k + 1] <= x:
            k += 1
        f = (x - self.log_e[k]) / (self.log_e[k + 1] - self.log_e[k])
        return math.exp(self.log_c[k] + f * (self.log_c[k + 1] - self.log_c[k]))


class Table:
    """One coefficient of one NIST table as a function of photon energy in keV."""

    def __init__(self, rows, column, cubic=True):
        self.rows = rows
        runs = [[rows[0]]]
        for previous, row in zip(rows, rows[1:]):
            if row[0] != previous[0]:
                runs[-1].append(row)
            elif len(runs[-1]) == 1:
                # A third row at the same energy (Mo lists 20 keV as below the K edge, above
                # it at 19.9995 keV, and at 20.000 keV): the last one, the value at the
                # listed energy itself, starts the segment above the edge.
                runs[-1] = [row]
            else:
                runs.append([row])
        self.segments = [Segment(run, column, cubic) for run in runs]
        self.edges = [segment.energies[0] for segment in self.segments[1:]]

    @property
    def lowest_energy(self):
        return self.rows[0][0]

    def value(self, energy):
        if not self.rows[0][0] <= energy <= self.rows[-1][0]:
            raise ValueError("%g keV lies outside the table" % energy)
        chosen = self.segments[0]
        for segment in self.segments[1:]:
            if energy >= segment.energies[0]:
                chosen = segment
        return chosen.value(energy)
