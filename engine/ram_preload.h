// RAM preload of the Regions the tracks play: between runs the RAM-preload
// thread copies each used Region's audio (with the frames its SoftEdges need
// around it) and its PeakData into memory, so that later runs stream those
// Regions without disk access and the MultiTrack draws their waveforms
// without reading the PeakData files. Copies live until an edit makes them
// unfit, the session closes or preloading is turned off.
//
// Threads: the preload steps run on RamPreloadThread and hold EdlLock for a
// whole track; FreeRegionRam and ClearRegionRamPointers run on the
// user-interface thread (under EdlLock, taken here). The streams read the
// copies on the disk thread, under SourceRefillLock.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>

// A Region's RAM audio copy: this header, then the frames in the file's
// format. Only this file makes and frees them.
struct RamAudioCopy {
  uint32_t magic;           // kRamAudioMagic
  uint32_t bytesPerFrame;
  uint32_t firstFrame;      // file frame of the first frame held
  uint32_t frames;          // frames held
  uint32_t preRollFrames;   // of them, before the Region's start
  uint32_t reserved[3];
};
static_assert(sizeof(RamAudioCopy) == 32, "the frames start 32 bytes in");
constexpr uint32_t kRamAudioMagic = 0x41524D52;   // "RMRA"

// Memory that must stay free after a copy: 128 MiB of physical memory and,
// since a 32-bit process runs out of address space long before a large host
// runs out of RAM, as much of the process's free virtual address space.
constexpr uint64_t kRamPreloadReserve = 0x8000000;
constexpr uint32_t kRamPreloadPieceBytes = 0x20000;

// Counters shown by the Regions title.
struct RamPreloadCounters {
  std::atomic<int32_t> loadedAudio;   // Regions with a RAM audio copy
  std::atomic<int32_t> loadedPeaks;   // Regions with a RAM peak copy
  std::atomic<int32_t> copies;        // Regions with any copy
};
extern RamPreloadCounters RamPreload;

// The memory query the preload asks before each copy; tests replace it.
extern BOOL (WINAPI *RamPreloadMemoryStatus)(LPMEMORYSTATUSEX status);
// 1 when a copy of `bytes` leaves the reserve of both physical memory and
// free address space.
int RamPreloadMemoryAllows(uint64_t bytes);

// One step of the RAM-preload thread over the 24 input tracks; they stop
// early when the thread's pause request is set.
void PreloadRegionAudioAllTracks();
void PreloadPeakDataAllTracks();
// The RAM copies of the Regions that the track's entries use.
void LoadRegionAudioToRam(int track);
void LoadRegionPeakDataToRam(int track);
// Forgets every Region's RAM copies without freeing them (the Region
// table's memory has been replaced).
void ClearRegionRamPointers();
// Frees the RAM copies of one Region or all (-1). A playing stream that
// reads an audio copy goes on from the sound file first; when a refill round
// is under way the copy is freed at the round's end.
void FreeRegionRam(int region);
// The refill's end of a round (under SourceRefillLock): frees the audio
// copies taken off their Regions during the round.
void FreeRetiredRamCopies();

// The Region's audio copy, or null (none, or not one of ours).
const RamAudioCopy* FindRegionRamAudio(int region);
inline const uint8_t* RamAudioFrames(const RamAudioCopy* copy) {
  return reinterpret_cast<const uint8_t*>(copy) + sizeof(RamAudioCopy);
}
// The PeakData file of a sound file: its path up to the extension's first
// letter, then "pd". 1 when the path has no extension.
int PeakDataPathOf(const char* soundPath, char* out, size_t outSize);
