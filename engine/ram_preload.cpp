// RAM preload of Region audio and PeakData (see ram_preload.h).
//
// An audio copy holds the Region's frames from (Region start - SoftEdge-in
// pre-roll) to (Region end + SoftEdge-out post-roll), cut to the file, in the
// file's format after a RamAudioCopy header that says which frames it holds;
// a stream uses it only when it holds the stream's whole window. A Region is
// copied only when every MT entry that plays it has the same SoftEdges and
// vari-speed and none plays reversed, so one window fits them all.
// A peak copy holds the PeakData frames from (Region start / 256) to
// (Region end / 256), raw.
#include "engine/ram_preload.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "engine/rate_helpers.h"
#include "engine/sample_conversion.h"
#include "engine/track_streams.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "session/regions_view.h"
#include "session/session_format.h"

RamPreloadCounters RamPreload;
BOOL (WINAPI *RamPreloadMemoryStatus)(LPMEMORYSTATUSEX status) = GlobalMemoryStatusEx;

int RamPreloadMemoryAllows(uint64_t bytes) {
  MEMORYSTATUSEX status;
  memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  if (!RamPreloadMemoryStatus(&status)) return 0;
  uint64_t needed = bytes + kRamPreloadReserve;
  return status.ullAvailPhys >= needed && status.ullAvailVirtual >= needed ? 1 : 0;
}

static bool PauseAsked() { return RamPreloadPauseRequest.load() != 0; }

static void* AllocCopy(uint64_t bytes) {
  if (bytes == 0 || bytes > 0x7FFF0000u) return nullptr;
  return HeapAlloc(GetProcessHeap(), 0, (SIZE_T)bytes);
}
static void FreeCopy(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

const RamAudioCopy* FindRegionRamAudio(int region) {
  const RamAudioCopy* copy = static_cast<const RamAudioCopy*>(GetRegionRamAudio(region));
  return copy && copy->magic == kRamAudioMagic ? copy : nullptr;
}

int PeakDataPathOf(const char* soundPath, char* out, size_t outSize) {
  const char* dot = strrchr(soundPath, '.');
  const char* slash = strrchr(soundPath, '\\');
  const char* other = strrchr(soundPath, '/');
  if (other > slash) slash = other;
  const char* colon = strrchr(soundPath, ':');
  if (colon > slash) slash = colon;
  if (!dot || (slash && dot < slash) || dot[1] == 0) return 1;
  size_t head = (size_t)(dot - soundPath) + 2;   // up to the extension's first letter
  if (head + 3 > outSize) return 1;
  memcpy(out, soundPath, head);
  memcpy(out + head, "pd", 3);
  return 0;
}

// The Region, its sound-file record and the frames of its file, checked
// against the tables (they come from session files). Caller holds EdlLock.
struct RegionFile {
  const RegionRecord* region;
  const SoundFileRecord* file;
  uint32_t bytesPerFrame;
  uint64_t fileFrames;
};
static bool GetRegionFile(int r, RegionFile* out) {
  AssertLockHeld(EdlLock);
  EdlTableSet& t = EdlTables;
  if (!t.regions || r < 0 || r >= t.regionCapacity || t.regions[r].state != 2) return false;
  const RegionRecord& region = t.regions[r];
  int f = region.soundFile;
  if (!t.soundFiles || f < 0 || f >= t.soundFileCapacity || t.soundFiles[f].state != 1) return false;
  const SoundFileRecord& sf = t.soundFiles[f];
  uint32_t size = PlayableFrameBytes(sf.formatCode);
  if (size == 0 || sf.dataOffset <= 0 || sf.sampleRate == 0 || !sf.path[0]) return false;
  out->region = &region;
  out->file = &sf;
  out->bytesPerFrame = size;
  out->fileFrames = sf.dataBytes / size;
  return true;
}

// Every MT entry that plays the Region, on any track, has the same
// SoftEdges and vari-speed as `like`, and none plays reversed.
static bool EntriesOfRegionAgree(int r, const MtEntry& like) {
  for (int track = 0; track < kInputTracks; track++) {
    const MtEntry* list = EdlTables.mt[track];
    int n = list ? EdlTables.mtCount[track] : 0;
    if (n > EdlTables.mtCapacity[track]) n = EdlTables.mtCapacity[track];
    for (int i = 0; i < n && list[i].kind != kEndRecord; i++) {
      const MtEntry& e = list[i];
      if (e.region != r) continue;
      if (e.reverse == 1 || e.softEdgeIn != like.softEdgeIn || e.softEdgeOut != like.softEdgeOut ||
          e.variSpeed != like.variSpeed)
        return false;
    }
  }
  return true;
}

static bool RegionHasAnyCopy(int r) {
  return EdlTables.regionRamAudio[r] != nullptr || EdlTables.regionRamPeaks[r] != nullptr;
}

static void PostRegionsPreloaded() {
  if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kMsgRegionsPreloaded, 1, 0);
}

// Reads bytes at offset of a buffered handle in pieces; false on a short or
// failed read, or when the preload is asked to pause halfway.
static bool ReadPieces(HANDLE h, uint64_t offset, uint8_t* to, uint64_t bytes) {
  LARGE_INTEGER at;
  at.QuadPart = (LONGLONG)offset;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) return false;
  while (bytes > 0) {
    if (PauseAsked()) return false;
    DWORD piece = bytes < kRamPreloadPieceBytes ? (DWORD)bytes : kRamPreloadPieceBytes, got = 0;
    if (!ReadFile(h, to, piece, &got, nullptr) || got != piece) return false;
    to += piece;
    bytes -= piece;
  }
  return true;
}

static HANDLE OpenShared(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One Region's audio copy for an entry that plays it; true when loaded.
static bool LoadOneRegionAudio(const MtEntry& e) {
  int r = e.region;
  RegionFile rf;
  if (!GetRegionFile(r, &rf) || EdlTables.regionRamAudio[r]) return false;
  if (!EntriesOfRegionAgree(r, e)) return false;
  const RegionRecord& region = *rf.region;
  const SoundFileRecord& sf = *rf.file;
  HANDLE h = OpenShared(sf.path);
  if (h == INVALID_HANDLE_VALUE) return false;

  // The SoftEdges in file frames.
  uint32_t sessionRate = SessionSampleRate;
  uint64_t preRoll = e.softEdgeIn > 0 ? ScaleRounded((uint32_t)e.softEdgeIn, sessionRate, sf.sampleRate) : 0;
  uint64_t postRoll = e.softEdgeOut > 0 ? ScaleRounded((uint32_t)e.softEdgeOut, sessionRate, sf.sampleRate) : 0;
  if (e.variSpeed != -1 && e.variSpeed > 0) {
    preRoll = ScaleRoundedInverse((uint32_t)preRoll, (uint32_t)e.variSpeed, kRatioUnity);
    postRoll = ScaleRoundedInverse((uint32_t)postRoll, (uint32_t)e.variSpeed, kRatioUnity);
  }
  uint64_t first = region.start >= preRoll ? region.start - preRoll : 0;
  uint64_t end = (uint64_t)region.end + postRoll;
  if (end > rf.fileFrames) end = rf.fileFrames;

  bool loaded = false;
  if (end > first && region.start < region.end) {
    uint64_t frames = end - first;
    uint64_t bytes = frames * rf.bytesPerFrame;
    if (RamPreloadMemoryAllows(bytes + sizeof(RamAudioCopy))) {
      uint8_t* block = static_cast<uint8_t*>(AllocCopy(bytes + sizeof(RamAudioCopy)));
      if (block && ReadPieces(h, (uint64_t)sf.dataOffset + first * rf.bytesPerFrame, block + sizeof(RamAudioCopy), bytes)) {
        RamAudioCopy* copy = reinterpret_cast<RamAudioCopy*>(block);
        memset(copy, 0, sizeof *copy);
        copy->magic = kRamAudioMagic;
        copy->bytesPerFrame = rf.bytesPerFrame;
        copy->firstFrame = (uint32_t)first;
        copy->frames = (uint32_t)frames;
        copy->preRollFrames = (uint32_t)(region.start - first);
        bool hadCopy = RegionHasAnyCopy(r);
        SetRegionRamAudio(r, block);
        EdlTables.regions[r].framesInRam = copy->preRollFrames;
        RamPreload.loadedAudio++;
        if (!hadCopy) RamPreload.copies++;
        PostRegionsPreloaded();
        loaded = true;
      } else {
        FreeCopy(block);
      }
    }
  }
  CloseHandle(h);
  return loaded;
}

// Walks the track's entries inside EdlLock until a pause is asked, giving
// each to load; between entries that load nothing the thread yields 1 ms.
static void LoadEntriesOfTrack(int track, bool (*load)(const MtEntry&)) {
  if (track < 0 || track >= kInputTracks) return;
  EnterLock(EdlLock);
  const MtEntry* list = EdlTables.mt[track];
  int n = list ? EdlTables.mtCount[track] : 0;
  if (n > EdlTables.mtCapacity[track]) n = EdlTables.mtCapacity[track];
  for (int i = 0; i < n && !PauseAsked(); i++) {
    if (list[i].kind == kEndRecord) break;
    MtEntry e = list[i];
    if (!load(e)) Sleep(1);
  }
  LeaveLock(EdlLock);
}

static bool LoadForwardRegionAudio(const MtEntry& e) { return e.reverse != 1 && LoadOneRegionAudio(e); }

void LoadRegionAudioToRam(int track) { LoadEntriesOfTrack(track, LoadForwardRegionAudio); }

static bool LoadOneRegionPeaks(const MtEntry& e) {
  int r = e.region;
  RegionFile rf;
  if (!GetRegionFile(r, &rf) || EdlTables.regionRamPeaks[r]) return false;
  const RegionRecord& region = *rf.region;
  if (region.start >= region.end) return false;
  uint64_t firstPeak = region.start / 256, endPeak = region.end / 256;
  uint64_t bytes = rf.bytesPerFrame * (endPeak - firstPeak);
  char path[MAX_PATH];
  if (bytes == 0 || PeakDataPathOf(rf.file->path, path, sizeof path) != 0) return false;
  HANDLE h = OpenShared(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool loaded = false;
  LARGE_INTEGER size;
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && RamPreloadMemoryAllows(bytes)) {
    uint8_t* block = static_cast<uint8_t*>(AllocCopy(bytes));
    if (block && ReadPieces(h, firstPeak * rf.bytesPerFrame, block, bytes)) {
      bool hadCopy = RegionHasAnyCopy(r);
      SetRegionRamPeaks(r, block);
      RamPreload.loadedPeaks++;
      if (!hadCopy) RamPreload.copies++;
      PostRegionsPreloaded();
      loaded = true;
    } else {
      FreeCopy(block);
    }
  }
  CloseHandle(h);
  return loaded;
}

void LoadRegionPeakDataToRam(int track) { LoadEntriesOfTrack(track, LoadOneRegionPeaks); }

static void ForTracksWithEntries(void (*load)(int)) {
  for (int track = 0; track < kInputTracks && !PauseAsked(); track++) {
    EnterLock(EdlLock);
    bool has = EdlTables.mt[track] && EdlTables.mtCount[track] > 0;
    LeaveLock(EdlLock);
    if (!has) continue;
    load(track);
    Sleep(2);
  }
}

void PreloadRegionAudioAllTracks() { ForTracksWithEntries(LoadRegionAudioToRam); }
void PreloadPeakDataAllTracks() { ForTracksWithEntries(LoadRegionPeakDataToRam); }

void ClearRegionRamPointers() {
  EnterLock(EdlLock);
  EdlTableSet& t = EdlTables;
  for (int r = 0; t.regions && r < t.regionCapacity; r++) {
    t.regionRamAudio[r] = t.regionRamPeaks[r] = nullptr;
    if (t.regions[r].state == 2) {
      SetRegionRamAudio(r, nullptr);
      SetRegionRamPeaks(r, nullptr);
      t.regions[r].framesInRam = 0;
    }
  }
  RamPreload.loadedAudio = RamPreload.loadedPeaks = RamPreload.copies = 0;
  LeaveLock(EdlLock);
}

// Audio copies taken off their Regions but not yet freed, as a refill round
// was under way when they were taken off (under EdlLock).
static std::vector<RamAudioCopy*> RetiredAudioCopies;
static std::atomic<int32_t> RetiredAudioCopyCount{0};

// Frees the retired audio copies. The disk thread's streams may read a copy
// until they are moved off it, which needs the refill lock: with it (no
// round, no set-up halfway) every stream still reading a copy goes on from
// the sound file and the copy is freed. When a round holds the lock, the
// copies wait for its end (FreeRetiredRamCopies). Caller holds EdlLock; the
// lock is only tried, so an edit holding the tables never waits for a round.
static void FreeRetiredAudioCopies() {
  AssertLockHeld(EdlLock);
  if (RetiredAudioCopies.empty() || !TryEnterLock(SourceRefillLock)) return;
  for (RamAudioCopy* copy : RetiredAudioCopies) {
    const uint8_t* first = reinterpret_cast<const uint8_t*>(copy);
    MoveStreamsOffRamCopy(first, RamAudioFrames(copy) + (size_t)copy->frames * copy->bytesPerFrame);
    FreeCopy(copy);
  }
  RetiredAudioCopies.clear();
  RetiredAudioCopyCount = 0;
  LeaveLock(SourceRefillLock);
}

void FreeRetiredRamCopies() {
  if (RetiredAudioCopyCount.load() == 0 || !TryEnterLock(EdlLock)) return;
  FreeRetiredAudioCopies();
  LeaveLock(EdlLock);
}

// Frees whatever copies the Region has, whether or not preloading is still
// on: a copy left behind would be lost memory, or stale audio later. The
// audio copy goes through the retired list, as a playing stream may read it.
static bool FreeCopiesOf(int r) {
  EdlTableSet& t = EdlTables;
  void* audio = t.regionRamAudio[r];
  void* peaks = t.regionRamPeaks[r];
  if (!audio && !peaks) return false;
  if (audio) {
    RetiredAudioCopies.push_back(static_cast<RamAudioCopy*>(audio));
    RetiredAudioCopyCount = (int32_t)RetiredAudioCopies.size();
  }
  FreeCopy(peaks);
  if (t.regions[r].state == 2) {
    SetRegionRamAudio(r, nullptr);
    SetRegionRamPeaks(r, nullptr);
    t.regions[r].framesInRam = 0;
  } else {
    t.regionRamAudio[r] = t.regionRamPeaks[r] = nullptr;   // a free or cleared record keeps its bytes
  }
  if (audio && RamPreload.loadedAudio > 0) RamPreload.loadedAudio--;
  if (peaks && RamPreload.loadedPeaks > 0) RamPreload.loadedPeaks--;
  if (RamPreload.copies > 0) RamPreload.copies--;
  return true;
}

void FreeRegionRam(int region) {
  EdlTableSet& t = EdlTables;
  if (!t.regions || !t.regionRamAudio || !t.regionRamPeaks) return;
  EnterLock(EdlLock);
  bool freed = false;
  if (region == -1) {
    for (int r = 0; r < t.regionCapacity; r++) freed |= FreeCopiesOf(r);
  } else if (region >= 0 && region < t.regionCapacity) {
    freed = FreeCopiesOf(region);
  }
  FreeRetiredAudioCopies();
  LeaveLock(EdlLock);
  if (freed) DrawRegionsTitle(1, 0);
}
