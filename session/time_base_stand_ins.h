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

// --- Session tables and undo ---
#include "session/session_format.h"

// --- Engine states ---

// --- Sync (time-code modes and the last received time code) ---
// The sync mode 0-7 has one storage, SyncMode, which SetSyncMode sets (the
// menu, the session files); CurrentSyncMode is the name the time displays
// and the engine read it by.
extern int32_t SyncMode;
inline int32_t& CurrentSyncMode = SyncMode;
extern std::atomic<bool> SyncWaiting;         // waiting for sync
extern std::atomic<bool> SyncWaitingForTrigger;
struct IncomingTimeCodeRecord { int32_t hours, minutes, seconds, frames; };
extern IncomingTimeCodeRecord IncomingTimeCode;

// --- MultiTrack and SoundFile views ---
extern SamplePosition MtPreviousCursor;
#include "engine/multitrack_play.h"   // MtPlayPosition, the engine's play position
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
