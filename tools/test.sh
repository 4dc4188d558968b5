#!/usr/bin/env bash
# Builds both targets and runs every test of the x86_64 build under wine64,
# with one Xvfb display and one persistent wineserver for the whole run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" i686 x86_64

build="$root/build/x86_64"
export OSTREVAN_TEST_ROOT="$build/test-root"
export OSTREVAN_TEST_SESSION=1
mkdir -p "$OSTREVAN_TEST_ROOT"

xvfb_pid=""
cleanup() {
  WINEPREFIX="$OSTREVAN_TEST_ROOT/wineprefix" wineserver -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
}
trap cleanup EXIT
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
num=$(head -n1 "$fdfile" | tr -dc 0-9); rm -f "$fdfile"
[ -n "$num" ] || { echo "test: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$num"

"$root/tests/wine_run.sh" --prepare
WINEPREFIX="$OSTREVAN_TEST_ROOT/wineprefix" wineserver -p </dev/null >/dev/null 2>&1
cd "$build"
# One test at a time: several tests answer the program's boxes by their caption on
# the one shared desktop, and in parallel one would answer another's box.
ctest --output-on-failure -j 1
