#!/usr/bin/env bash
# Builds both targets: build/i686 (32-bit Windows, compiled and linked) and
# build/x86_64 (the build that runs here under wine64), in the RelWithAsserts
# build type (optimised, asserts on), configuring a tree on first use.
#   tools/build.sh [--program] [i686|x86_64]...   (default: both)
#   --program   only what the program folder needs (no tests, no benchmarks)
# OSTREVAN_JOBS sets the build's parallelism (default: the number of cores).
# ccache is used when it is installed and no compiler launcher is set.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
program_only=0
if [ "${1:-}" = "--program" ]; then program_only=1; shift; fi
targets=${*:-"i686 x86_64"}
jobs=${OSTREVAN_JOBS:-$(nproc 2>/dev/null || echo 2)}
build_type=RelWithAsserts
launcher=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
for t in $targets; do
  case $t in i686|x86_64) ;; *) echo "build: unknown target '$t' (i686 or x86_64)" >&2; exit 2 ;; esac
  dir="$root/build/$t"
  mkdir -p "$root/build"
  if ! grep -qx "CMAKE_BUILD_TYPE:STRING=$build_type" "$dir/CMakeCache.txt" 2>/dev/null; then
    echo "build: configuring $dir ($build_type)"
    cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$t.cmake" \
          -DCMAKE_BUILD_TYPE=$build_type "${launcher[@]}" >"$dir.configure.log" 2>&1 \
      || { cat "$dir.configure.log" >&2; echo "build: configuring $dir failed" >&2; exit 1; }
  fi
  if [ $program_only = 1 ]; then
    cmake --build "$dir" -j "$jobs" --target ostrevan_program_folder
  else
    cmake --build "$dir" -j "$jobs"
  fi
done
