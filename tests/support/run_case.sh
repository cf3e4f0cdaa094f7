#!/bin/sh
# run_case.sh RESULTS PROGRAM ARGUMENTS... - how ctest runs one case of a
# test program whose cases run in shards (tests/support/run_shard.sh).
# When its shard left a verdict for the case in RESULTS, newer than the
# program, that verdict is the case's (and is used up, so a later run never
# reads it again); otherwise the case runs alone, in a process of its own, as
# it does when the shard died before it, or when ctest repeats the case.
# Without --gtest_filter (GoogleTest's discovery) the program just runs.
results=$1
shift
name=
for argument in "$@"; do
  case $argument in --gtest_filter=*) name=${argument#--gtest_filter=} ;; esac
done
if [ -n "$name" ] && [ -d "$results" ]; then
  # Thousands of cases pass this way in a run, and on a virtual machine each
  # process started costs milliseconds of system time: a passed case starts
  # only rm, and only a name with '/' starts tr.
  file=$name
  case $name in */*) file=$(printf '%s' "$name" | tr '/' '%') ;; esac
  for verdict in passed skipped failed; do
    for found in "$results"/*/"$file.$verdict"; do
      [ -f "$found" ] && [ "$found" -nt "$1" ] || continue
      if [ $verdict = passed ]; then
        rm -f "$found"
        echo "[       OK ] $name (run in its shard)"
        exit 0
      fi
      text=$(cat "$found")
      rm -f "$found"
      case $verdict in
        skipped) [ -z "$text" ] || printf '%s\n' "$text"; echo "[  SKIPPED ] $name (run in its shard)"; exit 0 ;;
        failed) printf '%s\n[  FAILED  ] %s (run in its shard: its output is in the shard test'"'"'s)\n' "$text" "$name"; exit 1 ;;
      esac
    done
  done
fi
exec "$@"
