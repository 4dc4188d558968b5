#!/usr/bin/env bash
# Fails when a shared fact of Ostrevan gets a second definition or an old
# second name comes back: the engine-state predicates, the stop, the track
# layout, "no position", the warning box, the little-endian words and the
# rate converter's range each have one owner (named below), and the
# program's sources define them there only.
#   tools/check_one_owner.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dirs=(shell session engine editing mixer plugins)
status=0

# name=the one file that defines it
owners=(
  EngineRuns=engine/engine_state.cpp EngineIdle=engine/engine_state.cpp EngineAtRest=engine/engine_state.cpp
  EngineMonitoringInputOnly=engine/engine_state.cpp EngineStreamsAudio=engine/engine_state.cpp
  EngineEditable=engine/engine_state.cpp TapeStyleMonitoring=engine/engine_state.cpp
  EngineStopPending=engine/engine_services.h RaiseEngineStop=engine/engine_services.h
  ConverterRatioInRange=engine/track_streams.cpp
  StageIdle=engine/track_chains.h OnUiThread=shell/worker_threads.cpp ShowWarning=shell/popups.cpp
  ReadLe16=shell/little_endian.h ReadLe32=shell/little_endian.h ReadLeInt32=shell/little_endian.h
  WriteLe16=shell/little_endian.h WriteLe32=shell/little_endian.h
  kInputTracks=session/track_layout.h kRtnTracks=session/track_layout.h kOutputTracks=session/track_layout.h
  kFirstRtnTrack=session/track_layout.h kFirstOutputTrack=session/track_layout.h
  kMixerChannelCount=session/track_layout.h kControlTrack=session/track_layout.h
  kTrackRows=session/track_layout.h kAuxBuses=session/track_layout.h kNoPosition=session/sample_position.h
  ViewTitleBarHeight=shell/popups.cpp FxArg=plugins/plugin_services.h
  GetSampleFormatLayout=session/wave_files.cpp GetPlayableSampleFormat=session/wave_files.cpp
)
for entry in "${owners[@]}"; do
  name=${entry%%=*} owner=${entry#*=}
  # A function head (a body follows on the line, or the line does not end a
  # declaration) or a constant's definition.
  found=$(grep -rnE --include='*.cpp' --include='*.h' \
            "^(static |inline |constexpr )*[A-Za-z_][A-Za-z0-9_:<>*& ]* \*?${name}(\(.*(\{|[^;])\s*$| = )" "${dirs[@]}" |
          grep -v "^${owner}:" || true)
  if [ -n "$found" ]; then
    echo "check_one_owner: $name is defined in $owner; a second definition:"
    echo "$found"
    status=1
  fi
done

# Old second names of those facts.
old='\b(EngineStreams|EngineBusy|MtEngineStreaming|OnSyncUiThread|ShowSessionWarning|ShowMidiWarning|EdlWord|EdlPutWord|EngineNotIdle|RunHoldsTheDevices|kRunInputTracks|kMtInputTrackCount|kMixerInputChannelCount|kRecordTrackCount|kRecordTapSlots|kInputTrackCount|kDynamicsRows|kGainReductionRows|kRunRtnTracks|kRunOutputs|kRunFirstRtn|kRunFirstOutput|kRunChannels|kMixerChannels|kMixerFirstRtnChannel|kMixerFirstOutputChannel|kMixerRtnChannelCount|kMixerOutputChannelCount|kGainChannelCount|kFxChannelPatches|kFxFResPatches|kEqRows|kAuxMasterCount|kMtControlTrack|kLocatePointUnset)\b'
found=$(grep -rnE --include='*.cpp' --include='*.h' "$old" "${dirs[@]}" tests || true)
if [ -n "$found" ]; then
  echo "check_one_owner: an old second name is back (use the owner's name):"
  echo "$found"
  status=1
fi
# Named number spaces: the surface commands (1100-1184) and the host
# block's argument words are named in their owners only, and the words are
# not read by a bare byte offset.
# The lines of the sources that match (grep -E, or -F) outside the owner
# files (an alternation) fail the check, under the message given.
only_in_owner() {
  local how=$1 pattern=$2 owners=$3 message=$4 found
  found=$(grep -rn"$how" --include='*.cpp' --include='*.h' "$pattern" "${dirs[@]}" | grep -vE "^(${owners}):" || true)
  if [ -n "$found" ]; then
    echo "check_one_owner: $message"
    echo "$found"
    status=1
  fi
}
for space in 'kSurface[A-Za-z0-9]+ = (11[0-7][0-9]|118[0-4])\b=mixer/mixer_services.h' \
             'kFxArg[A-Za-z]+ = [0-9]+=plugins/plugin_services.h'; do
  pattern=${space%=*} owner=${space##*=}
  only_in_owner E "$pattern" "$owner" "these names are given in $owner; a second definition:"
done
found=$(grep -rnE --include='*.cpp' --include='*.h' 'FxArg\([0-9]' "${dirs[@]}" tests || true)
if [ -n "$found" ]; then
  echo "check_one_owner: a host-block argument word by number (use its kFxArg name):"
  echo "$found"
  status=1
fi
# The engine predicates written out by hand.
found=$(grep -rnE --include='*.cpp' --include='*.h' \
          'EngineRuns\(\) \|\| CurrentEngineState\.load\(\) != kEngineIdle|!EngineRuns\(\) && CurrentEngineState\.load\(\) == kEngineIdle' \
          "${dirs[@]}" || true)
if [ -n "$found" ]; then
  echo "check_one_owner: an engine predicate written out (use EngineAtRest):"
  echo "$found"
  status=1
fi
# Local copies of the warning box and of Clamp.
found=$(grep -rnE --include='*.cpp' "^(static )?(void|int) Warn\(|^(static )?(inline )?int32_t Clamp\(" "${dirs[@]}" || true)
if [ -n "$found" ]; then
  echo "check_one_owner: a local Warn or Clamp (use ShowWarning, std::clamp):"
  echo "$found"
  status=1
fi
# Warnings of several lines that many readers and writers give are written
# once, in their owner (the export's shorter text is its own).
for text in 'Incorrect File Format!=session/edl_file.h' \
            'Trouble Creating Or Opening File For Write Operation!=shell/shell_services.h|engine/track_export.cpp'; do
  phrase=${text%=*} owner=${text##*=}
  only_in_owner F "\"$phrase" "$owner" "\"$phrase\" is written in ${owner%%|*}; a second copy:"
done
exit $status
