// Stand-ins for what the time base, tempo map and time displays use of the
// other subsystems (see time_base_stand_ins.h), until the owning code lands.
#include "session/time_base_stand_ins.h"
#include <cstring>

// Shell: text entry and LED digits.

// Engine.

// Sync.
std::atomic<bool> SyncWaiting{false};
std::atomic<bool> SyncWaitingForTrigger{false};
IncomingTimeCodeRecord IncomingTimeCode = {0, 0, 0, 0};

// MultiTrack and SoundFile views.
SamplePosition MtPreviousCursor = 0;
SmpteTime SmpteEntryFields = {0, 0, 0, 0, 0, 0};
SoundFileTimesRecord SoundFileTimes = {false, 44100, 44100, 0, 0, 0, 0, 0, 0, 0, 0, 4096, 0, 0, 800, -1, false, false};
void DrawRecordingProgressBars(int) {}

// Mixer and Midi-Control.
bool ControllerOutHasTimeFeature(int) { return false; }

// Plug-in host.
