#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/install-deps.sh [--test] [--clang] [--report] [--bench]
#   --test    what the test suite needs
#   --clang   clang and its sanitizer and fuzzer runtime (fuzz/run.sh, scripts/reproducibility.sh)
#   --report  gnuplot, for the plots of the validation report (tools/validation/make-report.sh)
#   --bench   GNU time (/usr/bin/time), for the peak resident size of the engines run as
#             processes (scripts/bench-general-engine.sh)
# x11-utils: the check of the display that scripts/run.sh makes; qt6-wayland: the
# windows on a Wayland display; libdcmtk-dev: the DICOM reading of tolvan-batch audit,
# dcmtk: its tools (dcmdump, dump2dcm) for looking at the audited files; pybind11-dev and
# python3-dev: the Python module tolvan; python3-xraylib: the tables of a breast scene's
# materials given by their composition (tolvan-batch dose --scene); nlohmann-json3-dev: JSON
# in the dose library and the audit; libcli11-dev: tolvan-batch's command line.
set -euo pipefail
cd "$(dirname "$0")/.."
with_browser_driver=
packages=(build-essential cmake ninja-build qt6-base-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth xterm fonts-noto-cjk fonts-liberation2
          fonts-motoya-l-maruberi x11-utils qt6-wayland libdcmtk-dev dcmtk pybind11-dev python3-dev
          python3-xraylib nlohmann-json3-dev libcli11-dev)
for option in "$@"; do
  case "$option" in
    # The check that the committed physics data equals what its generator writes,
    # the tests that drive the real windows from outside under Xvfb, and the check of
    # the installed desktop entry; GNU parallel, Slurm and munge for the tests that run
    # tolvan-batch's planned shards through them; clang-format for the layout check and
    # clang-tidy for the naming check; the
    # Python module's tests (pytest, numpy, pandas) and its notebook (nbconvert, ipykernel,
    # matplotlib); lintian for the check of the Debian package; chromium and npm
    # (puppeteer-core, below): the audit's report page opened in a real browser.
    --test) packages+=(python3-xraylib python3-numpy xdotool desktop-file-utils parallel slurm-wlm munge clang-format
                       clang-tidy python3-pytest python3-pandas python3-nbconvert python3-ipykernel python3-matplotlib lintian
                       chromium)
            with_browser_driver=1
            # A Node.js of another origin may bring its own npm; Debian's npm otherwise.
            command -v npm >/dev/null || packages+=(npm) ;;
    # libclang-rt-14-dev is only a Recommends of clang.
    --clang) packages+=(clang libclang-rt-14-dev) ;;
    --report) packages+=(gnuplot-nox) ;;
    --bench) packages+=(time) ;;
    *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The DevTools-protocol driver of the report page's test, pinned by its lock file.
if [[ -n $with_browser_driver && ! -d audit/tests/browser/node_modules/puppeteer-core ]]; then
  echo "Installing puppeteer-core into audit/tests/browser"
  npm ci --prefix audit/tests/browser --no-audit --no-fund --loglevel=error
fi
