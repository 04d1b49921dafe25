"""Glandular_0.dat ... Glandular_100.dat: density, interaction coefficients (block 1,
record (E9.3,5E10.3)) and momentum-transfer table (block 2, record (E10.3,2E12.5)) of the
breast tissue of each glandular fraction."""
from . import interaction_table, scatter_table
from .materials import ALL_BREAST_TISSUES, BREAST_TISSUES
from .records import exponent_field


def file_name(tissue):
    return "Glandular_%d.dat" % tissue.percent


def header(tissue):
    w = tissue.published
    return ("Breast %d %% glandular: H %.3f C %.3f N %.3f O %.3f P %.3f by weight, %.4f g/cm3;"
            " E(MeV) coh incoh photo total total-coh (cm2/g); x(1/A) A S"
            % ((tissue.percent,) + tuple(w[z] for z in sorted(w)) + (tissue.density,)))


def block1_line(energy_kev, coherent, incoherent, photoelectric):
    total = coherent + incoherent + photoelectric
    # Fields 5 and 6, which the engine reads and does not use: the total mass attenuation
    # coefficient with and without coherent scattering.
    values = (coherent, incoherent, photoelectric, total, incoherent + photoelectric)
    return exponent_field(energy_kev / 1000.0, 9, 4) + "".join(
        exponent_field(v, 10, 4) for v in values)


def block2_line(x, cumulative, incoherent):
    return (exponent_field(x, 10, 4) + exponent_field(cumulative, 12, 6)
            + exponent_field(incoherent, 12, 6))


def lines(tissue, energies):
    out = [header(tissue), "%.4f" % tissue.density, "%d" % len(energies)]
    for energy, below_edge in energies:
        out.append(block1_line(energy, *interaction_table.coefficients(
            tissue.weights, energy, below_edge)))
    for x, cumulative, incoherent in scatter_table.rows(tissue.weights):
        out.append(block2_line(x, cumulative, incoherent))
    return out


def row_energies():
    """Block 1's energies, chosen over the ten tissues 10 % ... 100 % and shared by all
    eleven files (the 0 % file's interpolation error is measured on them separately)."""
    return interaction_table.row_energies([t.weights for t in BREAST_TISSUES])


def all_files():
    """{file name: lines} of the eleven files, on one energy grid shared by all tissues."""
    energies = row_energies()
    return {file_name(t): lines(t, energies) for t in ALL_BREAST_TISSUES}
