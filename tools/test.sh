#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then runs each fuzz target of a
# separate clang/libFuzzer build for a few seconds. The benchmarks are compiled
# (not run) in the release build, so they never rot. Warnings are errors in
# every build here. ccache, when present, serves repeated compiles (CMakeLists.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
source tools/env.sh

jobs=$(nproc)
# Several working copies of the build can live side by side (QV_BUILD_ROOT).
build_root="${QV_BUILD_ROOT:-build}"
fuzz_seconds="${QV_FUZZ_SECONDS:-5}"

export ALSOFT_DRIVERS=null
export QV_NO_MESSAGE_BOX=1
# Mesa and libdbus keep allocations for the life of the process; Mesa's
# libraries stay loaded (RTLD_NODELETE), so their leak stacks resolve.
# Never fast_unwind_on_malloc=0: under llvmpipe it hangs.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== sanitizer build"
cmake -S . -B "$build_root/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_WERROR=ON >/dev/null
cmake --build "$build_root/asan" -j "$jobs"

echo "== benchmarks (release build, compiled only)"
cmake -S . -B "$build_root/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON >/dev/null
cmake --build "$build_root/release" -j "$jobs" --target benchmarks

echo "== fuzz build (clang, libFuzzer)"
CC=clang CXX=clang++ cmake -S . -B "$build_root/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_WERROR=ON >/dev/null
cmake --build "$build_root/fuzz" -j "$jobs"
fuzz_failed=0
while read -r name; do
  [[ -n "$name" ]] || continue
  work=$(mktemp -d)
  echo "-- fuzz $name (${fuzz_seconds}s)"
  if ! (cd "$work" && "$root/$build_root/fuzz/tests/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" \
        -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 "$work" "$root/tests/fuzz/corpus/$name" \
        >"$work/log" 2>&1); then
    tail -n 60 "$work/log"
    echo "fuzz target $name failed; the crashing input is kept in $work"
    fuzz_failed=1
  else
    rm -rf "$work"
  fi
done < "$build_root/fuzz/fuzz_targets.txt"
[[ $fuzz_failed -eq 0 ]] || exit 1

echo "== tests"
# The window tests need an X display; the OpenGL tests pick SDL's offscreen
# driver themselves, so one Xvfb serves the whole run.
cd "$build_root/asan"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$jobs" --timeout 600 --output-on-failure
