#!/usr/bin/env bash
# Installs the Debian packages that the build, the demo data and the tests need.
# Silent and quick when everything is already there; asks apt once otherwise.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lld
  # platform layer
  libsdl2-dev libepoxy-dev libgl-dev libgl1-mesa-dri libopenal-dev libsndfile1-dev
  libenet-dev libzip-dev zlib1g-dev libmeshoptimizer-dev libfreetype-dev
  fonts-dejavu-core fonts-dejavu-extra libstb-dev
  # headless windows and demo voices
  xvfb xauth espeak-ng
  # tools the tests compare against
  zip unzip coreutils strace
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
