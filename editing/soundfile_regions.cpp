// Regions into the SoundFile view: a Region's file opened (unless it is the
// open one), the marks set to its range, the cursor placed, its remembered
// zoom applied and the view shown; the MultiTrack link, which opens the MT
// entry under the MultiTrack cursor at the matching frame of its file and
// carries the SoundFile cursor back when the MultiTrack gets the focus again.
// User-interface thread, engine idle.
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/soundfile_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/rate_helpers.h"
#include "engine/soundfile_play.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/session_records.h"
#include "session/session_services.h"
#include "shell/preferences.h"
#include "session/sound_file_table.h"
#include "session/time_base.h"
#include "shell/main_menu.h"
#include "resources/resource_ids.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

// Opens regions and library files in the SoundFile view, optionally starts playing them, and links
// the view with the MultiTrack cursor. Region requests from the list, a library or the MultiTrack
// end in OpenRegionRecord, which sets file, zoom, marks and cursor in SoundFileView; the play
// functions then start the engine on what was opened. LocateSoundFileFromMultiTrack fills Link and
// raises SoundFileMtLinkFlag after a successful opening, and ReturnSoundFileCursorToMultiTrack
// uses that link once to convert the cursor back. The int functions return 1 when an opening step
// fails.
struct SoundFileMtLinkRecord {
  SamplePosition entryStart;
  int32_t variSpeed;   // ratio x 100,000,000, -1 none
  uint32_t fileRate;
};
SoundFileMtLinkRecord Link;

// Steps 3-8 of the opening, for a Region whose record and file are known.
int OpenRegionRecord(const RegionRecord& region, const char* path, int offset, int device) {
  SoundFileViewState& v = SoundFileView;
  // Saved before the file is opened, so that a locked zoom can be put back whatever the opening
  // does to the view.
  const uint32_t keptZoom = v.samplesPerPixel;
  const int32_t keptScale = v.verticalScale;
  // The file is reused only if the path matches, ignoring case, and its handle is still open;
  // otherwise it is opened again.
  if (_stricmp(path, v.path) != 0 || !IsOpenStoredHandle(SoundFileInfo()->handle)) {
    if (OpenSoundFileQuiet(path) != 0) return 1;
    v.redrawPending = 0;
  }
  // A device outside 0 to 7, or a locked zoom, leaves the view's output device as it is.
  if (!v.zoomLock && device >= 0 && device < 8) v.outputDevice = device;
  v.verticalOffset = 0;
  if (v.zoomLock) {
    v.samplesPerPixel = keptZoom;
    v.verticalScale = keptScale;
  } else {
    v.pixelsPerSample = 0;
    const int32_t z = region.zoom, s = region.verticalScale;
    // Zoom and scale both at 1 leave the view's current values alone. Otherwise each is checked by
    // itself, so one bad value does not block the other.
    if (!(z == 1 && s == 1)) {
      // Only powers of two pass: 256 & 255 is 0, while 300 & 299 is 296 and is refused.
      if (z != -1 && z >= 1 && z <= 0x200000 && (z & (z - 1)) == 0) v.samplesPerPixel = (uint32_t)z;
      if (s != -1 && s >= 128 && s <= 0x800000) v.verticalScale = s;
    }
  }
  const uint32_t length = SoundFileFrames();
  // Marks are cut to the file: in one of 1000 frames, a region from 800 to 1500 becomes 800 to
  // 1000. An end before the begin gives an empty range.
  v.markBegin = region.start < length ? region.start : length;
  v.markEnd = region.end < length ? region.end : length;
  if (v.markEnd < v.markBegin) v.markEnd = v.markBegin;
  // Summed in 64 bits because 4,000,000,000 + 500,000,000 would wrap in 32 and put the cursor near
  // the start. A negative offset counts as zero, and the limit is the file's length, not the end
  // mark.
  uint64_t at = (uint64_t)v.markBegin + (offset > 0 ? (uint32_t)offset : 0);
  v.cursor = v.playStart = (uint32_t)(at < length ? at : length);
  v.viewStart = -1;
  v.redrawPending = 1;
  ShowSoundFileCursor();
  HWND w = Views.soundFile;
  if (w) {
    if (IsWindowVisible(w)) ActivateView(w);
    else {
      // Shown and raised without activation first; ActivateView comes last, after the info window,
      // so the focus ends in this view.
      ShowWindow(w, SW_SHOWNA);
      SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      UpdateWindow(w);
      if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, IDM_VIEW_SOUNDFILE, MF_BYCOMMAND | MF_CHECKED);
      if (Views.soundFileInfo) ShowWindow(Views.soundFileInfo, SW_SHOWNA);
      ActivateView(w);
    }
    InvalidateRect(w, nullptr, FALSE);
  }
  // Needs the new cursor and the open file, so it follows both.
  ShowSoundFileCursorLevels();
  return 0;
}

}  // namespace

// A negative `region` means the single one selected in the Regions list; any other is selected
// there first.
int OpenRegionInSoundFileView(int region, int offset, int device) {
  if (!EngineIdle()) return 1;
  if (region >= 0) {
    if (SelectRegionInList(region) != 0) return 1;
  } else {
    region = GetSingleSelectedRegion(RegionsListBox);
    if (region < 0) return 1;
  }
  RegionInfo info = {};
  info.index = region;
  if (GetRegionInfo(&info) != 0) return 1;
  WaveFileInfo file = {};
  file.tableIndex = info.region.soundFile;
  if (GetSoundFileInfo(&file) != 0 || !IsOpenStoredHandle(file.handle)) return 1;
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%s", file.path);
  return OpenRegionRecord(info.region, path, offset, device);
}

int PlaySelectedRegion() {
  if (OpenRegionInSoundFileView(-1, 0, Working.soundFileOutputSlot) != 0) return 1;   // the SoundFile play device
  // Opening activated the SoundFile view, so the focus is handed back to the Regions list before
  // playback of the marks just set.
  if (Views.regions) ActivateView(Views.regions);
  return StartSoundFilePlayback(kEngineSfPlayMarked);
}

int OpenLibrarySelectionInSoundFileView(int device, const LibrarySelection& item) {
  if (!EngineIdle()) return 1;
  // A region item carries its own record and path, so the region table is not consulted. A plain
  // file has no range: if already open, it keeps its marks and cursor, and `device` is not
  // applied.
  if (item.listsRegions) return OpenRegionRecord(item.region, item.path, 0, device);
  const bool open = IsOpenStoredHandle(SoundFileInfo()->handle) && _stricmp(item.path, SoundFileView.path) == 0;
  if (!open && OpenSoundFile(item.path, 0, 1) != 0) return 1;
  if (Views.soundFile) ActivateView(Views.soundFile);
  return 0;
}

int OpenLibraryItemInSoundFileView(int device, int library) {
  if (!EngineIdle() || library < 0 || library >= 6) return 1;
  LibrarySelection item = {};
  if (GetSingleLibrarySelection(library, &item) != 0) return 1;
  return OpenLibrarySelectionInSoundFileView(device, item);
}

int PlayLibrarySelection(int library, const LibrarySelection& item) {
  if (library < 0 || library >= 6) return 1;
  if (OpenLibrarySelectionInSoundFileView(Working.soundFileOutputSlot, item) != 0) return 1;
  if (Views.library[library]) ActivateView(Views.library[library]);
  // A region plays between the marks its opening set; a plain file uses the unmarked play state.
  return StartSoundFilePlayback(item.listsRegions ? kEngineSfPlayMarked : kEngineSfPlay);
}

int PlayLibraryItem(int library) {
  if (!EngineIdle() || library < 0 || library >= 6) return 1;
  LibrarySelection item = {};
  if (GetSingleLibrarySelection(library, &item) != 0) return 1;
  return PlayLibrarySelection(library, item);
}

// The Regions list's double click and its play command.
void OpenSoundFileInView(int region, int offset, int device) { OpenRegionInSoundFileView(region, offset, device); }
void PlaySoundFileFromList() { PlaySelectedRegion(); }

// Returns 0 without doing anything when the hot row is not an input track, and 1 when there is no
// entry under the cursor or the opening fails.
int LocateSoundFileFromMultiTrack() {
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return 0;
  const int track = MtTrackOrder[HotTrackRow];
  if (track < 0 || track >= kInputTracks) return 0;
  MtEntryInfo at = {};
  FindMtEntryAt(0, track, MtCursor, &at);
  if (at.beforeStart || at.endOfList) return 1;
  // The device: the first device pair of the first output the track is assigned to.
  int device = SoundFileView.outputDevice;
  for (int k = 0; k < 8; k++) {
    if (!MixerParams.staticMix[track][kInOutAssign1 + k]) continue;
    for (int d = 0; d < 8; d++)
      if (MixerParams.staticMix[kFirstOutputTrack + k][kOutDeviceAssign1 + d]) {
        device = d;
        break;
      }
    // Stops at the first assigned output even if it has no device; the view's current device then
    // stays chosen.
    break;
  }
  RegionInfo info = {};
  info.index = at.region;
  if (GetRegionInfo(&info) != 0) return 1;
  WaveFileInfo file = {};
  file.tableIndex = info.region.soundFile;
  if (GetSoundFileInfo(&file) != 0 || !IsOpenStoredHandle(file.handle)) return 1;
  // Session samples become file frames: 48000 samples into an entry at 48 kHz match frame 44100 of
  // a 44.1 kHz file, before any speed ratio. A ratio of zero or less skips the second step.
  uint32_t offset = ScaleRounded(MtCursor - (SamplePosition)at.start, SessionSampleRate, file.sampleRate);
  if (at.variSpeed > 0) offset = ScaleRoundedInverse(offset, (uint32_t)at.variSpeed, 100000000);
  if (OpenRegionInSoundFileView(at.region, (int)offset, device) != 0) return 1;
  // Raised only after the view has opened, so a failed attempt makes no link. Link copies the
  // entry's values, so the way back needs no lookup.
  SoundFileMtLinkFlag = 1;
  Link.entryStart = (SamplePosition)at.start;
  Link.variSpeed = at.variSpeed;
  Link.fileRate = file.sampleRate;
  return 0;
}

void ReturnSoundFileCursorToMultiTrack() {
  if (!SoundFileMtLinkFlag) return;
  // Cleared before the range test, so the link is spent even if the cursor has left the marks and
  // the MultiTrack cursor stays put.
  SoundFileMtLinkFlag = 0;
  SoundFileViewState& v = SoundFileView;
  if (v.cursor < v.markBegin || v.cursor > v.markEnd) return;
  // The begin mark stands for the entry's start. With it at 10000 and the cursor at 54100, 44100
  // frames at 44.1 kHz become 48000 samples at 48 kHz. Both scalings swap the argument pairs used
  // on the way in.
  uint32_t d = ScaleRounded(v.cursor - v.markBegin, Link.fileRate, SessionSampleRate);
  if (Link.variSpeed > 0) d = ScaleRoundedInverse(d, 100000000, (uint32_t)Link.variSpeed);
  MtCursor = Link.entryStart + d;
  UpdateMtCursorPosition();
}
