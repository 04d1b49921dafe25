#!/usr/bin/python3
"""Reads the screen of an Xvfb started with -fbdir, for the tests that drive the real
windows from outside.

Usage: /usr/bin/python3 frame_buffer.py png FRAME OUT.png [X Y WIDTH HEIGHT]
       /usr/bin/python3 frame_buffer.py digest FRAME X Y WIDTH HEIGHT
png writes the screen, or the rectangle, as a PNG file; digest prints a hash of the
rectangle's pixels, so that two moments of the same window part can be compared.
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                "..", "..", "..", "spectrum", "window", "tools"))
from xwd_to_png import read_xwd, write_png  # noqa: E402


def region(rgb, rect):
    if not rect:
        return rgb
    x, y, width, height = (int(v) for v in rect)
    return rgb[y:y + height, x:x + width]


if __name__ == "__main__":
    command, frame = sys.argv[1], sys.argv[2]
    rgb = read_xwd(frame)
    if command == "png":
        write_png(sys.argv[3], region(rgb, sys.argv[4:8]).copy())
    elif command == "digest":
        print(hashlib.sha1(region(rgb, sys.argv[3:7]).tobytes()).hexdigest())
    else:
        sys.exit(f"unknown command {command}")
