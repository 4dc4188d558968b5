// Drag and drop into the MultiTrack (see mt_drag_drop.h).
#include "editing/mt_drag_drop.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/mt_rows.h"
#include "editing/mt_selection.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/rate_helpers.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/library_view.h"
#include "session/session_services.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_format.h"
#include "session/session_records.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

// Carries one drag from its start to its drop. BeginMtDragDrop resolves the source to a Region
// index or to a file and frame range, and fills this record only when that succeeds. The mouse
// handlers then store the pointer in MtPointer and call DragOverMt, which moves the HotTrack, the
// cursor and the outline, or DropOnMt, which ends the drag and edits the track. Positions and
// lengths are in timeline samples at the session rate, while the frame range stays at the file's
// rate.
MtDropStateRecord MtDropState = {};

namespace {

int ShiftOfMessage = -1;   // Shift as the drop's button message gave it, -1 read the keyboard

// Pixels left of the time area that still count as over the rows; a drop there lands at the view's
// left sample.
constexpr int kLeftSlack = 8;

// Fails also on a file without a positive sample rate, so callers can scale by the rate after a
// true result.
bool ReadRegion(int region, RegionInfo* r, WaveFileInfo* f) {
  std::memset(r, 0, sizeof *r);
  r->index = region;
  if (GetRegionInfo(r) != 0) return false;
  std::memset(f, 0, sizeof *f);
  f->tableIndex = r->region.soundFile;
  return GetSoundFileInfo(f) == 0 && f->sampleRate > 0;
}

// 44100 frames of a 44100 Hz file become 48000 in a 48000 Hz session. A rate of 0 leaves the count
// as it is.
uint32_t ToSessionRate(uint32_t frames, uint32_t fileRate) {
  return fileRate && fileRate != SessionSampleRate ? ScaleRounded(frames, fileRate, SessionSampleRate) : frames;
}

// x, times the ratio / 100,000,000 (rounded half up) when the entry has one.
uint32_t ThroughRatio(uint32_t x, int32_t ratio) {
  if (ratio <= 0) return x;
  // The product needs 64 bits: 48000 x 200,000,000 is far beyond 32. At 50,000,000 a length of
  // 48000 gives 24000, and 3 gives 2 (1.5 rounded up).
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * static_cast<uint32_t>(ratio) + kVariSpeedUnity / 2) / kVariSpeedUnity);
}

// The Region that the marked part of the HotTrack's entry describes: its
// file, frames and timeline length (the length the new entry will have).
// The marks are clipped to the entry. false when nothing of it is marked.
bool MarkedEntryPart(char* path, uint32_t* startFrame, uint32_t* endFrame, uint32_t* timelineLength) {
  MtMarkedAreaRecord& m = MtMarkedArea;
  if (m.markIn >= m.markOut) return false;
  MtEntryInfo at;
  // Only the entry found at the mark-in is used, even when the marks reach over later ones.
  FindMtEntryAt(-1, MtInputTrackOfRow(HotTrackRow), m.markIn, &at);
  if (!at.entry || at.endOfList) return false;
  const SamplePosition start = static_cast<SamplePosition>(at.start), end = static_cast<SamplePosition>(at.end);
  if (m.markOut <= start || m.markIn >= end) return false;
  // m refers to the shared marks, so the clipping stays in MtMarkedArea after the return, also
  // when a later step fails.
  m.markIn = std::max(m.markIn, start);
  m.markOut = std::min(m.markOut, end);
  RegionInfo r;
  WaveFileInfo f;
  if (!ReadRegion(at.region, &r, &f)) return false;
  // Timeline distances go through the ratio first and then to the file's rate. Marks 48000 samples
  // into the entry and 48000 long, at 200,000,000 with a 44100 Hz file in a 48000 Hz session, give
  // 96000 each, then 88200 file frames each.
  const uint32_t offset = ThroughRatio(m.markIn - start, at.variSpeed);
  const uint32_t marked = ThroughRatio(m.markOut - m.markIn, at.variSpeed);
  const uint32_t toFile = f.sampleRate != SessionSampleRate ? 1 : 0;
  const uint32_t fileOffset = toFile ? ScaleRounded(offset, SessionSampleRate, f.sampleRate) : offset;
  const uint32_t fileLength = toFile ? ScaleRounded(marked, SessionSampleRate, f.sampleRate) : marked;
  // A very short mark can round down to no frames at all.
  if (fileLength == 0) return false;
  std::snprintf(path, MAX_PATH, "%s", f.path);
  *startFrame = r.region.start + fileOffset;
  *endFrame = *startFrame + fileLength;
  *timelineLength = marked;
  return true;
}

HWND View() { return MtSurfaces.window; }

}  // namespace

void EraseMtDropRect() {
  RECT& r = MtDropState.drawn;
  if (r.right <= r.left || !View()) return;
  HDC dc = GetDC(View());
  // DrawFocusRect works by XOR, so drawing the same rectangle again removes it. The stored one
  // must match what was drawn, and emptying it below keeps a second call from drawing it anew.
  DrawFocusRect(dc, &r);
  ReleaseDC(View(), dc);
  r = {0, 0, 0, 0};
}

namespace {

bool OverRows(POINT p) {
  const MtViewGeometry& g = MtView;
  return p.x >= g.timeAreaX - kLeftSlack && p.x < g.body.right && p.y >= g.rowsTop && p.y < g.rulerTop;
}

}  // namespace

void BeginMtDragDrop(int source, int library) {
  // Built locally, so a return before the end leaves MtDropState as it was.
  MtDropStateRecord d = {};
  d.source = source;
  if (source == kDropRegion) {
    const int region = GetSingleSelectedRegion(RegionsListBox);
    if (region < 0) return;
    RegionInfo r;
    WaveFileInfo f;
    if (!ReadRegion(region, &r, &f)) return;
    // An index of 0 or more replaces the source code; DropOnMt reads a negative source as a Region
    // still to be created.
    d.source = region;
    d.length = ToSessionRate(r.region.end - r.region.start, f.sampleRate);
  } else if (source == kDropSoundFileMarks) {
    if (!SoundFileView.path[0] || SoundFileView.markEnd <= SoundFileView.markBegin) return;
    std::snprintf(d.path, sizeof d.path, "%s", SoundFileView.path);
    d.startFrame = SoundFileView.markBegin;
    d.endFrame = SoundFileView.markEnd;
    d.length = ToSessionRate(d.endFrame - d.startFrame, SoundFileView.rate);
  } else if (source == kDropMtEntryMarks) {
    if (!MarkedEntryPart(d.path, &d.startFrame, &d.endFrame, &d.length)) return;
    // Must follow MarkedEntryPart, which reads the marks.
    ClearMtMarks(1, 0);
  } else if (source == kDropLibraryItem) {
    // The Library's item becomes a Region at the drop: a whole file, or the
    // library Region of its file.
    LibrarySelection item;
    if (GetSingleLibrarySelection(library, &item) != 0) return;
    RegionInfo r = {};
    if (!item.listsRegions) {
      WaveFileInfo file = {};
      std::snprintf(file.path, sizeof file.path, "%s", item.path);
      if (MakeWholeFileRegion(&file, &r, library) != 0) return;
    } else {
      r.region = item.region;
    }
    WaveFileInfo f;
    // Needed for the sample rate, which turns the frame count into the timeline length.
    if (!ReadWaveFileHeaderAt(item.path, &f) || f.sampleRate == 0) return;
    std::snprintf(d.path, sizeof d.path, "%s", item.path);
    std::snprintf(d.name, sizeof d.name, "%s", r.region.name);
    d.startFrame = r.region.start;
    d.endFrame = r.region.end;
    d.length = ToSessionRate(d.endFrame - d.startFrame, f.sampleRate);
  } else {
    return;
  }
  if (d.length == 0) return;
  d.active = 1;
  MtDropState = d;
  // With the capture, moves and the button release reach the view even outside its window.
  if (View()) SetCapture(View());
  if (Shell.cursors[kCursorDragDrop]) SetCursor(Shell.cursors[kCursorDragDrop]);
}

void DragOverMt() {
  if (!MtDropState.active || !View()) return;
  ActivateView(View());
  POINT p = MtPointer;
  // Erased before the row test, so the outline also vanishes when the pointer leaves the rows.
  EraseMtDropRect();
  if (!OverRows(p)) return;
  const int row = MtRowAtY(p.y);
  if (row >= 0) SetMtHotTrackRow(row, 1);
  SetMtCursorFromMouse();
  const uint32_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  // 480000 samples at 1000 per pixel make 480 pixels. The cap is applied before the cast, keeping
  // the sum with p.x in range.
  const int width = static_cast<int>(std::min<uint32_t>(MtDropState.length / spp, 30000));
  const int h = MtView.rowHeight;
  RECT r = {p.x, p.y - h / 2, std::min<int>(p.x + std::max(1, width), MtView.body.right), p.y - h / 2 + h};
  HDC dc = GetDC(View());
  DrawFocusRect(dc, &r);
  ReleaseDC(View(), dc);
  MtDropState.drawn = r;
}

void DropOnMt() {
  MtDropStateRecord& d = MtDropState;
  if (!d.active) return;
  // Cleared before anything else, so the mouse handlers ignore further messages and a refused drop
  // still ends the drag.
  d.active = 0;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (GetCapture() == View()) ReleaseCapture();
  EraseMtDropRect();
  const POINT p = MtPointer;
  if (!OverRows(p)) return;
  const int row = MtRowAtY(p.y);
  if (row >= 0) SetMtHotTrackRow(row, 1);
  // Nothing here moves the cursor to the pointer; MtCursor is where the last DragOverMt left it.
  const SamplePosition position = p.x < MtView.timeAreaX ? MtView.leftSample : MtCursor;
  if (!EngineEditable()) return;
  // Saved before the Region and the entry are added, so the undo state is the one before both.
  SaveMtUndoState("_Drag-Drop-MT-Entry", 5);
  int region = d.source;
  // For a source that is already a Region the first test fails, AddRegion is not called and region
  // keeps the index.
  if (d.source < 0 && AddRegion(d.path, d.name[0] ? d.name : nullptr, d.startFrame, d.endFrame, -1, &region) != 0)
    return;
  const bool shift = ShiftOfMessage >= 0 ? ShiftOfMessage != 0 : IsKeyDown(VK_SHIFT) != 0;
  if (shift) {
    InsertingFlag = 1;
    // The flag is forced on only for this insertion in automation mode, then put back to its
    // earlier value.
    const int32_t keep = KeepAutomationOnRemoveFlag;
    if (AutomationMode) KeepAutomationOnRemoveFlag = 1;
    InsertMtEntry(-1, HotTrackRow, position, region, 0, 0, 0, 0, 0, -1, -1, -1);
    KeepAutomationOnRemoveFlag = keep;
    InsertingFlag = 0;
  } else {
    AddMtEntry(-1, HotTrackRow, position, region, 0, 0, 0, 0, 0, -1, -1, -1, 0);
  }
}

// Returns 1 when no part of an entry is marked, otherwise AddRegion's result. The marks are
// clipped to the entry but not cleared.
int AddRegionFromMarkedMtArea() {
  char path[MAX_PATH];
  uint32_t start = 0, end = 0, length = 0;
  if (!MarkedEntryPart(path, &start, &end, &length)) return 1;
  return AddRegion(path, nullptr, start, end, -1, nullptr);
}

int HandleMtDropMouseMove(POINT client, WPARAM keys) {
  if (!MtDropState.active) return 0;
  MtPointer = client;
  if (MtDragScrollRuns()) return 1;
  if ((keys & MK_LBUTTON) && OverRows(client) && client.x >= MtView.timeAreaX) {
    // Held in the zone, the pointer put back on its boundary keeps it paging.
    const int movePointer = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    // The sign gives the side: above 0 pages right, below 0 pages left, 0 does not page.
    const int zone = MtEdgeZoneAt(client.x);
    const int paged = zone > 0 ? PageMtRightAtEdge(movePointer) : zone < 0 ? PageMtLeftAtEdge(movePointer) : 0;
    if (paged && MtSurfaces.window) {   // the feedback at the pointer's new place
      // Paging may have moved the pointer, so the position from the message is out of date; the
      // screen position is read again and converted to client coordinates.
      GetCursorPos(&MtPointer);
      ScreenToClient(MtSurfaces.window, &MtPointer);
    }
  }
  DragOverMt();
  return 1;
}

int HandleMtDropButton(POINT client, WPARAM keys) {
  if (!MtDropState.active) return 0;
  MtPointer = client;
  // Takes Shift as it was when the message was made, not as the key stands during the drop.
  // Resetting it to -1 afterwards lets a direct DropOnMt call read the keyboard.
  ShiftOfMessage = (keys & MK_SHIFT) ? 1 : 0;
  DropOnMt();
  ShiftOfMessage = -1;
  return 1;
}
