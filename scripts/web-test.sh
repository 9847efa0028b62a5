#!/usr/bin/env bash
# Builds the web page with Debian's emscripten, installs it into a scratch
# folder and tests it: the WebAssembly module under node against the command
# line on every golden case, then the installed page served to headless
# chromium. Usage: scripts/web-test.sh [CORVALITH-CLI]
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/dev/corvalith-cli}")
# emscripten's tools look for Debian's node modules there when /usr/bin/node
# is not Debian's nodejs.
export NODE_PATH=/usr/share/nodejs

if [ ! -f build/web/build.ninja ]; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCORVALITH_BUILD_GUI=OFF -DCORVALITH_BUILD_CLI=OFF -DCORVALITH_BUILD_TESTS=OFF \
    -DCORVALITH_BUILD_BENCH=OFF -DCORVALITH_WARNINGS_AS_ERRORS=ON >/dev/null
fi
cmake --build build/web
rm -rf build/web-install
cmake --install build/web --prefix build/web-install >/dev/null
page=build/web-install/share/corvalith/web

size=$(gzip -9 -c "$page/corvalith-web.wasm" | wc -c)
echo "corvalith-web.wasm: $(stat -c %s "$page/corvalith-web.wasm") bytes, $size gzipped"
if [ "$size" -gt $((240 * 1024)) ]; then
  echo "the gzipped module is over 240 KiB" >&2
  exit 1
fi

node --test web/tests/ticks-test.mjs
# emscripten 3.1.6's output fetches with node's own fetch otherwise.
node --no-experimental-fetch web/tests/node-test.mjs "$page" "$cli" tests/golden
node --no-experimental-fetch web/tests/panels-test.mjs "$page" "$cli"

# playwright-core stays at 1.61, the last release that runs on Debian 12's
# nodejs 18 (1.62 and later need node 20).
if [ ! -f web/node_modules/.package-lock.json ] ||
   [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
# The page as any static host serves it: the bundle's folder, which holds what
# the installed folder holds.
bundle=$(mktemp -d)
trap 'rm -rf "$bundle"' EXIT
version=$(sed -n 's/^project(Corvalith VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
(cd "$bundle" && cmake -E tar xf "$OLDPWD/build/web/corvalith-web-$version.zip")
diff -r "$page" "$bundle/corvalith-web-$version"
node web/tests/browser-test.mjs "$bundle/corvalith-web-$version" "$cli" tests/golden

node web/tests/bolts-test.mjs "$page" "$cli" docs/examples
