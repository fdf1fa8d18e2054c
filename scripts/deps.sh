#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/deps.sh [runtime|test|windows]
set -euo pipefail

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
update=0
packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev libjpeg-dev libsystemd-dev libcpp-httplib-dev nlohmann-json3-dev libboost-dev libssl-dev)
if [ "${1:-runtime}" = windows ]; then
  packages=(cmake make g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64 wine wine64 googletest nlohmann-json3-dev libboost-dev
    xvfb xauth openbox trayer nsis imagemagick xdotool dpkg-dev)
  # The 32-bit Wine for the i686 build (its loader prelinked: far quicker to
  # start under an emulator), from the i386 architecture.
  packages+=(wine32:i386 wine32-preloader:i386)
  # grep on the whole output, not at a pipe's end: under pipefail a writer cut
  # off by grep -q's early exit would fail the test.
  if ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    update=1
  fi
  # The backports suite, where scripts/windows.sh takes a newer qemu-i386
  # from (apt prefers the release's own packages to its).
  . /etc/os-release
  if ! grep -qrs "^Suites:.*$VERSION_CODENAME-backports\|^deb .*$VERSION_CODENAME-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: %s-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$VERSION_CODENAME" | "${sudo_cmd[@]}" tee "/etc/apt/sources.list.d/$VERSION_CODENAME-backports.sources" >/dev/null
    update=1
  fi
elif [ "${1:-runtime}" = test ]; then
  packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth dbus-daemon chromium curl ccache libfaketime)
  # The metrics against the real tools: promtool and a Prometheus on loopback.
  packages+=(prometheus python3)
  # The API description's lint and schema check (npm packages from tests/openapi's lockfile),
  # and the receipt examples run by tests/examples: curl, python3, and Node with
  # the JavaScript example's npm packages from examples/javascript's lockfile.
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
  grep -q 'install ok installed' <<<"$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ "$update" = 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
