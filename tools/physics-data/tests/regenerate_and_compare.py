#!/usr/bin/python3
"""Runs the generator into a scratch folder and compares every file it writes, byte for byte,
with the committed one.  Exit 77 (skipped) where xraylib is not installed.

    regenerate_and_compare.py DATA_DIR SCRATCH_DIR
"""
import filecmp
import os
import shutil
import subprocess
import sys

SKIPPED = 77
GENERATOR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                         "generate.py")


def main():
    data_dir, scratch = sys.argv[1], sys.argv[2]
    try:
        import xraylib  # noqa: F401
    except ImportError:
        print("skipped: xraylib is not installed for %s (Debian package python3-xraylib),"
              " so the data files cannot be regenerated here" % sys.executable)
        return SKIPPED
    shutil.rmtree(scratch, ignore_errors=True)
    subprocess.run([sys.executable, GENERATOR, scratch], check=True)
    names = sorted(os.listdir(scratch))
    different = [n for n in names
                 if not os.path.exists(os.path.join(data_dir, n))
                 or not filecmp.cmp(os.path.join(scratch, n), os.path.join(data_dir, n),
                                    shallow=False)]
    for name in different:
        print("%s differs from what the generator writes (%s)" % (name, scratch))
    if different:
        return 1
    print("%d files equal the generator's output byte for byte: %s" % (len(names),
                                                                      " ".join(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
