#!/usr/bin/env bash
# Builds both targets and runs every test of the x86_64 build under wine64, in
# parallel: each test file runs with its own Xvfb display, Wine prefix copy and
# wineserver (tests/wine_run.sh), so no test sees another's windows or devices.
#   tools/test.sh [ctest arguments, e.g. -R wave_devices]
# OSTREVAN_TEST_JOBS sets how many tests run at once (default: two more than the number of cores).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
# Each shared fact keeps one definition and one name (a grep, seconds).
"$root/tools/check_one_owner.sh"
# The i686 build, which nothing here can run, is built beside the x86_64 build
# and the tests at the lowest priority: it takes the processor time they leave
# idle (their links, their waits on Wine) instead of time of its own.
mkdir -p "$root/build"
i686_log="$root/build/i686.build.log"
echo "test: building i686 beside the x86_64 build and the tests (log: $i686_log)"
# A process group of its own (to stop it with), in this session: a session of
# its own would be scheduled as a group of its own, beside this one, whatever
# its priority.
set -m
nice -n 19 "$root/tools/build.sh" i686 >"$i686_log" 2>&1 &
i686_build=$!
set +m
trap 'kill -- -$i686_build 2>/dev/null || true' EXIT
"$root/tools/build.sh" x86_64
# The tests start displays of their own; a display of the caller's is not used.
unset DISPLAY
cd "$root/build/x86_64"
# A test spends much of its time waiting on Wine, its display and the
# program's windows, so more tests run at once than there are cores: two more,
# which keeps the processors busy without loading a large machine so far that
# the real-time tests' devices starve (the two real-time lanes set the run's
# length on any machine of more than two cores).
cores=$(nproc 2>/dev/null || echo 2)
jobs=${OSTREVAN_TEST_JOBS:-$((cores + 2))}
# One list: the real-time device tests, in two lanes of one test at a time,
# begun first, beside the rest, which run at a lower priority
# (tests/CMakeLists.txt).
status=0
ctest --output-on-failure --no-tests=error -j "$jobs" "$@" || status=$?
if wait $i686_build; then
  echo "test: the i686 build is complete"
else
  tail -n 40 "$i686_log" >&2
  echo "test: the i686 build failed (its whole log: $i686_log)" >&2
  status=1
fi
trap - EXIT
exit $status
