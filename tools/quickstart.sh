#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and then plays the game or runs every test.
#   tools/quickstart.sh play   build and start the game (a window if there is a display, else the demo script headless)
#   tools/quickstart.sh test   build and run every test (GCC and clang with the sanitizers), then build the release game
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-play}

packages=(build-essential cmake ninja-build ccache mold pkg-config git
  libbullet-dev librecast-dev libsdl2-dev libgles-dev libegl-dev libglm-dev nlohmann-json3-dev
  libsqlite3-dev libstb-dev libtinygltf-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
  xvfb xdotool xauth
  xdg-utils libnotify-bin libvorbis-dev
  clang-16 libclang-rt-16-dev zlib1g-dev clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
export MESA_SHADER_CACHE_DIR="${MESA_SHADER_CACHE_DIR:-$PWD/build/mesa-cache}"
case "$mode" in
  play)
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      exec build/release/marrowvale
    else
      # The demo plays a first start in a folder of its own, so it never touches a player's progress.
      demo_data=$(mktemp -d)
      echo "no display: playing scripts/demo.play headless (screenshots demo-*.png land here)"
      exec build/release/marrowvale --headless --data-dir "$demo_data" --script scripts/demo.play
    fi
    ;;
  test)
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j "$jobs"
    ctest --preset dev -j "$jobs"
    # Clang as the Android toolchain is, with the sanitizers: the suites, short fuzz runs and the soak bot (the
    # plays run in the dev build above).
    cmake --preset clang >/dev/null
    cmake --build --preset clang -j "$jobs"
    ctest --preset clang -j "$jobs"
    # The optimiser sees warnings the debug build does not: the game that `play` builds must build too.
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs" --target marrowvale
    ;;
  *)
    echo "usage: tools/quickstart.sh play|test" >&2
    exit 2
    ;;
esac
