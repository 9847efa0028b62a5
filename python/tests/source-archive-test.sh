#!/usr/bin/env bash
# The source archive as a user outside Debian takes it: pip builds a wheel from
# it in a scratch folder, the wheel goes into a fresh virtual environment, and
# the module's tests run there against the command line.
#   source-archive-test.sh ARCHIVE PYTHON3   (CORVALITH_CLI, CORVALITH_GOLDEN_DIR set)
set -euo pipefail
archive=$(realpath "$1")
python=${2:-python3}
tests=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1 PIP_NO_INPUT=1

# setuptools and pybind11 are the system's: no network, no build isolation.
start=$SECONDS
"$python" -m pip wheel --quiet --no-build-isolation --no-deps --no-index \
  --wheel-dir "$work/wheels" "$archive"
echo "wheel built from $(basename "$archive") in $((SECONDS - start)) s: $(ls "$work/wheels")"

"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index "$work"/wheels/corvalith-*.whl

# Outside this folder, so that nothing but the installed package is imported.
cp "$tests"/test_*.py "$work/"
cd "$work"
"$work/venv/bin/python" - <<'PY'
import pathlib, sys
import corvalith
package = pathlib.Path(corvalith.__file__).parent
assert package.is_relative_to(sys.prefix), f"{package} is not in the virtual environment"
for name in ("py.typed", "__init__.pyi"):
    assert (package / name).is_file(), f"{name} is not installed"
print(f"corvalith {corvalith.__version__} in {package}")
PY
"$work/venv/bin/python" -m unittest test_corvalith test_stubs
