"""Runs of the project's programs for the validation report, and the helpers its sections share.

Standard library only (Debian's /usr/bin/python3); plots by gnuplot.
"""
import hashlib
import json
import os
import random
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "data")

COMBINATIONS = {
    # name: (target, tolvan-batch filter options, label)
    "MoMo": ("mo", ["--mo", "0.03", "--rh", "0", "--al", "0"], "Mo/Mo 0.03 mm"),
    "MoRh": ("mo", ["--mo", "0", "--rh", "0.025", "--al", "0"], "Mo/Rh 0.025 mm"),
    "W-Rh": ("w", ["--mo", "0", "--rh", "0.025", "--al", "0"], "W/Rh 0.025 mm"),
    "W-Al": ("w", ["--mo", "0", "--rh", "0", "--al", "0.7"], "W/Al 0.7 mm"),
}


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


def rng_state(name):
    """A generator state of its own for each run: 55 words of 14 bits from a hash of the
    run's name, at least one odd; the installed state's two indices."""
    rnd = random.Random(int.from_bytes(hashlib.sha256(name.encode()).digest()[:8], "little"))
    words = [rnd.randrange(16384) for _ in range(55)]
    if all(w % 2 == 0 for w in words):
        words[0] |= 1
    with open(os.path.join(DATA, "Ransu.ini")) as f:
        indices = f.read().splitlines()[55:57]
    return "".join("%6d\r\n" % w for w in words) + "".join("%6d\r\n" % int(v) for v in indices)


def file_name(name):
    return name.replace(" ", "_").replace("/", "").replace("%", "pct")


def batch_dose(build, work, name, args, env=None):
    """`tolvan-batch dose --json` with the run's own generator state; the parsed object."""
    state = os.path.join(work, file_name(name) + ".ini")
    with open(state, "w", newline="") as f:
        f.write(rng_state(name))
    out = run([os.path.join(build, "app", "tolvan-batch"), "dose", "--quiet", "--json", "--rng-state", state] + args,
              env=env)
    return json.loads(out)


def gnuplot(script, cwd):
    subprocess.run(["gnuplot"], input=script, text=True, check=True, cwd=cwd)


def pct(value, reference):
    return 100.0 * (value / reference - 1.0)


def mean_and_error(values):
    """Mean and standard error of the mean (sample standard deviation / sqrt(K))."""
    k = len(values)
    mean = sum(values) / k
    if k < 2:
        return mean, 0.0
    variance = sum((v - mean) ** 2 for v in values) / (k - 1)
    return mean, (variance / k) ** 0.5
