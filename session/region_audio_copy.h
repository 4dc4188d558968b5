// Copies of a Region's audio into other WAV files. User-interface thread;
// they use the shared work buffer and PeakData accumulator slot 0.
#pragma once
#include <windows.h>
#include "session/session_records.h"

// Appends the Region's audio, with gapMs of silence before and after, to the
// WAV file destPath (created when missing) and its PeakData file; info's
// start and end become the Region's place there. A destination of another
// format or rate gets a name of its own (destPath, MAX_PATH, is changed).
// 0, or 1 after a failure or Esc.
int CopyRegionAudioToFile(RegionInfo* info, const WaveFileInfo* source, char* destPath, int gapMs);
// Writes the Region's audio as a new WAV file (and its PeakData when asked).
// 0, or 1 after a failure or Esc (the partial file is removed).
int ExportRegionToFile(RegionInfo* info, const WaveFileInfo* source, const char* destPath, int withPeakData);
