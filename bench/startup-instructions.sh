#!/usr/bin/env bash
# Instructions that corvalith-cli executes to calculate the default die, less
# those of an empty static C++ program (the process start and exit alone),
# counted by callgrind: a figure that does not depend on the machine's load.
# Under LC_ALL=C.UTF-8, so that the user's locale does not move it.
#   bash bench/startup-instructions.sh [path/to/corvalith-cli] [limit]
# With a limit (instructions), exits 1 when the count goes over it.
set -euo pipefail
cli=${1:-build/release/corvalith-cli}
limit=${2:-}
cli=$(realpath "$cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main() { return 0; }\n' >"$work/empty.cpp"
${CXX:-c++} -O2 -static -o "$work/empty" "$work/empty.cpp"

# Instructions executed by the command given, as callgrind counts them.
instructions() {
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" \
    >/dev/null 2>"$work/callgrind.log") || true
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/callgrind.log"
}

empty=$(instructions "$work/empty")
full=$(LC_ALL=C.UTF-8 instructions "$cli" -o "$work/result.txt")
if [ -z "$empty" ] || [ -z "$full" ]; then
  cat "$work/callgrind.log" >&2
  echo "callgrind counted nothing" >&2
  exit 1
fi
[ -s "$work/result.txt" ] || { echo "corvalith-cli wrote no report" >&2; exit 1; }
over=$((full - empty))
echo "corvalith-cli on the default die: $full instructions; empty process: $empty; difference: $over"
if [ -n "$limit" ] && [ "$over" -gt "$limit" ]; then
  echo "more than the $limit instructions allowed" >&2
  exit 1
fi
