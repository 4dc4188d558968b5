#!/usr/bin/env bash
# Runs one Windows program of the x86_64 build under wine64 for the tests.
#
#   tests/wine_run.sh PROGRAM.exe [ARGS...]
#   tests/wine_run.sh --prepare            (only make the template Wine prefix)
#
# Gives the program:
#   - a test root, $OSTREVAN_TEST_ROOT (default: test-root beside the program's
#     bin/); with OSTREVAN_ISOLATED=1 (how ctest runs each test) the root is the
#     test's own and is emptied first;
#   - a Wine prefix of its own: a copy of the template prefix
#     $OSTREVAN_TEMPLATE_PREFIX (default $OSTREVAN_TEST_ROOT/template-prefix),
#     made once with wineboot and the test settings below, so the run has its
#     own wineserver; the copy and its wineserver end with the run;
#   - an X display: an Xvfb of its own ($OSTREVAN_SCREEN, default 1280x1024x24)
#     on a free display number, or the caller's $DISPLAY when one is set and
#     the run is not isolated;
#   - an ALSA configuration whose default PCM writes what is played into
#     $OSTREVAN_TEST_ROOT/audio/default.raw, and three more file PCMs, out2-out4,
#     into audio/out2.raw-out4.raw, which Wine lists as wave-out devices 1-3
#     (or $OSTREVAN_ALSA_CONF when set);
#   - with OSTREVAN_PULSE_INPUT=1: a PulseAudio server of its own whose default
#     source reads the FIFO $OSTREVAN_TEST_ROOT/audio/input.fifo (s16le,
#     44100 Hz, stereo), with Wine's audio going through PulseAudio, so that
#     wave-in device 0 records exactly the bytes written into the FIFO; the
#     FIFO's path is passed on to the program in OSTREVAN_INPUT_FIFO;
#   - with OSTREVAN_SERIAL_PAIR=1: two pairs of connected ptys (socat) as the
#     prefix's COM1 and COM9, and COM2 and COM8, so that what a program writes
#     to COM1 (COM2) is read from COM9 (COM8);
#   - with OSTREVAN_NICE=N: a scheduling priority N lower for all of it;
#   - run by ctest, the build tree under a short link of its own
#     (OSTREVAN_SHORT_LINK=LINK=TREE, made here), its working folder;
#   - run by ctest (OSTREVAN_ISOLATED=1): the processors from its turn's (or
#     from the OSTREVAN_PROCESSOR-th) upwards.
#
# Harness failures are told apart from the test's own: a display or a Wine that
# does not start (in a test's own root, a program that prints nothing within
# OSTREVAN_START_BOUND seconds, default 120), a display that ends during the run, or a program that ends
# having printed nothing at all (it never reached its first test) is reported
# as "wine_run: HARNESS FAILURE: ...", and the harness step is tried once more
# from a fresh display and prefix. Such a failure that stays exits with 125.
# A program that ends by a crash or is stopped after OSTREVAN_RUN_TIMEOUT
# seconds (default 330) has its exit code explained after its output; a
# stopped one also has its threads' stacks written out, its own frames named.
# Nothing started here is left running when the script returns.
set -u

say() { echo "wine_run: $*" >&2; }
die() { say "$*"; exit 125; }

prepare_only=0
if [ "${1:-}" = "--prepare" ]; then prepare_only=1; shift; fi

# Run by ctest, the build tree is named by a short link (OSTREVAN_SHORT_LINK=
# LINK=TREE), through which the program, its test root and its working folder
# are reached: the paths Windows sees are then as short wherever the clone
# lies. The link is (re)made here when it is missing or names another tree,
# by a rename, so that tests starting at once never see it gone.
if [ -n "${OSTREVAN_SHORT_LINK:-}" ]; then
  short_link=${OSTREVAN_SHORT_LINK%%=*} short_tree=${OSTREVAN_SHORT_LINK#*=}
  if [ "$(readlink "$short_link" 2>/dev/null)" != "$short_tree" ]; then
    ln -sfn "$short_tree" "$short_link.$$" && mv -Tf "$short_link.$$" "$short_link" \
      || die "HARNESS FAILURE: cannot link $short_link to the build tree $short_tree"
  fi
  mkdir -p "$short_tree/test-root" && cd "$short_link" || die "HARNESS FAILURE: cannot enter $short_link"
fi
if [ $prepare_only = 0 ] && [ $# -lt 1 ]; then die "usage: wine_run.sh PROGRAM.exe [ARGS...]"; fi

WINE64=""
for w in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)"; do
  if [ -n "$w" ] && [ -x "$w" ]; then WINE64=$w; break; fi
done
[ -n "$WINE64" ] || die "HARNESS FAILURE: wine64 is missing (Debian packages wine and wine64): run tools/install-deps.sh"
WINESERVER=""
for w in "$(command -v wineserver 2>/dev/null)" /usr/lib/wine/wineserver64; do
  if [ -n "$w" ] && [ -x "$w" ]; then WINESERVER=$w; break; fi
done
[ -n "$WINESERVER" ] || die "HARNESS FAILURE: wineserver is missing (Debian package wine): run tools/install-deps.sh"

if [ -z "${OSTREVAN_TEST_ROOT:-}" ]; then
  [ $prepare_only = 0 ] || die "--prepare needs OSTREVAN_TEST_ROOT"
  OSTREVAN_TEST_ROOT=$(cd "$(dirname "$1")/.." && pwd)/test-root
fi
export OSTREVAN_TEST_ROOT
TEMPLATE=${OSTREVAN_TEMPLATE_PREFIX:-$OSTREVAN_TEST_ROOT/template-prefix}
isolated=${OSTREVAN_ISOLATED:-0}
if [ $prepare_only = 0 ] && [ "$isolated" = 1 ]; then
  # One run at a time in a test's own root: a second run of the same test in
  # the same build tree waits rather than empty the root under the first.
  mkdir -p "$(dirname "$OSTREVAN_TEST_ROOT")" || die "HARNESS FAILURE: cannot create $(dirname "$OSTREVAN_TEST_ROOT")"
  exec 8>"$OSTREVAN_TEST_ROOT.lock"
  flock 8
  rm -rf "$OSTREVAN_TEST_ROOT"
fi
mkdir -p "$OSTREVAN_TEST_ROOT/audio" || die "HARNESS FAILURE: cannot create $OSTREVAN_TEST_ROOT"
# A test run by ctest works in its own root: a file a test or the program
# writes by a relative name (an untitled session's undo states, for one)
# lands there, not in a folder the tests running beside it share.
if [ $prepare_only = 0 ] && [ "$isolated" = 1 ]; then
  cd "$OSTREVAN_TEST_ROOT" || die "HARNESS FAILURE: cannot enter $OSTREVAN_TEST_ROOT"
fi

# With OSTREVAN_NICE=N the run and all it starts (Xvfb, the wineserver, the
# program) take a lower scheduling priority: how ctest runs every test but
# the real-time ones, which stream through the wave devices beside them.
if [ -n "${OSTREVAN_NICE:-}" ]; then renice -n "$OSTREVAN_NICE" -p $$ >/dev/null 2>&1 || true; fi

# Ostrevan keeps every thread of its own on the lowest processor its process
# may use. Tests run by ctest take the processors in turn, each the
# processors from its own upwards, so that the programs of the tests that run
# at once are spread over the machine instead of all sharing the first; with
# OSTREVAN_PROCESSOR=K a test takes the K-th processor (counted round) instead
# of its turn: how the real-time tests' two lanes keep to a processor each.
if [ $prepare_only = 0 ] && [ "$isolated" = 1 ] && command -v taskset >/dev/null 2>&1; then
  cpus=()
  for part in $(taskset -pc $$ 2>/dev/null | sed 's/.*: //; s/,/ /g'); do
    if [ "${part#*-}" != "$part" ]; then cpus+=($(seq "${part%-*}" "${part#*-}")); else cpus+=("$part"); fi
  done
  if [ ${#cpus[@]} -gt 1 ]; then
    if [ -n "${OSTREVAN_PROCESSOR:-}" ]; then
      turn=$OSTREVAN_PROCESSOR
    else
      turn_file="$(dirname "$OSTREVAN_TEST_ROOT")/processor-turn"
      turn=$( (flock 9; n=$(cat "$turn_file" 2>/dev/null || echo 0); echo $((n + 1)) > "$turn_file"; echo "$n") 9>"$turn_file.lock")
    fi
    first=$(( ${turn:-0} % ${#cpus[@]} ))
    taskset -pc "$(IFS=,; echo "${cpus[*]:$first}")" $$ >/dev/null 2>&1 || true
  fi
fi

export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono, no Gecko, and no menu builder (it turns the Start Menu's links into
# desktop entries of the host: nothing a test reads, a process at every start).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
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

# --- What this run starts, and how it ends --------------------------------
xvfb_pid=""
pulse_pid=""
prefix=""
out=""
stop_display() {
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
  xvfb_pid=""
  [ -z "${xvfb_fdfile:-}" ] || rm -f "$xvfb_fdfile"
  xvfb_fdfile=""
}
stop_pulse() {
  [ -z "$pulse_pid" ] || { kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; }
  pulse_pid=""
}
stop_prefix() {
  if [ -n "$prefix" ]; then
    WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1
    rm -rf "$prefix"
  fi
  prefix=""
}
serial_pid=""
stop_serial() {
  local p
  for p in $serial_pid; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  serial_pid=""
}
run_pid="" watch_pid=""
cleanup() {
  [ -z "$run_pid" ] || { kill "$run_pid" 2>/dev/null; wait "$run_pid" 2>/dev/null; }
  [ -z "$watch_pid" ] || { kill "$watch_pid" 2>/dev/null; wait "$watch_pid" 2>/dev/null; }
  [ -z "$out" ] || { cat "$out"; rm -f "$out"; }
  stop_serial; stop_pulse; stop_prefix; stop_display
}
trap cleanup EXIT
trap 'exit 130' INT TERM

own_display=0
if [ "$isolated" = 1 ] || [ -z "${DISPLAY:-}" ]; then own_display=1; fi
# Xvfb is started (launch_display) and then waited for (await_display)
# separately, so that the prefix is copied while the server starts up. No
# GLX: nothing here draws with OpenGL, and loading it is half the server's
# start.
xvfb_fdfile=""
launch_display() {
  command -v Xvfb >/dev/null 2>&1 || die "HARNESS FAILURE: Xvfb is missing (Debian package xvfb): run tools/install-deps.sh"
  xvfb_fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${OSTREVAN_SCREEN:-1280x1024x24}" -nolisten tcp -noreset -extension GLX 3>"$xvfb_fdfile" \
    >"$OSTREVAN_TEST_ROOT/xvfb.log" 2>&1 8>&- &
  xvfb_pid=$!
}
await_display() {
  local i
  for i in $(seq 1 1000); do
    [ -s "$xvfb_fdfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.02
  done
  local num; num=$(head -n1 "$xvfb_fdfile" | tr -dc 0-9); rm -f "$xvfb_fdfile"; xvfb_fdfile=""
  if [ -z "$num" ]; then
    say "HARNESS FAILURE: Xvfb did not start (see $OSTREVAN_TEST_ROOT/xvfb.log)"
    stop_display
    return 1
  fi
  export DISPLAY=":$num"
}
start_display() { launch_display; await_display; }

# The template prefix, made once under a lock; remade when Wine changes.
wine_version=$("$WINE64" --version 2>/dev/null)
template_marker="$TEMPLATE/.ostrevan-template-2"
make_template() {
  (
    flock 9
    [ -f "$template_marker" ] && [ "$(cat "$template_marker")" = "$wine_version" ] && exit 0
    rm -rf "$TEMPLATE"
    export WINEPREFIX="$TEMPLATE"
    "$WINE64" wineboot -i >/dev/null 2>&1 || exit 1
    "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 || exit 1
    # No window manager runs under Xvfb: unmanaged windows close without Wine's
    # two-second wait for one.
    "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || exit 1
    # The further ALSA PCMs as wave-out devices 1-3.
    "$WINE64" reg add 'HKCU\Software\Wine\Drivers\winealsa.drv' /v ALSAOutputDevices /t REG_MULTI_SZ \
      /d 'out2\0out3\0out4' /f >/dev/null 2>&1 || exit 1
    # Services that every Wine start would otherwise start one after another
    # (event log, network interfaces, Plug and Play with its HID and USB
    # buses) start only when asked for: no test needs them at start, and they
    # are most of the processor time a run's start takes.
    local service
    for service in Eventlog NDIS nsiproxy PlugPlay; do
      "$WINE64" reg add "HKLM\\System\\CurrentControlSet\\Services\\$service" /v Start /t REG_DWORD /d 3 /f \
        >/dev/null 2>&1 || exit 1
    done
    "$WINESERVER" -w
    echo "$wine_version" > "$template_marker"
  ) 9>"$TEMPLATE.lock" 8>&-
}

# A copy of the template: the big sub-folders of the Windows folder (system32,
# winsxs, ...: Wine's own files, never written in place) as hard links; the
# files at the Windows folder's top (win.ini, system.ini, which a program may
# rewrite), the registry and the rest as copies. The copy never updates
# itself, so it cannot write through the links.
copy_template() {
  prefix="$OSTREVAN_TEST_ROOT/wineprefix.$$"
  if [ -e "$prefix" ]; then
    WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1
    rm -rf "$prefix"
  fi
  mkdir -p "$prefix/drive_c/windows" || return 1
  # A process costs tens of milliseconds here: one cp for the copies, one for
  # the links.
  local copies=() links=() entry part
  for entry in "$TEMPLATE"/* "$TEMPLATE"/.[!.]*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in
      drive_c|wineserver) ;;
      *) copies+=("$entry") ;;
    esac
  done
  cp -a "${copies[@]}" "$prefix/" || return 1
  copies=()
  local windows_top=()
  for entry in "$TEMPLATE"/drive_c/*; do
    [ "${entry##*/}" = windows ] || { copies+=("$entry"); continue; }
    for part in "$entry"/*; do
      if [ -d "$part" ] && [ ! -L "$part" ]; then links+=("$part"); else windows_top+=("$part"); fi
    done
  done
  [ ${#copies[@]} = 0 ] || cp -a "${copies[@]}" "$prefix/drive_c/" || return 1
  [ ${#windows_top[@]} = 0 ] || cp -a "${windows_top[@]}" "$prefix/drive_c/windows/" || return 1
  [ ${#links[@]} = 0 ] || cp -al "${links[@]}" "$prefix/drive_c/windows/" || return 1
  echo disable > "$prefix/.update-timestamp"
}

# Starts the prefix's wineserver (kept until the run ends). Whether Wine
# starts a program in it is seen from the program itself (below): a probe
# program of its own would cost every run a second Wine process start.
start_wine() {
  export WINEPREFIX="$prefix"
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 8>&- || { say "HARNESS FAILURE: the wineserver did not start in $prefix"; return 1; }
  if [ "${OSTREVAN_PULSE_INPUT:-}" = 1 ]; then
    "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1 \
      || { say "HARNESS FAILURE: cannot switch Wine's audio to PulseAudio"; return 1; }
  fi
}

# PulseAudio with a pipe source for known input (it makes the FIFO itself and
# refuses one that exists).
start_pulse() {
  [ "${OSTREVAN_PULSE_INPUT:-}" = 1 ] || return 0
  command -v pulseaudio >/dev/null 2>&1 || die "HARNESS FAILURE: pulseaudio is missing (Debian packages pulseaudio, pulseaudio-utils)"
  export XDG_RUNTIME_DIR="$OSTREVAN_TEST_ROOT/pulse-runtime"
  rm -rf "$XDG_RUNTIME_DIR"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  local fifo="$OSTREVAN_TEST_ROOT/audio/input.fifo"
  rm -f "$fifo"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes -L module-native-protocol-unix \
    -L "module-pipe-source source_name=ins file=$fifo format=s16le rate=44100 channels=2" \
    -L "module-null-sink sink_name=outs" >"$OSTREVAN_TEST_ROOT/pulseaudio.log" 2>&1 8>&- &
  pulse_pid=$!
  for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && [ -p "$fifo" ] && break; sleep 0.1; done
  if ! pactl set-default-source ins >/dev/null 2>&1; then
    say "HARNESS FAILURE: PulseAudio did not start (see $OSTREVAN_TEST_ROOT/pulseaudio.log)"
    stop_pulse
    return 1
  fi
  export OSTREVAN_INPUT_FIFO="$fifo"
}

# With OSTREVAN_SERIAL_PAIR=1: COM1 and COM9 of the prefix are the two ends
# of one pty pair, COM2 and COM8 of another.
start_serial() {
  [ "${OSTREVAN_SERIAL_PAIR:-}" = 1 ] || return 0
  # Wine's mount manager sets the prefix's COM links to the machine's serial
  # devices when the prefix's first program starts: it runs first here, so
  # that the links below stay.
  local said="$OSTREVAN_TEST_ROOT/wine-probe.txt"
  timeout -k 5 120 "$WINE64" cmd.exe /c echo wine-ready </dev/null >"$said" 2>&1 8>&-
  if ! tr -d '\r' <"$said" | grep -qx wine-ready; then
    said=$(head -c 300 "$said")
    say "HARNESS FAILURE: Wine did not start in $prefix (it said: $said)"
    return 1
  fi
  command -v socat >/dev/null 2>&1 || { say "HARNESS FAILURE: socat is missing (Debian package socat): run tools/install-deps.sh"; return 1; }
  local dir="$OSTREVAN_TEST_ROOT/serial" pair a b
  rm -rf "$dir"; mkdir -p "$dir"
  serial_pid=""
  for pair in "com1 com9" "com2 com8"; do
    read -r a b <<<"$pair"
    socat pty,raw,echo=0,ignoreeof,link="$dir/$a" pty,raw,echo=0,ignoreeof,link="$dir/$b" </dev/null >/dev/null 2>&1 8>&- &
    serial_pid="$serial_pid $!"
    for _ in $(seq 1 100); do [ -e "$dir/$a" ] && [ -e "$dir/$b" ] && break; sleep 0.1; done
    [ -e "$dir/$a" ] && [ -e "$dir/$b" ] || { say "HARNESS FAILURE: socat made no pty pair"; return 1; }
    ln -sfn "$(readlink "$dir/$a")" "$prefix/dosdevices/$a" && ln -sfn "$(readlink "$dir/$b")" "$prefix/dosdevices/$b" || return 1
  done
}

# Display, prefix, Wine, PulseAudio and the serial pair for one attempt; 1 on a harness failure.
set_up() {
  if [ $own_display = 1 ] && [ -z "$xvfb_pid" ]; then launch_display; fi
  copy_template || { say "HARNESS FAILURE: cannot copy the template prefix $TEMPLATE"; return 1; }
  if [ -n "$xvfb_fdfile" ]; then await_display || return 1; fi
  start_wine || return 1
  start_pulse || return 1
  start_serial || return 1
}
tear_down() { stop_serial; stop_pulse; stop_prefix; [ $own_display = 0 ] || stop_display; }

if [ $own_display = 1 ]; then launch_display; fi
# wineboot, which makes the template, wants the display.
if [ -n "$xvfb_fdfile" ] && ! { [ -f "$template_marker" ] && [ "$(cat "$template_marker")" = "$wine_version" ]; }; then
  await_display || { launch_display; await_display; } || die "HARNESS FAILURE: no X display"
fi
if ! make_template; then
  say "HARNESS FAILURE: cannot create the template Wine prefix $TEMPLATE; trying once more"
  rm -f "$template_marker"
  make_template || die "HARNESS FAILURE: cannot create the template Wine prefix $TEMPLATE"
fi
[ $prepare_only = 1 ] && exit 0

# What an exit code says, for a program that ended before GoogleTest's summary.
explain_exit() {
  case $1 in
    124) echo "stopped after ${run_limit} s (OSTREVAN_RUN_TIMEOUT)" ;;
    137) echo "killed" ;;
    3) echo "abort() or a failed assert" ;;
    5) echo "likely an access violation (0xC0000005)" ;;
    253) echo "likely a stack overflow (0xC00000FD)" ;;
    *) echo "exit code $1" ;;
  esac
}

# The threads of a program that ran out of time, and of the programs it
# started from its folder (an end-to-end test's Ostrevan), with their own
# frames named (function, file and line), so that a hang can be read from the
# test's output. winedbg attaches to each process of the prefix; the lines of
# Wine's own processes are left out.
dump_threads() {
  local bin winbin dump pairs names mod exe base
  bin=$(cd "$(dirname "$prog")" && pwd)
  winbin="Z:$(echo "$bin" | tr / '\\')\\"
  dump=$(mktemp "$OSTREVAN_TEST_ROOT/threads.XXXXXX")
  pairs=$dump.pairs names=$dump.names
  echo "wine_run: the threads of $prog and of the programs it started, after ${run_limit} s:"
  timeout -k 5 60 "$WINE64" winedbg --command "bt all" </dev/null 2>/dev/null 8>&- |
    WINBIN=$winbin awk '/^Backtracing for thread/ {keep = index($0, ENVIRON["WINBIN"]) > 0} keep' >"$dump"
  # Each frame in a program of the folder reads "in MODULE (+0xOFFSET)";
  # addr2line gives each address its function and its place, in order.
  grep -o 'in [A-Za-z0-9_]* (+0x[0-9a-f]*)' "$dump" | sed 's/^in \(.*\) (+\(0x[0-9a-f]*\))$/\1 \2/' | sort -u >"$pairs"
  : >"$names"
  for mod in $(awk '{print $1}' "$pairs" | sort -u); do
    exe=$bin/$mod.exe
    base=$(x86_64-w64-mingw32-objdump -p "$exe" 2>/dev/null | awk '$1 == "ImageBase" {print $2; exit}')
    [ -n "$base" ] || continue
    awk -v m="$mod" '$1 == m' "$pairs" >"$pairs.one"
    while read -r _ off; do printf '0x%x\n' $((0x$base + off)); done <"$pairs.one" |
      xargs x86_64-w64-mingw32-addr2line -f -C -e "$exe" 2>/dev/null |
      awk 'NR % 2 == 1 {f = $0} NR % 2 == 0 {sub(/.*\//, ""); print f " " $0}' | paste -d ' ' "$pairs.one" - >>"$names"
  done
  awk 'FILENAME == ARGV[1] {k = $1 " " $2; name[k] = substr($0, length(k) + 2); next}
       {line = $0
        if (match(line, /in [A-Za-z0-9_]+ \(\+0x[0-9a-f]+\)/)) {
          k = substr(line, RSTART + 3, RLENGTH - 4); sub(/ \(\+/, " ", k)
          if (k in name) line = line "  " name[k]
        }
        print line}' "$names" "$dump"
  rm -f "$dump" "$pairs" "$pairs.one" "$names"
}

prog=$1; shift
run_limit=${OSTREVAN_RUN_TIMEOUT:-330}
attempt=1
while :; do
  if ! set_up; then
    tear_down
    [ $attempt = 1 ] || die "HARNESS FAILURE: the test environment could not be set up twice; $prog did not run"
    say "setting up the test environment again"
    attempt=2; continue
  fi
  # The program's output goes through a file: Wine's service processes that the
  # program starts (winedevice, explorer) inherit its standard handles and
  # outlive it, and would hold a pipe to the caller (ctest) open.
  out=$(mktemp "$OSTREVAN_TEST_ROOT/output.XXXXXX")
  # In the background, so that a signal to this script is handled at once.
  # The bound is kept by a watcher of its own, which first writes out where
  # the program's threads stand; timeout's own bound only backs it up.
  timeout -k 10 "$((run_limit + 90))" "$WINE64" "$prog" "$@" </dev/null >"$out" 2>&1 8>&- &
  run_pid=$!
  (
    for _ in $(seq 1 "$run_limit"); do
      kill -0 "$run_pid" 2>/dev/null || exit 0
      sleep 1
    done
    kill -0 "$run_pid" 2>/dev/null || exit 0
    dump_threads >"$out.threads" 2>&1
    : >"$out.timedout"
    # The program and whatever it started end with their wineserver.
    "$WINESERVER" -k >/dev/null 2>&1
  ) 8>&- &
  watch_pid=$!
  # A test program prints its first line as soon as it runs: nothing within
  # the bound means that Wine did not start it (a hung start, which would
  # otherwise take the whole run's time).
  start_hung=0
  if [ "$isolated" = 1 ]; then
    for _ in $(seq 1 "$((${OSTREVAN_START_BOUND:-120} * 5))"); do
      [ -s "$out" ] && break
      kill -0 "$run_pid" 2>/dev/null || break
      sleep 0.2
    done
    if [ ! -s "$out" ] && kill -0 "$run_pid" 2>/dev/null; then
      start_hung=1
      kill "$run_pid" 2>/dev/null
    fi
  fi
  wait $run_pid
  rc=$?
  run_pid=""
  wait $watch_pid 2>/dev/null
  watch_pid=""
  [ -e "$out.timedout" ] && rc=124
  display_lost=0
  if [ -n "$xvfb_pid" ] && ! kill -0 "$xvfb_pid" 2>/dev/null; then display_lost=1; fi
  cat "$out"
  printed=$(stat -c %s "$out" 2>/dev/null || echo 0)
  [ -s "$out.threads" ] && cat "$out.threads"
  rm -f "$out" "$out.threads" "$out.timedout"; out=""
  tear_down
  harness=""
  if [ $display_lost = 1 ]; then
    harness="the X display $DISPLAY ended during the run"
  elif [ $start_hung = 1 ]; then
    harness="Wine did not start $prog within ${OSTREVAN_START_BOUND:-120} s"
  elif [ "$printed" = 0 ] && [ $rc != 0 ]; then
    harness="$prog ended ($(explain_exit $rc)) having printed nothing: it never reached its first test"
  fi
  if [ -n "$harness" ]; then
    [ $attempt = 1 ] || die "HARNESS FAILURE: $harness (twice)"
    say "HARNESS FAILURE: $harness; running it again in a fresh environment"
    attempt=2; continue
  fi
  break
done
if [ $rc != 0 ]; then
  say "$prog ended with $(explain_exit $rc)"
fi
exit $rc
