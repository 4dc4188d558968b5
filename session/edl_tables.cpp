// Storage of the session tables (see edl_tables.h): allocation, growth in
// steps, clearing to 0xFF, the Library copies and the track source buffers.
// User-interface thread; Region growth runs inside EdlLock.
#include "session/edl_tables.h"
#include <cassert>
#include <cstdlib>
#include "session/region_groups.h"
#include "session/region_table.h"
#include "engine/ram_preload.h"
#include "session/session_services.h"
#include "shell/drawing_helpers.h"
#include "editing/mt_entry_edit_commands.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

// Keeps each table as one raw block of fixed-size records with a capacity beside it, and in some
// cases parallel arrays that share the same index. AllocBlock creates the blocks, GrowWithArrays
// enlarges a table together with its arrays, and the capacity is the bound that the clears and the
// Region RAM accessors work to. A growth can move a block, so a record pointer taken before a Grow
// call must be fetched again afterwards. Failures come back as non-zero codes, with 5 standing for
// exhausted memory. The Library tables go through the same helpers, while the per-track streaming
// buffers are allocated and released separately.
EdlTableSet EdlTables;
LibraryTableSet LibraryTables[kLibraryCount];
TrackSourceBuffers TrackSources[kInputTracks];

static void* DefaultRealloc(void* block, size_t bytes) { return std::realloc(block, bytes); }
// Replaceable hook through which the table blocks are obtained and resized. A substitute must
// accept a null block as a fresh allocation, because AllocBlock passes one, and must return memory
// that std::free can release, because FreeBlock uses that.
void* (*EdlRealloc)(void*, size_t) = DefaultRealloc;

// Grows one block of records to newCapacity records of size bytes each; the
// new records are 0xFF. False (block untouched) when memory runs out.
static bool GrowBlock(void** block, int oldCapacity, int newCapacity, size_t size) {
  void* grown = EdlRealloc(*block, static_cast<size_t>(newCapacity) * size);
  // The caller's pointer is still valid here, since realloc leaves the old block alone when it
  // fails.
  if (!grown) return false;
  if (newCapacity > oldCapacity)
    memset(static_cast<char*>(grown) + static_cast<size_t>(oldCapacity) * size, 0xFF,
           static_cast<size_t>(newCapacity - oldCapacity) * size);
  *block = grown;
  return true;
}

// Grows a table and the parallel arrays that move with it, all or nothing:
// a failed step shrinks nothing back, but the capacity (what callers trust)
// only changes when every block has the new size.
static int GrowWithArrays(int* capacity, int index, int step, void** table, size_t recordBytes,
                          void** a1, size_t b1, void** a2 = nullptr, size_t b2 = 0,
                          void** a3 = nullptr, size_t b3 = 0) {
  // A negative index counts as success and changes nothing.
  if (index < 0) return 0;
  // Growth starts one slot early, so a spare record stays behind the index. With capacity 100,
  // index 98 returns here, while index 99 goes on to grow.
  if (index + 1 < *capacity) return 0;
  // The new size is counted from the index, not from the old capacity, so one call is enough
  // however far ahead the index lies. With a step of 50, index 99 gives 149 records and index 400
  // gives 450.
  int newCapacity = index + step;
  // If a later block fails, this one stays enlarged while the capacity keeps its old value. The
  // next attempt resizes it again and refills everything above the old capacity with 0xFF, so the
  // leftover does no harm.
  if (!GrowBlock(table, *capacity, newCapacity, recordBytes)) return 5;
  if (a1 && !GrowBlock(a1, *capacity, newCapacity, b1)) return 5;
  if (a2 && !GrowBlock(a2, *capacity, newCapacity, b2)) return 5;
  if (a3 && !GrowBlock(a3, *capacity, newCapacity, b3)) return 5;
  *capacity = newCapacity;
  return 0;
}

// Overwrites the pointer without releasing what it held, so the block must not exist yet. On
// failure the pointer is left null.
static bool AllocBlock(void** block, int capacity, size_t size) {
  *block = EdlRealloc(nullptr, static_cast<size_t>(capacity) * size);
  if (*block) memset(*block, 0xFF, static_cast<size_t>(capacity) * size);
  return *block != nullptr;
}

static void FreeBlock(void* block) { if (block) std::free(block); }

// Expects the tables to be unallocated, either at the start or after FreeEdlTables. A return of 5
// leaves the blocks made so far in place, and FreeEdlTables can release those.
int AllocEdlTables() {
  EdlTableSet& t = EdlTables;
  if (!AllocBlock(reinterpret_cast<void**>(&t.soundFiles), kSoundFileStart, sizeof(SoundFileRecord)) ||
      !AllocBlock(reinterpret_cast<void**>(&t.soundFileList), kSoundFileStart, sizeof(int32_t)))
    return 5;
  // Set only once both blocks exist, so a non-zero capacity means that the table and its list are
  // both there.
  t.soundFileCapacity = kSoundFileStart;
  t.soundFileCount = 0;
  if (!AllocBlock(reinterpret_cast<void**>(&t.regions), kRegionStart, sizeof(RegionRecord)) ||
      !AllocBlock(reinterpret_cast<void**>(&t.regionList), kRegionStart, sizeof(int32_t)) ||
      !AllocBlock(reinterpret_cast<void**>(&t.regionRamAudio), kRegionStart, sizeof(void*)) ||
      !AllocBlock(reinterpret_cast<void**>(&t.regionRamPeaks), kRegionStart, sizeof(void*)))
    return 5;
  // AllocBlock has filled these pointer arrays with 0xFF, which would read as wild pointers. They
  // must be null because a Region record of 0xFF bytes has a non-zero RAM marker, and
  // GetRegionRamAudio then returns whatever the array holds.
  memset(t.regionRamAudio, 0, kRegionStart * sizeof(void*));
  memset(t.regionRamPeaks, 0, kRegionStart * sizeof(void*));
  t.regionCapacity = kRegionStart;
  t.regionCount = 0;
  t.regionNumber = 1;
  for (int i = 0; i < kInputTracks; i++) {
    if (!AllocBlock(reinterpret_cast<void**>(&t.mt[i]), kMtEntryStart, sizeof(MtEntry))) return 5;
    t.mtCapacity[i] = kMtEntryStart;
    t.mtCount[i] = 0;
  }
  if (!AllocBlock(reinterpret_cast<void**>(&t.cues), kCueStart, sizeof(ControlTrackEntry)) ||
      !AllocBlock(reinterpret_cast<void**>(&t.cueList), kCueStart, sizeof(int32_t)))
    return 5;
  t.cueCapacity = kCueStart;
  t.cueCount = 0;
  for (int i = 0; i < kMixerChannelCount; i++) {
    if (!AllocBlock(reinterpret_cast<void**>(&t.automation[i]), kAutomationStart, sizeof(AutomationEntry)))
      return 5;
    t.automationCapacity[i] = kAutomationStart;
    t.automationCount[i] = 0;
  }
  for (int i = 0; i < kInputTracks; i++) TrackSources[i] = TrackSourceBuffers{};
  return 0;
}

// Pointers, capacities and counts are reset together, so a repeated call finds nothing to release.
// The custom cue list is not included; FreeCustomCueList handles it.
void FreeEdlTables() {
  EdlTableSet& t = EdlTables;
  FreeBlock(t.soundFiles); FreeBlock(t.soundFileList);
  t.soundFiles = nullptr; t.soundFileList = nullptr; t.soundFileCapacity = t.soundFileCount = 0;
  // Must come before the Region arrays are freed, because they hold the only table-side pointers
  // to the RAM blocks on Win64.
  if (t.regions) FreeRegionRam(-1);
  FreeBlock(t.regions); FreeBlock(t.regionList); FreeBlock(t.regionRamAudio); FreeBlock(t.regionRamPeaks);
  t.regions = nullptr; t.regionList = nullptr; t.regionRamAudio = t.regionRamPeaks = nullptr;
  t.regionCapacity = t.regionCount = 0;
  for (int i = 0; i < kInputTracks; i++) {
    FreeBlock(t.mt[i]); t.mt[i] = nullptr; t.mtCapacity[i] = t.mtCount[i] = 0;
  }
  FreeBlock(t.cues); FreeBlock(t.cueList);
  t.cues = nullptr; t.cueList = nullptr; t.cueCapacity = t.cueCount = 0;
  for (int i = 0; i < kMixerChannelCount; i++) {
    FreeBlock(t.automation[i]); t.automation[i] = nullptr; t.automationCapacity[i] = t.automationCount[i] = 0;
  }
  for (int i = 0; i < kInputTracks; i++) FreeTrackSourceBuffers(i);
}

// Makes sure that the record at index can be used, and does nothing if the table is already large
// enough. The track argument matters only for the MT entries, where it is an input track, and for
// automation, where it is a mixer channel. A track out of range gives 1, an unknown table 5.
int GrowEdlTable(int table, int index, int layer, int track) {
  (void)layer;   // one edit layer
  EdlTableSet& t = EdlTables;
  switch (table) {
    case kTableSoundFiles:
      return GrowWithArrays(&t.soundFileCapacity, index, kSoundFileStep, reinterpret_cast<void**>(&t.soundFiles),
                            sizeof(SoundFileRecord), reinterpret_cast<void**>(&t.soundFileList), sizeof(int32_t));
    case kTableRegions: {
      // The engine walks the Region table while playing; a reallocation moves it.
      EnterLock(EdlLock);
      // Read inside the lock and before the growth, because GrowWithArrays overwrites the capacity
      // and the old value marks where the new slots begin.
      int oldCapacity = t.regionCapacity;
      int r = GrowWithArrays(&t.regionCapacity, index, kRegionStep, reinterpret_cast<void**>(&t.regions),
                             sizeof(RegionRecord), reinterpret_cast<void**>(&t.regionList), sizeof(int32_t),
                             reinterpret_cast<void**>(&t.regionRamAudio), sizeof(void*),
                             reinterpret_cast<void**>(&t.regionRamPeaks), sizeof(void*));
      // GrowBlock fills new slots with 0xFF, so the added part of both pointer arrays is turned to
      // null here, still under the lock. After a failed growth the capacity is unchanged and the
      // slots above it stay out of use until a later growth succeeds and clears them.
      if (r == 0 && t.regionCapacity > oldCapacity) {
        memset(t.regionRamAudio + oldCapacity, 0, (t.regionCapacity - oldCapacity) * sizeof(void*));
        memset(t.regionRamPeaks + oldCapacity, 0, (t.regionCapacity - oldCapacity) * sizeof(void*));
      }
      LeaveLock(EdlLock);
      return r;
    }
    case kTableMtEntries:
      if (track < 0 || track >= kInputTracks) return 1;
      return GrowWithArrays(&t.mtCapacity[track], index, kMtEntryStep, reinterpret_cast<void**>(&t.mt[track]),
                            sizeof(MtEntry), nullptr, 0);
    case kTableCues:
      return GrowWithArrays(&t.cueCapacity, index, kCueStep, reinterpret_cast<void**>(&t.cues),
                            sizeof(ControlTrackEntry), reinterpret_cast<void**>(&t.cueList), sizeof(int32_t));
    case kTableAutomation:
      if (track < 0 || track >= kMixerChannelCount) return 1;
      // A running engine walks the lists: a growth that moves one holds the
      // list locks.
      if (EngineRunning) {
        AssertLockHeld(TrackProcessLock);
        AssertLockHeld(AutomationDisplayLock);
      }
      return GrowWithArrays(&t.automationCapacity[track], index, kAutomationStep,
                            reinterpret_cast<void**>(&t.automation[track]), sizeof(AutomationEntry), nullptr, 0);
    default:
      return 5;
  }
}

int AllocCustomCueList() {
  if (!AllocBlock(reinterpret_cast<void**>(&EdlTables.customCues), kCueStart, sizeof(ControlTrackEntry))) return 5;
  EdlTables.customCueCapacity = kCueStart;
  EdlTables.customCueCount = 0;
  return 0;
}

void FreeCustomCueList() {
  FreeBlock(EdlTables.customCues);
  EdlTables.customCues = nullptr;
  EdlTables.customCueCapacity = EdlTables.customCueCount = 0;
}

// Also works after FreeCustomCueList: the capacity is 0 and the pointer null, so index 0 already
// triggers a growth that allocates a new list.
int GrowCustomCueList(int index) {
  return GrowWithArrays(&EdlTables.customCueCapacity, index, kCueStep, reinterpret_cast<void**>(&EdlTables.customCues),
                        sizeof(ControlTrackEntry), nullptr, 0);
}

// Steps shared by both clears: group names, the Regions list, track flags.
static void ResetGroupsAndTrackFlags() {
  EdlTableSet& t = EdlTables;
  for (int i = 0; i < kSelectGroupNames; i++) memset(t.selectGroupNames[i], 0, kGroupNameBytes);
  // Entry 0 is the fixed group that stands for the whole list, so the loop that blanks the names
  // starts at 1.
  strcpy(t.regionGroupNames[0], "All Regions");
  for (int i = 1; i < kRegionGroupNames; i++) memset(t.regionGroupNames[i], 0, kGroupNameBytes);
  // Back to group 0 before the rebuild, since the group chosen earlier has just lost its name.
  RegionGroupFilter = 0;
  RebuildRegionsList();
  memset(t.trackDisabled, 0, sizeof t.trackDisabled);
  memset(t.trackFxBypass, 0, sizeof t.trackFxBypass);
}

// Blocks and capacities stay as they are; only the contents are overwritten, so nothing has to be
// allocated again.
void ClearEdlTables() {
  EdlTableSet& t = EdlTables;
  ClearTableBytes(t.soundFiles, t.soundFileCapacity * sizeof(SoundFileRecord));
  ClearTableBytes(t.soundFileList, t.soundFileCapacity * sizeof(int32_t));
  ClearTableBytes(t.regions, t.regionCapacity * sizeof(RegionRecord));
  ClearTableBytes(t.regionList, t.regionCapacity * sizeof(int32_t));
  for (int i = 0; i < kInputTracks; i++) ClearTableBytes(t.mt[i], t.mtCapacity[i] * sizeof(MtEntry));
  ClearTableBytes(t.cues, t.cueCapacity * sizeof(ControlTrackEntry));
  ClearTableBytes(t.cueList, t.cueCapacity * sizeof(int32_t));
  for (int i = 0; i < kMixerChannelCount; i++)
    ClearTableBytes(t.automation[i], t.automationCapacity[i] * sizeof(AutomationEntry));
  ResetMtView();
  ResetGroupsAndTrackFlags();
}

// Leaves the sound file table, its list and its count alone, and empties everything that is built
// on top of them.
void ClearEdlTablesKeepFiles() {
  EdlTableSet& t = EdlTables;
  // Runs before the records are overwritten, because their ramAudio and ramPeaks fields mark which
  // Regions hold a RAM block.
  FreeRegionRam(-1);
  ClearTableBytes(t.regions, t.regionCapacity * sizeof(RegionRecord));
  ClearTableBytes(t.regionList, t.regionCapacity * sizeof(int32_t));
  t.regionCount = 0;
  t.regionNumber = 1;
  for (int i = 0; i < kInputTracks; i++) {
    ClearTableBytes(t.mt[i], t.mtCapacity[i] * sizeof(MtEntry));
    t.mtCount[i] = 0;
  }
  ClearTableBytes(t.cues, t.cueCapacity * sizeof(ControlTrackEntry));
  ClearTableBytes(t.cueList, t.cueCapacity * sizeof(int32_t));
  t.cueCount = 0;
  for (int i = 0; i < kMixerChannelCount; i++) {
    ClearTableBytes(t.automation[i], t.automationCapacity[i] * sizeof(AutomationEntry));
    t.automationCount[i] = 0;
  }
  ResetGroupsAndTrackFlags();
}

void FreeTrackSourceBuffers(int track) {
  if (track < 0 || track >= kInputTracks) return;
  TrackSourceBuffers& b = TrackSources[track];
  FreeBlock(b.sourceRing);
  FreeBlock(b.second);
  for (int i = 0; i < 2; i++)
    if (b.readBlock[i]) VirtualFree(b.readBlock[i], 0, MEM_RELEASE);
  b = TrackSourceBuffers{};
}

// Creates the buffers of a track on first use. With release set and no MT entries on the track it
// frees them instead; with release set and entries present it goes on to allocate as usual.
void AllocTrackSourceBuffer(int layer, int track, int release) {
  (void)layer;
  if (track < 0 || track >= kInputTracks) return;
  TrackSourceBuffers& b = TrackSources[track];
  if (release && EdlTables.mtCount[track] == 0) {
    if (!EngineRunning) FreeTrackSourceBuffers(track);   // never while the engine streams from them
    return;
  }
  // The ring pointer alone shows that the whole set exists, because any failure below frees all of
  // it.
  if (b.sourceRing) return;
  bool ok = false;
  do {
    b.sourceRing = static_cast<uint8_t*>(std::malloc(kTrackSourceRingBytes));
    if (!b.sourceRing) break;
    b.sourceRingEnd = b.sourceRing + kTrackSourceRingBytes;
    b.second = static_cast<uint8_t*>(std::malloc(kTrackSecondBlockBytes));
    if (!b.second) break;
    b.secondEnd = b.second + kTrackSecondBlockBytes;
    for (int i = 0; i < 2; i++) {
      b.readBlock[i] = static_cast<uint8_t*>(
          VirtualAlloc(nullptr, kTrackReadBlockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
      // Leaves only the for loop, not the outer block, which is why both read blocks are tested
      // again afterwards.
      if (!b.readBlock[i]) break;
      b.readBlockBytes[i] = kTrackReadBlockBytes;
    }
    ok = b.readBlock[0] && b.readBlock[1];
  } while (false);
  if (!ok) {
    // Release what was made, so the next call tries again from the start.
    FreeTrackSourceBuffers(track);
    ShowWarning("Trouble Allocating Track Source Buffer!");
  }
}

// May be called again for a Library that is already allocated: existing tables are kept with their
// contents.
int AllocLibraryTables(int n) {
  if (n < 0 || n >= kLibraryCount) return 1;
  LibraryTableSet& l = LibraryTables[n];
  bool ok = true;
  if (!l.soundFiles) {
    ok = AllocBlock(reinterpret_cast<void**>(&l.soundFiles), kLibrarySoundFileStart, sizeof(SoundFileRecord)) &&
         AllocBlock(reinterpret_cast<void**>(&l.soundFileList), kLibrarySoundFileStart, sizeof(int32_t));
    l.soundFileCapacity = ok ? kLibrarySoundFileStart : 0;
    l.soundFileCount = 0;
  }
  if (ok && !l.regions) {
    ok = AllocBlock(reinterpret_cast<void**>(&l.regions), kLibraryRegionStart, sizeof(RegionRecord)) &&
         AllocBlock(reinterpret_cast<void**>(&l.regionList), kLibraryRegionStart, sizeof(int32_t));
    l.regionCapacity = ok ? kLibraryRegionStart : 0;
    l.regionCount = 0;
  }
  // Any failure drops the whole Library, so there is never a sound file table without its Region
  // table.
  if (!ok) {
    FreeLibraryTables(n);
    ShowWarning("Trouble Allocating Edl Buffers!");
    return 1;
  }
  return 0;
}

void FreeLibraryTables(int n) {
  if (n < 0 || n >= kLibraryCount) return;
  LibraryTableSet& l = LibraryTables[n];
  FreeBlock(l.soundFiles); FreeBlock(l.soundFileList); FreeBlock(l.regions); FreeBlock(l.regionList);
  l = LibraryTableSet{};
}

// Takes no lock, unlike the growth of the session's Region table. Only sound files and Regions
// exist here; any other table gives 5.
int GrowLibraryTable(int table, int index, int n) {
  if (n < 0 || n >= kLibraryCount) return 5;
  LibraryTableSet& l = LibraryTables[n];
  if (table == kTableSoundFiles)
    return GrowWithArrays(&l.soundFileCapacity, index, kSoundFileStep, reinterpret_cast<void**>(&l.soundFiles),
                          sizeof(SoundFileRecord), reinterpret_cast<void**>(&l.soundFileList), sizeof(int32_t));
  if (table == kTableRegions)
    return GrowWithArrays(&l.regionCapacity, index, kRegionStep, reinterpret_cast<void**>(&l.regions),
                          sizeof(RegionRecord), reinterpret_cast<void**>(&l.regionList), sizeof(int32_t));
  return 5;
}

void ClearLibraryTables(int n) {
  if (n < 0 || n >= kLibraryCount) return;
  LibraryTableSet& l = LibraryTables[n];
  ClearTableBytes(l.soundFiles, l.soundFileCapacity * sizeof(SoundFileRecord));
  ClearTableBytes(l.soundFileList, l.soundFileCapacity * sizeof(int32_t));
  ClearTableBytes(l.regions, l.regionCapacity * sizeof(RegionRecord));
  ClearTableBytes(l.regionList, l.regionCapacity * sizeof(int32_t));
  l.listEmpty = 1;
  RefreshLibraryList(n);
}

// On the 32-bit build the record holds the pointer itself; on Win64 the
// pointer lives beside the table and the record holds a non-zero marker.
static uint32_t RamMarker(void* block) {
  if (!block) return 0;
  uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  // The marker must be non-zero for every real block. On Win64 a block at 0x200000000 has low bits
  // of 0 and gets marker 1, while one at 0x123456780 gets 0x23456780.
  return sizeof(void*) == 4 ? low : (low ? low : 1);
}

// The bound is the capacity, not the count, so a slot past the last used Region can be asked as
// well. The marker decides first: a record with marker 0 yields null whatever the array holds.
void* GetRegionRamAudio(int r) {
  if (r < 0 || r >= EdlTables.regionCapacity) return nullptr;
  return EdlTables.regions[r].ramAudio ? EdlTables.regionRamAudio[r] : nullptr;
}
void* GetRegionRamPeaks(int r) {
  if (r < 0 || r >= EdlTables.regionCapacity) return nullptr;
  return EdlTables.regions[r].ramPeaks ? EdlTables.regionRamPeaks[r] : nullptr;
}
// Pointer and marker are written together to keep them in agreement; passing null clears both. The
// previous block is not freed, so the caller must deal with it first.
void SetRegionRamAudio(int r, void* block) {
  if (r < 0 || r >= EdlTables.regionCapacity) return;
  EdlTables.regionRamAudio[r] = block;
  EdlTables.regions[r].ramAudio = RamMarker(block);
}
void SetRegionRamPeaks(int r, void* block) {
  if (r < 0 || r >= EdlTables.regionCapacity) return;
  EdlTables.regionRamPeaks[r] = block;
  EdlTables.regions[r].ramPeaks = RamMarker(block);
}
