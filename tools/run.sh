#!/usr/bin/env bash
# Installs what is missing, builds the programs and the demo data set, and
# starts the game in the demo working folder. Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
source tools/env.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what this command starts: the game programs and the data builder.
cmake --build build/release -j "$(nproc)" --target game_programs qvdatabuild

game="$root/build/release/demo"
mkdir -p "$game"
if [[ -x build/release/tools/databuild/qvdatabuild ]]; then
  build/release/tools/databuild/qvdatabuild "$root/data" "$game"
fi
cd "$game"
program="${QV_PROGRAM:-qvrn}"
echo "starting $program in $game"
exec "$root/build/release/programs/$program" "$@"
