"""Mass attenuation and mass energy-absorption coefficients of the supplied materials.

From 1 keV up: NIST SRD 126, interpolated in log-log space (nist_tables), mixtures by the
mixture rule (sum of weight fraction times the element's coefficient).  Below 1 keV, where
NIST has no data, the NIST value at 1 keV is carried down along xraylib's total cross section:
c(E) = c_NIST(1 keV) * sigma_xraylib(E) / sigma_xraylib(1 keV).  This keeps the edges below
1 keV (C, N, O K edges; Mo, Rh, Ag M edges ...) and meets NIST at 1 keV without a step.
"""
import xraylib

from . import materials
from .nist_tables import MU, MU_EN, Table, element_file, read_rows

NIST_LOWEST_KEV = 1.0


class Material:
    """A material with its own NIST table, and its composition for xraylib below 1 keV."""

    def __init__(self, table_file, weights):
        rows = read_rows(table_file)
        self.tables = {MU: Table(rows, MU), MU_EN: Table(rows, MU_EN)}
        self.weights = weights

    def _xraylib_total(self, energy):
        return sum(self.weights[z] * xraylib.CS_Total(z, energy) for z in sorted(self.weights))

    def coefficient(self, column, energy):
        table = self.tables[column]
        if energy >= NIST_LOWEST_KEV:
            return table.value(energy)
        return (table.value(NIST_LOWEST_KEV) * self._xraylib_total(energy)
                / self._xraylib_total(NIST_LOWEST_KEV))


class Mixture:
    """Mixture rule over elements, each with its own NIST table."""

    def __init__(self, weights):
        self.weights = weights
        self.parts = [(weights[z], element(z)) for z in sorted(weights)]

    def coefficient(self, column, energy):
        return sum(w * part.coefficient(column, energy) for w, part in self.parts)


_ELEMENTS = {}


def element(z):
    if z not in _ELEMENTS:
        _ELEMENTS[z] = Material(element_file(z), {z: 1.0})
    return _ELEMENTS[z]


def air():
    return Material("air.csv", materials.AIR)
