#!/usr/bin/python3
"""Checks the committed data files as the programs read them, and prints the figures of the
NIST comparisons.  Standard library only.

    check_data_files.py DATA_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from physics_data.self_checks import CheckFailure, check_folder  # noqa: E402


def main():
    try:
        spots, mixtures = check_folder(sys.argv[1])
    except CheckFailure as failure:
        print(failure)
        return 1
    print("MUs3.dat against NIST SRD 126 at tabulated energies (value / density):")
    for what, value, nist, diff in spots:
        print("  %-20s %.6g  NIST %.4g  %+.1e" % (what, value, nist, diff))
    print("Glandular_NN.dat, coherent + incoherent + photoelectric at 20 keV against NIST:")
    for percent, (total, nist, diff) in sorted(mixtures.items()):
        print("  %3d %%: %.5f  NIST mixture %.5f cm2/g  %+.3f %%" % (percent, total, nist,
                                                                   100 * diff))
    return 0


if __name__ == "__main__":
    sys.exit(main())
