// Waveforms inside the MultiTrack's entry boxes (waveform mode): drawn from
// the audio frames below 256 samples per pixel and from the PeakData (one
// peak frame per 256 frames) from there on, one lane for mono files and two
// for stereo, scaled by the track's amplitude zoom, backwards for reversed
// entries. An entry whose sound file runs at another effective rate (file
// rate times its vari-speed) is drawn with each column covering the file
// frames that play in that column's time; when one read block of 8192 frames
// converted to the session rate would not fit a medium work buffer, the
// entry shows kMtWaveformOutOfRangeName in place of its name and no trace.
//
// Threads: the user-interface thread and DeferredWorkThread draw entries.
// The drawing information of the entry and the work buffers are loaded and
// used inside WaveformDrawLock, which is taken last (inside EdlLock and
// BackBufferDcLock, which the caller holds).
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/session_records.h"

// What one entry shows, read from its entry, Region and sound file.
struct MtEntryDrawInfo {
  int32_t region;
  SamplePosition start, end;
  int32_t softEdgeIn, softEdgeOut;
  int32_t variSpeed;            // ratio x 100,000,000, -1 none
  int32_t reversed;             // 1 reversed (a stored -1 reads as 0)
  int32_t selected;             // only counted in Select Mode
  char name[128];
  int32_t soundFile;            // -3: the Region has no sound file
  uint32_t fileRate;            // effective: the file's rate times the vari-speed ratio
  uint32_t regionStart, regionEnd;
  const uint8_t* ramAudio;      // at the Region's first frame, or null
  const uint8_t* ramPeaks;      // at the Region's first peak frame, or null
  char path[256];
  StoredHandle readHandle;      // -3: the file is missing
  SampleFormatCode formatCode;
  int32_t dataOffset, channels, bytesPerFrame;
  uint32_t conversionRatio;     // 100,000,000 x effective rate / session rate; 0 none
  int32_t conversionOutOfRange; // 1: the converted block would not fit; name replaced, no waveform
};

// The name an entry shows when its conversion is out of range.
constexpr char kMtWaveformOutOfRangeName[] = "{WF Conv Out Of Range}";

// Fills *info for an entry (caller holds EdlLock). False when the entry's
// Region is not a Region.
bool LoadMtEntryDrawInfo(const MtEntry& entry, MtEntryDrawInfo* info);

// Draws an entry's waveform into its box: displayOffset = session samples of
// the entry left of the view. Returns the file's channel count (0 when
// nothing is known), which places the entry name for the auto stereo centre;
// *name becomes kMtWaveformOutOfRangeName when the entry's conversion is out
// of range (it is left alone otherwise).
int DrawMtEntryWaveform(HDC dc, int track, const MtEntry& entry, const RECT& box, uint32_t displayOffset,
                        const char** name);

// One block of frames in a sample format as stereo int32 pairs at 24-bit
// scale (16-bit shifted up by 8, 3-byte samples sign-extended, 4-byte taken
// whole, mono given to both channels); reversed gives them last first.
// -1 for 8-bit and unknown codes.
int ConvertMtWaveformFrames(const uint8_t* bytes, int code, uint32_t count, bool reversed, int32_t* pairs);
