// The session's format: its sample rate, bit depth and dither type. They have
// one storage, the working settings of the preferences record (Working in
// shell/preferences.h), which a preferences file loads and a save stores;
// the session file, the menu checks, the MultiTrack title and every run start
// read the same words. SessionSampleRate names the rate as the unsigned
// frames per second the time code counts in. They change through
// SetSessionSampleRate, SetSessionBits and SetDitherType
// (editing/editing_services.h); the engine works from its own copies taken
// at each run start. User-interface thread; other threads only read.
#pragma once
#include <cstdint>
#include "shell/preferences.h"

inline uint32_t& SessionSampleRate = reinterpret_cast<uint32_t&>(Working.sessionRate);

// The format of a session file being read, taken as it stands: stored with
// the copies the setters keep (Build Mix, plug-in host block, the engine's
// while it is idle), the menu checks and the rate texts follow. Nothing is
// rescaled, since everything the file holds (the header's Zero Locate Point
// and marks included) is at the file's rate already, and the modified flag
// is left alone; the readers redraw the title and tell the plug-ins when
// they finish.
void TakeSessionFormat(uint32_t rate, int32_t bits, int32_t dither);
