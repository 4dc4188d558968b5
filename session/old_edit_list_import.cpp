// Import of the older editions' keyword edit lists (Tarvok, Brontivex,
// Vantu, Orvalinde) as a new session: their sound files and Regions, the
// entries of the first 24 tracks, level and pan automation, and the static
// level, pan and mute settings. The program reads this format and never
// writes it.
//
// The list is a run of blocks, each led by an 8-byte keyword field (the
// keyword blank-padded to 7 characters, then NUL); integers are int32.
//   0   16-byte magic ("TARVOK EDL     " ..., any letter case)
//   16  "SRATE  " +8 rate;  28 "SMPTE  " (24 bytes, not used)
//   52  "FILES  " +8 count c, +12 record size s; c records from 68, each
//       beginning with its sound file's path
//   then "REGIONS" +8 count, +12 record size (at least 112), records from
//       +20: name at 0 (a first int32 -1 ends the list, -2 is a free
//       record), +100 start, +104 end, +108 index into FILES
//   "MARKERS" (as REGIONS, skipped), "MAXINFO" (24 bytes: +8 tracks m, +12
//   input tracks i), m blocks "TRACK01".. (+8 count, +12 record size,
//   records from +16: Region index, position; -1 ends, 0x8000 and above are
//   skipped), m blocks "MIX01  ".. (records from +16: level, pan, position,
//   live flag, slope; level -1 ends; 0x80000000 is "none"), "MXOFFST" (m
//   level and pan offsets from +8), "MIDI   " (1036 bytes), "MUTE   " (m
//   mute values from +8).
// Old track k < i is input k (0-23 used); i <= k < i + 8 is output 30 + k - i.
//
// The whole list is read and checked before the current session is
// closed: a list that fails its checks changes nothing. The new session has
// no path, so that its first save asks where to put it and the older list
// is never written over. User-interface thread only.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/session_format.h"
#include "shell/path_helpers.h"
#include "shell/shell_services.h"

namespace {

const char kReadText[] = "Trouble Reading File!";
constexpr uint32_t kKeywordBytes = 8;
constexpr int32_t kNoValue = static_cast<int32_t>(0x80000000u);
constexpr int32_t kSkippedRegion = 0x8000;
constexpr int kMaxOldTracks = 99;              // "TRACK%.2u" fills the keyword field up to 99
constexpr uint32_t kFileNameOffset = 68;
constexpr uint32_t kRegionStartOffset = 100, kRegionEndOffset = 104, kRegionFileOffset = 108;
constexpr uint32_t kRegionMinBytes = 112, kTrackMinBytes = 8, kMixMinBytes = 20;
constexpr uint32_t kMidiBlockBytes = 1036;

char LastImportFolder[MAX_PATH];
char LastImportTitle[MAX_PATH];

// One table block of the list: where its records start, how many, how big.
struct OldTable {
  uint32_t records = 0;
  int32_t count = 0;
  int32_t recordBytes = 0;
};

// What the check walk found; the apply walk uses nothing else.
struct OldList {
  std::vector<uint8_t> bytes;
  uint32_t rate = 0;
  OldTable files, regions;
  int32_t tracks = 0, inputs = 0;
  std::vector<OldTable> entries, mixes;
  uint32_t offsets = 0, mutes = 0;
  const char* problem = nullptr;   // the message of the first problem
};

int32_t Word(const OldList& l, uint32_t at) { return ReadLeInt32(l.bytes.data() + at); }

// Reading at `at`: false with the read message when the list ends first.
bool Have(OldList& l, uint64_t at, uint64_t bytes) {
  if (at + bytes <= l.bytes.size()) return true;
  if (!l.problem) l.problem = kReadText;
  return false;
}
bool Bad(OldList& l) {
  if (!l.problem) l.problem = kIncorrectFormatText;
  return false;
}
// The keyword field at `at` holds this keyword (7 characters compared).
bool Keyword(OldList& l, uint32_t at, const char* keyword) {
  if (!Have(l, at, kKeywordBytes)) return false;
  char field[kKeywordBytes];
  memset(field, ' ', sizeof field);
  memcpy(field, keyword, strlen(keyword));
  return memcmp(l.bytes.data() + at, field, 7) == 0 || Bad(l);
}
// A table block at *at: keyword, count at +8, record size at +12, records
// from +first; the block must fit the file and the work buffer.
bool TableBlock(OldList& l, uint32_t* at, const char* keyword, uint32_t first, uint32_t minBytes, OldTable* t) {
  if (!Keyword(l, *at, keyword) || !Have(l, *at, 16)) return false;
  t->count = Word(l, *at + 8);
  t->recordBytes = Word(l, *at + 12);
  if (t->count < 0 || t->recordBytes < static_cast<int32_t>(minBytes)) return Bad(l);
  const uint64_t bytes = static_cast<uint64_t>(t->count) * static_cast<uint32_t>(t->recordBytes);
  if (bytes > kLargeWorkBufferBytes) return Bad(l);
  if (!Have(l, static_cast<uint64_t>(*at) + first, bytes)) return false;
  t->records = *at + first;
  *at = t->records + static_cast<uint32_t>(bytes);
  return true;
}
uint32_t RecordAt(const OldTable& t, int32_t i) { return t.records + static_cast<uint32_t>(i) * t.recordBytes; }

// A text of at most field bytes, ended within them.
std::string TextAt(const OldList& l, uint32_t at, uint32_t field) {
  const char* p = reinterpret_cast<const char*>(l.bytes.data() + at);
  return std::string(p, strnlen(p, field - 1));
}
std::string FilePath(const OldList& l, int32_t file) {
  const uint32_t field = static_cast<uint32_t>(l.files.recordBytes);
  return TextAt(l, RecordAt(l.files, file), field < sizeof(SoundFileRecord::path) ? field : sizeof(SoundFileRecord::path));
}

bool RegionEnded(const OldList& l, int32_t r) { return Word(l, RecordAt(l.regions, r)) == -1; }
bool RegionFree(const OldList& l, int32_t r) { return Word(l, RecordAt(l.regions, r)) == -2; }
// The number of Region records before the end record.
int32_t RegionsInList(const OldList& l) {
  int32_t n = 0;
  while (n < l.regions.count && !RegionEnded(l, n)) n++;
  return n;
}

// The checks: every block where it belongs, every count and size within
// the file and the work buffer, every index naming a record that exists.
bool CheckOldList(OldList& l) {
  const uint8_t* d = l.bytes.data();
  if (!Have(l, 0, 16)) return false;
  char magic[17];
  memcpy(magic, d, 16);
  magic[16] = 0;
  bool known = false;
  for (const char* m : {"TARVOK EDL     ", "BRONTIVEX EDL  ", "VANTU EDL      ", "ORVALINDE EDL  "})
    known = known || _strnicmp(magic, m, 15) == 0;
  if (!known) return Bad(l);
  if (!Keyword(l, 16, "SRATE") || !Have(l, 16, 12)) return false;
  const int32_t rate = Word(l, 24);
  if (rate < 1000 || rate > 1000000) return Bad(l);
  l.rate = static_cast<uint32_t>(rate);
  if (!Keyword(l, 28, "SMPTE")) return false;
  uint32_t at = 52;
  if (!TableBlock(l, &at, "FILES", 16, 1, &l.files)) return false;
  if (!TableBlock(l, &at, "REGIONS", 20, kRegionMinBytes, &l.regions)) return false;
  const int32_t regions = RegionsInList(l);
  for (int32_t r = 0; r < regions; r++) {
    if (RegionFree(l, r)) continue;
    const uint32_t rec = RecordAt(l.regions, r);
    const int32_t file = Word(l, rec + kRegionFileOffset);
    if (file < 0 || file >= l.files.count || FilePath(l, file).empty()) return Bad(l);
    if (static_cast<uint32_t>(Word(l, rec + kRegionStartOffset)) >= static_cast<uint32_t>(Word(l, rec + kRegionEndOffset)))
      return Bad(l);
  }
  OldTable markers;
  if (!TableBlock(l, &at, "MARKERS", 20, 0, &markers)) return false;
  if (!Keyword(l, at, "MAXINFO") || !Have(l, at, 24)) return false;
  l.tracks = Word(l, at + 8);
  l.inputs = Word(l, at + 12);
  if (l.tracks < 0 || l.tracks > kMaxOldTracks || l.inputs < 0 || l.inputs > l.tracks) return Bad(l);
  at += 24;
  l.entries.resize(l.tracks);
  l.mixes.resize(l.tracks);
  char keyword[16];
  for (int32_t k = 0; k < l.tracks; k++) {
    snprintf(keyword, sizeof keyword, "TRACK%.2u", static_cast<unsigned>(k + 1));
    if (!TableBlock(l, &at, keyword, 16, kTrackMinBytes, &l.entries[k])) return false;
    const OldTable& t = l.entries[k];
    for (int32_t i = 0; i < t.count; i++) {
      const int32_t region = Word(l, RecordAt(t, i));
      if (region == -1) break;
      if (static_cast<uint32_t>(region) >= kSkippedRegion) continue;
      if (region >= regions || RegionFree(l, region)) return Bad(l);
    }
  }
  for (int32_t k = 0; k < l.tracks; k++) {
    snprintf(keyword, sizeof keyword, "MIX%.2u", static_cast<unsigned>(k + 1));
    if (!TableBlock(l, &at, keyword, 16, kMixMinBytes, &l.mixes[k])) return false;
  }
  if (!Keyword(l, at, "MXOFFST") || !Have(l, at, 8 + static_cast<uint64_t>(l.tracks) * 8)) return false;
  l.offsets = at + 8;
  at = l.offsets + static_cast<uint32_t>(l.tracks) * 8;
  if (!Keyword(l, at, "MIDI") || !Have(l, at, kMidiBlockBytes)) return false;
  at += kMidiBlockBytes;
  if (!Keyword(l, at, "MUTE") || !Have(l, at, 8 + static_cast<uint64_t>(l.tracks) * 4)) return false;
  l.mutes = at + 8;
  return true;
}

// A value of the list held to a range (the list's words are int32, sums may not be).
int32_t Within(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi)); }

// Old track k's mixer channel: inputs 0-23, the first 8 output tracks on
// outputs 30-37; -1 for the rest.
int ChannelOfOldTrack(const OldList& l, int32_t k) {
  if (k < l.inputs) return k < kInputTracks ? k : -1;
  return k - l.inputs < kOutputTracks ? kFirstOutputTrack + (k - l.inputs) : -1;
}

// Builds the session from a checked list. 0 done; 1 after a refused Region
// (the session is closed again).
int ApplyOldList(const OldList& l) {
  SetSessionSampleRate(l.rate, 0, 0);
  // Regions (each adds its sound file); the new index of each used record.
  const int32_t regions = RegionsInList(l);
  std::vector<int> newRegion(regions, -1);
  for (int32_t r = 0; r < regions; r++) {
    if (RegionFree(l, r)) continue;
    const uint32_t rec = RecordAt(l.regions, r);
    const std::string name = TextAt(l, rec, kRegionStartOffset);
    const std::string path = FilePath(l, Word(l, rec + kRegionFileOffset));
    if (AddRegion(path.c_str(), name.c_str(), static_cast<uint32_t>(Word(l, rec + kRegionStartOffset)),
                  static_cast<uint32_t>(Word(l, rec + kRegionEndOffset)), -1, &newRegion[r]) != 0)
      return 1;
  }
  // Entries of the first 24 tracks.
  for (int32_t k = 0; k < l.tracks && k < kInputTracks; k++) {
    const OldTable& t = l.entries[k];
    const int row = FindMtRowOfTrack(k);
    if (row < 0 || row >= kMtRowCount) continue;
    for (int32_t i = 0; i < t.count; i++) {
      const uint32_t rec = RecordAt(t, i);
      const int32_t region = Word(l, rec);
      if (region == -1) break;
      if (static_cast<uint32_t>(region) >= kSkippedRegion || newRegion[region] < 0) continue;
      AddMtEntry(0, row, static_cast<SamplePosition>(Word(l, rec + 4)), newRegion[region], 0, 0, 0, -1, -1, -1, -1,
                 -1, 0);
    }
  }
  // Level and pan automation, then the static settings.
  for (int32_t k = 0; k < l.tracks; k++) {
    const int channel = ChannelOfOldTrack(l, k);
    if (channel < 0) continue;
    const bool input = channel < kInputTracks;
    const int faderType = input ? kInFader : kOutFader, panType = input ? kInPan : kOutPan;
    const OldTable& t = l.mixes[k];
    for (int32_t i = 0; i < t.count; i++) {
      const uint32_t rec = RecordAt(t, i);
      const int32_t level = Word(l, rec), pan = Word(l, rec + 4);
      if (level == -1) break;
      const SamplePosition position = static_cast<SamplePosition>(Word(l, rec + 8));
      const int32_t live = Word(l, rec + 12) ? 1 : 0, slope = Word(l, rec + 16) > 0 ? Word(l, rec + 16) : 1;
      if (level != kNoValue)
        AppendAutomationEntry(0, channel, position, live, faderType, Within(level, 0, 400), 0, 400, slope);
      // The older pan scale runs 5-43 around 24; pans outside it end at the sides.
      if (pan != kNoValue)
        AppendAutomationEntry(0, channel, position, live, panType,
                              Within((static_cast<int64_t>(pan) * 100 - 500) / 38 * 320 / 100, 0, 320), 0, 320, slope);
    }
    const int32_t levelOffset = Word(l, l.offsets + k * 8);
    const int64_t panOffset = static_cast<int64_t>(Word(l, l.offsets + k * 8 + 4)) * 100 / 38 * 320 / 100;
    const int32_t levelShift = Within(levelOffset, -400, 400), panShift = Within(panOffset, -320, 320);
    MixerParams.staticMix[channel][faderType] = Within(320 + static_cast<int64_t>(levelShift), 0, 400);
    OffsetAutomationType(channel, faderType, levelShift);
    MixerParams.staticMix[channel][panType] = Within(160 + static_cast<int64_t>(panShift), 0, 320);
    OffsetAutomationType(channel, panType, panShift);
    if (input) MixerParams.staticMix[channel][kInMute] = Word(l, l.mutes + k * 4) ? 1 : 0;
  }
  return 0;
}

}  // namespace

int ImportOldEditList(const char* path) {
  char chosen[MAX_PATH];
  if (!path) {
    char folder[MAX_PATH];
    if (LastImportFolder[0]) lstrcpynA(folder, LastImportFolder, MAX_PATH);
    else snprintf(folder, sizeof folder, "%sAudio\\", Shell.programFolder);
    lstrcpynA(DialogTitleText, "Import EditListFile", sizeof DialogTitleText);
    if (!OpenFileDialog("", folder, kDialogFilterList, 1, ".edl", false, Shell.mainWindow, true) ||
        !DialogOpenFileName[0]) {
      ActivateMainView();
      return 1;
    }
    lstrcpynA(chosen, DialogOpenFileName, MAX_PATH);
    lstrcpynA(LastImportFolder, chosen, MAX_PATH);
    StripToFolder(LastImportFolder);
    GetFileNamePart(chosen, LastImportTitle);
  } else {
    lstrcpynA(chosen, path, MAX_PATH);
  }

  OldList list;
  HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  list.problem = ReadEdlFileImage(chosen, &list.bytes);
  if (!list.problem) CheckOldList(list);
  SetCursor(oldCursor);
  if (list.problem) {
    ShowWarning(list.problem);
    return 1;
  }

  PauseRamPreloadThread();
  if (CloseSession(1, 1, 1) != 0) {
    ResumeRamPreloadThread();
    return 1;
  }
  ActivateMainView();
  oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  MtRedrawSuspendCount++;
  const int failed = ApplyOldList(list);
  MtRedrawSuspendCount--;
  if (failed) {
    CloseSession(1, 1, 1);
    SetCursor(oldCursor);
    ResumeRamPreloadThread();
    return 1;
  }
  SortAllAutomationLists();
  ClearRegionGroup(0);
  UpdateUsedSelectGroupsMask();
  ClearRegionRamPointers();
  RefreshFxPatchLists(HotTrackChannel());
  NotifyFxHotTrackChanged(HotTrackChannel());
  RedrawMtView();
  DrawMultiTrackTitle(0);
  SetMixerOrderToMTTrackOrder();
  DrawRegionsTitle(1, 1);
  RecomputeUsedRegionGroups();
  UpdateReservedOutputFlags();
  RefreshBusUsageTables();
  ResyncMixerWithAutomation(1);
  SessionModified = true;   // nothing of it is saved yet
  SetCursor(oldCursor);
  ResumeRamPreloadThread();
  return 0;
}
