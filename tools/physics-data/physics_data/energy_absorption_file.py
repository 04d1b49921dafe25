"""Breast_Muen.dat: mu_en/rho of the ten breast tissues on the 250-bin grid, in the record
(E9.3,10E13.4), by the mixture rule over NIST's element tables."""
from .attenuation_table_file import COEFFICIENT_DIGITS
from .energy_grid import grid_energies
from .mass_coefficients import Mixture
from .materials import BREAST_TISSUES
from .nist_tables import MU_EN
from .records import exponent_field

FILE_NAME = "Breast_Muen.dat"
HEADER = ("E(keV), mu_en/rho (cm2/g) of breast tissue 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 %"
          " glandular by weight (NIST SRD 126, mixture rule)")


def lines():
    tissues = [Mixture(tissue.weights) for tissue in BREAST_TISSUES]
    rows = [HEADER]
    for energy in grid_energies():
        rows.append(exponent_field(energy, 9, 4) + "".join(
            exponent_field(t.coefficient(MU_EN, energy), 13, COEFFICIENT_DIGITS)
            for t in tissues))
    return rows
