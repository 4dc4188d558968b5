// The session in memory: the growable tables of sound files, Regions, MT
// entries (one list per input track), Control Track cues, the custom cue
// list and automation (one list per channel), their growth and clearing,
// the reduced copies each Library window keeps, and the per-track streaming
// source buffers.
//
// Table conventions: a list ends at the first record whose first int32 is
// -1; in the sound-file and Region tables -2 marks a free slot; a cleared
// table is all 0xFF bytes. The capacity always exceeds the highest index in
// use by at least one, so the end record always fits.
//
// User-interface thread only, except that the engine threads read the MT
// lists and the Region table; whoever changes those holds EdlLock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "session/session_records.h"
#include "session/track_layout.h"

constexpr int kRegionGroupNames = 31;     // 0 "All Regions", 1-30 groups
constexpr int kSelectGroupNames = 30;
constexpr int kGroupNameBytes = 48;

// Start capacities and growth steps.
constexpr int kSoundFileStart = 100, kSoundFileStep = 50;
constexpr int kRegionStart = 100, kRegionStep = 100;
constexpr int kMtEntryStart = 10, kMtEntryStep = 100;
constexpr int kCueStart = 10, kCueStep = 20;
constexpr int kAutomationStart = 20, kAutomationStep = 200;
constexpr int kLibrarySoundFileStart = 20, kLibraryRegionStart = 200;
constexpr int kLibraryCount = 1;

enum EdlTableCode : int {
  kTableSoundFiles = 1, kTableRegions = 2, kTableMtEntries = 3, kTableCues = 4, kTableAutomation = 5,
};

struct EdlTableSet {
  SoundFileRecord* soundFiles;   // sound-file table
  int32_t* soundFileList;        // parallel int32 per slot (owner's list-position map)
  int32_t soundFileCapacity;
  int32_t soundFileCount;        // used records

  RegionRecord* regions;         // Region table
  int32_t* regionList;           // parallel int32 per slot: Regions list position -> Region index
  void** regionRamAudio;         // real RAM-copy pointers, one per slot (see session_records.h)
  void** regionRamPeaks;
  int32_t regionCapacity;
  int32_t regionCount;           // used records
  uint32_t regionNumber;         // running Region number, starts at 1

  MtEntry* mt[kInputTracks];     // one list per input track, sorted by start
  int32_t mtCapacity[kInputTracks];
  int32_t mtCount[kInputTracks];

  ControlTrackEntry* cues;       // Control Track cues, sorted by position
  int32_t* cueList;
  int32_t cueCapacity;
  int32_t cueCount;

  ControlTrackEntry* customCues; // custom cue list
  int32_t customCueCapacity;
  int32_t customCueCount;

  AutomationEntry* automation[kMixerChannelCount];   // one list per channel, sorted by position
  int32_t automationCapacity[kMixerChannelCount];
  int32_t automationCount[kMixerChannelCount];

  int32_t trackDisabled[kInputTracks];   // 0 off
  int32_t trackFxBypass[kInputTracks];   // 0 off
  char regionGroupNames[kRegionGroupNames][kGroupNameBytes];
  char selectGroupNames[kSelectGroupNames][kGroupNameBytes];
};
extern EdlTableSet EdlTables;

// The reduced copy of the first two tables that a Library window keeps.
struct LibraryTableSet {
  SoundFileRecord* soundFiles;
  int32_t* soundFileList;
  int32_t soundFileCapacity, soundFileCount;
  RegionRecord* regions;
  int32_t* regionList;
  int32_t regionCapacity, regionCount;
  int32_t listEmpty;             // 1 when the library's list holds nothing
};
extern LibraryTableSet LibraryTables[kLibraryCount];

// Streaming source buffers of one input track (exist while it holds entries).
struct TrackSourceBuffers {
  uint8_t* sourceRing;  uint8_t* sourceRingEnd;    // 2,097,152 bytes
  uint8_t* second;      uint8_t* secondEnd;        // 655,360 bytes
  uint8_t* readBlock[2];                           // page-allocated, 524,288 bytes each
  uint32_t readBlockBytes[2];
};
extern TrackSourceBuffers TrackSources[kInputTracks];
constexpr uint32_t kTrackSourceRingBytes = 2097152;
constexpr uint32_t kTrackSecondBlockBytes = 655360;
constexpr uint32_t kTrackReadBlockBytes = 524288;

// Memory the tables are grown with; tests swap it to make growth fail.
extern void* (*EdlRealloc)(void* block, size_t bytes);

int AllocEdlTables();        // 0, or 5 at the first failed allocation
void FreeEdlTables();
// 0 done (or nothing needed), 5 out of memory or unknown table, 1 track out of range.
int GrowEdlTable(int table, int index, int layer, int track);
void ClearEdlTables();
void ClearEdlTablesKeepFiles();
int AllocCustomCueList();    // 0 or 5
void FreeCustomCueList();
int GrowCustomCueList(int index);   // 0 or 5
void AllocTrackSourceBuffer(int layer, int track, int release);
void FreeTrackSourceBuffers(int track);

int AllocLibraryTables(int library);   // 0, or 1 after "Trouble Allocating Edl Buffers!"
void FreeLibraryTables(int library);
int GrowLibraryTable(int table, int index, int library);   // 0 or 5
void ClearLibraryTables(int library);

// Region RAM-copy pointers (the record holds only a 32-bit marker on Win64).
void* GetRegionRamAudio(int region);
void* GetRegionRamPeaks(int region);
void SetRegionRamAudio(int region, void* block);
void SetRegionRamPeaks(int region, void* block);

// Fills a record with int32 -2 throughout (a free slot).
inline void FillFreeSlot(void* record, size_t bytes) {
  int32_t* p = static_cast<int32_t*>(record);
  for (size_t i = 0; i < bytes / 4; i++) p[i] = -2;
}
// Fills bytes with 0xFF (a cleared table).
inline void ClearTableBytes(void* block, size_t bytes) { if (block) memset(block, 0xFF, bytes); }
