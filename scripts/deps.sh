#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --tests, testing;
# with --web, building and serving the page) Vantrel needs, when any are
# missing. Uses sudo when not run as root.
set -euo pipefail

build=(g++ cmake make pkg-config zlib1g-dev libpng-dev libncurses-dev libsdl2-dev libx11-dev libsixel-dev
       console-setup-linux)
tests=(libgtest-dev libgmock-dev libbenchmark-dev libgif-dev xvfb xauth xdotool imagemagick openbox tmux gifsicle groff-base
       time x11-apps bc procps libxtst-dev  # time .. procps for bench/window_bench.sh, libxtst-dev for bench/explore_latency
       xterm kitty libgl1-mesa-dri          # terminals that draw pixels (kitty with Mesa's software GL)
       emscripten nodejs chromium firefox-esr python3 curl  # the page, its tests under Node.js and in browsers
       optipng ffmpeg)                      # bench/frames.sh's sizes; --frames' list as ffmpeg reads it
# The page alone: Emscripten, the font and its tool, and a server.
web=(g++ cmake make zlib1g-dev console-setup-linux emscripten nodejs python3)

want=("${build[@]}")
[[ "${1:-}" == "--tests" ]] && want+=("${tests[@]}")
[[ "${1:-}" == "--web" ]] && want=("${web[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm comes with some builds of Node.js and in a package of its own with Debian's.
[[ "${1:-}" == "--tests" ]] && ! command -v npm >/dev/null && missing+=(npm)
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
