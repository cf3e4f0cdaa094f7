#!/bin/sh
# run_shard.sh RESULTS INDEX COUNT PROGRAM - runs shard INDEX of COUNT of a
# test program's cases in one process (GoogleTest's sharding), its verdicts
# kept in RESULTS/INDEX for the per-case tests (tests/support/run_case.sh).
# A failing case fails its own test, not this one. When the process dies in
# a case, that case gets the failure and the tail of the output; the cases
# after it have no verdict and each runs alone. When it dies outside any case
# (a leak found at the end, a crash in a suite's set-up), this test fails.
results=$1
index=$2
count=$3
shift 3
folder=$results/$index
rm -rf "$folder"
mkdir -p "$folder"
log=$folder/.log
QV_TEST_RESULTS=$folder GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index "$@" >"$log" 2>&1
status=$?
cat "$log"
[ -f "$folder/.finished" ] && exit 0
if [ -f "$folder/.running" ]; then
  name=$(cat "$folder/.running")
  file=$(printf '%s' "$name" | tr '/' '%')
  { echo "the shard's process ended (status $status) in this case; its output ends:"; tail -n 80 "$log"; } \
    >"$folder/$file.failed"
  rm -f "$folder/.running"
  echo "-- the process ended (status $status) in $name; the cases after it run one by one"
  exit 0
fi
echo "-- the process ended (status $status) outside any case"
exit 1
