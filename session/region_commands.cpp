// The Region commands that work from the SoundFile view's marked area and
// from the MultiTrack's edge adjustment (see region_table.h).
// User-interface thread, except CountRegionsInUse (RamPreloadThread).
#include <cstdio>
#include <cstring>
#include <string>
#include "session/edl_tables.h"
#include "editing/editing_services.h"
#include "session/region_audio_copy.h"
#include "session/region_table.h"
#include "engine/ram_preload.h"
#include "shell/text_entry.h"
#include "shell/file_dialogs.h"
#include "session/session_services.h"
#include "session/regions_view.h"
#include "shell/shell_services.h"
#include "session/session_format.h"
#include "engine/rate_helpers.h"
#include "editing/mt_entry_edit_commands.h"
#include "shell/preferences.h"
#include "shell/worker_threads.h"
#include "session/sound_file_table.h"
#include "session/views_and_buffers.h"
#include "shell/popups.h"
#include "shell/shell_state.h"

// Turns the marked area of the SoundFile view into a new or updated Region, moves the splice
// between two Regions, and steps the MultiTrack cursor through a Region's entries. The import and
// update commands check the view and the marks first, then ask the user, and save an undo state
// before they touch the table. Records are rewritten under EdlLock, and the Region's RAM copy is
// freed in the same locked stretch because it holds the old range. A return of 0 means done and 1
// refused or cancelled, except in AskImportDestination, where 1 means a path was chosen.
int RegionsInUseCount = 0;
char RememberedImportFile[MAX_PATH];

static void SaveUndo(const char* label, int kind) {
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", label);
  SaveEdlUndoState(0, kind);
}

// The callers take a return of 1 as cancelled and read the answer from PopupEditText. The next
// prompt overwrites that buffer, so they copy it out at once.
static int PromptName(const char* title, const char* preset) {
  strcpy(PopupTitle, title);
  PopupPrompt[0] = 0;
  snprintf(PopupEditText, sizeof PopupEditText, "%s", preset);
  POINT p;
  GetCursorPos(&p);
  RECT r = {p.x, p.y, p.x + 300, p.y + 90};
  return PromptTextEntry(&r, Shell.mainWindow, 127, 0);
}

// Either mark may be the smaller: marks of 900 and 300 give begin 300 and end 900. Equal marks
// would give an empty range, which the callers refuse beforehand.
static void MarkedRange(uint32_t* begin, uint32_t* end) {
  *begin = SoundFileView.markBegin < SoundFileView.markEnd ? SoundFileView.markBegin : SoundFileView.markEnd;
  *end = SoundFileView.markBegin < SoundFileView.markEnd ? SoundFileView.markEnd : SoundFileView.markBegin;
}

// The total is built in a local and published after a full walk, so a count broken off by a pause
// request leaves the previous RegionsInUseCount standing.
void CountRegionsInUse() {
  EdlTableSet& t = EdlTables;
  int n = 0;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++) {
    if (RamPreloadPauseRequest.load()) return;
    if (t.regions[i].state == 2 && IsRegionUsedOnCurrentLayer(i)) n++;
  }
  RegionsInUseCount = n;
}

// The import destination: the marked area is appended to a file that
// exists, so the dialog asks no overwrite question. chosen: in, the
// proposed path; out, the path picked.
static bool ChooseImportDestination(char* chosen) {
  snprintf(DialogTitleText, sizeof DialogTitleText, "%s", "Import Destination File");
  char folder[MAX_PATH];
  snprintf(folder, sizeof folder, "%s", chosen);
  char* slash = strrchr(folder, '\\');
  // The folder copy is cut at its last backslash, so the name has to point into the uncut path.
  // For "C:\A\x.wav" the slash is at offset 4, the name starts at chosen + 5 and the folder
  // becomes "C:\A".
  const char* name = slash ? chosen + (slash - folder) + 1 : chosen;
  if (slash) *slash = 0;
  else folder[0] = 0;
  if (!SaveFileDialog(name, folder, kDialogFilterList, 2, ".wav", false, Shell.mainWindow, true, -1, -1)) return false;
  snprintf(chosen, MAX_PATH, "%s", DialogSaveFileName);
  return true;
}

// Proposes the remembered file, or else a name built from the session path: "D:\Work\Song.ext"
// becomes "D:\Work\Song_Import.wav", or "E:\Takes\Song_Import.wav" when new sound files have the
// folder "E:\Takes". chosen must hold MAX_PATH bytes.
int AskImportDestination(char* chosen) {
  char dest[MAX_PATH];
  if (RememberedImportFile[0]) {
    strcpy(dest, RememberedImportFile);
  } else {
    std::string d = SessionPath[0] ? SessionPath : std::string(Shell.programFolder) + "Audio\\" + "Untitled.wav";
    if (Working.newSoundFileFolder[0]) {
      size_t slash = d.rfind('\\');
      std::string folder = Working.newSoundFileFolder;
      if (folder.back() != '\\') folder += '\\';
      d = folder + (slash == std::string::npos ? d : d.substr(slash + 1));
    }
    size_t dot = d.rfind('.');
    // The dot must lie after the last backslash, or a dot in a folder name would be taken for the
    // start of an extension.
    if (dot != std::string::npos && dot > d.rfind('\\')) d.resize(dot);
    d += "_Import.wav";
    if (d.size() >= MAX_PATH) return 0;
    strcpy(dest, d.c_str());
  }
  strcpy(chosen, dest);
  if (!ChooseImportDestination(chosen)) return 0;
  // Only a path that differs from the proposal, ignoring case, is remembered. Accepting a name
  // built from the session path stores nothing, so the next proposal follows the session again.
  if (_stricmp(chosen, dest) != 0) strcpy(RememberedImportFile, chosen);
  return 1;
}

// Copies the marked audio into the chosen file and makes a Region of the copy, so the new Region
// refers to that file and not to the one in the view.
int ImportMarkedSfAreaAsNewRegion() {
  SoundFileViewState& v = SoundFileView;
  if (!v.path[0]) return 1;
  if (v.markBegin == v.markEnd) { ShowWarning("No Currently Marked SF Area!"); return 1; }
  // Room is tested before the dialogs, so a full table is reported before the user has answered
  // anything or audio has been written. AddRegion tests again when it stores.
  if (GrowEdlTable(kTableRegions, EdlTables.regionCount + 1, 0, 0) != 0) {
    ShowWarning("Max Region Limit Reached!");
    return 1;
  }
  char chosen[MAX_PATH];
  if (!AskImportDestination(chosen)) return 1;
  SaveUndo("_Import-New-Region", 5);
  char preset[32];
  snprintf(preset, sizeof preset, "Region | #%03u", EdlTables.regionNumber);
  if (PromptName("Import New Region", preset) == 1) return 1;
  std::string name = PopupEditText;
  RegionInfo info = {};
  MarkedRange(&info.region.start, &info.region.end);
  WaveFileInfo source = *SoundFileInfo();
  snprintf(source.path, sizeof source.path, "%s", v.path);
  // The range goes in as positions in the viewed file and comes back as positions in the
  // destination, so AddRegion must read it after this call. The copy may also change chosen, which
  // is then the path to register.
  if (CopyRegionAudioToFile(&info, &source, chosen, 200) != 0) return 1;
  return AddRegion(chosen, name.c_str(), info.region.start, info.region.end, -1, nullptr);
}

int UpdateRegionFromMarkedSfArea() {
  SoundFileViewState& v = SoundFileView;
  EdlTableSet& t = EdlTables;
  if (!v.path[0]) return 1;
  if (v.markBegin == v.markEnd) { ShowWarning("No Currently Marked SF Area!"); return 1; }
  int region = GetSingleSelectedRegion(RegionsListBox);
  if (region < 0) return 1;
  RegionInfo info = {};
  info.index = region;
  if (GetRegionInfo(&info) != 0) return 1;
  if (PromptName("Update Current Region", info.region.name) == 1) return 1;
  std::string name = PopupEditText;
  uint32_t begin, end;
  MarkedRange(&begin, &end);
  // The lengths are unsigned, so the size of the change and its direction are kept apart: from
  // 5000 to 3000 frames gives shrink and an amount of 2000. Equal lengths count as a shrink by 0.
  uint32_t oldLength = info.region.end - info.region.start, newLength = end - begin;
  bool shrink = oldLength >= newLength;
  uint32_t amount = shrink ? oldLength - newLength : newLength - oldLength;
  if (SoundFileInfo()->sampleRate != SessionSampleRate) amount = ScaleRounded(amount, SoundFileInfo()->sampleRate, SessionSampleRate);
  // Only growth can run into neighbouring entries, so a shrink skips the check. It comes before
  // any change, and a refusal leaves the Region and its list line as they were.
  if (!shrink && CheckRegionGrowthConflicts(region, amount) == 1) return 1;
  char path[MAX_PATH];
  strcpy(path, v.path);
  int file = AddSoundFile(path, 0);
  if (file < 0) return 1;
  SaveUndo("_Update-Region", 5);
  // Only an update that goes ahead renames the Region (after its undo state).
  if (name != info.region.name) RenameRegionsListItem(FindRegionListPosition(region), name.c_str());
  EnterLock(EdlLock);
  FreeRegionRam(region);
  RegionRecord& r = t.regions[region];
  int oldFile = r.soundFile;
  // The name is written here as well because the list rename above does nothing for a Region
  // without a list line, such as one hidden by the group filter.
  snprintf(r.name, sizeof r.name, "%s", name.c_str());
  r.start = begin;
  r.end = end;
  r.soundFile = file;
  r.zoom = static_cast<int32_t>(v.samplesPerPixel);
  r.verticalScale = v.verticalScale;
  SetRegionRamAudio(region, nullptr);
  SetRegionRamPeaks(region, nullptr);
  r.framesInRam = 0;
  // The old file is offered for release only after the record names the new one, so this Region no
  // longer refers to it.
  if (oldFile != file) FreeSoundFileIfUnused(oldFile);
  ResizeMtEntriesOfRegion(region, amount, shrink ? 1 : 0);
  LeaveLock(EdlLock);
  RedrawMtEntries(-1, 1);
  SessionModified = true;
  return 0;
}

// One side of an edge adjustment: the file rate of the Region's file,
// multiplied by the entry's vari-speed ratio when it has one.
static uint32_t EffectiveFileRate(int region, const MtEntry* entry) {
  const RegionRecord& r = EdlTables.regions[region];
  // A Region without a loaded file record falls back to the session rate, which makes the
  // conversions in TrimRegionsAtSplice one to one.
  uint32_t rate = SessionSampleRate;
  if (r.soundFile >= 0 && r.soundFile < EdlTables.soundFileCapacity && EdlTables.soundFiles[r.soundFile].state == 1)
    rate = EdlTables.soundFiles[r.soundFile].sampleRate;
  if (entry && entry->variSpeed != -1) rate = ScaleRoundedInverse(rate, static_cast<uint32_t>(entry->variSpeed), 100000000);
  return rate;
}

// Length of the Region's file in frames: 1,764,000 data bytes at 4 bytes per frame give 441,000.
// Without a usable file record it returns the Region's end, so the caller finds no room to extend.
static uint32_t FileFrames(int region) {
  const RegionRecord& r = EdlTables.regions[region];
  if (r.soundFile < 0 || r.soundFile >= EdlTables.soundFileCapacity) return r.end;
  const SoundFileRecord& f = EdlTables.soundFiles[r.soundFile];
  return f.state == 1 && f.bytesPerFrame > 0 ? f.dataBytes / f.bytesPerFrame : r.end;
}

static bool ValidRegion(int r) {
  return r >= 0 && r < EdlTables.regionCapacity && EdlTables.regions[r].state == 2;
}

// Moves the end of the left Region and the start of the right one by the same session time, later
// or earlier; either side may be absent. The side that shrinks is refused when nothing would
// remain, while the side that grows is cut back to the audio its file has. No Region changes until
// both sides have passed.
int TrimRegionsAtSplice() {
  MtEdgeAdjustState& e = MtEdgeAdjust;
  EdlTableSet& t = EdlTables;
  const char* kZero = "Reduction Of Region To Zero Length Is Not Allowed!";
  bool left = ValidRegion(e.leftRegion), right = ValidRegion(e.rightRegion);
  uint32_t leftRate = 0, rightRate = 0, leftLimit = 0, rightLimit = 0;
  if (left) {
    RegionRecord& r = t.regions[e.leftRegion];
    leftRate = EffectiveFileRate(e.leftRegion, e.leftEntry);
    uint32_t amount = ScaleRounded(e.leftAmount, SessionSampleRate, leftRate);
    if (!e.later) {
      if (amount >= r.end - r.start) { ShowWarning(kZero); return 1; }
      leftLimit = r.end - r.start - 1;
    } else {
      uint32_t frames = FileFrames(e.leftRegion);
      leftLimit = frames > r.end ? frames - r.end : 0;
      // The limit is in file frames and the amounts in session frames, so it is converted back.
      // With equal rates, a file of 441,000 frames and an end at 440,000, a request for 1500
      // becomes 1000.
      if (amount > leftLimit) e.leftAmount = ScaleRounded(leftLimit, leftRate, SessionSampleRate);
    }
  }
  if (right) {
    RegionRecord& r = t.regions[e.rightRegion];
    rightRate = EffectiveFileRate(e.rightRegion, e.rightEntry);
    uint32_t amount = ScaleRounded(e.rightAmount, SessionSampleRate, rightRate);
    if (!e.later) {
      rightLimit = r.start;
      if (amount > rightLimit) e.rightAmount = ScaleRounded(rightLimit, rightRate, SessionSampleRate);
    } else {
      if (amount >= r.end - r.start) { ShowWarning(kZero); return 1; }
      rightLimit = r.end - r.start - 1;
    }
  }
  // Both sides move by the smaller session amount.
  uint32_t amount = left && right ? (e.leftAmount < e.rightAmount ? e.leftAmount : e.rightAmount)
                                  : left ? e.leftAmount : e.rightAmount;
  // The amount applied is written back to both fields, so the adjustment state shows what was done
  // and not what was asked.
  e.leftAmount = e.rightAmount = amount;
  EnterLock(EdlLock);
  if (left) {
    RegionRecord& r = t.regions[e.leftRegion];
    uint32_t frames = ScaleRounded(amount, SessionSampleRate, leftRate);
    // Converting to session frames and back rounds twice and can land past the limit, so the
    // result is capped again in file frames.
    if (frames > leftLimit) frames = leftLimit;
    FreeRegionRam(e.leftRegion);
    r.end = e.later ? r.end + frames : r.end - frames;
  }
  if (right) {
    RegionRecord& r = t.regions[e.rightRegion];
    uint32_t frames = ScaleRounded(amount, SessionSampleRate, rightRate);
    if (frames > rightLimit) frames = rightLimit;
    FreeRegionRam(e.rightRegion);
    r.start = e.later ? r.start + frames : r.start - frames;
  }
  LeaveLock(EdlLock);
  SessionModified = true;
  return 0;
}

// Where the walk of LocateNextMtEntryOfRegion stands.
static struct {
  int region = -1;     // the Region asked last
  int row = 0;         // display row and entry index after the entry found last
  int entry = 0;
} LocateWalk;

// Each call moves the cursor to the next entry of the selected Region, track by track in display
// order. Shift or another Region starts again at the top; after the last entry further calls find
// nothing until then.
void LocateNextMtEntryOfRegion() {
  int region = GetSingleSelectedRegion(RegionsListBox);
  if (region < 0) return;
  if (region != LocateWalk.region || IsKeyDown(VK_SHIFT)) {
    LocateWalk.region = region;
    LocateWalk.row = 0;
    LocateWalk.entry = 0;
  }
  EdlTableSet& t = EdlTables;
  // The entry index returns to 0 with each new row, so only the row where the last call stopped is
  // resumed midway.
  for (; LocateWalk.row < kTrackRows; LocateWalk.row++, LocateWalk.entry = 0) {
    int track = MtTrackOrder[LocateWalk.row];   // the MultiTrack's display order
    if (track < 0 || track >= kInputTracks || !t.mt[track]) continue;
    const MtEntry* e = t.mt[track];
    for (int k = LocateWalk.entry; k < t.mtCapacity[track] && e[k].kind != kEndRecord; k++) {
      if (e[k].kind != 3 || e[k].region != region) continue;
      // The position after the hit is saved before the view moves; without the + 1 the next call
      // would find the same entry again.
      LocateWalk.entry = k + 1;
      MtCursor = e[k].start;
      CenterMtViewOnCursor();
      ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
      RefreshMixerFromAutomation(MtCursor, 0);
      SelectControlTrackEntriesAtPosition(MtCursor, 0);
      ShowMtTrack(track, 1);
      ScrollMixerToChannel(track, 1);
      return;
    }
  }
}
