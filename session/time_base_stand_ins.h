// What the time base, the tempo map and the time displays use of the other
// subsystems, with the final names and signatures. The bodies in
// time_base_stand_ins.cpp stand in until the owning code lands; each group
// names its owner. Threads: as the owning code says.
#pragma once
#include "session/edl_undo.h"
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "session/time_base.h"
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/shell_stand_ins.h"
#include "shell/critical_sections.h"
#include "shell/drawing_helpers.h"
#include "shell/text_entry.h"
#include "engine/engine_state.h"

// --- Shell: text entry and LED digits ---

// --- Shell: shared locks (created with the others at start-up) ---

// --- Shell: preferences (defaults of a new tempo map) ---
void ReadPreferredTempoDefaults(int32_t* tempo, int32_t* numerator, int32_t* denominator, int32_t* ticksPerQuarterX10);

// --- Session tables and undo ---
extern uint32_t SessionSampleRate;

// --- Engine states ---

// --- Sync (time-code modes and the last received time code) ---
extern int32_t CurrentSyncMode;               // SyncMode 0-7
extern std::atomic<bool> SyncWaiting;         // waiting for sync
extern std::atomic<bool> SyncWaitingForTrigger;
struct IncomingTimeCodeRecord { int32_t hours, minutes, seconds, frames; };
extern IncomingTimeCodeRecord IncomingTimeCode;

// --- MultiTrack and SoundFile views ---
extern SamplePosition MtPreviousCursor, MtPlayPosition;
extern SmpteTime SmpteEntryFields;            // preset and result of the SMPTE entry popup
struct SoundFileTimesRecord {
  bool hasFile;
  uint32_t fileRate, playRate;
  SamplePosition cursor, markBegin, markEnd, playPosition;
  SamplePosition fileEnd, playMarkEnd, loopStart, loopEnd;   // of SoundFile playback (states 40-42)
  int samplesPerPixel;
  SamplePosition viewStart;                  // first sample of the waveform area
  int areaLeft, areaRight, cursorX;          // waveform area and the play cursor line's x (-1 none)
  bool pageRedrawPending, markEndFollowsPlay;
};
extern SoundFileTimesRecord SoundFileTimes;
void DrawRecordingProgressBars(int blit);

// --- Mixer and Midi-Control ---
bool ControllerOutHasTimeFeature(int control);   // 1010-1013 present on the surface

// --- Plug-in host ---
