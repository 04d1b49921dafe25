"""Collision stopping power of electrons in an element.

Bethe formula for electrons as ICRU Report 37 (1984) gives it, eq. (2.3) with F-(tau):
  S/rho = 2 pi r_e^2 m c^2 N_A (Z/A) / beta^2
          * [ ln(tau^2 (tau + 2) / (2 (I / m c^2)^2)) + F-(tau) - delta ]
  F-(tau) = 1 - beta^2 + (tau^2 / 8 - (2 tau + 1) ln 2) / (tau + 1)^2
with tau = T / m c^2.  The density effect delta is below 1e-3 of the bracket under 50 keV and
is left out.  At low energies the Bethe formula fails as T approaches I; Joy and Luo
(Scanning 11 (1989) 176) replace I by I' = I / (1 + k I / T), k = 0.731 + 0.0688 log10 Z,
which tends to I at high energy, so it is applied at every energy.
"""
import math

ELECTRON_REST_ENERGY_MEV = 0.51099895
CLASSICAL_ELECTRON_RADIUS_CM = 2.8179403262e-13
AVOGADRO = 6.02214076e23
TWO_PI_RE2_MC2_NA = (2.0 * math.pi * CLASSICAL_ELECTRON_RADIUS_CM ** 2
                     * ELECTRON_REST_ENERGY_MEV * AVOGADRO)   # MeV cm2/mol


def joy_luo_k(z):
    return 0.731 + 0.0688 * math.log10(z)


def collision_stopping_power(z, z_over_a, i_ev, t_kev, low_energy_correction=True):
    """Mass collision stopping power in MeV cm2/g of electrons of kinetic energy t_kev."""
    i_kev = i_ev / 1000.0
    if low_energy_correction:
        i_kev = i_kev / (1.0 + joy_luo_k(z) * i_kev / t_kev)
    tau = t_kev / 1000.0 / ELECTRON_REST_ENERGY_MEV
    beta2 = tau * (tau + 2.0) / (tau + 1.0) ** 2
    i_mc2 = i_kev / 1000.0 / ELECTRON_REST_ENERGY_MEV
    f_minus = 1.0 - beta2 + (tau * tau / 8.0 - (2.0 * tau + 1.0) * math.log(2.0)) / (tau + 1.0) ** 2
    bracket = math.log(tau * tau * (tau + 2.0) / (2.0 * i_mc2 * i_mc2)) + f_minus
    return TWO_PI_RE2_MC2_NA * z_over_a / beta2 * bracket
