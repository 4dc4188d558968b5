#!/usr/bin/env bash
# Builds both targets and runs every test of the x86_64 build under wine64, in
# parallel: each test file runs with its own Xvfb display, Wine prefix copy and
# wineserver (tests/wine_run.sh), so no test sees another's windows or devices.
#   tools/test.sh [ctest arguments, e.g. -R wave_devices]
# OSTREVAN_TEST_JOBS sets how many tests run at once (default: the number of cores).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
# Each shared fact keeps one definition and one name (a grep, seconds).
"$root/tools/check_one_owner.sh"
"$root/tools/build.sh" i686 x86_64
# The tests start displays of their own; a display of the caller's is not used.
unset DISPLAY
cd "$root/build/x86_64"
jobs=${OSTREVAN_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ $# -gt 0 ]; then
  exec ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
fi
# Everything but the real-time device tests, in parallel; then those, one at a
# time, so that no other test takes the processors their engine threads need.
ctest --output-on-failure --no-tests=error -j "$jobs" -LE realtime
exec ctest --output-on-failure --no-tests=error -L realtime
