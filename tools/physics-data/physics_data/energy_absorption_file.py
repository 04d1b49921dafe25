"""Breast_Muen.dat: mu_en/rho of the ten breast tissues on the 250-bin grid, in the record
(E9.3,10E13.4), by the mixture rule over NIST's element tables; Breast_Muen_0.dat: the same
for the 0 % (adipose) tissue alone, in the record (E9.3,E13.4)."""
from .attenuation_table_file import COEFFICIENT_DIGITS
from .energy_grid import grid_energies
from .mass_coefficients import Mixture
from .materials import ADIPOSE_TISSUE, BREAST_TISSUES
from .nist_tables import MU_EN
from .records import exponent_field

FILE_NAME = "Breast_Muen.dat"
HEADER = ("E(keV), mu_en/rho (cm2/g) of breast tissue 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 %"
          " glandular by weight (NIST SRD 126, mixture rule)")

ADIPOSE_FILE_NAME = "Breast_Muen_0.dat"
ADIPOSE_HEADER = ("E(keV), mu_en/rho (cm2/g) of breast tissue 0 % glandular by weight (adipose)"
                  " (NIST SRD 126, mixture rule)")


def _table(header, breast_tissues):
    tissues = [Mixture(tissue.weights) for tissue in breast_tissues]
    rows = [header]
    for energy in grid_energies():
        rows.append(exponent_field(energy, 9, 4) + "".join(
            exponent_field(t.coefficient(MU_EN, energy), 13, COEFFICIENT_DIGITS)
            for t in tissues))
    return rows


def lines():
    return _table(HEADER, BREAST_TISSUES)


def adipose_lines():
    return _table(ADIPOSE_HEADER, [ADIPOSE_TISSUE])
