#!/usr/bin/env bash
# Installs what is missing and runs every check the project has:
#   1. one clang build with AddressSanitizer and UndefinedBehaviorSanitizer,
#      optimized with line tables, whose libraries are also instrumented for
#      libFuzzer: the tests, the fuzz targets and the benchmarks (compiled,
#      not run) all link its objects;
#   2. the libraries compiled once more with g++, so that what only one
#      compiler accepts or warns about fails here too;
#   3. each fuzz target for a few seconds on a scratch copy of its corpus,
#      one at a time beside the tests (it takes the CPU time they leave
#      while they wait on frames, files and sockets);
#   4. every test (the fuzz corpora are replayed as tests too); the cases of
#      a unit or OpenGL test program run in shards of 25 a process
#      (ARCHITECTURE.md, tests).
# Warnings are errors in every build here. ccache (tools/env.sh) serves
# repeated compiles. At the end it prints each stage's wall time and the ten
# slowest tests, so every change sees its cost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

stage_names=()
stage_seconds=()
stage_cpu=()
stage_started=0
stage_cpu_started=0
# children_cpu: the CPU seconds (user + system) of every finished child
# process so far, from the shell's `times` (its second line: the children's
# "XmY.YYYs" pair). `times` runs in this shell, into a file: in a pipe or
# $(...) it would run in a subshell and count that subshell's children only.
times_file=$(mktemp)
children_cpu=0
read_children_cpu() {
  times >"$times_file"
  children_cpu=$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; ++i) { split($i, p, "m"); t += p[1] * 60 + p[2] }
    printf "%d", t
  }' "$times_file")
}
stage_end() {
  local now
  now=$(date +%s)
  read_children_cpu
  stage_seconds+=($((now - stage_started)))
  stage_cpu+=($((children_cpu - stage_cpu_started)))
}
stage() {
  if [[ ${#stage_names[@]} -gt 0 ]]; then stage_end; fi
  stage_names+=("$1")
  stage_started=$(date +%s)
  read_children_cpu
  stage_cpu_started=$children_cpu
  echo "== $1"
}
report_times() {
  # The report must not change the command's result: head closing the pipe
  # early (SIGPIPE) would otherwise fail a green run.
  local status=$? i
  set +e +o pipefail
  stage_end
  echo "== stage times (wall, and CPU of their processes)"
  for i in "${!stage_names[@]}"; do
    printf '  %-46s %5d s  %6d CPU-s\n' "${stage_names[$i]}" "${stage_seconds[$i]}" "${stage_cpu[$i]}"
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
  exit "$status"
}
trap report_times EXIT

stage "packages"
bash tools/install-deps.sh
source tools/env.sh

jobs="${QV_JOBS:-$(nproc)}"
# Several working copies of the build can live side by side (QV_BUILD_ROOT).
build_root="${QV_BUILD_ROOT:-build}"
fuzz_seconds="${QV_FUZZ_SECONDS:-5}"
# Fuzz targets side by side beside the tests (QV_FUZZ_JOBS): a quarter of the
# jobs, at least one.
fuzz_jobs="${QV_FUZZ_JOBS:-$(( jobs >= 8 ? jobs / 4 : 1 ))}"
# Tests side by side (QV_TEST_JOBS): half as many again as the jobs. Some
# tests spend most of their time waiting (a logon nobody answers, a link that
# must outlive a stall, a server's start), and with one test a core their
# cores stood idle: a 2-core run used nine tenths of its CPU time.
test_jobs="${QV_TEST_JOBS:-$(( jobs + (jobs + 1) / 2 ))}"
test_log=$(mktemp)

export ALSOFT_DRIVERS=null
export QV_NO_MESSAGE_BOX=1
# Mesa and libdbus keep allocations for the life of the process; Mesa's
# libraries stay loaded (RTLD_NODELETE), so their leak stacks resolve.
# Never fast_unwind_on_malloc=0: under llvmpipe it hangs.
# A small quarantine and short allocation stacks: every test process paid for
# 256 MB of quarantine pages and 30-frame stacks on each allocation (about a
# tenth of the tests' CPU time each). intercept_tls_get_addr=0: this runtime
# guesses an old glibc header before a dynamic TLS block when the block
# happens to start 16 bytes into a page, and hands the leak check's tracer a
# range it reads past ("Tracer caught signal 11"); Mesa's TLS triggers it.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:quarantine_size_mb=16:malloc_context_size=10:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

stage "sanitizer build (clang)"
CC=clang CXX=clang++ cmake -S . -B "$build_root/asan" -G Ninja -DQV_SANITIZE=ON -DQV_WERROR=ON >/dev/null
cmake --build "$build_root/asan" -j "$jobs"

stage "g++ compile of the libraries"
CC=gcc CXX=g++ cmake -S . -B "$build_root/gcc" -G Ninja -DCMAKE_BUILD_TYPE=Check \
  -DCMAKE_CXX_FLAGS_CHECK="-O1 -g0" -DCMAKE_C_FLAGS_CHECK="-O1 -g0" \
  -DQV_LIBRARIES_ONLY=ON -DQV_WERROR=ON >/dev/null
cmake --build "$build_root/gcc" -j "$jobs"

stage "fuzz (${fuzz_seconds} s a target, ${fuzz_jobs} at a time) beside the tests"
# Each target runs in a scratch folder of its own; its log stays there and
# is shown only when it fails. A target writes its verdict to the folder, so
# the check below reads results, not the order the jobs ended in. Every
# target still replays its whole corpus and then fuzzes for its seconds. It
# runs at the tests' own priority: one at a time it takes what they leave
# idle (about a sixth of two cores) and a fair share when both want the CPU.
# (At nice 10 on a busy machine the targets ran a tenth of the inputs and one
# of them failed, most likely an input starved past its 10-second limit.)
fuzz_root=$(mktemp -d)
fuzz_one() {
  local name=$1 work=$fuzz_root/$1
  mkdir -p "$work/corpus"
  if (cd "$work" && "$root/$build_root/asan/tests/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" \
        -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 "$work/corpus" "$root/tests/fuzz/corpus/$name" \
        >"$work/log" 2>&1); then
    touch "$work/passed"
  fi
}
# Once the tests have ended (the marker file), the targets still to run take
# the whole machine as the fuzz stage alone would: QV_JOBS side by side.
fuzz_all() {
  local running=0 name started limit
  started=$(date +%s)
  while read -r name; do
    [[ -n "$name" ]] || continue
    limit=$fuzz_jobs
    if [[ -e "$fuzz_root/.tests_ended" ]]; then limit=$jobs; fi
    while [[ $running -ge $limit ]]; do wait -n || true; running=$((running - 1)); done
    fuzz_one "$name" &
    running=$((running + 1))
  done < "$build_root/asan/fuzz_targets.txt"
  wait
  echo $(($(date +%s) - started)) >"$fuzz_root/.seconds"
}
fuzz_all &
fuzz_pid=$!

# The tests' temporary folders go to a memory file system when one has room
# (QV_TEST_TMPDIR names another): a test copies the 41 MB demo folder and the
# data builder's tests write and sync hundreds of files, which on a disk
# costs inode searches, and syncs the process waits for with its core idle.
test_tmp=""
if [[ -n "${QV_TEST_TMPDIR:-}" ]]; then
  test_tmp=$(mktemp -d "$QV_TEST_TMPDIR/qvtests-XXXXXX")
elif [[ -d /dev/shm && -w /dev/shm ]] && [[ $(df -Pk /dev/shm | awk 'NR == 2 { print $4 }') -ge $((4 * 1024 * 1024)) ]]; then
  test_tmp=$(mktemp -d /dev/shm/qvtests-XXXXXX)
fi

# The window tests need an X display; the OpenGL tests pick SDL's offscreen
# driver themselves, so one Xvfb serves the whole run. -noreset: by default
# an X server resets itself each time its last client leaves, and closes
# every connection that arrives during the reset unanswered. Window tests
# come and go side by side, so one would now and then start just as the last
# other one left and find "no video display"; a busy machine makes the
# reset, and so that window, longer.
tests_status=0
(
  cd "$build_root/asan"
  if [[ -n "$test_tmp" ]]; then export TMPDIR=$test_tmp; fi
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest -j "$test_jobs" --timeout 600 --output-on-failure
) | tee "$test_log" || tests_status=$?
[[ -z "$test_tmp" ]] || rm -rf "$test_tmp"

touch "$fuzz_root/.tests_ended"
wait "$fuzz_pid" || true
fuzz_failed=0
while read -r name; do
  [[ -n "$name" ]] || continue
  if [[ -e "$fuzz_root/$name/passed" ]]; then
    echo "-- fuzz $name: passed"
  else
    tail -n 60 "$fuzz_root/$name/log"
    echo "fuzz target $name failed; the crashing input is kept in $fuzz_root/$name"
    fuzz_failed=1
  fi
done < "$build_root/asan/fuzz_targets.txt"
echo "-- the fuzz targets took $(cat "$fuzz_root/.seconds" 2>/dev/null || echo '?') s beside the tests"
[[ $fuzz_failed -eq 0 ]] && rm -rf "$fuzz_root"
[[ $tests_status -eq 0 && $fuzz_failed -eq 0 ]] || exit 1
