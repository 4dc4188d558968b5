// The MultiTrack view (see multitrack_view.h): its window and layout, the
// back buffers and every drawing step into them, the copies to the window,
// the cursor line and its following, the redraw holds, the one-row scroll
// and the time panel of the readouts.
//
// Every step that draws into a back buffer runs inside MtBufferGuard, which
// takes EdlLock and then BackBufferDcLock; copies to the window add
// MtDrawLock. Multi-row redraws take the guard row by row, so the engine's
// threads wait at most for one row, and the 1 ms pause between rows while
// the engine runs is taken with no lock held.
#include "editing/control_track.h"
#include "editing/multitrack_view.h"
#include "editing/mt_drag_drop.h"
#include "editing/mt_rows.h"
#include "editing/mt_keys_and_mouse.h"
#include "editing/mt_selection.h"
#include "editing/mt_waveforms.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_meters.h"
#include "engine/source_refill.h"
#include "mixer/automation_edits.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "session/views_and_buffers.h"
#include "shell/popups.h"
#include "shell/critical_sections.h"
#include "mixer/strip_order_and_solo.h"
#include "shell/drawing_helpers.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "session/session_services.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Shared by the drawing code of the view: the window, its DC, both back buffers and the skin DC.
// The handles stay null until CreateMultiTrackWindow fills them and go back to null in
// DestroyMultiTrackWindow, so WindowReady on this record is the test before drawing. `current`
// tells which back buffer holds the view; ScrollOneRow switches it.
MtSurfaceRecord MtSurfaces;
// Boxes in window coordinates and DCs for the time readouts. LayoutTimePanel fills them;
// DestroyMultiTrackWindow nulls the DCs under TimeReadoutLock, after which the panel functions
// here return without drawing.
TimePanelRecord TimePanel;

namespace {

// Last position the view hands out from a mouse x: 4026531840 samples, about 23.3 hours at 48000
// Hz. MtPositionAtX turns anything beyond it into kNoPosition, and SetMtCursorFromX refuses such a
// value.
constexpr SamplePosition kTimelineLimit = 0xF0000000u;
// Menu command of this view: greyed when the window cannot be created, unchecked when WM_CLOSE
// hides it.
constexpr int kMenuMultiTrack = 40014;
constexpr COLORREF kEntryText = RGB(225, 225, 225), kEntryTextAutomation = RGB(165, 165, 165);
constexpr COLORREF kTrackNumberText = RGB(255, 176, 40), kTrackLabelText = RGB(214, 220, 232);
constexpr COLORREF kPanelCaptionText = RGB(196, 198, 186);

// The skin names are looked up at compile time, so drawing indexes SkinBitmaps directly. For the
// names listed in the static_assert below, a negative index stops the build instead of reading
// before the table.
constexpr int kSkinClientX = SkinIndex("Audio_MT_Client_X");
constexpr int kSkinClientY = SkinIndex("Audio_MT_Client_Y");
constexpr int kSkinBtnBarX = SkinIndex("Audio_MT_Btn_Bar_X");
constexpr int kSkinBtnBarY = SkinIndex("Audio_MT_Btn_Bar_Y");
constexpr int kSkinInTrack = SkinIndex("Audio_MT_In_Track");
constexpr int kSkinRtnTrack = SkinIndex("Audio_MT_Rtn_Track");
constexpr int kSkinOutTrack = SkinIndex("Audio_MT_Out_Track");
constexpr int kSkinControlTrack = SkinIndex("Audio_MT_Control_Track");
constexpr int kSkinMstrTrack = SkinIndex("Audio_MT_Mstr_Track");
constexpr int kSkinSwRecord = SkinIndex("Audio_MT_Sw_Record");
constexpr int kSkinSwSel = SkinIndex("Audio_MT_Sw_Sel");
constexpr int kSkinSwWv = SkinIndex("Audio_MT_Sw_Wv");
constexpr int kSkinSwAut = SkinIndex("Audio_MT_Sw_Aut");
constexpr int kSkinSwOfst = SkinIndex("Audio_MT_Sw_Ofst");
constexpr int kSkinSwSoloMode = SkinIndex("Audio_MT_Sw_Solo_Mode");
constexpr int kSkinSwSyncWait = SkinIndex("Audio_MT_Sw_Sync_Wait");
constexpr int kSkinSwSyncLock = SkinIndex("Audio_MT_Sw_Sync_Lock");
std::atomic<int> MtSyncImageShown{kMtSyncImageNormal};   // the sync switch's image as last drawn
constexpr int kSkinSwPlay = SkinIndex("Audio_MT_Sw_Play");
constexpr int kSkinSwPlayMark = SkinIndex("Audio_MT_Sw_Play_Mark");
constexpr int kSkinSwPlayLoop = SkinIndex("Audio_MT_Sw_Play_Loop");
constexpr int kSkinSwAutoRewind = SkinIndex("Audio_MT_Sw_Auto_Rewind");
constexpr int kSkinSwStop = SkinIndex("Audio_MT_Sw_Stop");
constexpr int kSkinSwZoomIn = SkinIndex("Audio_MT_Sw_Zoom_In");
constexpr int kSkinSwZoomOut = SkinIndex("Audio_MT_Sw_Zoom_Out");
static_assert(kSkinClientX >= 0 && kSkinBtnBarY >= 0 && kSkinControlTrack >= 0 && kSkinSwAutoRewind >= 0 && kSkinSwStop >= 0 &&
                  kSkinSwZoomIn >= 0 &&
                  kSkinSwZoomOut >= 0,
              "MultiTrack skin bitmaps are in the skin table");

// EdlLock, then BackBufferDcLock: held for any use of a back buffer.
struct MtBufferGuard {
  // Members are constructed in the order they are declared and destroyed in reverse. Swapping
  // these two lines would reverse the lock order and could deadlock against a thread that takes
  // EdlLock first.
  LockGuard edl{EdlLock};
  LockGuard buffer{BackBufferDcLock};
};
// BackBufferDcLock, then MtDrawLock: copies from a back buffer to the window.
// Never waits for EdlLock, so the play-cursor follower may take it.
struct MtWindowGuard {
  // BackBufferDcLock comes first here too: the source of a copy is a back buffer or the shared
  // skin DC, and neither may change hands while the window is written. The declaration order is
  // the lock order.
  LockGuard buffer{BackBufferDcLock};
  LockGuard window{MtDrawLock};
};

MtViewGeometry& G() { return MtView; }
// Testing buffer 0 is enough for both buffers, because CreateMultiTrackWindow tears everything
// down again when one of the surfaces cannot be made.
bool WindowReady() { return MtSurfaces.window && MtSurfaces.windowDc && MtSurfaces.bufferDc[0]; }
bool WindowVisible() { return WindowReady() && IsWindowVisible(MtSurfaces.window); }
// LayoutMultiTrackView sets the body's right and bottom to the client size, so these two are the
// client's edges and not merely those of the rows.
int ClientRight() { return G().body.right; }
int ClientBottom() { return G().body.bottom; }
// Takes a display row, not a track. The range is half open: with first row 3 and 10 visible rows,
// rows 3 to 12 pass. It also fails for kMtRowCount, the "not found" result of FindMtRowOfTrack.
bool RowVisible(int row) { return row >= G().firstVisibleRow && row < G().firstVisibleRow + G().visibleRows && row < kMtRowCount; }
// Needs a row that RowVisible accepts: rowY is indexed from the first visible row, so a row above
// it would give a negative index.
int RowY(int row) { return G().rowY[row - G().firstVisibleRow]; }

// The skin's brush wins; its slot is one above the kind. Without one, a fallback brush is made on
// first use and kept for the life of the program, so callers must not delete the brush they get.
HBRUSH RowBrush(MtTrackKind kind) {
  static const COLORREF kColours[4] = {RGB(90, 90, 90), RGB(75, 75, 75), RGB(60, 60, 60), RGB(60, 60, 60)};
  static HBRUSH own[4];
  HBRUSH b = SkinBrushes.mtRow[kind + 1];
  if (b) return b;
  if (!own[kind]) own[kind] = CreateSolidBrush(kColours[kind]);
  return own[kind];
}
// Same rule as RowBrush: the skin's brush, or a cached one that belongs to this function and is
// not for callers to delete.
HBRUSH HeaderBrush() {
  static HBRUSH own;
  if (SkinBrushes.mtRowBackground) return SkinBrushes.mtRowBackground;
  if (!own) own = CreateSolidBrush(RGB(60, 60, 60));
  return own;
}
HBRUSH WhiteBrush() { return SkinBrushes.white ? SkinBrushes.white : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }
// Two pixels wide, so a line drawn with it also touches the neighbouring pixel row or column.
// DrawMtRow clips to its band for that reason.
HPEN BlackPen2() {
  static HPEN own;
  if (SkinPens.black2) return SkinPens.black2;
  if (!own) own = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  return own;
}
HFONT ProgramFont() {
  if (Shell.boldFont) return Shell.boldFont;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}
// Falls back in two steps: the small font, then the bold one, then the stock GUI font. The result
// is never owned by the caller.
HFONT LabelFont() { return Shell.smallFont ? Shell.smallFont : ProgramFont(); }

// Input tracks share the default branch, so an unknown kind also gets the input header instead of
// an invalid index.
int HeaderSkinOf(MtTrackKind kind) {
  switch (kind) {
    case kMtKindRtn: return kSkinRtnTrack;
    case kMtKindOutput: return kSkinOutTrack;
    case kMtKindControl: return kSkinControlTrack;
    default: return kSkinInTrack;
  }
}

// Copies a whole skin bitmap (or w x h of it from sx, sy) into dc through the
// skin DC. Caller holds BackBufferDcLock (the skin DC is shared).
void PutSkin(HDC dc, int index, int x, int y, int w = -1, int h = -1, int sx = 0, int sy = 0) {
  // The skin DC holds one selected bitmap at a time and every PutSkin call reselects it, so two
  // threads in here at once would copy each other's picture.
  AssertLockHeld(BackBufferDcLock);
  const SkinBitmap& b = SkinBitmaps[index];
  // A bitmap that the skin did not supply draws nothing, and what was in that place before stays.
  if (!dc || !b.handle || !MtSurfaces.skinDc) return;
  HGDIOBJ old = SelectObject(MtSurfaces.skinDc, b.handle);
  LockedBitBlt(dc, x, y, w < 0 ? b.width : w, h < 0 ? b.height : h, MtSurfaces.skinDc, sx, sy, SRCCOPY);
  // The bitmap is taken out again because GDI lets a bitmap be selected into one DC at a time and
  // refuses to delete one that is still selected.
  SelectObject(MtSurfaces.skinDc, old);
}

// Skips empty and inverted boxes, which arise when the window is narrower than the track headers.
// FillRect leaves out the right and bottom edges, so r and b are one past the last filled pixel.
void FillBox(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
  if (r <= l || b <= t) return;
  RECT rc = {l, t, r, b};
  FillRect(dc, &rc, brush);
}

// LineTo does not paint the end point, so the line stops one pixel before x1, y1. The DC's former
// pen is put back so that callers can keep their own selected.
void LineWith(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
}

// x of a position on screen (64-bit; may lie far right of the client).
int64_t XOfPosition(SamplePosition p) {
  const MtViewGeometry& g = G();
  // A zoom that is not set yet counts as 1, which keeps the division below from failing.
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  // A position left of the view lands on the left edge and cannot be told from one exactly there.
  // Callers that care compare with leftSample themselves, as FollowMtCursor does.
  if (p < g.leftSample) return g.timeAreaX;
  // Whole pixels, rounded down: with timeAreaX 200, leftSample 40960 and 4096 samples per pixel,
  // position 49152 gives 200 + 8192 / 4096 = 202.
  return g.timeAreaX + static_cast<int64_t>((p - g.leftSample) / spp);
}

// ---- Track headers --------------------------------------------------------

void DrawHeaderText(HDC dc, int track, int x, int y) {
  // Numbers count from 1 within each kind and a suffix tells the kinds apart: the first input
  // track shows "1", the first Rtn track "1<", the first output track "1>", the control track
  // "1C".
  MtTrackKind kind = MtKindOfTrack(track);
  char number[16];
  switch (kind) {
    case kMtKindInput: std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(track + 1)); break;
    case kMtKindRtn: std::snprintf(number, sizeof number, "%u<", static_cast<unsigned>(track - kFirstRtnTrack + 1)); break;
    case kMtKindOutput: std::snprintf(number, sizeof number, "%u>", static_cast<unsigned>(track - kFirstOutputTrack + 1)); break;
    default: std::snprintf(number, sizeof number, "%uC", 1u); break;
  }
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, ProgramFont());
  COLORREF oldColour = SetTextColor(dc, kTrackNumberText);
  RECT box = {x + 8, y + 8, x + 36, y + 24};
  DrawTextA(dc, number, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // Both limits are needed: the track must be a mixer channel and also have a slot in the label
  // table. Other tracks show the number alone.
  if (track >= 0 && track < kMixerChannelCount && track < kMixerLabelCount) {
    char label[kMixerLabelBytes + 1];
    // The label is copied and terminated here, so that one filling all kMixerLabelBytes without a
    // NUL cannot make strlen or DrawTextA read on into the next label.
    std::memcpy(label, MixerLabels[track], kMixerLabelBytes);
    label[kMixerLabelBytes] = 0;
    // oldFont still holds the font the DC had on entry, so the single restore at the end undoes
    // both font changes.
    SelectObject(dc, LabelFont());
    SetTextColor(dc, kTrackLabelText);
    RECT lb = {x + 49, y + 6, x + 129, y + 26};
    // Labels of 14 characters or more are aligned left so that their beginning stays readable;
    // centring a text wider than the box would cut it at both ends.
    UINT align = std::strlen(label) < 14 ? DT_CENTER : DT_LEFT;
    DrawTextA(dc, label, -1, &lb, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SetTextColor(dc, oldColour);
  SelectObject(dc, oldFont);
}

// Header bitmap, number, label and the pressed record-arm image of one visible row.
void DrawRowHeader(HDC dc, int row) {
  const MtViewGeometry& g = G();
  const int track = MtTrackOrder[row];
  const int x = g.buttonColumnWidth, y = RowY(row);
  // The header bitmap goes first because it covers the whole header; the number, the label and the
  // record-arm image are laid over it.
  PutSkin(dc, HeaderSkinOf(MtKindOfTrack(track)), x, y);
  DrawHeaderText(dc, track, x, y);
  if (MtKindOfTrack(track) == kMtKindInput && IsMtTrackRecordArmed(track)) PutSkin(dc, kSkinSwRecord, x + 140, y + 3, 29, 24);
}

// ---- Entries --------------------------------------------------------------

// What one entry box shows, read from the lists under EdlLock.
struct EntryBox {
  RECT box;          // the textured box
  RECT name;         // where the name is written
  bool openLeft;
  bool lastOnScreen; // the walk stops after this one
  bool selected, variedOrReversed;
  // Points into EdlTables or at a literal. It holds as long as EdlLock does, so an EntryBox must
  // not outlive the guard it was made under.
  const char* regionName;
};

// Geometry of entry e on the row at y; false when the entry is not drawn
// (ends at or before the left sample); *stop set when the walk must end.
bool LayoutEntryBox(const MtEntry& e, int y, EntryBox* out, bool* stop) {
  // Turns sample positions into a box clipped to the view. Besides the boxes it reports two
  // reasons to end the walk: an entry starting beyond the right edge (*stop), and one reaching
  // past it (lastOnScreen), which still has to be drawn.
  const MtViewGeometry& g = G();
  *stop = false;
  if (e.end <= g.leftSample) return false;
  const int right = ClientRight();
  int64_t left = e.start < g.leftSample ? g.timeAreaX : XOfPosition(e.start);
  // Ending the walk here relies on the list being in time order: what follows an entry that starts
  // right of the window lies further right still.
  if (left > right) { *stop = true; return false; }
  int64_t r = XOfPosition(e.end);
  int nameRight;
  out->lastOnScreen = false;
  if (r > right) {
    // The box is cut 4 pixels outside the client so that its right border stays out of sight,
    // while the name ends 4 pixels inside. With a right edge of 1000 and an entry ending at x
    // 1500, the box ends at 1004 and the name at 996. The cut also keeps the 64-bit x within an
    // int.
    r = right + 4;
    nameRight = right - 4;
    out->lastOnScreen = true;
  } else {
    nameRight = static_cast<int>(r) - 4;
  }
  out->openLeft = e.start < g.leftSample;
  // Four pixels stay free above and below the box for the HotTrack bars: a row at y 100 with
  // height 30 has its box from 104 to 126.
  out->box = {static_cast<int>(left), y + 4, static_cast<int>(r), y + g.rowHeight - 4};
  out->name = {static_cast<int>(left) + 4, out->box.top + 2, nameRight, out->box.bottom - 2};
  out->selected = MtSelectMode && e.selected == 1;
  // A variSpeed of 0 or less, or of exactly 100000000, counts as unvaried; any other speed, or
  // reverse play, marks the entry.
  out->variedOrReversed = (e.variSpeed > 0 && e.variSpeed != 100000000) || e.reverse == 1;
  out->regionName = "";
  const EdlTableSet& t = EdlTables;
  // The index is checked against the table before use, and a region in any state but 2 leaves the
  // name empty, so the entry is drawn without one unless the waveform step supplies a name.
  if (e.region >= 0 && e.region < t.regionCapacity && t.regions && t.regions[e.region].state == 2)
    out->regionName = t.regions[e.region].name;   // NUL-terminated within 128 by the table's rules
  return true;
}

int TrackTexture(int track) {
  // A track outside the table gets texture 0 and nothing is written. Inside it, a value beyond 0
  // to 20 is replaced in the table itself, so later calls find a usable one.
  if (track < 0 || track >= kMtRowCount) return 0;
  if (MtTrackTexture[track] < 0 || MtTrackTexture[track] > 20) MtTrackTexture[track] = 0;   // repaired as met
  return MtTrackTexture[track];
}

// The textured box, in waveform mode the waveform of the entry (when the
// track plays), then the name.
void DrawEntryBox(HDC dc, const EntryBox& b, int texture, int track, const MtEntry& e) {
  // MtEntryPaint carries these flags to DrawTexturedEntryRect beside its arguments. It is reset
  // right after the call; otherwise the next textured box drawn would inherit this entry's
  // selected or automation look.
  MtEntryPaint.selected = b.selected;
  MtEntryPaint.automationShown = AutomationMode != 0;
  MtEntryPaint.variedOrReversed = b.variedOrReversed;
  DrawTexturedEntryRect(dc, &b.box, texture, b.openLeft);
  MtEntryPaint = MtEntryPaintRecord();
  int channels = 0;
  const char* name = b.regionName;
  // A disabled track keeps its boxes and names but shows no waveform; DrawRowEntries hatches over
  // it afterwards.
  if (MtWaveformMode && !(track >= 0 && track < kInputTracks && EdlTables.trackDisabled[track])) {
    // Samples of the entry hidden left of the view: an entry starting at 1000 with the left sample
    // at 5000 passes 4000, so the waveform starts where the visible part of the box does.
    const uint32_t offset = e.start < G().leftSample ? G().leftSample - e.start : 0;
    // The address of the name goes along, so the waveform step may put another name in place of
    // the region's. The returned channel count steers the name's position below.
    channels = DrawMtEntryWaveform(dc, track, e, b.box, offset, &name);
  }
  // The units digit is the position (1 centre, 2 top, 3 bottom), and a value of 10 or more adds
  // the automatic rule. With 12 the name is at the top, but moves to the centre when two channels
  // were drawn; with 2 it stays at the top.
  int position = Prefs.entryNamePosition % 10;
  if (Prefs.entryNamePosition >= 10 && position >= 2 && channels == 2) position = 1;   // auto stereo centre
  // A position digit outside 1 to 3 means no name at all. The width test skips boxes too narrow
  // for the 4-pixel margins on both sides.
  if (position < 1 || position > 3 || !name[0] || b.name.right <= b.name.left) return;
  UINT vertical = position == 2 ? DT_TOP : position == 3 ? DT_BOTTOM : DT_VCENTER;
  RECT r = b.name;
  SetBkMode(dc, TRANSPARENT);
  COLORREF old = SetTextColor(dc, AutomationMode ? kEntryTextAutomation : kEntryText);
  DrawTextA(dc, name, -1, &r, DT_CENTER | vertical | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, old);
}

// Crossing diagonal lines in 20-pixel cells over a disabled track's row box.
void HatchBox(HDC dc, int left, int top, int right, int bottom) {
  if (right <= left || bottom - 1 <= top + 1) return;
  // The diagonals start and end outside the box, so the clip keeps them off the headers and the
  // neighbouring rows. SaveDC and RestoreDC bring back the caller's clip.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, left, top + 1, right, bottom - 1);
  HGDIOBJ old = SelectObject(dc, SkinPens.black1 ? SkinPens.black1 : GetStockObject(BLACK_PEN));
  const int h = bottom - top;
  // Starts one box height to the left so that lines entering through the left edge are drawn as
  // well: with left 200 and height 22 the first cell starts at x 178.
  for (int x = left - h; x < right + 20; x += 20) {
    MoveToEx(dc, x, top + 1, nullptr);
    LineTo(dc, x + h, bottom - 1);
    MoveToEx(dc, x + h, top + 1, nullptr);
    LineTo(dc, x, bottom - 1);
  }
  SelectObject(dc, old);
  RestoreDC(dc, saved);
}

bool TrackHasList(int track) {
  // Only input tracks have entry lists. Ask under EdlLock and keep it while the list is used,
  // since the answer is about table pointers that the lock protects.
  return track >= 0 && track < kInputTracks && EdlTables.mt[track] && EdlTables.mtCapacity[track] > 0;
}

// Box area of one visible row: filled, the entries walked and drawn, a
// disabled track hatched. Caller holds MtBufferGuard.
void DrawRowEntries(HDC dc, int row) {
  AssertLockHeld(EdlLock); AssertLockHeld(BackBufferDcLock);
  const MtViewGeometry& g = G();
  const int track = MtTrackOrder[row], y = RowY(row);
  const MtTrackKind kind = MtKindOfTrack(track);
  // Fills the box area alone; the margins where the HotTrack bars lie keep their content, so
  // redrawing the entries does not remove the highlight.
  FillBox(dc, g.timeAreaX, y + 4, ClientRight(), y + g.rowHeight - 4, RowBrush(kind));
  if (kind != kMtKindInput || !TrackHasList(track)) return;
  const MtEntry* list = EdlTables.mt[track];
  const int capacity = EdlTables.mtCapacity[track], texture = TrackTexture(track);
  // The end record normally ends the walk; the capacity test keeps it inside the table when no end
  // record is found.
  for (int i = 0; i < capacity && list[i].kind != kEndRecord; ++i) {
    EntryBox b;
    bool stop = false;
    if (LayoutEntryBox(list[i], y, &b, &stop)) {
      DrawEntryBox(dc, b, texture, track, list[i]);
      // This box already reaches the right edge, so nothing after it in the list can be visible.
      if (b.lastOnScreen) break;
    }
    if (stop) break;
  }
  // Hatched last, so that the lines lie over the entry boxes and not under them.
  if (track < kInputTracks && EdlTables.trackDisabled[track]) HatchBox(dc, g.timeAreaX, y + 4, ClientRight(), y + g.rowHeight - 4);
}

// The rows a row argument names: a display row, -1 all visible, -2 the dirty ones.
bool RowSelected(int arg, int row) {
  if (arg == -1) return true;
  if (arg == -2) return MtDirtyRows[row] != 0;
  return arg == row;
}

// The overlays over the drawn rows (a display row, -1 all visible, -2 the
// dirty ones), in their order. They draw into the back buffer under the guard.
void DrawRowOverlays(int arg) {
  const MtViewGeometry& g = G();
  // One guard covers all the overlays, so no other thread can scroll or redraw rows between two of
  // them.
  MtBufferGuard guard;
  if (Prefs.softEdgeDisplay) DrawSoftEdgeLines(arg, 0);
  // This call takes kMtRowCount for "all rows" where the other row arguments use -1; a display row
  // and -2 pass unchanged.
  DrawTrackAutomationLines(arg == -1 ? kMtRowCount : arg, 0);
  bool controlRow = false, hotRow = false;
  // The control row and the marks are drawn when their row is among those just redrawn: redrawing
  // row 5 with the HotTrack on row 2 leaves the marks alone.
  for (int row = g.firstVisibleRow; row < g.firstVisibleRow + g.visibleRows; ++row) {
    if (!RowSelected(arg, row)) continue;
    if (MtTrackOrder[row] == kControlTrack) controlRow = true;
    if (row == HotTrackRow) hotRow = true;
  }
  if (controlRow) DrawControlTrackRow(0);
  if (CurrentEngineState == kEngineRecord || CurrentEngineState == kEngineSrp) DrawRecordingProgressBars(0);
  if (hotRow) DrawMtMarks(0);
}

// Takes an index counted from the first visible row, not a display row. For a row at y 100 and
// height 30 the bars cover 101 to 103 and 126 to 128, which leaves the separator lines at 100 and
// 129 untouched.
void HighlightBars(int visibleIndex, RECT* a, RECT* b) {
  const MtViewGeometry& g = G();
  const int y = g.rowY[visibleIndex];
  *a = {g.timeAreaX, y + 1, ClientRight(), y + 4};
  // The lower bar fills the margin under the boxes (rows h-4 to h-2): one row
  // higher it would cover the boxes' bottom edge, and erasing the highlight
  // would take that edge away.
  *b = {g.timeAreaX, y + g.rowHeight - 4, ClientRight(), y + g.rowHeight - 1};
}

// Common path of entry redraws: ruler unless kept, entries row by row, overlays, then the copy to
// the window. Row backgrounds outside the box area and the headers are not touched; DrawMtRow and
// DrawAllRows do those.
void DrawEntriesOfRows(int arg, int blit, int keepRuler) {
  const MtViewGeometry& g = G();
  if (!WindowReady()) return;
  int firstRow = arg >= 0 ? arg : g.firstVisibleRow;
  // A single row that is scrolled out of view ends here, before the ruler is drawn or anything is
  // copied.
  if (!RowVisible(firstRow)) return;
  if (!keepRuler) DrawMtTimeRuler(0);
  // Runs over all display rows instead of a range fixed beforehand, because the visible range can
  // change whenever the guard is free between rows.
  for (int row = 0; row < kMtRowCount; ++row) {
    bool drew = false;
    {
      MtBufferGuard guard;   // the rows are judged under the guard: a scroll may run between rows
      if (RowVisible(row) && RowSelected(arg, row)) {
        // The back-buffer DC is fetched anew under the guard for each row: a scroll in between
        // switches buffers, and a DC kept from before would be the hidden one.
        DrawRowEntries(MtBackDc(), row);
        drew = true;
      }
    }
    if (drew && EngineRunning) Sleep(1);   // long redraws leave the engine threads room
  }
  DrawRowOverlays(arg);
  if (blit) BlitMtRows(arg);
  if (blit && !keepRuler) BlitMtRect(&g.ruler, 0, 0);   // the ruler just drawn for this zoom and position
  // Cleared last, because RowSelected, the overlays and BlitMtRows read these flags when called
  // with -2.
  if (arg == -2) std::fill(MtDirtyRows, MtDirtyRows + kMtRowCount, 0);
}

// Rebuilds the back buffer from headers to entries. `full` adds the header column and separator
// lines, needed after a layout change; without it the lines already in the buffer are kept. `blit`
// copies the finished body at the end, so the intermediate steps never show.
void DrawAllRows(int full, int blit, int keepRuler) {
  MtViewGeometry& g = G();
  if (!WindowReady()) return;
  // Cleared before drawing, so that a layout change arriving during the redraw raises it again and
  // is not lost.
  g.fullRepaintPending = 0;
  // The upper limit is applied first and the lower one second, so that the first row can never end
  // up negative.
  if (g.firstVisibleRow + g.visibleRows > kMtRowCount) g.firstVisibleRow = kMtRowCount - g.visibleRows;
  if (g.firstVisibleRow < 0) g.firstVisibleRow = 0;
  const int right = ClientRight(), bottom = ClientBottom();
  if (full) {
    MtBufferGuard guard;
    HDC dc = MtBackDc();
    FillBox(dc, g.buttonColumnWidth, g.rowsTop, g.timeAreaX, bottom, HeaderBrush());
    HGDIOBJ old = SelectObject(dc, BlackPen2());
    MoveToEx(dc, g.timeAreaX - 1, g.rowsTop, nullptr);
    LineTo(dc, g.timeAreaX - 1, bottom);
    MoveToEx(dc, g.buttonColumnWidth, g.rulerTop, nullptr);
    LineTo(dc, right, g.rulerTop);
    for (int i = 0; i < g.visibleRows; ++i) {
      MoveToEx(dc, g.buttonColumnWidth, g.rowY[i], nullptr);
      LineTo(dc, right, g.rowY[i]);
    }
    SelectObject(dc, old);
  }
  // Each row has its own guard and reads the first visible row under it, so a scroll between two
  // rows cannot pair one track's header with another's background.
  for (int i = 0; i < g.visibleRows; ++i) {
    MtBufferGuard guard;
    const int row = g.firstVisibleRow + i;
    if (!RowVisible(row)) continue;
    HDC dc = MtBackDc();
    DrawRowHeader(dc, row);
    // Leaves out the first and last pixel line of the row, where the separators run.
    FillBox(dc, g.timeAreaX, g.rowY[i] + 1, right, g.rowY[i] + g.rowHeight - 1, RowBrush(MtKindOfTrack(MtTrackOrder[row])));
  }
  {
    MtBufferGuard guard;
    PutSkin(MtBackDc(), kSkinMstrTrack, g.buttonColumnWidth, g.rulerTop);
    MtHighlightedRow = -1;   // the rows were refilled
  }
  RedrawTrackSelectMarks();
  RedrawTrackSecondaryMarks();
  // Used after resizing while the engine runs: headers and ruler are drawn now and the entries are
  // handed to the deferred thread, so the user interface does not wait for them.
  if (g.deferredEntryDrawing) {
    DrawMtTimeRuler(0);
    g.deferredEntryDrawing = 0;
    // The hold begins before the message is posted, since the other thread may start at once.
    // After a successful post it is still open when this function returns; only the fallback below
    // ends it here.
    BeginMtRedrawHold();
    if (!PostDeferredWorkMessage(kDeferredRedrawMt, 1, 0)) {
      // No copy and no ruler here: the ruler was drawn just above, and the body copy at the end of
      // the function brings everything to the window.
      DrawEntriesOfRows(-1, 0, 1);   // no deferred thread: draw them here
      EndMtRedrawHold();
    }
  } else {
    DrawEntriesOfRows(-1, 0, keepRuler);
    DrawMtHotTrackHighlight(0);
  }
  if (blit) BlitMtRect(&g.body, 0, 0);
}

// The readouts' DCs and boxes follow the window and its layout.
void LayoutTimePanel() {
  const MtViewGeometry& g = G();
  const int x = g.buttonColumnWidth, y = g.titleHeight;
  // The panel's boxes are given relative to the button bar; this shifts them into window
  // coordinates. RestoreTimePanelBox subtracts the same offsets to find the background in the
  // bar's bitmap.
  auto place = [x, y](const RECT& r) { return RECT{r.left + x, r.top + y, r.right + x, r.bottom + y}; };
  TimePanel.currentBox = place(kMtCurrentTimeBox);
  TimePanel.modeCaptionBox = place(kMtModeCaptionBox);
  TimePanel.markedBox = place(kMtMarkedTimeBox);
  TimePanel.statusCaptionBox = place(kMtStatusCaptionBox);
  for (int s = 0; s < 2; ++s) {
    TimePanel.dc[s] = MtSurfaces.readoutDc[s];
    TimePanel.glyphDc[s] = MtSurfaces.readoutGlyphDc[s];
  }
  // The load readouts draw through the same contexts.
  {
    // The places and DCs change as one step under the readouts' lock, so a load readout cannot
    // combine a new position with an old DC.
    LockGuard lock(TimeReadoutLock);
    EngineLoadReadoutPlaces& l = LoadReadoutPlaces;
    for (int s = 0; s < 2; ++s) {
      l.dc[s] = MtSurfaces.readoutDc[s];
      l.glyphDc[s] = MtSurfaces.readoutGlyphDc[s];
    }
    l.cpuX = x + kMtLoadBox.left + 2;
    l.cpuY = y + kMtLoadBox.top + 2;
    l.diskX = x + kMtSrcLoadBox.left + 2;
    l.diskY = y + kMtSrcLoadBox.top + 2;
  }
  // After a move the remembered glyphs describe the old place, so they are dropped and the next
  // readout draws in full.
  ForgetLoadReadoutGlyphs();
}

void DrawButtonColumnAndBar(HDC dc) {
  const MtViewGeometry& g = G();
  const int right = ClientRight(), bottom = ClientBottom();
  const SkinBitmap& bx = SkinBitmaps[kSkinBtnBarX];
  const SkinBitmap& cx = SkinBitmaps[kSkinClientX];
  const SkinBitmap& by = SkinBitmaps[kSkinBtnBarY];
  const SkinBitmap& cy = SkinBitmaps[kSkinClientY];
  PutSkin(dc, kSkinBtnBarX, 0, g.titleHeight);
  // The height test is what lets the tiling loop end: a missing bitmap has height 0 and y would
  // never advance. With title height 20, bar height 300, tile height 100 and bottom 600, tiles go
  // to y 320, 420 and 520.
  if (cx.height > 0)
    for (int y = g.titleHeight + bx.height; y < bottom; y += cx.height) PutSkin(dc, kSkinClientX, 0, y);
  PutSkin(dc, kSkinBtnBarY, g.buttonColumnWidth, g.titleHeight);
  // The same tiling to the right of the button bar, with the same need for a width above 0.
  if (cy.width > 0)
    for (int x = g.buttonColumnWidth + by.width; x < right; x += cy.width) PutSkin(dc, kSkinClientY, x, g.titleHeight);
}

bool ContemporaryShades() {
  // Compares just the end of the path, without regard to case, so the folder does not matter. A
  // null path or one shorter than the file name gives false.
  const char* p = CurrentShadesPath();
  size_t n = p ? std::strlen(p) : 0, k = std::strlen("Contemporary.shd");
  return n >= k && _stricmp(p + n - k, "Contemporary.shd") == 0;
}

void SnapSizingRect(WPARAM edge, RECT* r) {
  // The edge under the mouse is the one that gets adjusted: dragging the top keeps the bottom in
  // place, and any other edge keeps the top. Otherwise the window would creep while it is sized.
  int height = MtSnappedWindowHeight(r->bottom - r->top);
  if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r->top = r->bottom - height;
  else r->bottom = r->top + height;
}

// Null leaves the choice to DefWindowProcA. The order of the tests is the priority: drag scrolling
// wins over selection mode, which wins over live input and then over selected tracks.
HCURSOR CursorFor(int hit) {
  if (PunchOutPending) return nullptr;                           // keep the current cursor
  if (hit != HTCLIENT) return nullptr;
  if (MtDragScrollRuns() && Shell.cursors[kCursorHVScroll]) return Shell.cursors[kCursorHVScroll];
  if (MtSelectMode) return Shell.cursors[kCursorSelect];
  if (LiveInputModeRunning()) return Shell.cursors[kCursorLiveMode];
  if (TrackSelectFlags.count > 0) return Shell.cursors[kCursorSelectedTrk];
  return nullptr;
}

// Raised by TellHotTrackChanged and consumed by FollowMtHotTrackWithMixers when the button or key
// is released. The mixers thus scroll once at the end, however many rows the HotTrack passed while
// the key was held.
int MixerFollowPending = 0;

// A one-shot key pending when a message arrives (Alt raised by a menu
// command, or a control surface's modifier for a mouse message; Shift, Ctrl
// or Alt of a key the surface types) stands for the key held during that
// message: each handler the message passes through sees it, and it is used
// up once one of them has asked for it. A message that never asks leaves it
// pending for the command it was meant for.
class OneShotKeyOfMessage {
 public:
  // Reads the flag as the message arrived. The object works on the global flag by reference and
  // writes it back when it goes out of scope, so it must be created before the first handler runs.
  explicit OneShotKeyOfMessage(bool& flag) : flag_(flag), pending_(flag) {}
  ~OneShotKeyOfMessage() {
    // Counts what the last handler did with the flag before the final value is set; without this
    // call, a use by the last handler would go unnoticed.
    Renew();
    flag_ = pending_ && !used_;
  }
  // Before the next handler: the flag as the message brought it.
  void Renew() {
    // A handler uses the key by clearing the flag. Example: the flag arrives set, the first
    // handler clears it, Renew notes the use and sets it again for the second handler, and the
    // destructor finally leaves it clear. If neither clears it, it stays set.
    if (pending_ && !flag_) used_ = true;
    flag_ = pending_;
  }
  // Not copyable: two objects on one flag would both write it when destroyed, and the later one
  // could bring back a key already used.
  OneShotKeyOfMessage(const OneShotKeyOfMessage&) = delete;
  OneShotKeyOfMessage& operator=(const OneShotKeyOfMessage&) = delete;

 private:
  bool& flag_;
  bool pending_;
  bool used_ = false;
};

// Shift, Ctrl and Alt as one-shot keys of one key message.
struct OneShotKeysOfMessage {
  // All three are captured together before the first key handler and renewed together between
  // handlers.
  OneShotKeyOfMessage shift{OneShotShift}, ctrl{OneShotCtrl}, alt{OneShotAlt};
  void Renew() {
    shift.Renew();
    ctrl.Renew();
    alt.Renew();
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Track kinds and the redraw hold

MtTrackKind MtKindOfTrack(int32_t track) {
  // The tests rely on the track numbers ascending from input through Rtn and output to control.
  // There is no range check: a negative number counts as input, and anything from kControlTrack up
  // as control.
  if (track < kFirstRtnTrack) return kMtKindInput;
  if (track < kFirstOutputTrack) return kMtKindRtn;
  if (track < kControlTrack) return kMtKindOutput;
  return kMtKindControl;
}


// Null means that the DC is neither the window's nor a back buffer's; the skin and readout DCs
// fall under that as well.
CRITICAL_SECTION* DrawLockOfDc(HDC dc) {
  if (!dc) return nullptr;
  if (dc == MtSurfaces.windowDc) return &MtDrawLock;
  if (dc == MtSurfaces.bufferDc[0] || dc == MtSurfaces.bufferDc[1]) return &BackBufferDcLock;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Window and layout

int CreateMultiTrackWindow() {
  // A second call with the window in place succeeds without doing anything. The result is 0 on
  // success and kStartupWindowCreate on failure, in which case the menu command is greyed.
  if (Views.multiTrack && MtSurfaces.window == Views.multiTrack) return 0;
  HINSTANCE instance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  MtViewGeometry& g = G();
  // A row height that is already set is kept; the fallback of 30 serves a skin without the track
  // bitmap. LayoutMultiTrackView clamps it later.
  if (g.rowHeight <= 0) g.rowHeight = SkinBitmaps[kSkinInTrack].height > 0 ? SkinBitmaps[kSkinInTrack].height : 30;
  int screenW = Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  int screenH = Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
  int width = std::min(screenW, 1024), top = SkinMetrics.mainTitleHeight + Shell.screen.menuHeight;
  // Created without WS_VISIBLE, so the window stays hidden while its surfaces are made.
  HWND w = CreateWindowExA(0, "KELVARION_MULTITRACK", "MultiTrack", WS_POPUP | WS_CLIPSIBLINGS | WS_THICKFRAME, 0, top,
                           width, 600, Shell.mainWindow, nullptr, instance, nullptr);
  if (!w) {
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kMenuMultiTrack, MF_BYCOMMAND | MF_GRAYED);
    return kStartupWindowCreate;
  }
  MtSurfaceRecord& s = MtSurfaces;
  // Recorded before the surfaces are made, because DestroyMultiTrackWindow returns at once without
  // a window and could then not clean up a partial failure.
  s.window = w;
  Views.multiTrack = w;
  s.windowDc = GetDC(w);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // Both buffers have the size of the screen, so resizing the window needs no reallocation.
  bi.bmiHeader.biWidth = screenW;
  bi.bmiHeader.biHeight = screenH;   // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  bool ok = s.windowDc != nullptr;
  for (int i = 0; i < 2 && ok; ++i) {
    void* bits = nullptr;
    s.buffer[i] = CreateDIBSection(s.windowDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    s.bufferDc[i] = CreateCompatibleDC(s.windowDc);
    ok = s.buffer[i] && s.bufferDc[i] && bits;
    if (!ok) break;
    s.bufferBits[i] = static_cast<uint8_t*>(bits);
    // The DC's original bitmap is kept so that DestroyMultiTrackWindow can select it back before
    // deleting the buffer.
    s.bufferOld[i] = SelectObject(s.bufferDc[i], s.buffer[i]);
    SelectObject(s.bufferDc[i], ProgramFont());
    SetBkMode(s.bufferDc[i], TRANSPARENT);
  }
  s.skinDc = ok ? CreateCompatibleDC(s.windowDc) : nullptr;
  for (int i = 0; i < 2 && ok; ++i) {
    // The readouts get DCs of their own, so their fonts, colours and selected objects do not mix
    // with those of the window DC.
    s.readoutDc[i] = GetDCEx(w, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    s.readoutGlyphDc[i] = CreateCompatibleDC(s.windowDc);
    ok = s.readoutDc[i] && s.readoutGlyphDc[i];
  }
  if (!ok || !s.skinDc) {
    DestroyMultiTrackWindow();
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kMenuMultiTrack, MF_BYCOMMAND | MF_GRAYED);
    return kStartupWindowCreate;
  }
  // Rows of a 24-bit bitmap are padded to a multiple of 4 bytes: 1366 pixels take 4098 bytes and
  // are stored as 4100.
  s.bufferStride = ((screenW * 3) + 3) & ~3;
  s.bufferWidth = screenW;
  s.bufferHeight = screenH;
  s.current = 0;
  SelectObject(s.windowDc, ProgramFont());
  SetBkMode(s.windowDc, TRANSPARENT);
  for (HDC dc : s.readoutDc) { SelectObject(dc, LabelFont()); SetBkMode(dc, TRANSPARENT); }
  // These limits must be set before the layout below, which clamps the row height to them. The
  // maximum never falls below the minimum, even on a screen less than 200 pixels taller than a
  // row.
  g.minimumRowHeight = SkinBitmaps[kSkinInTrack].height > 0 ? SkinBitmaps[kSkinInTrack].height : 30;
  g.maximumRowHeight = std::max(g.minimumRowHeight, screenH - 200);
  // Layout comes before the reset, since ResetMtView uses timeAreaX and may redraw the rows.
  LayoutMultiTrackView(nullptr);
  ResetMtView();
  return 0;
}

// Also runs on a half-built window, so each handle is tested before it is released. A second call
// finds no window and returns.
void DestroyMultiTrackWindow() {
  MtSurfaceRecord& s = MtSurfaces;
  if (!s.window) return;
  // BackBufferDcLock comes before MtDrawLock, as in MtWindowGuard, and the readouts' lock is
  // innermost. Together they keep other threads from using a DC while it is being released.
  EnterLock(BackBufferDcLock);
  EnterLock(MtDrawLock);
  EnterLock(TimeReadoutLock);
  for (int i = 0; i < 2; ++i) {
    if (s.readoutDc[i]) ReleaseDC(s.window, s.readoutDc[i]);
    if (s.readoutGlyphDc[i]) DeleteDC(s.readoutGlyphDc[i]);
    s.readoutDc[i] = s.readoutGlyphDc[i] = nullptr;
    // The copies of the handles held by the readouts are nulled along with the originals; a
    // readout that draws later would otherwise use a released DC.
    TimePanel.dc[i] = TimePanel.glyphDc[i] = nullptr;
    LoadReadoutPlaces.dc[i] = LoadReadoutPlaces.glyphDc[i] = nullptr;
  }
  LeaveLock(TimeReadoutLock);
  if (s.windowDc) ReleaseDC(s.window, s.windowDc);
  for (int i = 0; i < 2; ++i) {
    if (s.bufferDc[i]) {
      // A bitmap cannot be deleted while it is selected into a DC, so the original goes back in
      // first.
      if (s.bufferOld[i]) SelectObject(s.bufferDc[i], s.bufferOld[i]);
      DeleteDC(s.bufferDc[i]);
    }
    if (s.buffer[i]) DeleteObject(s.buffer[i]);
  }
  if (s.skinDc) DeleteDC(s.skinDc);
  HWND w = s.window;
  // The record is emptied while the locks are still held, so a thread that waited for them no
  // longer finds the old handles in it.
  s = MtSurfaceRecord();
  LeaveLock(MtDrawLock);
  LeaveLock(BackBufferDcLock);
  // Called after the locks are released, because DestroyWindow sends messages to the window
  // procedure before it returns.
  DestroyWindow(w);
  if (Views.multiTrack == w) Views.multiTrack = nullptr;
}

// Computes the geometry that the rest of the view reads. With a rectangle it works from the
// proposed outer size during sizing, less the frame; with null it uses the actual client area. It
// draws nothing itself and leaves the redraw to the next WM_PAINT.
void LayoutMultiTrackView(const RECT* sizing) {
  MtViewGeometry& g = G();
  RECT c = {0, 0, 0, 0};
  if (sizing) {
    c.right = sizing->right - sizing->left - Shell.screen.sizeFrameX2;
    c.bottom = sizing->bottom - sizing->top - Shell.screen.sizeFrameY2;
  } else if (MtSurfaces.window) {
    GetClientRect(MtSurfaces.window, &c);
  } else {
    return;
  }
  // These clamps keep the row height above 0. The division into rows and the loop that finds the
  // minimum height both depend on that.
  if (g.minimumRowHeight <= 0) g.minimumRowHeight = SkinBitmaps[kSkinInTrack].height > 0 ? SkinBitmaps[kSkinInTrack].height : 30;
  if (g.maximumRowHeight < g.minimumRowHeight) g.maximumRowHeight = g.minimumRowHeight;
  if (g.rowHeight < g.minimumRowHeight) g.rowHeight = g.minimumRowHeight;
  if (g.rowHeight > g.maximumRowHeight) g.rowHeight = g.maximumRowHeight;
  g.buttonColumnWidth = SkinBitmaps[kSkinClientX].width;
  g.trackHeaderWidth = SkinBitmaps[kSkinInTrack].width;
  g.timeAreaX = g.buttonColumnWidth + g.trackHeaderWidth;
  g.titleHeight = ViewTitleBarHeight();
  g.rowsTop = g.titleHeight + SkinBitmaps[kSkinClientY].height;
  g.rulerHeight = SkinBitmaps[kSkinMstrTrack].height;
  g.rulerTop = c.bottom - g.rulerHeight;
  // Only whole rows count: with the ruler at 560, rows from 90 and a height of 30, 470 / 30 gives
  // 15 rows. The next line keeps at least one row, even in a window too low for it.
  int rows = (g.rulerTop - g.rowsTop) / g.rowHeight;
  g.visibleRows = std::max(1, std::min(kMtRowCount, rows));
  if (g.firstVisibleRow < 0) g.firstVisibleRow = 0;
  // When a taller window shows more rows than remain below the first one, the view moves up so
  // that the last row sits at the bottom instead of leaving empty places.
  if (g.firstVisibleRow + g.visibleRows > kMtRowCount) g.firstVisibleRow = kMtRowCount - g.visibleRows;
  // Filled for all possible places and not just the visible ones, so an index up to kMtRowCount -
  // 1 has a valid y.
  for (int i = 0; i < kMtRowCount; ++i) g.rowY[i] = g.rowsTop + i * g.rowHeight;
  g.body = {g.buttonColumnWidth, g.rowsTop, c.right, c.bottom};
  g.timeArea = {g.timeAreaX, g.rowsTop, c.right, g.rulerTop - 1};
  g.ruler = {g.timeAreaX, g.rulerTop + 1, c.right, c.bottom};
  const int closeWidth = SkinMetrics.closeWidth;
  g.caption = {0, 0, c.right - closeWidth, g.titleHeight};
  g.closeButton = {c.right - closeWidth, 0, c.right, g.titleHeight};
  g.minimumWidth = SkinBitmaps[kSkinClientX].width + SkinBitmaps[kSkinBtnBarY].width + Shell.screen.sizeFrameX2;
  // Begins with one row and grows by whole rows until the button column fits too. With 90 + 40 + 8
  // + 30 = 168 and a column needing 328, six more rows of 30 give 348.
  g.minimumHeight = g.rowsTop + g.rulerHeight + Shell.screen.sizeFrameY2 + g.rowHeight;
  while (g.minimumHeight < g.titleHeight + SkinBitmaps[kSkinBtnBarX].height + Shell.screen.sizeFrameY2) g.minimumHeight += g.rowHeight;
  // The back buffer still holds the old layout; this makes the next paint rebuild it instead of
  // copying it out.
  g.fullRepaintPending = 1;
  LayoutTimePanel();
}

// Rounds a proposed window height down to whole rows. With frame 8, ruler 40, rows from 90 and row
// height 30, a proposal of 600 leaves 462, which is 15 rows, and the result is 138 + 450 = 588.
int MtSnappedWindowHeight(int proposedHeight) {
  const MtViewGeometry& g = G();
  const int rowHeight = g.rowHeight > 0 ? g.rowHeight : 1;
  int rows = (proposedHeight - Shell.screen.sizeFrameY2 - g.rulerHeight - g.rowsTop) / rowHeight;
  rows = std::max(1, std::min(kMtRowCount, rows));
  return Shell.screen.sizeFrameY2 + rows * rowHeight + g.rulerHeight + g.rowsTop;
}

// Clamps and stores the height and updates what follows directly from it. The number of visible
// rows and the areas keep their old values until LayoutMultiTrackView runs, and the rows are not
// redrawn here.
void SetMtRowHeight(int height) {
  MtViewGeometry& g = G();
  BeginMtRedrawHold();
  // The cursor line and marks are taken off while the old row places still apply.
  EraseMtCursorLine();
  EraseMtMarks(0);
  g.rowHeight = std::max(g.minimumRowHeight, std::min(g.maximumRowHeight, height));
  g.minimumHeight = g.rowsTop + g.rulerHeight + Shell.screen.sizeFrameY2 + g.rowHeight;
  while (g.minimumHeight < g.titleHeight + SkinBitmaps[kSkinBtnBarX].height + Shell.screen.sizeFrameY2) g.minimumHeight += g.rowHeight;
  for (int i = 0; i < kMtRowCount; ++i) g.rowY[i] = g.rowsTop + i * g.rowHeight;
  EndMtRedrawHold();
}

// Puts zoom, scroll position, cursor, textures and track order back to their defaults. It does
// nothing during an undo restore, which would otherwise lose the view it is bringing back.
void ResetMtView() {
  if (SessionLoadFlags.undoRestore || !MtSurfaces.window) return;
  MtViewGeometry& g = G();
  EraseMtCursorLine();
  g.samplesPerPixel = 4096;
  MtRememberedLineX = g.timeAreaX;
  for (int t = 0; t < kMtRowCount; ++t) MtAmplitudeZoom[t] = 0x800000;
  MtCursorLineX = -1;
  MtCursor = MtPendingCursor = 0;
  g.leftSample = 0;
  SetAllTrackTexturesToDefault();
  MtMarkedArea.drawn = {0, 0, 0, 0};
  ResetMtTrackOrder();
}

// Each row shows the track of its own number again. The order is reset even while redraws are
// suspended; in that case the redraw and the mixer's order are left to whoever ends the
// suspension.
void ResetMtTrackOrder() {
  for (int r = 0; r < kMtRowCount; ++r) MtTrackOrder[r] = r;
  if (MtRedrawSuspendCount != 0 || MtRedrawSuspended) return;
  RedrawMtView();
  SetMixerOrderToMTTrackOrder();
  ScrollMixerToChannel(MtTrackOrder[HotTrackRow], 0);
}

// Returns kMtRowCount when the track has no row. RowVisible rejects that value, but MtTrackOrder
// must not be indexed with it.
int FindMtRowOfTrack(int track) {
  for (int r = 0; r < kMtRowCount; r++)
    if (MtTrackOrder[r] == track) return r;
  return kMtRowCount;
}

// The reverse of XOfPosition: x 202 with timeAreaX 200, leftSample 40960 and 4096 samples per
// pixel gives 49152. An x left of the time area gives the left sample.
SamplePosition MtPositionAtX(int x) {
  const MtViewGeometry& g = G();
  if (x < g.timeAreaX) return g.leftSample;
  // Computed in 64 bits, because a far zoom can carry the right edge past the 32-bit range; the
  // limit is tested before the value is narrowed.
  uint64_t p = g.leftSample + static_cast<uint64_t>(x - g.timeAreaX) * g.samplesPerPixel;
  return p > kTimelineLimit ? kNoPosition : static_cast<SamplePosition>(p);
}

// ---------------------------------------------------------------------------
// Painting and redraws

void FormatMultiTrackTitle(char* text, size_t size) {
  // Each dither text carries the closing bracket of the title, which reads for example "MultiTrack
  // [ 44100 Hz, 24 Bits, Dither Off ]". A dither type outside 0 to 3 is shown as off.
  static const char* const kDither[4] = {"Dither Off ]", "Dither Type-1 ]", "Dither Type-2 ]", "Dither Type-3 ]"};
  const int dither = Working.ditherType >= 0 && Working.ditherType <= 3 ? Working.ditherType : 0;
  const unsigned rate = SessionSampleRate, bits = static_cast<unsigned>(Working.sessionBits);
  if (SessionFileTitle[0])
    std::snprintf(text, size, "MultiTrack  [ %s - %u Hz, %u Bits, %s", SessionFileTitle, rate, bits, kDither[dither]);
  else
    std::snprintf(text, size, "MultiTrack  [ %u Hz, %u Bits, %s", rate, bits, kDither[dither]);
}

void DrawMultiTrackTitle(int repaintFrame) {
  HWND w = MtSurfaces.window;
  if (!w || !IsWindowVisible(w) || !MtSurfaces.windowDc) return;
  HDC dc = MtSurfaces.windowDc;
  // The strip is drawn again under every new text: it erases the old one.
  (void)repaintFrame;
  DrawChildTitleBar(w, dc, true, false);
  char text[400];
  FormatMultiTrackTitle(text, sizeof text);
  char marked[128];
  FormatMultiTrackSelectionNote(marked, sizeof marked);
  EnterLock(MtDrawLock);
  RECT r = {10, 0, G().caption.right, G().titleHeight};
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, ProgramFont());
  if (marked[0]) {
    // The note of the tracks that take part, at the right end of the bar; the
    // title keeps the rest.
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, marked, int(std::strlen(marked)), &size);
    // The note is set against the right end but may take at most the right half. In a bar from 10
    // to 800, a 300-pixel note runs from 494 to 794 and the title ends at 482; a 600-pixel note is
    // cut to start at 405.
    RECT note = {std::max(r.left + (r.right - r.left) / 2, r.right - 6 - size.cx), 0, r.right - 6, r.bottom};
    COLORREF old = SetTextColor(dc, kMtSelectionNoteColour);
    DrawViewTitleText(dc, marked, note);
    SetTextColor(dc, old);
    r.right = note.left - 12;
  }
  // The title's colour shows whether this view has the focus, so a change of focus needs the title
  // drawn again.
  COLORREF old = SetTextColor(dc, Shell.focusedView == w ? SkinColours.titleText : SkinColours.secondaryTitleText);
  DrawViewTitleText(dc, text, r);
  SetTextColor(dc, old);
  SelectObject(dc, oldFont);
  LeaveLock(MtDrawLock);
}

// Leaves the text empty when no tracks are marked; DrawMultiTrackTitle then gives the title the
// whole bar.
void FormatMultiTrackSelectionNote(char* text, size_t size) {
  if (size == 0) return;
  text[0] = 0;
  char tracks[100];
  FormatTracksMarkedForRuns(tracks, sizeof tracks);
  if (tracks[0]) std::snprintf(text, size, "Only Selected Tracks Play / Mix: %s", tracks);
}

// Paints the pressed images of whatever is switched on, straight onto the window. It never paints
// a released state: to show a button going off, the bar's background must be restored first, as
// RedrawMtButtonBarRect does.
void DrawMtLatchedButtons() {
  if (!WindowReady()) return;
  const MtViewGeometry& g = G();
  HDC dc = MtSurfaces.windowDc;
  const int x = g.buttonColumnWidth, y = g.titleHeight;
  struct Latch { bool on; int skin; RECT r; };
  const Latch latches[] = {
      {MtSelectMode != 0, kSkinSwSel, {442, 36, 489, 66}},
      {MtWaveformMode != 0, kSkinSwWv, {491, 36, 538, 66}},
      {AutomationMode != 0, kSkinSwAut, {540, 36, 587, 66}},
      {OffsetMode != 0, kSkinSwOfst, {589, 36, 636, 67}},
      {MtPlayButtonStates[0] != 0, kSkinSwPlay, {167, 47, 197, 66}},
      {MtPlayButtonStates[1] != 0, kSkinSwPlayMark, {198, 47, 228, 66}},
      {MtPlayButtonStates[2] != 0, kSkinSwPlayLoop, {229, 47, 259, 66}},
      {ReturnToStartFlag != 0, kSkinSwAutoRewind, {266, 47, 297, 66}},
      {MixerSolo.followsHotTrack != 0, kSkinSwSoloMode, {649, 4, 671, 20}},
      {MtSyncImageShown.load() == kMtSyncImageLit, kSkinSwSyncWait, kMtSyncSwitchRect},
      {MtSyncImageShown.load() == kMtSyncImagePressed, kSkinSwSyncLock, kMtSyncSwitchRect},
  };
  MtWindowGuard guard;
  // The button rectangles include their right and bottom edges, hence the + 1: 442 to 489 is 48
  // pixels wide.
  for (const Latch& l : latches)
    if (l.on) PutSkin(dc, l.skin, x + l.r.left, y + l.r.top, l.r.right - l.r.left + 1, l.r.bottom - l.r.top + 1);
  // Frames and the cross come after the images, since they lie on top of the buttons.
  if (MtAutomationDisplay) {
    RECT r = {491, 36, 534, 63};
    DrawRedFrame(dc, &r, x + (ContemporaryShades() ? 2 : 0), y);
  }
  if (ViewFilterMode) {
    RECT r = {540, 36, 583, 63};
    DrawRedFrame(dc, &r, x, y);
  }
  if (DisableAutomation) {
    RECT r = {540, 36, 583, 63};
    DrawRedCross(dc, &r, x, y);
  }
}

// Restores a piece of the bar from its bitmap, which wipes anything latched there, and then paints
// all latched images again. The rectangle includes its last row and column.
void RedrawMtButtonBarRect(const RECT& r) {
  if (!WindowReady()) return;
  const MtViewGeometry& g = G();
  {
    MtWindowGuard guard;
    PutSkin(MtSurfaces.windowDc, kSkinBtnBarY, g.buttonColumnWidth + r.left, g.titleHeight + r.top, r.right - r.left + 1,
            r.bottom - r.top + 1, r.left, r.top);
  }
  DrawMtLatchedButtons();
}

// A switch's own image over r of the button bar (right and bottom edges included).
static void PutBarImage(int skin, const RECT& r) {
  if (!WindowReady()) return;
  const MtViewGeometry& g = G();
  MtWindowGuard guard;
  PutSkin(MtSurfaces.windowDc, skin, g.buttonColumnWidth + r.left, g.titleHeight + r.top, r.right - r.left + 1,
          r.bottom - r.top + 1);
}

// Releasing does not always show a plain button: the bar's redraw puts the pressed image back
// while solo follows the HotTrack.
void DrawMtSoloIndicator(int pressed) {
  const RECT r = {649, 4, 671, 20};
  if (!pressed) RedrawMtButtonBarRect(r);
  else PutBarImage(kSkinSwSoloMode, r);
}

// Stop has no latched state among the images of DrawMtLatchedButtons, so releasing it leaves the
// plain background.
void DrawMtStopButton(int pressed) {
  const RECT r = {136, 47, 166, 66};   // the image, as wide as the play buttons' beside it
  if (!pressed) {
    RedrawMtButtonBarRect(r);
    return;
  }
  PutBarImage(kSkinSwStop, r);
}

void DrawMtSyncIndicator(int image) {
  // Stored before drawing, because the redraw of the bar reads it in DrawMtLatchedButtons. With
  // the old value still there, switching to normal would paint the lit or pressed image straight
  // back.
  MtSyncImageShown.store(image);
  if (image == kMtSyncImageNormal) RedrawMtButtonBarRect(kMtSyncSwitchRect);
  else PutBarImage(image == kMtSyncImageLit ? kSkinSwSyncWait : kSkinSwSyncLock, kMtSyncSwitchRect);
  // The blink thread and the user-interface thread draw it in turn: each
  // picture goes out before the caller lets go of BlinkLock.
  GdiFlush();
}

void FlashMtButtonColumnRect(const RECT& r) {
  if (!WindowReady()) return;
  MtWindowGuard guard;
  FlashButton(&r, SkinBitmaps[kSkinBtnBarX].handle, MtSurfaces.windowDc, 0, G().titleHeight);
}

// Takes over the menu and destroys it, so callers must not use it afterwards. Returns the chosen
// command, or 0 when the menu is null or was dismissed.
int TrackMtPopupMenu(HMENU menu, POINT screen) {
  if (!menu) return 0;
  Shell.popupMenuActive = 1;
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0,
                                    MtSurfaces.window ? MtSurfaces.window : Shell.mainWindow, nullptr);
  Shell.popupMenuActive = 0;
  DestroyMenu(menu);
  FlushMouseMessages();
  return chosen;
}

// The button stays drawn pressed until the next WM_LBUTTONUP reaches ReleasePressedButton in the
// window procedure.
void PressMtZoomButton(const RECT& r, int zoomIn) {
  if (!WindowReady()) return;
  PressButton(&r, SkinBitmaps[kSkinMstrTrack].handle, SkinBitmaps[zoomIn ? kSkinSwZoomIn : kSkinSwZoomOut].handle,
              MtSurfaces.windowDc, MtSurfaces.window, false, G().buttonColumnWidth, G().rulerTop);
}

void FlashMtRulerPanelRect(const RECT& r) {
  if (!WindowReady()) return;
  MtWindowGuard guard;
  FlashButton(&r, SkinBitmaps[kSkinMstrTrack].handle, MtSurfaces.windowDc, G().buttonColumnWidth, G().rulerTop);
}

void FollowMtHotTrackWithMixers() {
  // Cleared first, so that a HotTrack change caused by the steps below would be noted as a new
  // one.
  MixerFollowPending = 0;
  ScrollMixerToChannel(MtTrackOrder[HotTrackRow], 0);
  if (MixerSolo.followsHotTrack) SoloFollowHotTrack(HotTrackRow, 1);
}

// Paints from back to front: title and bar, the latched buttons and readouts over the bar, then
// the rows from the back buffer, and the cursor line last because the body copy would cover it.
void PaintMultiTrackWindow(HDC dc) {
  if (!WindowReady() || !dc) return;
  MtViewGeometry& g = G();
  MtCursorLineX = -1;   // the window content is being replaced
  DrawChildTitleBar(MtSurfaces.window, dc, true, false);
  DrawMultiTrackTitle(0);
  {
    MtWindowGuard guard;
    DrawButtonColumnAndBar(dc);
  }
  DrawMtLatchedButtons();
  RefreshTimeDisplaysNow();
  ForgetLoadReadoutGlyphs();   // the bar was drawn over them
  if (EngineRunning) { RedrawCpuLoadDisplay(); RedrawDiskLoadDisplay(); }
  else { ResetCpuLoadDisplay(); ResetDiskLoadDisplay(); }
  // After a layout change the rows are rebuilt. Otherwise the back buffer is still good and only
  // the HotTrack bars are renewed before the copy.
  if (g.fullRepaintPending) {
    // The marks drawn earlier vanish with the old content, so no later erase should look for them.
    MtMarkedArea.drawn = {0, 0, 0, 0};
    DrawAllRows(1, 0, 0);
  } else {
    DrawMtHotTrackHighlight(0);
  }
  {
    MtWindowGuard guard;
    const RECT& b = g.body;
    LockedBitBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, MtBackDc(), b.left, b.top, SRCCOPY);
  }
  // Passing -1 means "at the remembered x", which puts the line back where it stood.
  DrawMtCursorLine(-1);
}

void DrawAllMtRows(int full, int blit) { DrawAllRows(full, blit, 0); }

void DrawMtEntriesOfRows(int row, int blit) { DrawEntriesOfRows(row, blit, 0); }

void DrawMtRow(int row, int blit) {
  if (!WindowReady()) return;
  // One step for the other drawing threads: a scroll between the band and
  // its entries (or before the row's place is read) would paint the band
  // over a neighbour's entries.
  MtBufferGuard guard;
  if (!RowVisible(row)) return;
  const MtViewGeometry& g = G();
  const int y = RowY(row), right = ClientRight();
  HDC dc = MtBackDc();
  // A row redraw paints its own band only (the 2-pixel line would reach into the row above).
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, g.buttonColumnWidth, y, right, y + g.rowHeight);
  FillBox(dc, g.buttonColumnWidth, y, g.timeAreaX, y + g.rowHeight, HeaderBrush());
  // The thick pen draws the header edge and the row's top line; the bottom line further down is
  // drawn with the DC's own pen after this one is deselected.
  HGDIOBJ old = SelectObject(dc, BlackPen2());
  MoveToEx(dc, g.timeAreaX - 1, y, nullptr);
  LineTo(dc, g.timeAreaX - 1, y + g.rowHeight);
  MoveToEx(dc, g.buttonColumnWidth, y, nullptr);
  LineTo(dc, right, y);
  SelectObject(dc, old);
  MoveToEx(dc, g.buttonColumnWidth, y + g.rowHeight - 1, nullptr);
  LineTo(dc, right, y + g.rowHeight - 1);
  DrawRowHeader(dc, row);
  FillBox(dc, g.timeAreaX, y + 1, right, y + g.rowHeight - 1, RowBrush(MtKindOfTrack(MtTrackOrder[row])));
  // The band's clip ends here, since the select marks redrawn next are not limited to this row.
  RestoreDC(dc, saved);
  if (MtHighlightedRow == row - g.firstVisibleRow) MtHighlightedRow = -1;   // its bars were refilled
  RedrawTrackSelectMarks();
  RedrawTrackSecondaryMarks();
  // Takes the same locks again, which critical sections allow on the same thread. Nothing is
  // copied and the ruler is kept; the copy of the whole band follows below.
  DrawEntriesOfRows(row, 0, 1);
  // Filling the row has covered the HotTrack bars, so they are painted again when this is the
  // HotTrack's row.
  if (row == HotTrackRow) DrawMtHotTrackHighlight(0);
  if (blit) {
    RECT r = {g.buttonColumnWidth, y, right, y + g.rowHeight};
    BlitMtRect(&r, 0, 0);
  }
}

// Redraws one entry without refilling the row, so it suits a change of look, not a move: an old
// box elsewhere in the row would remain.
void DrawMtEntry(int row, int entry, int blit) {
  if (!WindowReady() || !RowVisible(row)) return;
  const int track = MtTrackOrder[row];
  if (MtKindOfTrack(track) != kMtKindInput) return;
  RECT drawn = {0, 0, 0, 0};
  {
    MtBufferGuard guard;
    if (!TrackHasList(track) || entry < 0 || entry >= EdlTables.mtCapacity[track]) return;
    // Slots beyond the end record are not entries, so the whole stretch up to the wanted one is
    // checked, not just the slot itself.
    for (int i = 0; i <= entry; ++i)
      if (EdlTables.mt[track][i].kind == kEndRecord) return;   // past the end record
    EntryBox b;
    bool stop = false;
    if (!LayoutEntryBox(EdlTables.mt[track][entry], RowY(row), &b, &stop)) return;
    DrawEntryBox(MtBackDc(), b, TrackTexture(track), track, EdlTables.mt[track][entry]);
    // The box is copied out so that the window can be updated after EdlLock is released.
    drawn = b.box;
  }
  // The new box has covered soft-edge and automation lines of the row, so the overlays are drawn
  // again before the copy.
  DrawRowOverlays(row);
  if (blit) {
    // The box of an entry that runs past the window ends 4 pixels outside it; the copy stops at
    // the client's edge.
    drawn.right = std::min<LONG>(drawn.right, ClientRight());
    BlitMtRect(&drawn, 0, 0);
  }
}

void DrawMtTrackLabel(int track, int blit) {
  const int row = FindMtRowOfTrack(track);
  if (!WindowReady() || !RowVisible(row)) return;
  const MtViewGeometry& g = G();
  const int x = g.buttonColumnWidth, y = RowY(row);
  {
    MtBufferGuard guard;
    HDC dc = MtBackDc();
    // Source and target are the same part of the header bitmap, 81 x 21 pixels at (49, 6), which
    // wipes the old label before the new one is written.
    PutSkin(dc, HeaderSkinOf(MtKindOfTrack(track)), x + 49, y + 6, 81, 21, 49, 6);
    // Only the label box is redrawn; the number box is left as it is.
    HRGN clip = CreateRectRgn(x + 49, y + 6, x + 130, y + 27);
    // SelectClipRgn works with a copy of the region, so it can be deleted as soon as the clip is
    // lifted.
    SelectClipRgn(dc, clip);
    DrawHeaderText(dc, track, x, y);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
  }
  RedrawTrackSecondaryMarks();
  if (blit) {
    RECT r = {x + 49, y + 6, x + 130, y + 27};
    BlitMtRect(&r, 0, 0);
  }
}

// For -1 the whole time area is copied, HotTrack bars included. For single or dirty rows just the
// box area goes out, without the 4-pixel margins, so the bars on the window stay as they are.
void BlitMtRows(int row) {
  if (!WindowReady()) return;
  const MtViewGeometry& g = G();
  if (row == -1) {
    DrawMtHotTrackHighlight(0);
    RECT r = {g.timeAreaX, g.timeArea.top, ClientRight(), g.timeArea.bottom + 1};
    BlitMtRect(&r, 0, 0);
    return;
  }
  for (int r = g.firstVisibleRow; r < g.firstVisibleRow + g.visibleRows; ++r) {
    // A row of 0 or more selects exactly that row; a negative one selects the rows flagged dirty.
    if (row >= 0 ? r != row : !MtDirtyRows[r]) continue;
    RECT rc = {g.timeAreaX, RowY(r) + 4, ClientRight(), RowY(r) + g.rowHeight - 4};
    BlitMtRect(&rc, 0, 0);
  }
}

// Back buffer and window share one coordinate system, so dx and dy move source and target alike;
// this copies another place, it does not shift the picture.
void BlitMtRect(const RECT* rect, int dx, int dy) {
  if (!WindowReady() || !rect) return;
  MtWindowGuard guard;
  const int x = rect->left + dx, y = rect->top + dy;
  LockedBitBlt(MtSurfaces.windowDc, x, y, rect->right - rect->left, rect->bottom - rect->top, MtBackDc(), x, y, SRCCOPY);
}

// Takes the cursor line and marks off the window, redraws the entries and puts the line back, all
// within one hold so that the cursor follower does not draw in between.
int RedrawMtEntries(int row, int keepRuler) {
  // While the view is hidden or redraws are suspended, the dirty flags are dropped, not saved up;
  // the view needs a wider redraw once it is shown again.
  if (!WindowVisible() || MtRedrawSuspendCount != 0) {
    if (row == -2) std::fill(MtDirtyRows, MtDirtyRows + kMtRowCount, 0);
    return 0;
  }
  BeginMtRedrawHold();
  EraseMtCursorLine();
  EraseMtMarks(0);
  DrawEntriesOfRows(row, 1, keepRuler);
  // DrawEntriesOfRows clears these at its end, but not when it returns early, so they are cleared
  // here in either case.
  if (row == -2) std::fill(MtDirtyRows, MtDirtyRows + kMtRowCount, 0);
  DrawMtCursorLine(-1);
  return EndMtRedrawHold();
}

// Works on a hidden window too and so keeps the back buffer current. Separator lines and ruler are
// taken as still valid; a changed layout, zoom or position needs another redraw.
void RedrawMtView() {
  if (SessionLoadFlags.wholeViewRedrawInhibit || !WindowReady()) return;
  BeginMtRedrawHold();
  EraseMtCursorLine();
  EraseMtMarks(0);
  DrawAllRows(0, 1, 1);
  DrawMtCursorLine(-1);
  EndMtRedrawHold();
}

// ---------------------------------------------------------------------------
// HotTrack and the one-row scroll

void DrawMtHotTrackHighlight(int blit) {
  // MtHighlightedRow remembers the place on screen, not the display row, so the erase finds the
  // bars again; -1 means that none are drawn.
  if (!WindowReady()) return;
  const MtViewGeometry& g = G();
  if (!RowVisible(HotTrackRow)) { MtHighlightedRow = -1; return; }
  RECT a, b;
  {
    MtBufferGuard guard;
    const int i = HotTrackRow - g.firstVisibleRow;
    HighlightBars(i, &a, &b);
    FillRect(MtBackDc(), &a, WhiteBrush());
    FillRect(MtBackDc(), &b, WhiteBrush());
    MtHighlightedRow = i;
  }
  if (blit) { BlitMtRect(&a, 0, 0); BlitMtRect(&b, 0, 0); }
}

void EraseMtHotTrackHighlight(int blit) {
  if (!WindowReady() || MtHighlightedRow < 0) return;
  const MtViewGeometry& g = G();
  RECT a, b;
  {
    MtBufferGuard guard;
    const int i = MtHighlightedRow;
    // The window may have become smaller since the bars were drawn; a place that no longer exists
    // has nothing to erase.
    if (i >= g.visibleRows) { MtHighlightedRow = -1; return; }
    HighlightBars(i, &a, &b);
    // The bars are covered with the background of the track now in that place, so the erase has to
    // come before the rows or their order change.
    HBRUSH brush = RowBrush(MtKindOfTrack(MtTrackOrder[g.firstVisibleRow + i]));
    FillRect(MtBackDc(), &a, brush);
    FillRect(MtBackDc(), &b, brush);
    MtHighlightedRow = -1;
  }
  if (blit) { BlitMtRect(&a, 0, 0); BlitMtRect(&b, 0, 0); }
}

namespace {
// The HotTrack's change and its drawing; the caller tells the rest of the program.
int ChangeHotTrackRow(int row, int draw) {
  // Row -1 means the row under the mouse. Returns the new row, or -1 when nothing changed or the
  // row does not exist, so that callers notify nobody without need.
  const MtViewGeometry& g = G();
  if (row == -1) {
    POINT p = {0, 0};
    GetCursorPos(&p);
    if (MtSurfaces.window) ScreenToClient(MtSurfaces.window, &p);
    // With first row 2, rows from 90 and height 30, a mouse y of 155 gives 2 + 65 / 30 = 4.
    // Outside the rows, over the headers or over the ruler the result is row 0.
    row = (p.x < g.timeAreaX || p.y >= g.rulerTop || p.y < g.rowsTop || g.rowHeight <= 0)
              ? 0 : g.firstVisibleRow + (p.y - g.rowsTop) / g.rowHeight;
  }
  if (row < 0 || row >= kMtRowCount || row == HotTrackRow) return -1;
  PreviousHotTrackRow = HotTrackRow;
  HotTrackRow = row;
  BeginMtRedrawHold();
  EraseMtCursorLine();
  EraseMtMarks(draw);
  // Works from MtHighlightedRow and not from HotTrackRow, so it still finds the old bars although
  // the HotTrack has already changed.
  EraseMtHotTrackHighlight(draw);
  if (draw) {
    DrawMtMarks(1);
    DrawMtHotTrackHighlight(1);
    DrawMtCursorLine(-1);
  }
  EndMtRedrawHold();
  return row;
}
// Kept apart from the change itself so that ScrollOneRow can call it after giving up its guard.
// The mixers are merely marked to follow later.
void TellHotTrackChanged(int row) {
  RefreshFxPatchLists(MtTrackOrder[row]);
  NotifyFxHotTrackChanged(MtTrackOrder[row]);
  ScrollRecordViewToTrack(MtTrackOrder[row]);
  MixerFollowPending = 1;
}
}  // namespace

// Returns 1 when the HotTrack moved and 0 when it was already there or the row is invalid.
int SetMtHotTrackRow(int row, int draw) {
  int changed = ChangeHotTrackRow(row, draw);
  if (changed < 0) return 0;
  TellHotTrackChanged(changed);
  return 1;
}

// Selects by track instead of row and tells just the effects side. The record view does not scroll
// and MixerFollowPending is not raised, so the mixers stay where they are.
void SetMtHotTrack(int track) {
  const int row = FindMtRowOfTrack(track);
  if (row >= kMtRowCount || ChangeHotTrackRow(row, 1) < 0) return;
  RefreshFxPatchLists(MtTrackOrder[row]);
  NotifyFxHotTrackChanged(MtTrackOrder[row]);
}

namespace {
// Reuses the drawn rows: copies the body one row up (down) into the other
// buffer, carries the ruler over unchanged, switches buffers and draws the
// exposed row. Caller holds MtBufferGuard.
void ShiftRowsIntoOtherBuffer(bool down) {
  AssertLockHeld(EdlLock); AssertLockHeld(BackBufferDcLock);
  MtSurfaceRecord& s = MtSurfaces;
  const MtViewGeometry& g = G();
  const int from = s.current, to = 1 - s.current;
  const int width = ClientRight() - g.buttonColumnWidth;
  // The part that can be reused is the time area less one row, so with a single visible row little
  // or nothing is left; ScrollOneRow handles that case without this function.
  const int height = (g.timeArea.bottom - g.timeArea.top) + 2 - g.rowHeight;
  if (height > 0) {
    if (down) CopyDibRect(s.buffer[to], g.buttonColumnWidth, g.rowsTop, width, height, s.buffer[from], g.buttonColumnWidth, g.rowsTop + g.rowHeight);
    else CopyDibRect(s.buffer[to], g.buttonColumnWidth, g.rowsTop + g.rowHeight, width, height, s.buffer[from], g.buttonColumnWidth, g.rowsTop);
  }
  // Everything below the rows (the ruler above all) is the same before and
  // after the scroll: it comes over unshifted, or the new buffer would show
  // the ruler of an older view.
  const int rowsEnd = g.rowsTop + g.visibleRows * g.rowHeight;
  CopyDibRect(s.buffer[to], g.buttonColumnWidth, rowsEnd, width, ClientBottom() - rowsEnd, s.buffer[from],
              g.buttonColumnWidth, rowsEnd);
  // From here on MtBackDc gives the new buffer. Drawing the exposed row before this switch would
  // put it into the old one.
  s.current = to;
  PutSkin(MtBackDc(), kSkinMstrTrack, g.buttonColumnWidth, g.rulerTop);
}

void ScrollOneRow(bool down) {
  MtViewGeometry& g = G();
  if (!WindowReady()) return;
  // A drop's rectangle would stay behind on the moved rows (none is drawn
  // while drag scrolling runs, so DragFollowThread never draws one here).
  EraseMtDropRect();
  int hotTrack = -1;
  {
    // One step for the other drawing threads: the HotTrack, the first row,
    // the buffer switch and the exposed row change together.
    MtBufferGuard guard;
    // At the first or last row nothing changes, and the return comes before the HotTrack has been
    // moved.
    if (down ? g.firstVisibleRow + g.visibleRows >= kMtRowCount : g.firstVisibleRow <= 0) return;
    // The HotTrack moves along and so keeps its place on screen. This must precede the change of
    // firstVisibleRow, because its erase takes the bars out of the old buffer before that buffer
    // is copied.
    hotTrack = ChangeHotTrackRow(HotTrackRow + (down ? 1 : -1), 0);
    BeginMtRedrawHold();
    g.firstVisibleRow += down ? 1 : -1;
    // The row that has come into view: scrolling down from first row 2 to 3 with 10 visible rows
    // exposes row 12, scrolling up exposes the new first row.
    const int exposed = down ? g.firstVisibleRow + g.visibleRows - 1 : g.firstVisibleRow;
    if (g.visibleRows == 1) {
      DrawMtRow(exposed, 0);
    } else {
      ShiftRowsIntoOtherBuffer(down);
      DrawMtRow(exposed, 0);
      // When the exposed row is the HotTrack's, DrawMtRow has already drawn the bars.
      if (exposed != HotTrackRow) DrawMtHotTrackHighlight(0);
    }
    {
      MtWindowGuard window;
      const int top = g.timeArea.top, bottom = g.timeArea.bottom + 1;
      LockedBitBlt(MtSurfaces.windowDc, 0, top, ClientRight(), bottom - top, MtBackDc(), 0, top, SRCCOPY);
      MtCursorLineX = -1;   // the copy replaced the line
    }
    DrawMtCursorLine(-1);
    EndMtRedrawHold();
  }
  // Told after the guard is gone, so the views that react do not run with EdlLock held.
  if (hotTrack >= 0) TellHotTrackChanged(hotTrack);
}
}  // namespace

void ScrollMtRowsDown() { ScrollOneRow(true); }
void ScrollMtRowsUp() { ScrollOneRow(false); }

// ---------------------------------------------------------------------------
// Cursor line and following

void DrawMtCursorLine(int x) {
  if (!WindowReady()) return;
  EnterLock(MtDrawLock);
  // A line is drawn only when none is on the window; a caller that wants it elsewhere has to erase
  // it first. While the engine's redraw hold is set or a session opens, nothing happens and x is
  // not remembered either.
  if (!SessionLoadFlags.sessionOpening && MtCursorLineX == -1 && !EngineControl.mtRedrawHold) {
    if (x != -1) MtRememberedLineX = x;
    // Red while a control surface adjusts an entry edge, green while it holds a selection.
    HPEN pen = SurfaceEdgeAdjustPending() ? SkinPens.cursorRed
               : SurfaceHoldsSelectMode() ? SkinPens.cursorGreen
                                          : SkinPens.cursorWhite;
    if (!pen) pen = static_cast<HPEN>(GetStockObject(WHITE_PEN));
    // The line exists on the window alone and never in the back buffer, which is why copying from
    // the buffer is enough to erase it. It needs MtDrawLock but no buffer lock.
    LineWith(MtSurfaces.windowDc, pen, MtRememberedLineX, G().rowsTop + 1, MtRememberedLineX, ClientBottom());
    MtCursorLineX = MtRememberedLineX;
  }
  LeaveLock(MtDrawLock);
}

// Copies a strip of up to 7 pixels, x - 6 to x, from the back buffer over the line, never reaching
// left of the time area. For a line at 500 that is 494 to 500.
void EraseMtCursorLine(int) {
  if (!WindowReady()) return;
  MtWindowGuard guard;
  const int x = MtCursorLineX;
  if (x == -1) return;
  const int left = std::max(G().timeAreaX, x - 6), top = G().rowsTop + 1;
  if (x >= left)
    LockedBitBlt(MtSurfaces.windowDc, left, top, x - left + 1, ClientBottom() - top, MtBackDc(), left, top, SRCCOPY);
  // Marked as gone even when the strip was empty; otherwise DrawMtCursorLine would refuse to draw
  // the next line.
  MtCursorLineX = -1;
}

void FollowMtCursor() {
  MtViewGeometry& g = G();
  const int64_t x = XOfPosition(MtCursor);
  // Outside the view the page turns: the cursor's position becomes the left sample and the line
  // starts at the left edge. The first test is needed because XOfPosition gives that same edge for
  // positions before the view.
  if (MtCursor < g.leftSample || x >= ClientRight()) {
    BeginMtRedrawHold();
    g.leftSample = MtPendingCursor = MtCursor;
    EraseMtCursorLine();
    EraseMtMarks(0);
    DrawEntriesOfRows(-1, 1, 0);
    DrawMtCursorLine(g.timeAreaX);
    EndMtRedrawHold();
    return;
  }
  // At a far zoom many positions share one pixel; then the line is already right and nothing is
  // redrawn.
  if (x == MtCursorLineX) return;
  EraseMtCursorLine();
  DrawMtCursorLine(static_cast<int>(x));
}

// Puts the cursor in the middle of the time area, or as far left of it as the start of the
// timeline demands. With the area from 200 to 1000 and 4096 samples per pixel, half is 400 pixels
// or 1638400 samples: cursor 2000000 gives left sample 361600 and x 600.
void CenterMtViewOnCursor() {
  MtViewGeometry& g = G();
  const uint64_t half = static_cast<uint64_t>(std::max(0, ClientRight() - g.timeAreaX) / 2);
  const uint64_t span = half * g.samplesPerPixel;
  const SamplePosition before = g.leftSample;
  int x;
  // Too near the start to be centred: the view begins at 0 and the line goes to its own place.
  // Cursor 819200 in the same example lands at x 400. Subtracting the span here would run below
  // zero.
  if (MtCursor < span) {
    g.leftSample = 0;
    x = g.timeAreaX + static_cast<int>(MtCursor / (g.samplesPerPixel ? g.samplesPerPixel : 1));
  } else {
    g.leftSample = static_cast<SamplePosition>(MtCursor - span);
    x = g.timeAreaX + static_cast<int>(half);
  }
  BeginMtRedrawHold();
  EraseMtCursorLine();
  // The costly redraw of the rows is skipped when the view did not move; the line is placed in
  // both cases.
  if (g.leftSample != before) {
    EraseMtMarks(0);
    DrawEntriesOfRows(-1, 1, 0);
  }
  DrawMtCursorLine(x);
  EndMtRedrawHold();
}

// Like FollowMtCursor, but a cursor outside the view is brought to the middle and not to the left
// edge. The hold is nested when CenterMtViewOnCursor takes its own.
void UpdateMtCursorPosition() {
  const MtViewGeometry& g = G();
  BeginMtRedrawHold();
  const int64_t x = XOfPosition(MtCursor);
  if (MtCursor < g.leftSample || x >= ClientRight()) {
    CenterMtViewOnCursor();
  } else if (x != MtCursorLineX) {
    EraseMtCursorLine();
    DrawMtCursorLine(static_cast<int>(x));
  }
  EndMtRedrawHold();
}

// Redraws the rows and ruler in either case, so it also serves after a change of zoom, when the
// cursor may be visible but the picture is out of date.
void ShowMtCursorAndRedraw(int) {
  const MtViewGeometry& g = G();
  BeginMtRedrawHold();
  MtPendingCursor = MtCursor;
  const int64_t x = XOfPosition(MtCursor);
  if (MtCursor >= g.leftSample && x < ClientRight()) {
    EraseMtCursorLine();
    EraseMtMarks(0);
    DrawEntriesOfRows(-1, 1, 0);
    DrawMtCursorLine(static_cast<int>(x));
  } else {
    CenterMtViewOnCursor();   // redraws the rows when the view moved
    EraseMtCursorLine();
    EraseMtMarks(0);
    DrawEntriesOfRows(-1, 1, 0);
    DrawMtCursorLine(-1);
  }
  EndMtRedrawHold();
}

void SetMtCursorFromMouse() {
  POINT p = {0, 0};
  GetCursorPos(&p);
  if (MtSurfaces.window) ScreenToClient(MtSurfaces.window, &p);
  SetMtCursorFromX(p.x);
}

void SetMtCursorFromX(int x) {
  // While audio streams the cursor belongs to the engine, so mouse positions are ignored.
  if (EngineStreamsAudio()) return;
  SamplePosition position = MtPositionAtX(x);
  // A mouse position the cursor already stands at changes nothing. The
  // cursor may have moved without the mouse since (a run's stop, a locate):
  // the same click then moves it back.
  if (position > kTimelineLimit || (position == MtPendingCursor && MtPendingCursor == MtCursor)) return;
  // The position is snapped after the test above, so that test compares the unsnapped mouse
  // position with the cursor.
  if (Working.snapToGrid) SnapPositionToGrid(&position, 50);
  MtPendingCursor = position;
  MtCursor = MtPendingCursor;
  // During a drag of selected entries the time display is left alone; the cursor itself still
  // moves.
  if (!MtSelectedEntriesDragMoving) ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
  FollowMtCursor();
}

// ---------------------------------------------------------------------------
// The time panel

void RestoreTimePanelBox(int surface, const RECT* box) {
  if (surface < 0 || surface > 1 || !box) return;
  HDC dc = TimePanel.dc[surface], mem = TimePanel.glyphDc[surface];
  const SkinBitmap& bar = SkinBitmaps[kSkinBtnBarY];
  if (!dc || !mem || !bar.handle) return;
  // Turns the window position back into one within the bar's bitmap: with a 60-pixel button column
  // and title height 20, a box at (260, 30) is taken from (200, 10).
  const int sx = box->left - G().buttonColumnWidth, sy = box->top - G().titleHeight;
  HGDIOBJ old = SelectObject(mem, bar.handle);
  LockedBitBlt(dc, box->left, box->top, box->right - box->left, box->bottom - box->top, mem, sx, sy, SRCCOPY);
  SelectObject(mem, old);
}

void DrawTimePanelCaption(const RECT* box, const char* text) {
  HDC dc = TimePanel.dc[0];
  if (!dc || !box || !text) return;
  // The text is drawn transparently, so the old caption must be wiped first or both would show on
  // top of each other.
  RestoreTimePanelBox(0, box);
  RECT r = *box;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, LabelFont());
  COLORREF old = SetTextColor(dc, kPanelCaptionText);
  DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, old);
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// Window procedure (keys and mouse buttons go to the MultiTrack commands)

LRESULT CALLBACK MultiTrackWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Returning from a case means that the message is dealt with; leaving the switch by break passes
  // it on to DefWindowProcA.
  switch (m) {
    case WM_SETFOCUS:
      RestoreTopMostPopups();
      // The displays are refreshed when the focus really comes from another view, not when the
      // window gets it again.
      if (Shell.focusedView != w) {
        Shell.focusedView = w;
        if (CurrentEngineState == kEngineIdle) ReturnSoundFileCursorToMultiTrack();
        ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
        ShowMarkedTime(SessionSampleRate, 1, 1, 0);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint are needed even though the drawing goes through the window's own
      // DC: they validate the window, and without them WM_PAINT would keep coming.
      HDC dc = BeginPaint(w, &ps);
      BeginMtRedrawHold();
      PaintMultiTrackWindow(MtSurfaces.windowDc ? MtSurfaces.windowDc : dc);
      EndMtRedrawHold();
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE:
      // Closing just hides the window; its DCs and back buffers remain, and drawing can go on into
      // them.
      ShowWindow(w, SW_HIDE);
      if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kMenuMultiTrack, MF_BYCOMMAND | MF_UNCHECKED);
      return 0;
    case WM_SETCURSOR: {
      HCURSOR c = CursorFor(LOWORD(lp));
      // TRUE stops further handling; otherwise DefWindowProcA would set the class cursor over this
      // one.
      if (c) { SetCursor(c); return TRUE; }
      break;
    }
    case WM_GETMINMAXINFO: {
      MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lp);
      if (G().minimumWidth > 0) mm->ptMinTrackSize.x = G().minimumWidth;
      if (G().minimumHeight > 0) mm->ptMinTrackSize.y = G().minimumHeight;
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      ActivateView(w);
      // Leaves by break so that DefWindowProcA still starts the sizing or moving that the frame
      // was clicked for.
      break;
    case WM_SIZING:
      // The rectangle is snapped first and laid out second, so the layout sees the height the
      // window will really get. Returning 1 tells Windows that the rectangle was changed.
      SnapSizingRect(wp, reinterpret_cast<RECT*>(lp));
      LayoutMultiTrackView(reinterpret_cast<RECT*>(lp));
      return 1;
    case WM_EXITSIZEMOVE:
      LayoutMultiTrackView(nullptr);
      // With the engine running, the next full redraw hands the entries to the deferred thread
      // instead of drawing them here.
      if (EngineRunning) G().deferredEntryDrawing = 1;
      break;
    // No background is erased because painting covers the window itself; erasing first would
    // flicker.
    case WM_ERASEBKGND:
    case WM_MBUTTONDBLCLK:
      return 0;
    case WM_LBUTTONDOWN: {
      // The words are read as signed, since coordinates can be negative while the mouse is
      // captured.
      POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      LastClickPoint = p;
      // Posted and not sent, so the window closes after this click has been handled.
      if (PtInRect(&G().closeButton, p)) { PostMessageA(w, WM_CLOSE, 0, 0); return 0; }
      if (PtInRect(&G().caption, p)) { ActivateView(w); BeginCaptionDrag(w); return 0; }
      // Read before the view is activated, so the handlers can tell a click that merely brought
      // the focus from one in an active view.
      const int focused = Shell.focusedView == w;
      if (!focused) ActivateView(w);
      OneShotKeyOfMessage alt(OneShotAlt);
      if (HandleMtEntryLeftButtonDown(p, wp, focused)) return 0;
      // The first handler may have used up the one-shot Alt; the second must see it as the click
      // brought it.
      alt.Renew();
      if (HandleMtLeftButtonDown(p, focused)) return 0;
      break;
    }
    // Automation drags and stretches first; then entry selection, moves,
    // slides, drops, track marks and the popup menus (mt_selection.cpp); then
    // the view's own clicks and drags (mt_keys_and_mouse.cpp).
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // The mixer views follow a HotTrack moved by the press once the
      // button is up, whichever handler below takes the release: a plain
      // click in another lane, the click that focused the view and an entry
      // click take no tracking of their own.
      struct FollowAfterRelease {
        bool release;
        // As a destructor this runs on each of the returns below, and after the handlers, so it
        // sees a HotTrack change that the release itself made.
        ~FollowAfterRelease() {
          if (release && MixerFollowPending) FollowMtHotTrackWithMixers();
        }
      } follow{m == WM_LBUTTONUP};
      if (m == WM_LBUTTONUP && ReleasePressedButton()) return 0;   // a zoom button drawn pressed
      // A right press during the drag turns it into a copy. The right release is left out here and
      // goes to the usual handlers further down.
      if (m != WM_RBUTTONUP && AutomationDragState.sourceRowPlusOne) {   // a move or copy of marked automation
        if (m == WM_MOUSEMOVE) BeginAutomationDragInMt(p);
        else if (m == WM_LBUTTONUP) FinishAutomationDragInMt(p);
        else SetAutomationDragCopy();
        return 0;
      }
      if (m != WM_RBUTTONUP && ControlEntriesDragActive()) {   // a move or copy of marked cues
        if (m == WM_MOUSEMOVE) BeginControlEntriesDrag(p, false);
        else if (m == WM_LBUTTONUP) EndControlEntriesDrag();
        else SetControlEntriesDragCopy();
        return 0;
      }
      if ((m == WM_MOUSEMOVE || m == WM_LBUTTONUP) && AutomationStretchRuns()) {   // the cursor is the dragged mark edge
        SetMtCursorFromMouse();
        UpdateMtCursorPosition();
        if (m == WM_LBUTTONUP) FinishStretchAutomation();
        return 0;
      }
      OneShotKeyOfMessage alt(OneShotAlt);
      if (HandleMtEntryMouseMessage(m, p, wp)) return 0;
      alt.Renew();
      // Each handler is called for its own message alone; a false result lets DefWindowProcA have
      // it.
      const bool taken = (m == WM_MOUSEMOVE && HandleMtMouseMove(p, wp)) ||
                         (m == WM_LBUTTONUP && HandleMtLeftButtonUp(p)) ||
                         (m == WM_RBUTTONDOWN && HandleMtRightButtonDown(p)) ||
                         (m == WM_RBUTTONUP && HandleMtRightButtonUp());
      if (taken) return 0;
      break;
    }
    case WM_LBUTTONDBLCLK: {
      POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (HandleMtLeftDoubleClick(p)) return 0;
      break;
    }
    case WM_MOUSEWHEEL:
      // The high word is the wheel's turn and is signed: negative values mean turning towards the
      // user.
      if (HandleMtMouseWheel(static_cast<short>(HIWORD(wp)))) return 0;
      break;
    case WM_KEYDOWN: {
      OneShotKeysOfMessage keys;
      if (HandleMtSelectionKey(wp)) return 0;
      keys.Renew();
      if (HandleMtKeyDown(wp)) return 0;
      break;
    }
    case WM_SYSKEYDOWN: {
      OneShotKeysOfMessage keys;
      if (HandleMtSelectionSysKey(wp)) return 0;
      keys.Renew();
      if (HandleMtSysKeyDown(wp)) return 0;
      break;
    }
    case WM_CHAR:
      if (HandleMtChar(wp)) return 0;
      break;
    case WM_KEYUP:
      // Stepping through rows with a held key moves the HotTrack many times; the mixers catch up
      // here on release.
      if (MixerFollowPending) FollowMtHotTrackWithMixers();
      break;
    case WM_CAPTURECHANGED:
      // lp is the window that receives the capture. When it is this one the drag goes on;
      // otherwise it is cancelled.
      if (reinterpret_cast<HWND>(lp) != w) CancelMtTrackReorderDrag();   // no release will come to end it
      break;
    default:
      break;
  }
  return DefWindowProcA(w, m, wp, lp);
}
