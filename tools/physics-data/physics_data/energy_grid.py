"""The 250-bin photon energy grid of the tables read by row number: bin i is 0.2 * i keV."""

BIN_COUNT = 250


def grid_energy(i):
    """Energy of bin i (1 ... 250) in keV; i / 5 is exact at whole and half keV."""
    return i / 5.0


def grid_energies():
    return [grid_energy(i) for i in range(1, BIN_COUNT + 1)]
