#!/usr/bin/env bash
# setup.sh - make a fresh Debian 12 machine ready to build velkar, then configure and build.
#
#   scripts/setup.sh run          what running needs: the program, its window plug-in and the
#                                 three apps in build/ (./velkar)
#   scripts/setup.sh [PRESET]     everything, tests and benchmarks included (./run-tests);
#                                 PRESET: a configure preset, default (build/), or asan, ci,
#                                 fuzz (build-PRESET/)
#   scripts/setup.sh --packages PURPOSE   print the Debian packages of run, tests or all
#
# Missing Debian packages are installed with apt-get when run as root; otherwise the script
# stops with the exact apt-get line to run. Each phase that has work to do says so in one line
# on stderr (packages, configure, build with a progress count); nothing when all is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

# What building and running the program and the apps needs.
packages_run=(
  build-essential cmake ninja-build pkg-config
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libpng-dev libfreetype-dev fonts-dejavu-core
  libcli11-dev libimgui-dev libtomlplusplus-dev libgif-dev libwebp-dev
  libx11-dev libseccomp-dev libcap-dev libunwind-dev libpugixml-dev nlohmann-json3-dev
  libmd-dev
)
# What only the tests, the benchmarks and the checking scripts need.
packages_tests=(
  git clang libclang-rt-14-dev clang-format clang-tidy
  googletest libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  xvfb xauth libxtst-dev valgrind chromium
  dpkg-dev
)

if [[ ${1:-} == --packages ]]; then
  case ${2:-all} in
    run) echo "${packages_run[*]}" ;;
    tests) echo "${packages_tests[*]}" ;;
    all) echo "${packages_run[*]} ${packages_tests[*]}" ;;
    *) echo "setup: --packages takes run, tests or all, not '$2'" >&2; exit 2 ;;
  esac
  exit 0
fi

purpose=${1:-default}
if [[ $purpose == run ]]; then
  preset=default
  packages=("${packages_run[@]}")
else
  preset=$purpose
  packages=("${packages_run[@]}" "${packages_tests[@]}")
fi
dir=build
[[ $preset == default ]] || dir=build-$preset

say() { echo "velkar: $*" >&2; }

# One dpkg-query for the whole list: the quick path of every ./velkar run.
installed=$(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '/install ok installed/ {print $4}' | sed 's/:.*//') || true
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    say "packages: installing ${#missing[@]} Debian packages (${missing[*]})"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "setup: missing Debian packages; run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# Configure: a fresh build/ for running leaves the tests and benchmarks out (they need packages
# of their own); building everything turns them on in an existing build/. The fuzz preset keeps
# its own choice (the fuzz targets alone, the host and tests off).
cache=$dir/CMakeCache.txt
if [[ ! -f $cache ]]; then
  if [[ $purpose == run ]]; then
    say "configure: $dir/ for the program and the apps (./run-tests adds the tests)"
    cmake --preset "$preset" -DVELKAR_BUILD_TESTS=OFF -DVELKAR_BUILD_BENCH=OFF >/dev/null
  else
    say "configure: $dir/"
    cmake --preset "$preset" >/dev/null
  fi
elif [[ $purpose != run && $preset != fuzz ]] && grep -q '^VELKAR_BUILD_TESTS:BOOL=OFF' "$cache"; then
  say "configure: $dir/ with the tests and benchmarks"
  on=(-DVELKAR_BUILD_TESTS=ON)
  [[ $preset == default ]] && on+=(-DVELKAR_BUILD_BENCH=ON)
  cmake --preset "$preset" "${on[@]}" >/dev/null
fi

# Build, counting ninja's steps on one line; a failure shows the compiler's output.
target=()
[[ $purpose == run ]] && target=(--target velkar_runnable)
what="everything"
[[ $purpose == run ]] && what="the program and the apps"
log=$dir/velkar-build.log
tty=0
[[ -t 2 ]] && tty=1
shown=0
steps=0
: >"$log"
while IFS= read -r line; do
  printf '%s\n' "$line" >>"$log"
  # Ninja counts [done/total]; a re-check of the build files before the build starts over.
  # "[0/N] Re-checking globbed directories" alone is no work: nothing is said for it.
  if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] && ${BASH_REMATCH[1]} != 0 ]]; then
    steps=${BASH_REMATCH[2]}
    ((tty)) && printf '\rvelkar: build: %s, step %s of %s ' "$what" "${BASH_REMATCH[1]}" "$steps" >&2
    shown=1
  fi
done < <(cmake --build "$dir" "${target[@]}" -j"$(nproc)" 2>&1; echo "velkar-build-status $?")
status=$(sed -n 's/^velkar-build-status //p' "$log")
if ((shown)); then
  if ((tty)); then echo >&2; else say "build: $what, $steps steps"; fi
fi
if [[ $status != 0 ]]; then
  say "build failed ($log):"
  grep -v -e '^\[[0-9]*/[0-9]*\]' -e '^velkar-build-status' "$log" >&2
  exit 1
fi
