#!/usr/bin/env bash
# Installs what is missing, checks that the install list covers what the
# configure step finds, builds, and runs every test: the development
# build (with the Python module), the web page under node and in headless
# chromium, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the release build with every benchmark run
# once, then each fuzz target for about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for preset in dev asan; do
  cmake --preset "$preset" >/dev/null
  # Before building: what configure found must come from the install list,
  # or a fresh machine stops where this one went on.
  bash scripts/check-install-list.sh "build/$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
  if [ "$preset" = dev ]; then
    bash scripts/web-test.sh build/dev/corvalith-cli
  fi
done

# ---- Release build and its benchmarks --------------------------------------
# The release preset (the one the package is built from) is built here once;
# steps that need it come after. Every benchmark runs once (one iteration a
# case) so that one which cannot run in this build fails the run: Google
# Benchmark exits 0 after a case stops with an error, so its output is read too.
cmake --preset release >/dev/null
bash scripts/check-install-list.sh build/release
cmake --build --preset release
for bench in build/release/bench/corvalith-*bench; do
  echo "Running $bench once"
  log=$(QT_QPA_PLATFORM=offscreen "$bench" --benchmark_min_time=0 2>&1) || {
    printf '%s\n' "$log"
    echo "$bench failed" >&2
    exit 1
  }
  printf '%s\n' "$log"
  if grep -q 'ERROR OCCURRED' <<<"$log"; then
    echo "$bench: a case stopped with an error" >&2
    exit 1
  fi
done
# The instructions a plain calculation costs over an empty process (callgrind).
bash bench/startup-instructions.sh build/release/corvalith-cli 800000
# The Debian package of the release build: cpack, then lintian; fails on an error.
bash scripts/package-test.sh build/release
# ---- end of the release block ----------------------------------------------

# The fuzz targets (clang, ASan+UBSan) on a copy of their seed corpora, so
# that what they add stays out of the repository; a finding fails the run
# and its log says how to reproduce it.
cmake --preset fuzz >/dev/null
bash scripts/check-install-list.sh build/fuzz
cmake --build --preset fuzz
# In memory where there is a tmpfs: the targets write a file per input.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in fuzz_datafile fuzz_numbers fuzz_calculation fuzz_materials fuzz_viscosity_csv \
    fuzz_design_json fuzz_bolt_files fuzz_project fuzz_fit_figure fuzz_job_json \
    fuzz_thickness_profile fuzz_zones fuzz_temperature_figure fuzz_bolts_json; do
  mkdir -p "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target/"
  echo "Fuzzing $target for 60 s"
  if ! TMPDIR="$work" "build/fuzz/fuzz/$target" -max_total_time=60 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" \
      "$work/$target" 2>"$work/$target.log"; then
    tail -n 80 "$work/$target.log"
    echo "$target found a fault; the input is above (Base64) and in the log." >&2
    exit 1
  fi
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$work/$target.log"
done
