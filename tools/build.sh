#!/usr/bin/env bash
# Builds both targets: build/i686 (the specified 32-bit target, compiled and
# linked) and build/x86_64 (the build that runs here under wine64).
#   tools/build.sh [i686|x86_64]...   (default: both)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
targets=${*:-"i686 x86_64"}
jobs=$(nproc 2>/dev/null || echo 2)
for t in $targets; do
  dir="$root/build/$t"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$t.cmake" \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
done
