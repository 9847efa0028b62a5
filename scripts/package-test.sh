#!/usr/bin/env bash
# Makes the Debian package from a built release tree with cpack and runs
# lintian on it: prints every tag it gives, fails on an error (E:).
#   scripts/package-test.sh [BUILD_DIR]    (default build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "package-test: no $build/CPackConfig.cmake (configure and build the release preset first)" >&2
  exit 2
fi
build="$(cd "$build" && pwd)"
out="$build/package"
command -v lintian >/dev/null || { echo "package-test: lintian is not installed (scripts/install-deps.sh)" >&2; exit 2; }

rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || {
  cat "$out.log" >&2
  echo "package-test: cpack failed" >&2
  exit 1
}
shopt -s nullglob
debs=("$out"/corvalith_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "package-test: cpack made ${#debs[@]} corvalith_*.deb files in $out" >&2
  exit 1
fi
deb="${debs[0]}"
echo "package-test: $deb ($(stat -c %s "$deb") bytes)"

# Every tag down to the informational ones and the overridden ones (O:), so
# that the log shows what is left. lintian exits with 1 when it could not
# check the package and with 2 on a tag at --fail-on's level.
tags="$out/lintian.txt"
code=0
lintian --display-info --show-overrides --tag-display-limit 0 --fail-on error "$deb" \
  >"$tags" 2>&1 || code=$?
cat "$tags"
if [ "$code" -eq 1 ] || [ "$code" -gt 2 ]; then
  echo "package-test: lintian could not check the package (exit code $code)" >&2
  exit 1
fi
errors=$(grep -c '^E: ' "$tags" || true)
warnings=$(grep -c '^W: ' "$tags" || true)
echo "package-test: lintian gave $errors errors, $warnings warnings"
if [ "$errors" -ne 0 ]; then
  exit 1
fi
