#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (as root) or a developer's box:
#   tools/dev.sh run    install what is missing, build, start Qel
#   tools/dev.sh test   install what is missing, build everything, run every test
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QEL_BUILD_DIR:-$ROOT/build}"
MODE="${1:-test}"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libqt6svg6 qt6-svg-dev
  fonts-liberation xvfb xauth dbus python3 python3-numpy python3-scipy python3-neo
  python3-xlsxwriter # the reference of the Excel export benchmark
  libgl1-mesa-dri libglu1-mesa-dev ffmpeg
  clang libclang-rt-14-dev
  octave libmatio-dev
  libglib2.0-bin # gdbus, the foreign client of the automation tests
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

configure_and_build() {
  # One configuration for everyone: the same options build the same programs,
  # tests and benchmarks on a user's machine and in CI. CI may only leave out
  # the debug info (QEL_DEBUG_INFO=OFF), which changes neither what compiles
  # nor what runs; it halves the compile and link time on a small machine.
  # Every option is named, so a build folder configured otherwise before
  # (an older CI run without benchmarks, say) comes back to this one.
  local debug=ON
  [[ "${CI:-}" == "true" ]] && debug=OFF
  local options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_GUI=ON -DQEL_BUILD_TESTS=ON
    -DQEL_BUILD_BENCH=ON -DQEL_DEBUG_INFO="$debug")
  echo "+ cmake -S $ROOT -B $BUILD ${options[*]}"
  cmake -S "$ROOT" -B "$BUILD" "${options[@]}"
  cmake --build "$BUILD" "${TARGETS[@]}"
}

install_missing
TARGETS=()
case "$MODE" in
  run)
    # Only the programs: tests and benchmarks come with the test command.
    TARGETS=(--target Qel)
    [[ -d "$ROOT/editor" ]] && TARGETS+=(--target QelScript)
    configure_and_build
    if [[ -x "$BUILD/Qel" ]]; then
      exec "$BUILD/Qel" "${@:2}"
    else
      exec "$BUILD/qeldemo"
    fi
    ;;
  test)
    configure_and_build
    # The fuzzers first, so the test summary closes the output.
    if [[ -x "$ROOT/tools/fuzz.sh" ]]; then "$ROOT/tools/fuzz.sh"; fi
    export QT_QPA_PLATFORM=offscreen
    (cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
