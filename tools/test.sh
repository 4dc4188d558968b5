#!/usr/bin/env bash
# Builds both targets and runs every test of the x86_64 build under wine64, in
# parallel: each test file runs with its own Xvfb display, Wine prefix copy and
# wineserver (tests/wine_run.sh), so no test sees another's windows or devices.
#   tools/test.sh [ctest arguments, e.g. -R wave_devices]
# OSTREVAN_TEST_JOBS sets how many tests run at once (default: twice the number of cores).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
# Each shared fact keeps one definition and one name (a grep, seconds).
"$root/tools/check_one_owner.sh"
"$root/tools/build.sh" i686 x86_64
# The tests start displays of their own; a display of the caller's is not used.
unset DISPLAY
cd "$root/build/x86_64"
# A test spends much of its time waiting on Wine, its display and the
# program's windows, so more tests run at once than there are cores.
cores=$(nproc 2>/dev/null || echo 2)
jobs=${OSTREVAN_TEST_JOBS:-$((cores * 2))}
# One list: the real-time device tests, one at a time (their lock) and begun
# first, beside the rest, which run at a lower priority (tests/CMakeLists.txt).
exec ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
