"""MUs3.dat: linear attenuation coefficients of the beam-path materials and mu_en/rho of air
on the 250-bin grid, in the record (E9.3,10E13.4) with ten numbers on every row."""
from . import materials as m
from .energy_grid import grid_energies
from .mass_coefficients import Mixture, air, element
from .nist_tables import MU, MU_EN
from .records import exponent_field

FILE_NAME = "MUs3.dat"
HEADER = ("E(keV); mu(1/cm): Mo 10.22, Rh 12.41, Al 2.699, Be 1.848, Ag 10.49, air 0.001205 g/cm3;"
          " mu_en/rho air (cm2/g); mu(1/cm): PC 1.20, W 19.3; NIST SRD 126")
COEFFICIENT_DIGITS = 6


def columns():
    """Fields 2 ... 10 as (material, NIST column, factor): factor is the density for a
    linear coefficient, 1 for the mass energy-absorption coefficient of air."""
    return [
        (element(m.MOLYBDENUM), MU, m.DENSITY[m.MOLYBDENUM]),
        (element(m.RHODIUM), MU, m.DENSITY[m.RHODIUM]),
        (element(m.ALUMINIUM), MU, m.DENSITY[m.ALUMINIUM]),
        (element(m.BERYLLIUM), MU, m.DENSITY[m.BERYLLIUM]),
        (element(m.SILVER), MU, m.DENSITY[m.SILVER]),
        (air(), MU, m.AIR_DENSITY),
        (air(), MU_EN, 1.0),
        (Mixture(m.POLYCARBONATE), MU, m.POLYCARBONATE_DENSITY),
        (element(m.TUNGSTEN), MU, m.DENSITY[m.TUNGSTEN]),
    ]


def data_row(energy, values):
    return exponent_field(energy, 9, 4) + "".join(
        exponent_field(value, 13, COEFFICIENT_DIGITS) for value in values)


def lines():
    fields = columns()
    rows = [HEADER]
    for energy in grid_energies():
        values = [material.coefficient(column, energy) * factor
                  for material, column, factor in fields]
        rows.append(data_row(energy, values))
    return rows
