"""Mo-STP.dat: collision stopping power of molybdenum for electrons at 20 energies from 1 keV
to 50 keV, one pair (keV, MeV cm2/g) per row after a header, for a stream reader."""
from . import materials as m
from .stopping_power import collision_stopping_power

FILE_NAME = "Mo-STP.dat"
HEADER = ("T(keV), S/rho(MeV cm2/g): electrons in molybdenum, collision stopping power, Bethe"
          " (ICRU 37, I = 424 eV) with the Joy-Luo low-energy correction")
ROWS = 20
LOWEST_KEV = 1.0
HIGHEST_KEV = 50.0


def energies():
    """Log-spaced from 1 to 50 keV, rounded to three significant digits."""
    out = []
    for k in range(ROWS):
        t = LOWEST_KEV * (HIGHEST_KEV / LOWEST_KEV) ** (k / (ROWS - 1))
        out.append(float("%.3g" % t))
    return out


def stopping_power(t_kev):
    z = m.MOLYBDENUM
    return collision_stopping_power(z, m.z_over_a(z), m.mean_excitation_energy_ev(z), t_kev)


def lines():
    return [HEADER] + ["%7.2f  %.5E" % (t, stopping_power(t)) for t in energies()]
