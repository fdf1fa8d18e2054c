#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/deps.sh [runtime|test|windows]
set -euo pipefail

packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev libjpeg-dev libsystemd-dev libcpp-httplib-dev nlohmann-json3-dev libboost-dev libssl-dev)
if [ "${1:-runtime}" = windows ]; then
  packages=(cmake make g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64 wine wine64 googletest nlohmann-json3-dev libboost-dev
    xvfb xauth openbox trayer nsis imagemagick xdotool dpkg-dev)
elif [ "${1:-runtime}" = test ]; then
  packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth dbus-daemon chromium curl ccache)
  # The metrics against the real tools: promtool and a Prometheus on loopback.
  packages+=(prometheus python3)
  # The API description's lint and schema check (npm packages from tests/openapi's lockfile).
  command -v npm >/dev/null || packages+=(nodejs npm)
  # The Debian package and its checks (scripts/package-check.sh).
  packages+=(dpkg-dev file adduser lintian desktop-file-utils appstream systemd logrotate)
  # The units under a booted systemd (scripts/systemd-check.sh).
  packages+=(mmdebstrap systemd-container)
  # The fuzz targets (fuzz/): clang with its libFuzzer and sanitizer runtimes.
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
