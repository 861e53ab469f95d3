#!/usr/bin/env bash
# setup.sh - make a fresh Debian 12 machine ready to build velkar, then configure and build.
#
#   scripts/setup.sh [PRESET]     a configure preset: default (build/), or asan, ci, fuzz
#                                 (build-PRESET/)
#
# Missing Debian packages are installed with apt-get when run as root; otherwise the script
# stops with the exact apt-get line to run. Quiet when everything is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format clang-tidy
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libpng-dev libfreetype-dev fonts-dejavu-core
  xvfb xauth libxtst-dev libstb-dev valgrind libimgui-dev
  libcli11-dev libtomlplusplus-dev libgif-dev libwebp-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "setup: missing Debian packages; run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

dir=build
[[ $preset == default ]] || dir=build-$preset
if [[ ! -f $dir/CMakeCache.txt ]]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" >/dev/null || cmake --build "$dir" -j1
