#!/usr/bin/env bash
# Installs what is missing, builds the program folder (the program, its skin
# library and help file; no tests), and starts Ostrevan under wine64 in the
# folder build/run, where it keeps its own files (preferences, sessions) from
# one start to the next. Arguments go to the program.
# Uses $DISPLAY; without one it starts an Xvfb of 1280x1024x24 on a free display
# and says which. On a machine without a sound card the output device writes
# into build/run/played.wav (see "Sound" below). When the program ends, the Xvfb it started and the wineserver
# of its own Wine prefix (build/run-wineprefix, unless WINEPREFIX is set) end too.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" --program x86_64

run="$root/build/run"
mkdir -p "$run"
cp -Rf "$root/build/x86_64/program/." "$run/"

own_prefix=0
if [ -z "${WINEPREFIX:-}" ]; then export WINEPREFIX="$root/build/run-wineprefix"; own_prefix=1; fi
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE64=/usr/lib/wine/wine64
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

xvfb_pid=""
cleanup() {
  if [ $own_prefix = 1 ]; then "$WINESERVER" -k >/dev/null 2>&1 || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
  num=$(head -n1 "$fdfile" | tr -dc 0-9); rm -f "$fdfile"
  [ -n "$num" ] || { echo "start: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$num"
  echo "start: no display given; Ostrevan runs on Xvfb $DISPLAY"
fi

# Windows. No window manager runs on the Xvfb started here, and Wine would
# wait two seconds for one at every window the program hides, so that a close
# took a quarter of a minute: Wine places Ostrevan's windows itself there, as
# in the tests' prefix. On a display of the caller's its window manager does.
x11_key='HKCU\Software\Wine\AppDefaults\Ostrevan.exe\X11 Driver'
if [ -n "$xvfb_pid" ]; then
  "$WINE64" reg add "$x11_key" /v Managed /d N /f >/dev/null 2>&1 || true
else
  "$WINE64" reg delete "$x11_key" /v Managed /f >/dev/null 2>&1 || true
fi

# Sound. Without a sound card (and no sound server a desktop would run), Wine
# offers no wave device at all and every play and Build Mix is refused; so the
# program gets one ALSA device that writes what it plays into a WAV file,
# build/run/played.wav, rewritten at every play. A machine with a card, or a
# caller's own ALSA_CONFIG_PATH, is left alone.
has_sound_output() {
  [ -n "${ALSA_CONFIG_PATH:-}" ] && return 0
  [ -n "${PULSE_SERVER:-}" ] && return 0
  [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pulse/native" ] && return 0
  [ -r /proc/asound/cards ] && grep -q '^ *[0-9]' /proc/asound/cards && return 0
  return 1
}
if ! has_sound_output; then
  played="$run/played.wav"
  conf="$run/alsa-played-wav.conf"
  printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav" }\n' "$played" > "$conf"
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$conf"
  echo "start: no sound card here: the wave device \"Out: default\" writes what Ostrevan plays into"
  echo "start:   $played (rewritten at every play); choose it for Out-Device 1 in"
  echo "start:   Options > Audio Device Setup, and keep it with File > Preferences File > Save Default"
fi

cd "$run"
set +e
"$WINE64" ./Ostrevan.exe "$@"
rc=$?
set -e
# Wine's helper processes (explorer, services) outlive the program by a moment:
# wait for them with the prefix's wineserver, then end it (above, on exit).
exit $rc
