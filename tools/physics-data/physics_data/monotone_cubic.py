"""Monotone piecewise cubic Hermite interpolation (Fritsch and Carlson 1980).

Slopes at the inner nodes are the weighted harmonic means of Fritsch and Butland (1984), the
end slopes the shape-preserving three-point formula; the curve passes through every node, has a
continuous first derivative and never overshoots the data.  Pure Python with the math module,
so the results are the same byte for byte on every run.
"""


def _end_slope(h0, h1, d0, d1):
    slope = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
    if slope * d0 <= 0.0:
        return 0.0
    if d0 * d1 <= 0.0 and abs(slope) > abs(3.0 * d0):
        return 3.0 * d0
    return slope


def node_slopes(xs, ys):
    """Slopes of the monotone cubic through the nodes (xs strictly increasing)."""
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    d = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    if n == 2:
        return [d[0], d[0]]
    slopes = [0.0] * n
    for k in range(1, n - 1):
        if d[k - 1] * d[k] > 0.0:
            w1 = 2.0 * h[k] + h[k - 1]
            w2 = h[k] + 2.0 * h[k - 1]
            slopes[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k])
    slopes[0] = _end_slope(h[0], h[1], d[0], d[1])
    slopes[-1] = _end_slope(h[-1], h[-2], d[-1], d[-2])
    return slopes


def evaluate(xs, ys, slopes, x):
    """Value of the cubic at x, xs[0] <= x <= xs[-1]; a node returns its own value exactly."""
    k = 0
    while k + 2 < len(xs) and xs[k + 1] <= x:
        k += 1
    if x == xs[k]:
        return ys[k]
    if x == xs[k + 1]:
        return ys[k + 1]
    h = xs[k + 1] - xs[k]
    t = (x - xs[k]) / h
    t2 = t * t
    t3 = t2 * t
    return ((2.0 * t3 - 3.0 * t2 + 1.0) * ys[k] + (t3 - 2.0 * t2 + t) * h * slopes[k]
            + (-2.0 * t3 + 3.0 * t2) * ys[k + 1] + (t3 - t2) * h * slopes[k + 1])
