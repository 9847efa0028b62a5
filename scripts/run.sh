#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program: the window where
# there is a display, otherwise the default die on the command line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cmake --build "$root/build/release" --target corvalith >/dev/null
  exec "$root/build/release/corvalith" "$@"
fi
echo "No display: calculating the default die with the command line instead."
cmake --build "$root/build/release" --target corvalith-cli >/dev/null
exec "$root/build/release/corvalith-cli" "$@"
