"""Ransu.ini: the initial state of the engine's additive lagged-Fibonacci generator.

The 55 words are the top 14 bits of 55 successive outputs of the minimal standard
multiplicative congruential generator of Park and Miller (x <- 16807 x mod (2^31 - 1)),
started from SEED; they are followed by the lag index 24 and the output index 55."""

FILE_NAME = "Ransu.ini"
SEED = 20261222
WORDS = 55
LAG_INDEX = 24
OUT_INDEX = 55
_MODULUS = 2 ** 31 - 1


def words():
    x = SEED
    out = []
    for _ in range(WORDS):
        x = 16807 * x % _MODULUS
        out.append(x >> 17)          # 31-bit value -> 0 ... 16383
    if not any(w % 2 for w in out):
        raise RuntimeError("an all-even table never reaches the generator's full period")
    return out


def lines():
    return ["%6d" % v for v in words() + [LAG_INDEX, OUT_INDEX]]
