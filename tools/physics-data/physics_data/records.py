"""Fixed-column numbers and CR LF text files.

Every real is written with an explicit decimal point and a two-digit exponent
(d.ddddE+dd), right-aligned in its field, so that a reader never needs the implied decimals
of the field list and a stream reader finds the numbers separated by blanks.
"""
import os


def exponent_field(value, width, digits):
    """value as d.<digits-1 decimals>E+dd, right-aligned in width columns."""
    if not value >= 0.0:
        raise ValueError("negative or undefined value %r" % value)
    text = "%.*E" % (digits - 1, value)
    mantissa, exponent = text.split("E")
    if len(exponent) != 3:
        raise ValueError("%r needs a three-digit exponent" % value)
    if len(text) > width:
        raise ValueError("%s does not fit in %d columns" % (text, width))
    return text.rjust(width)


def write_text_file(folder, name, lines):
    """Write ASCII lines, each ended by CR LF."""
    for line in lines:
        line.encode("ascii")
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("ascii"))
    return path
