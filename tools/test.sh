#!/usr/bin/env bash
# Installs what is missing and runs every check the project has:
#   1. one clang build with AddressSanitizer and UndefinedBehaviorSanitizer,
#      optimized with line tables, whose libraries are also instrumented for
#      libFuzzer: the tests, the fuzz targets and the benchmarks (compiled,
#      not run) all link its objects;
#   2. the libraries compiled once more with g++, so that what only one
#      compiler accepts or warns about fails here too;
#   3. each fuzz target for a few seconds on a scratch copy of its corpus;
#   4. every test (the fuzz corpora are replayed as tests too).
# Warnings are errors in every build here. ccache (tools/env.sh) serves
# repeated compiles. At the end it prints each stage's wall time and the ten
# slowest tests, so every change sees its cost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

stage_names=()
stage_seconds=()
stage_started=0
stage() {
  local now
  now=$(date +%s)
  if [[ ${#stage_names[@]} -gt 0 ]]; then stage_seconds+=($((now - stage_started))); fi
  stage_names+=("$1")
  stage_started=$now
  echo "== $1"
}
report_times() {
  local now i
  now=$(date +%s)
  stage_seconds+=($((now - stage_started)))
  echo "== stage times (wall)"
  for i in "${!stage_names[@]}"; do
    printf '  %-34s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  if [[ -s "${test_log:-}" ]]; then
    echo "== ten slowest tests"
    # ctest's result lines: "  12/1519 Test  #12: Suite.Name ......   Passed    0.52 sec"
    sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$test_log" \
      | sort -rn | head -n 10 | awk '{ printf "  %8.2f s  %s\n", $1, $2 }'
  fi
  if command -v ccache >/dev/null; then
    echo "== ccache"
    ccache -s 2>/dev/null | grep -E '^(Cacheable calls|  Hits|  Misses|Hits|Misses)' | sed 's/^/  /' || true
  fi
}
trap report_times EXIT

stage "packages"
bash tools/install-deps.sh
source tools/env.sh

jobs="${QV_JOBS:-$(nproc)}"
# Several working copies of the build can live side by side (QV_BUILD_ROOT).
build_root="${QV_BUILD_ROOT:-build}"
fuzz_seconds="${QV_FUZZ_SECONDS:-5}"
test_log=$(mktemp)

export ALSOFT_DRIVERS=null
export QV_NO_MESSAGE_BOX=1
# Mesa and libdbus keep allocations for the life of the process; Mesa's
# libraries stay loaded (RTLD_NODELETE), so their leak stacks resolve.
# Never fast_unwind_on_malloc=0: under llvmpipe it hangs.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

stage "sanitizer build (clang)"
CC=clang CXX=clang++ cmake -S . -B "$build_root/asan" -G Ninja -DQV_SANITIZE=ON -DQV_WERROR=ON >/dev/null
cmake --build "$build_root/asan" -j "$jobs"

stage "g++ compile of the libraries"
CC=gcc CXX=g++ cmake -S . -B "$build_root/gcc" -G Ninja -DCMAKE_BUILD_TYPE=Check \
  -DCMAKE_CXX_FLAGS_CHECK="-O1 -g0" -DCMAKE_C_FLAGS_CHECK="-O1 -g0" \
  -DQV_LIBRARIES_ONLY=ON -DQV_WERROR=ON >/dev/null
cmake --build "$build_root/gcc" -j "$jobs"

stage "fuzz (${fuzz_seconds} s a target)"
fuzz_failed=0
while read -r name; do
  [[ -n "$name" ]] || continue
  work=$(mktemp -d)
  echo "-- fuzz $name"
  if ! (cd "$work" && "$root/$build_root/asan/tests/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" \
        -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 "$work" "$root/tests/fuzz/corpus/$name" \
        >"$work/log" 2>&1); then
    tail -n 60 "$work/log"
    echo "fuzz target $name failed; the crashing input is kept in $work"
    fuzz_failed=1
  else
    rm -rf "$work"
  fi
done < "$build_root/asan/fuzz_targets.txt"
[[ $fuzz_failed -eq 0 ]] || exit 1

stage "tests"
# The window tests need an X display; the OpenGL tests pick SDL's offscreen
# driver themselves, so one Xvfb serves the whole run.
cd "$build_root/asan"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$jobs" --timeout 600 --output-on-failure | tee "$test_log"
