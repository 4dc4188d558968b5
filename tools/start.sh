#!/usr/bin/env bash
# Installs what is missing, builds, and starts Ostrevan under wine64 in the
# program folder build/run (it makes its sub-folders there on first start).
# Uses $DISPLAY; without one it starts an Xvfb of 1280x1024x24 on a free display.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" x86_64
run="$root/build/run"
mkdir -p "$run"
cp -f "$root/build/x86_64/bin/Ostrevan.exe" "$run/"
export WINEPREFIX=${WINEPREFIX:-$root/build/run-wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${DISPLAY:-}" ]; then
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$fdfile" | tr -dc 0-9)"; rm -f "$fdfile"
  echo "start: no display given; Ostrevan runs on Xvfb $DISPLAY"
fi
cd "$run"
exec /usr/lib/wine/wine64 ./Ostrevan.exe "$@"
