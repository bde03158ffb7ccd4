#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and test, when they are missing.
# Safe to run again: it only calls apt-get when something is absent.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  # The format check lists the files git tracks (scripts/check-format.sh).
  git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libstb-dev
  fonts-dejavu-core
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  xvfb xauth
  clang clang-format libclang-rt-14-dev libx11-dev
  emscripten pngquant zopfli terser nodejs npm chromium
  # The 32-bit build of the asset fuzz targets (scripts/fuzz.sh).
  gcc-multilib g++-multilib
  # The browser tests' other engines (tests/web/engines.mjs) and a sound output for Firefox's.
  firefox-esr webkit2gtk-driver pulseaudio
  # Key presses sent to the desktop window in its keyboard test.
  xdotool
  # The match server (Boost.Beast, hiredis) and the Redis its tests start.
  libboost-dev libhiredis-dev redis-server
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# A node and npm that came with the machine serve as well as Debian's.
command -v node >/dev/null 2>&1 && missing=("${missing[@]/nodejs}")
command -v npm >/dev/null 2>&1 && missing=("${missing[@]/npm}")
read -r -a missing <<<"${missing[*]}"

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  echo "Installing missing packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser test's driver, playwright-core, and Lighthouse (scripts/lighthouse.sh), as the lock
# file pins them. Both use the chromium installed above and never download a browser of their own.
# ws talks to Firefox's built-in WebDriver BiDi for the tests in the other browser engines.
pinned() {
  want=$(node -p "require('./tests/web/package-lock.json').packages['node_modules/$1'].version")
  have=$(node -p "try { require('./tests/web/node_modules/$1/package.json').version } catch { '' }")
  [ "$want" = "$have" ]
}
if ! pinned playwright-core || ! pinned lighthouse || ! pinned ws; then
  (cd tests/web && npm ci --no-audit --no-fund)
fi
