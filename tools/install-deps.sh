#!/usr/bin/env bash
# Installs the Debian packages Ostrevan needs to build and run its tests.
# Idempotent: installs only what is missing. ccache is not needed; the build
# uses it when it is there.
set -eu
packages="cmake make g++ g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools googletest
          wine wine64 xvfb imagemagick util-linux pulseaudio pulseaudio-utils
          fp-utils mscompress socat"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
