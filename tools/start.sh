#!/usr/bin/env bash
# Installs what is missing, builds the program folder (the program, its skin
# library and help file; no tests), and starts Ostrevan under wine64 in the
# folder build/run, where it keeps its own files (preferences, sessions) from
# one start to the next. Arguments go to the program.
# Uses $DISPLAY; without one it starts an Xvfb of 1280x1024x24 on a free display
# and says which. On a machine without a sound card it starts a sound server of
# its own whose devices keep real time: what the program plays is recorded into
# build/run/played.wav, and its input gives silence (see "Sound" below). When
# the program ends, the Xvfb and the sound server it started and the wineserver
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
pulse_pid=""
record_pid=""
pulse_dir=""
cleanup() {
  if [ $own_prefix = 1 ]; then "$WINESERVER" -k >/dev/null 2>&1 || true; fi
  # parecord completes the WAV header when it is interrupted.
  if [ -n "$record_pid" ]; then kill -INT "$record_pid" 2>/dev/null || true; wait "$record_pid" 2>/dev/null || true; fi
  if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null || true; wait "$pulse_pid" 2>/dev/null || true; fi
  if [ -n "$pulse_dir" ]; then rm -rf "$pulse_dir"; fi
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
# offers no wave device at all and every play and Build Mix is refused. The
# program then gets a PulseAudio server of its own, which keeps time as a card
# does: its wave-out device "Speakers" is a null sink whose monitor parecord records into
# build/run/played.wav from the program's start to its end (rewritten at every
# start); its wave-in device "Line-In" is a null source, silence at the speed of a card,
# and "Monitor of Speakers" records what the program plays. The null sink
# takes no rewinds (norewinds=1): with them, played.wav lost part of every
# play just after its start (a 3 s stream of numbered frames kept its first
# 25 ms, then skipped 0.3 s of it; a 3 s session sounded for 2 s). The
# devices keep one order from start to start, so that device numbers saved in
# the preferences stay valid: Wine lists known devices in the order of the
# identifiers it stored for them, and these are set here in the order the
# server creates the devices (which is the order Wine lists them in at the
# very first start). A machine with a card or a sound server, or a caller's own
# ALSA_CONFIG_PATH, is left alone.
has_sound_output() {
  [ -n "${ALSA_CONFIG_PATH:-}" ] && return 0
  [ -n "${PULSE_SERVER:-}" ] && return 0
  [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pulse/native" ] && return 0
  [ -r /proc/asound/cards ] && grep -q '^ *[0-9]' /proc/asound/cards && return 0
  return 1
}
drivers_key='HKCU\Software\Wine\Drivers'
if ! has_sound_output; then
  played="$run/played.wav"
  # A socket's path is limited to 107 bytes, and a clone's path may be longer.
  pulse_dir=$(mktemp -d /tmp/ostrevan-pulse.XXXXXX)
  export PULSE_SERVER="unix:$pulse_dir/native"
  # The server's own state (cookie, runtime files) stays in its folder.
  HOME="$pulse_dir" XDG_RUNTIME_DIR="$pulse_dir" XDG_CONFIG_HOME="$pulse_dir" \
    pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disable-shm=yes \
      --log-target=stderr --log-level=error \
      -L "module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1" \
      -L "module-null-source source_name=ostrevan_in format=s16le rate=44100 channels=2 description=Line-In" \
      -L "module-null-sink sink_name=ostrevan_out rate=44100 channels=2 norewinds=1 sink_properties=device.description=Speakers" \
      2>"$run/pulseaudio.log" &
  pulse_pid=$!
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "start: the sound server did not start (see $run/pulseaudio.log)" >&2; exit 1; }
  pactl set-default-sink ostrevan_out
  pactl set-default-source ostrevan_in
  parecord --device=ostrevan_out.monitor --file-format=wav --format=s16le --rate=44100 --channels=2 \
    "$played" 2>>"$run/pulseaudio.log" &
  record_pid=$!
  # Wine's pulse driver keeps only about 5 ms of the program's sound in the
  # server and tops it up every 10 ms, so any of its threads waking 5 ms late
  # left the null sink without data: played.wav then held a run of silence
  # within the play (in 10 of 20 plays of a 3 s session on two busy cores, up
  # to 11 runs and 0.12 s in one play), though the program's wave-out
  # queue still held buffers. Asked for 60 ms, the server holds about 45 ms,
  # and 19 of 20 such plays had no silence added (one a run of 11 ms). With
  # the smallest buffers (4 x 128 frames) a play breaks up either way, about
  # 80 times in 3 s, and the server then refills 60 ms at each break: the
  # play's end came before half of it had sounded (before: 97% of it).
  export PULSE_LATENCY_MSEC=60
  "$WINE64" reg add "$drivers_key" /v Audio /d pulse /f >/dev/null 2>&1 || true
  n=1
  for device in "1,ostrevan_in" "0,ostrevan_out" "1,ostrevan_out.monitor"; do
    "$WINE64" reg add "$drivers_key\\winepulse.drv\\devices\\$device" /v guid /t REG_BINARY \
      /d "0${n}54534f0000000000000000000000a${n}" /f >/dev/null 2>&1 || true
    n=$((n + 1))
  done
  echo "start: no sound card here: Ostrevan gets a sound server of its own that keeps real time;"
  echo "start:   what \"Speakers\" plays is recorded into $played (from start to exit),"
  echo "start:   \"Line-In\" records silence (\"Monitor of Speakers\" what is played); choose"
  echo "start:   them in Options > Audio Device Setup and keep them with File > Preferences File > Save Default"
else
  "$WINE64" reg delete "$drivers_key" /v Audio /f >/dev/null 2>&1 || true
fi

cd "$run"
set +e
"$WINE64" ./Ostrevan.exe "$@"
rc=$?
set -e
# Wine's helper processes (explorer, services) outlive the program by a moment:
# wait for them with the prefix's wineserver, then end it (above, on exit).
exit $rc
