#!/usr/bin/env bash
# Runs one Windows program of the x86_64 build under wine64 for the tests.
#
#   tests/wine_run.sh PROGRAM.exe [ARGS...]
#   tests/wine_run.sh --prepare            (only make the Wine prefix)
#
# Gives the program:
#   - a private Wine prefix, $OSTREVAN_TEST_ROOT/wineprefix, created once and reused
#     (creation is serialised with a lock so parallel tests share one prefix);
#   - an X display: the caller's $DISPLAY, or an Xvfb of its own
#     ($OSTREVAN_SCREEN, default 1280x1024x24) on a free display number, stopped after;
#   - an ALSA configuration whose default PCM writes what is played into
#     $OSTREVAN_TEST_ROOT/audio/default.raw, and three more file PCMs, out2-out4,
#     into audio/out2.raw-out4.raw, which Wine lists as wave-out devices 1-3
#     (or $OSTREVAN_ALSA_CONF when set);
#   - with OSTREVAN_PULSE_INPUT=1 (a test in a prefix of its own): a PulseAudio
#     server of its own whose default source reads the FIFO
#     $OSTREVAN_TEST_ROOT/audio/input.fifo (s16le, 44100 Hz, stereo), with Wine's
#     audio going through PulseAudio, so that wave-in device 0 records exactly
#     the bytes written into the FIFO; the FIFO's path is passed on to the program
#     in OSTREVAN_INPUT_FIFO. The server is ended with the run.
# OSTREVAN_TEST_ROOT defaults to the folder test-root beside the program's bin/.
# OSTREVAN_PRIVATE_PREFIX=1 marks a prefix used by this one run: its wineserver
# is ended afterwards.
# When tools/test.sh runs the suite it holds the display and a persistent
# wineserver for the whole run (OSTREVAN_TEST_SESSION=1); on its own this script
# cleans up its Xvfb and the prefix's wineserver before it returns.
set -u

die() { echo "wine_run: $*" >&2; exit 125; }

prepare_only=0
if [ "${1:-}" = "--prepare" ]; then prepare_only=1; shift; fi
if [ $prepare_only = 0 ] && [ $# -lt 1 ]; then die "usage: wine_run.sh PROGRAM.exe [ARGS...]"; fi

WINE64=""
for w in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)"; do
  if [ -n "$w" ] && [ -x "$w" ]; then WINE64=$w; break; fi
done
[ -n "$WINE64" ] || die "wine64 is missing (Debian packages wine and wine64): run tools/install-deps.sh"
WINESERVER=""
for w in "$(command -v wineserver 2>/dev/null)" /usr/lib/wine/wineserver64; do
  if [ -n "$w" ] && [ -x "$w" ]; then WINESERVER=$w; break; fi
done
[ -n "$WINESERVER" ] || die "wineserver is missing (Debian package wine): run tools/install-deps.sh"

if [ -z "${OSTREVAN_TEST_ROOT:-}" ]; then
  [ $prepare_only = 0 ] || die "--prepare needs OSTREVAN_TEST_ROOT"
  OSTREVAN_TEST_ROOT=$(cd "$(dirname "$1")/.." && pwd)/test-root
fi
export OSTREVAN_TEST_ROOT
mkdir -p "$OSTREVAN_TEST_ROOT/audio" || die "cannot create $OSTREVAN_TEST_ROOT"

export WINEPREFIX="$OSTREVAN_TEST_ROOT/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export GTEST_COLOR=no

# The ALSA file device behind Wine's wave devices.
alsa_conf="$OSTREVAN_TEST_ROOT/test-alsa.conf"
if [ -n "${OSTREVAN_ALSA_CONF:-}" ]; then
  alsa_conf=$OSTREVAN_ALSA_CONF
elif ! grep -q '^pcm.out4 ' "$alsa_conf" 2>/dev/null; then
  {
    echo "pcm.!default { type file; slave.pcm \"null\"; file \"$OSTREVAN_TEST_ROOT/audio/default.raw\"; format \"raw\" }"
    for n in 2 3 4; do
      echo "pcm.out$n { type file; slave.pcm \"null\"; file \"$OSTREVAN_TEST_ROOT/audio/out$n.raw\"; format \"raw\" }"
    done
  } > "$alsa_conf.tmp"
  mv "$alsa_conf.tmp" "$alsa_conf"
fi
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$alsa_conf"

# Our own display when none is given.
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    [ "${OSTREVAN_TEST_SESSION:-}" = 1 ] || "$WINESERVER" -k >/dev/null 2>&1
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT
start_xvfb() {
  command -v Xvfb >/dev/null 2>&1 || die "Xvfb is missing (Debian package xvfb): run tools/install-deps.sh"
  local fdfile; fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${OSTREVAN_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$fdfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  local num; num=$(head -n1 "$fdfile" | tr -dc 0-9); rm -f "$fdfile"
  [ -n "$num" ] || die "Xvfb did not start"
  export DISPLAY=":$num"
}
if [ -z "${DISPLAY:-}" ]; then start_xvfb; fi

# The prefix, made once.
(
  flock 9
  if [ ! -f "$WINEPREFIX/.ostrevan-ready-2" ]; then
    "$WINE64" wineboot -i >/dev/null 2>&1 || exit 1
    "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 || exit 1
    # No window manager runs under Xvfb: unmanaged windows close without Wine's
    # two-second wait for one.
    "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || exit 1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.ostrevan-ready-2"
  fi
  if [ ! -f "$WINEPREFIX/.ostrevan-ready-3" ]; then
    # The further ALSA PCMs as wave-out devices 1-3.
    "$WINE64" reg add 'HKCU\Software\Wine\Drivers\winealsa.drv' /v ALSAOutputDevices /t REG_MULTI_SZ \
      /d 'out2\0out3\0out4' /f >/dev/null 2>&1 || exit 1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.ostrevan-ready-3"
  fi
  if [ "${OSTREVAN_PULSE_INPUT:-}" = 1 ] && [ ! -f "$WINEPREFIX/.ostrevan-pulse" ]; then
    "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1 || exit 1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.ostrevan-pulse"
  fi
) 9>"$OSTREVAN_TEST_ROOT/wineprefix.lock" || die "cannot create the Wine prefix $WINEPREFIX"

[ $prepare_only = 1 ] && exit 0

# The program's output goes through a file: Wine's service processes that the
# program starts (winedevice, explorer) inherit its standard handles and outlive
# it, and would hold a pipe to the caller (ctest) open.
# PulseAudio with a pipe source for known input (it makes the FIFO itself and
# refuses one that exists).
pulse_pid=""
if [ "${OSTREVAN_PULSE_INPUT:-}" = 1 ]; then
  command -v pulseaudio >/dev/null 2>&1 || die "pulseaudio is missing (Debian packages pulseaudio, pulseaudio-utils)"
  export XDG_RUNTIME_DIR="$OSTREVAN_TEST_ROOT/pulse-runtime"
  rm -rf "$XDG_RUNTIME_DIR"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  fifo="$OSTREVAN_TEST_ROOT/audio/input.fifo"
  rm -f "$fifo"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes -L module-native-protocol-unix \
    -L "module-pipe-source source_name=ins file=$fifo format=s16le rate=44100 channels=2" \
    -L "module-null-sink sink_name=outs" >"$OSTREVAN_TEST_ROOT/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && [ -p "$fifo" ] && break; sleep 0.1; done
  pactl set-default-source ins >/dev/null 2>&1 || die "PulseAudio did not start (see $OSTREVAN_TEST_ROOT/pulseaudio.log)"
  export OSTREVAN_INPUT_FIFO="$fifo"
fi
stop_pulse() { [ -z "$pulse_pid" ] || { kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; }; }

prog=$1; shift
out=$(mktemp "$OSTREVAN_TEST_ROOT/output.XXXXXX")
show_output() { [ -f "$out" ] && cat "$out" && rm -f "$out"; }
trap 'show_output; stop_pulse; exit 130' INT TERM
"$WINE64" "$prog" "$@" </dev/null >"$out" 2>&1
rc=$?
show_output
stop_pulse
# A private prefix (one test alone) ends with its test: nothing of it is left running.
if [ "${OSTREVAN_PRIVATE_PREFIX:-}" = 1 ]; then "$WINESERVER" -k >/dev/null 2>&1; fi
exit $rc
