#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libeigen3-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev libegl-dev libglu1-mesa-dev
  fonts-ipafont-gothic xvfb xauth
  clang libclang-rt-14-dev llvm-14 lld-14
  locales hyperfine valgrind
  dpkg-dev desktop-file-utils help2man lintian
  emscripten pybind11-dev python3-dev python3-numpy nodejs chromium
  python3-setuptools python3-wheel python3-pip python3-venv python3-pybind11
)
# npm comes with nodejs where that is not Debian's own package.
command -v npm >/dev/null 2>&1 || packages+=(npm)

# The list alone, for scripts/check-install-list.sh.
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # Another apt run may hold the dpkg lock for a while: wait for it.
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 \
    install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# A regional setting with a decimal comma, for the tests of the separator.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
fi
