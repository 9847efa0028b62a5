#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program: the window where
# there is a display, otherwise the default die on the command line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release --target corvalith-cli >/dev/null
cli="$root/build/release/corvalith-cli"
gui="$root/build/release/corvalith"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && cmake --build --preset release --target corvalith >/dev/null 2>&1 && [ -x "$gui" ]; then
  exec "$gui" "$@"
fi
echo "No display: calculating the default die on the command line."
exec "$cli" "$@"
