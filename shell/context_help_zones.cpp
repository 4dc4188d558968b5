// The zone procedures of context help: for the point under the pointer in a
// view, the zone its own mouse handling would take, framed with its entry.
#include <algorithm>
#include "editing/control_track.h"
#include "editing/editing_services.h"
#include "editing/mt_mouse_geometry.h"
#include "editing/multitrack_view.h"
#include "editing/soundfile_view.h"
#include "editing/track_selection.h"
#include "engine/record_files.h"
#include "engine/record_transport.h"
#include "mixer/automation_gallery.h"
#include "mixer/exploded_mixer_view.h"
#include "mixer/full_mixer_view.h"
#include "mixer/mixer_params.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_zone_tables.h"
#include "mixer/wide_mixer_view.h"
#include "mixer/zoom_mixer_view.h"
#include "session/regions_view.h"
#include "plugins/fx_windows.h"
#include "plugins/plugin_services.h"
#include "session/file_view.h"
#include "session/library_view.h"
#include "shell/context_help.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/skin.h"

namespace {

// An exclusive rectangle (right and bottom outside) as the inclusive one the frame takes.
RECT Inclusive(const RECT& r) { return {r.left, r.top, r.right - 1, r.bottom - 1}; }
// PtInRect leaves out the right and bottom edges, so r must be an exclusive rectangle; an
// inclusive one would lose its last column and row here.
bool Inside(POINT p, const RECT& r) { return PtInRect(&r, p) != FALSE; }

// The rectangle may be relative to a strip, bar or row, with dx and dy carrying that part's origin
// in the window. A section of -2 means the entry's own; kHelpNoSection is -1 and a legitimate
// argument, so it can't serve as the default. Without a section, entry must be a real id, because
// HelpEntryOf is then called on it.
void Frame(HWND window, const RECT& inclusive, int dx, int dy, int entry, int section = -2) {
  HighlightHelpZone(inclusive, window, dx, dy, entry, section == -2 ? HelpEntryOf(entry).section : section);
}

// The title band of a view: the close box when the pointer is right of its
// left edge, else the title bar. False when p is below the band.
bool TitleBand(HWND window, POINT p, const RECT& closeBox, const RECT& caption, int closeEntry, int titleEntry) {
  // Only y decides whether p is in the band, measured to the lower of the two bottoms, so a point
  // beside both rectangles still gets one of the two entries.
  const int bottom = std::max(closeBox.bottom, caption.bottom);
  if (p.y >= bottom) return false;
  // An empty close box must not count: with left at 0 it would claim the whole band, and the title
  // bar would never be framed.
  if (p.x >= closeBox.left && closeBox.right > closeBox.left) Frame(window, Inclusive(closeBox), 0, 0, closeEntry);
  else Frame(window, Inclusive(caption), 0, 0, titleEntry);
  return true;
}

// The rectangles are pointers into the views' global records, so they are read as they stand at
// the time of use.
struct MixerViewZones {
  const RECT* closeBox;
  const RECT* caption;
  int close, title, number;
};
// Any number other than Full, Zoom or Exploded gets the Wide mixer's zones.
MixerViewZones ZonesOfMixerView(int view) {
  switch (view) {
    case kMixerViewFull: return {&FullMixer.closeBox, &FullMixer.caption, kHelpFullClose, kHelpFullTitle, kHelpFullNumber};
    case kMixerViewZoom: return {&ZoomMixer.closeBox, &ZoomMixer.caption, kHelpZoomClose, kHelpZoomTitle, kHelpZoomNumber};
    case kMixerViewExploded:
      return {&ExplodedMixer.closeBox, &ExplodedMixer.caption, kHelpExplodedClose, kHelpExplodedTitle,
              kHelpExplodedNumber};
    default: return {&WideMixer.closeBox, &WideMixer.caption, kHelpWideClose, kHelpWideTitle, kHelpWideNumber};
  }
}

// The shared entry of a fader zone by its click action.
int FaderEntry(const MixerZoneRecord& r) {
  // The parameter map has one answer for the fader, yet several zones carry that parameter. The
  // record's handler tells them apart: a zone that steps the value gets the IncDec entry, one that
  // starts a knob drag the Scroll entry.
  if (r.handler == kZoneStepControlValue) return kHelpMixFaderIncDec;
  if (r.handler == kZoneBeginKnobDrag) return kHelpMixFaderScroll;
  return kHelpMixFader;
}

}  // namespace

// For the Full mixer the record's maximum doubles as the jump zone's sub-code, which counts only
// when the parameter is -1. For the other mixers *section is set even when the result is
// kHelpNone, so callers check the entry first.
int MixerZoneHelpEntry(int view, const MixerZoneRecord& r, int type, int* section) {
  if (view == kMixerViewFull) return FullMixerParamHelpEntry(type, r.parameter, r.maximum, section);
  int entry = MixerParamHelpEntry(type, r.parameter);
  if (entry == kHelpMixFader) entry = FaderEntry(r);
  *section = MixerTypeHelpSection(type);
  return entry;
}

// Works from the top down: title band, Number band, then the strips' own zones. Each way out
// either frames a zone or clears the old one, so no frame stays behind after the pointer has left
// it.
void MixerHelpZone(int view, HWND window, POINT p) {
  const MixerViewZones z = ZonesOfMixerView(view);
  if (TitleBand(window, p, *z.closeBox, *z.caption, z.close, z.title)) return;
  const MixerStripView* v = MixerStripViewOf(view);
  // The strip width is a divisor below, so a view with no width yet is turned away here along with
  // one that has no state.
  if (!v || !v->state || v->stripWidth <= 0) {
    ClearHelpZone();
    return;
  }
  if (p.y < v->headerHeight) {
    // The band above the strips: the Number zone of the strip under the pointer.
    const int index = v->oneChannel ? 0 : p.x / v->stripWidth;
    // A visibleStrips of 0 sets no limit. With 8 visible strips, index 8 is the empty space to the
    // right of the last one and gets no zone.
    if (!v->oneChannel && v->state->visibleStrips > 0 && index >= v->state->visibleStrips) {
      ClearHelpZone();
      return;
    }
    // With strips 60 wide, x = 130 gives index 2 and left 120, so the frame runs from 120 to 179;
    // 180 already belongs to the next strip.
    const int left = index * v->stripWidth;
    const RECT number = {left, z.caption->bottom, left + v->stripWidth - 1, v->headerHeight - 1};
    Frame(window, number, 0, 0, z.number);
    return;
  }
  MixerStripPoint sp = {};
  const MixerZoneRecord* r = nullptr;
  // The table is searched in strip coordinates, by channel and the point within the strip. r stays
  // null when the point maps to no strip or no record holds it.
  if (MixerPointToStrip(view, p, &sp)) r = FindMixerZoneRecord(MixerLeftZoneTableOfView(view), sp.channel, sp.x, sp.y);
  int section = kHelpNoSection;
  const int entry = r ? MixerZoneHelpEntry(view, *r, sp.type, &section) : kHelpNone;
  // A null r also yields kHelpNone, so this check is what makes the uses of r below valid.
  if (entry == kHelpNone) {
    ClearHelpZone();
    return;
  }
  const RECT hit = {r->hitLeft, r->hitTop, r->hitRight, r->hitBottom};
  // Takes the strip rectangle back to window coordinates. With a header of 20 and a vertical
  // offset of 50, dy is -30, and a zone whose top is 100 in the strip is framed at 70.
  Frame(window, hit, sp.stripOffset, v->headerHeight - v->state->verticalOffset, entry, section);
}

// HitTestMt names the area under the pointer and gives the point relative to it. Button areas set
// dx and dy to their origin and look for a rectangle with test; the mixer links, the ruler and the
// rows build window rectangles and return at once.
void MultiTrackHelpZone(HWND window, POINT p) {
  const MtViewGeometry& g = MtView;
  if (TitleBand(window, p, g.closeButton, g.caption, kHelpMtClose, kHelpMtTitle)) return;
  const MtMouseHit hit = HitTestMt(p);
  const POINT q = hit.local;
  int dx = 0, dy = 0;
  const RECT* zone = nullptr;
  int entry = kHelpNone;
  // The first match wins and later calls do nothing, so the order of the calls settles any
  // overlap. zone keeps the rectangle's address until the end of the function, so r must not refer
  // to a temporary or a loop copy.
  auto test = [&](const RECT& r, int e) {
    if (zone || !InMtRect(q, r)) return;
    zone = &r;
    entry = e;
  };
  switch (hit.area) {
    case kMtAreaButtonColumn: {
      dy = g.titleHeight;
      test(kLocatorButton, kHelpMtTrackLocator);
      // Whatever the locator button leaves of columns 1 to 29 counts as the links, whichever row
      // the pointer is on. The rectangle is already in window coordinates, hence the zero offsets.
      if (!zone && q.x >= 1 && q.x < 30) {
        // The mixer links run down the column beside the rows.
        const RECT links = {1, g.rowsTop, 29, g.rulerTop - 1};
        Frame(window, links, 0, 0, kHelpMtMixerLinks);
        return;
      }
      break;
    }
    case kMtAreaButtonBar:
      dx = g.buttonColumnWidth;
      dy = g.titleHeight;
      test(kPlayButton, kHelpMtPlay);
      test(kStopButton, kHelpMtStop);
      test(kLoopMarkedButton, kHelpMtPlayLoop);
      test(kPlayMarkedButton, kHelpMtPlayMark);
      test(kReturnToStartSwitch, kHelpMtAutoRewind);
      test(kWaveformSwitch, kHelpMtWaveSwitch);
      test(kSelectModeSwitch, kHelpMtSelectMode);
      test(kOffsetSwitch, kHelpMtOffsetMode);
      test(kAutomationSwitch, kHelpMtAutomationMode);
      test(kSoloSwitch, kHelpMtSoloLight);
      // The loop variable has to be a reference: test stores its address, and a copy would be gone
      // by the time the zone is framed.
      for (const RECT& r : kLocateButtons) test(r, kHelpMtLocatePoints);
      test(kLocateMenuButton, kHelpMtLocatePoints);
      test(kMtSyncSwitchRect, kHelpMtSyncLight);
      test(kTimeReadout, kHelpMtPosition);
      test(kGridReadout, kHelpMtGrid);
      test(kMtMarkedTimeBox, kHelpMtMarkedTime);
      test(kMtLoadBox, kHelpMtMtLoad);
      test(kMtSrcLoadBox, kHelpMtSrcLoad);
      break;
    case kMtAreaRulerPanel:
      dx = g.buttonColumnWidth;
      dy = g.rulerTop;
      test(kZoomInButton, kHelpMtZoom);
      test(kZoomOutButton, kHelpMtZoom);
      for (const RECT& r : kGroupButtons) test(r, kHelpMtSectionJump);
      break;
    case kMtAreaTrackHeader:
      // hit.row counts from the first track, while rowY is indexed by place on screen. With
      // firstVisibleRow 10, row 13 uses rowY[3]; a row outside the visible range ends up with no
      // zone.
      if (hit.row < g.firstVisibleRow || hit.row - g.firstVisibleRow >= kMtRowCount) break;
      dx = g.buttonColumnWidth;
      dy = g.rowY[hit.row - g.firstVisibleRow];
      test(kTrackNumberBox, kHelpMtNumber);
      test(kLabelBox, kHelpMtLabel);
      test(kZeroButton, kHelpMtRtz);
      // Only input tracks have a record button, so on other kinds the same spot matches nothing
      // here.
      if (MtKindOfTrack(MtTrackOrder[hit.row]) == kMtKindInput) test(kRecordArmButton, kHelpMtRecord);
      break;
    case kMtAreaRuler:
      Frame(window, Inclusive(g.ruler), 0, 0, kHelpMtRuler);
      return;
    case kMtAreaRows: {
      const RECT area = Inclusive(g.timeArea);
      const SamplePosition at = MtPositionAtX(p.x);
      // These tests guard the steps below: the row indexes MtTrackOrder and rowY, and
      // samplesPerPixel is a divisor. If one fails, the whole wave display is framed instead.
      if (hit.row >= 0 && hit.row < kMtRowCount && at != kNoPosition && g.samplesPerPixel &&
          hit.row >= g.firstVisibleRow && hit.row - g.firstVisibleRow < kMtRowCount) {
        MtEntryInfo info = {};
        // The lock covers only the search. The result lands in a local, so the box is worked out
        // and drawn without holding up other users of the list.
        EnterLock(EdlLock);
        FindMtEntryAt(0, MtTrackOrder[hit.row], at, &info);
        LeaveLock(EdlLock);
        if (!info.endOfList && !info.beforeStart) {
          const int64_t spp = g.samplesPerPixel;
          // Positions are read as unsigned 32-bit and widened before subtracting, so an entry that
          // starts left of the view gives a negative distance instead of wrapping. With timeAreaX
          // 100, leftSample 48000 and 480 samples per pixel, a start of 96000 lands at 200 and a
          // start of 0 at 0.
          const int64_t left = g.timeAreaX + (static_cast<int64_t>(static_cast<uint32_t>(info.start)) - static_cast<int64_t>(g.leftSample)) / spp;
          const int64_t right = g.timeAreaX + (static_cast<int64_t>(static_cast<uint32_t>(info.end)) - static_cast<int64_t>(g.leftSample)) / spp;
          const int top = g.rowY[hit.row - g.firstVisibleRow];
          // Clipped to the visible time area, then drawn 4 pixels inside the entry. A row at 100
          // with height 40 covers 100 to 139, so the box runs from 104 to 135.
          const RECT box = {static_cast<LONG>(std::max<int64_t>(left, area.left) + 4), top + 4,
                            static_cast<LONG>(std::min<int64_t>(right, area.right) - 4), top + g.rowHeight - 5};
          // After the inset, an entry showing 8 pixels or less has no box left, and the wave
          // display is framed in its place.
          if (box.right > box.left) {
            Frame(window, box, 0, 0, kHelpMtEntry);
            return;
          }
        }
      }
      Frame(window, area, 0, 0, kHelpMtWaveDisplay);
      return;
    }
    default: break;
  }
  if (!zone) {
    ClearHelpZone();
    return;
  }
  Frame(window, Inclusive(*zone), dx, dy, entry);
}

// For views that pass no rectangles of their own: the band is worked out from the client width and
// the skin, with the close box at the right end. Below the band the zone is cleared, so callers
// with more zones test the height first.
void TitleBandHelpZone(HWND window, POINT p, int closeEntry, int titleEntry) {
  RECT client = {};
  GetClientRect(window, &client);
  const int height = ViewTitleBarHeight();
  // Without a close bitmap the box becomes a square as high as the bar. In a client 300 wide with
  // a bar of 18, it spans 282 to 300 and the caption ends where it starts.
  const int closeWidth = SkinBitmaps[kSkinTitleClose].width > 0 ? SkinBitmaps[kSkinTitleClose].width : height;
  const RECT closeBox = {client.right - closeWidth, 0, client.right, height};
  const RECT caption = {0, 0, client.right - closeWidth, height};
  if (!TitleBand(window, p, closeBox, caption, closeEntry, titleEntry)) ClearHelpZone();
}

namespace {
// The list area of a list view at p: its list box child, framed just
// outside the list where the view itself draws. False when p is not there.
bool ListBoxHelpZone(HWND window, POINT p, int entry) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    // lstrcmpiA returns nonzero when the names differ, so this skips every child that is not a
    // list box, and hidden list boxes too.
    if (lstrcmpiA(cls, "ListBox") || !IsWindowVisible(child)) continue;
    RECT r = {};
    GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates; mapping both corners from the null window
    // brings them into this window's client area, where p is.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    if (!Inside(p, r)) continue;
    // right and bottom are exclusive, so used unreduced they already lie one pixel outside the
    // list. A list from 10 to 200 is framed from 9 to 200, around its pixels 10 to 199; the clamp
    // keeps the frame from starting at a negative coordinate.
    const RECT frame = {std::max<LONG>(r.left - 1, 0), std::max<LONG>(r.top - 1, 0), r.right, r.bottom};
    Frame(window, frame, 0, 0, entry);
    return true;
  }
  return false;
}

// The first of the zones (exclusive rectangles) under p, framed with its entry.
struct HelpZoneRect {
  const RECT* rect;
  int entry;
};
// A false result leaves the current highlight untouched, so the caller can go on to the list and
// must clear the zone itself if that fails too.
bool RectZone(HWND window, POINT p, const HelpZoneRect* zones, int count) {
  for (int i = 0; i < count; i++)
    if (zones[i].rect->right > zones[i].rect->left && Inside(p, *zones[i].rect)) {
      Frame(window, Inclusive(*zones[i].rect), 0, 0, zones[i].entry);
      return true;
    }
  return false;
}

}  // namespace

void RegionsHelpZone(HWND window, POINT p) {
  if (p.y < ViewTitleBarHeight()) {
    TitleBandHelpZone(window, p, kHelpRegionsClose, kHelpRegionsTitle);
    return;
  }
  // The plate's two buttons, as their clicks hit them (edges included).
  const RegionsViewLayout& l = RegionsLayout;
  const RECT* buttons[2] = {&l.addButton, &l.groupButton};
  const int entries[2] = {kHelpRegionsInsertToMt, kHelpRegionsGroup};
  for (int i = 0; i < 2; ++i) {
    const RECT& r = *buttons[i];
    // Since the right and bottom edges count as hits, r itself is the inclusive frame; passing it
    // through Inclusive would cut off a column and row that the click accepts.
    if (r.right > r.left && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) {
      Frame(window, r, 0, 0, entries[i]);
      return;
    }
  }
  if (!ListBoxHelpZone(window, p, kHelpRegionsListBox)) ClearHelpZone();
}

// FX Choices and the patch windows: the title band, the header buttons and
// name box as their clicks take them, and the list.
void FxWindowHelpZone(int kind, HWND window, POINT p) {
  // A negative kind means FX Choices; otherwise kind indexes FxPatchFrames and must be 0, 1 or 2.
  const bool choices = kind < 0;
  const FxWindowFrame& f = choices ? FxChoicesFrame : FxPatchFrames[kind];
  // Patch window entries are named by their Pre id and moved on by kind. Each window has seven
  // entries, so for F-Res (kind 2) kHelpFxPreAdd moves on by 14 to kHelpFxFResAdd.
  auto entry = [&](int choicesEntry, int preEntry) { return choices ? choicesEntry : FxPatchHelpEntry(kind, preEntry); };
  if (TitleBand(window, p, f.closeBox, f.caption, entry(kHelpFxChoicesClose, kHelpFxPreClose),
                entry(kHelpFxChoicesTitle, kHelpFxPreTitle)))
    return;
  struct Zone { const RECT* r; int entry; };
  static const Zone kChoiceZones[] = {{&kFxChoicesGroupButton, kHelpFxChoicesGroup}};
  static const Zone kPatchZones[] = {{&kFxPatchAddButton, kHelpFxPreAdd}, {&kFxPatchRemoveButton, kHelpFxPreRemove},
                                     {&kFxPatchClearButton, kHelpFxPreClear}, {&kFxPatchChoicesButton, kHelpFxPreFx}};
  const Zone* zones = choices ? kChoiceZones : kPatchZones;
  // Has to match the lengths of the two tables above, since the loop has no other bound.
  const int count = choices ? 1 : 4;
  // The header zones are inclusive rectangles, as the windows' clicks take them.
  const POINT q = {p.x, p.y - f.stripTop};
  // The header zones count only while the header reaches below the strip top and the pointer is
  // above its lower edge; otherwise the loop is skipped and the list gets its turn.
  for (int i = 0; i < count && *f.headerHeight > f.stripTop && p.y < *f.headerHeight; i++) {
    const RECT& r = *zones[i].r;
    if (q.x < r.left || q.x > r.right || q.y < r.top || q.y > r.bottom) continue;
    Frame(window, r, 0, f.stripTop, choices ? zones[i].entry : FxPatchHelpEntry(kind, zones[i].entry));
    return;
  }
  if (!ListBoxHelpZone(window, p, entry(kHelpFxChoicesListBox, kHelpFxPreListBox))) ClearHelpZone();
}

void RecordHelpZone(HWND window, POINT p) {
  if (p.y < ViewTitleBarHeight()) {
    TitleBandHelpZone(window, p, kHelpRecordClose, kHelpRecordTitle);
    return;
  }
  RECT zone = {};
  // The call both names the zone and fills its rectangle, which goes to Frame as it is, so it has
  // to be inclusive and in window coordinates.
  switch (RecordViewZoneAt(p, &zone, nullptr)) {
    case kRecordViewTrackZone: Frame(window, zone, 0, 0, kHelpRecordTrack); return;
    case kRecordViewInputZone: Frame(window, zone, 0, 0, kHelpRecordInput); return;
    case kRecordViewMeterZone: Frame(window, zone, 0, 0, kHelpRecordMeter); return;
    default: ClearHelpZone(); return;
  }
}

void RecordRemoteHelpZone(HWND window, POINT p) {
  RECT zone = {};
  int entry = kHelpNone;
  switch (RecordRemoteZoneAt(p, &zone)) {
    case kRemoteRecZone: entry = kHelpRemoteRecord; break;
    case kRemoteRecRdyZone: entry = kHelpRemoteReady; break;
    case kRemoteStopZone: entry = kHelpRemoteStop; break;
    case kRemoteSrpZone: entry = kHelpRemoteSrp; break;
    case kRemoteReTakeZone: entry = kHelpRemoteRetake; break;
    case kRemoteSetupZone: entry = kHelpRemoteSetup; break;
    default: break;
  }
  // A point on none of the listed zones leaves entry at kHelpNone, which must not reach Frame,
  // because Frame would look it up.
  if (entry == kHelpNone) ClearHelpZone();
  else Frame(window, zone, 0, 0, entry);
}

// The order of the tests matters: each one assumes the point has passed those before it. Once the
// title band and the meter column are ruled out, y alone separates the button bar, the ruler and
// the wave.
void SoundFileHelpZone(HWND window, POINT p) {
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  const RECT closeBox = {g.closeLeft, 0, g.clientRight, g.titleHeight};
  const RECT caption = {0, 0, g.closeLeft, g.titleHeight};
  if (TitleBand(window, p, closeBox, caption, kHelpSfClose, kHelpSfTitle)) return;
  if (p.x < g.wave.left) {   // the meter column, whose press shows the sample info
    Frame(window, {0, g.titleHeight, g.wave.left - 1, g.clientBottom - 1}, 0, 0, kHelpSfSampleInfoView);
    return;
  }
  if (p.y < g.barTop + g.barHeight) {
    // The lookup takes a point relative to the bar and returns a negative number between buttons.
    // Otherwise the result indexes kSoundFileButtons, whose records carry both the rectangle and
    // the help entry.
    const int button = SoundFileButtonAt(p.x - g.barLeft, p.y - g.barTop);
    if (button < 0) {
      ClearHelpZone();
      return;
    }
    Frame(window, Inclusive(kSoundFileButtons[button].rect), g.barLeft, g.barTop, kSoundFileButtons[button].helpEntry);
    return;
  }
  // The line at rulerTop itself still counts as the wave, which is why the ruler's frame starts
  // one pixel lower.
  if (p.y > g.rulerTop) Frame(window, {g.wave.left, g.rulerTop + 1, g.clientRight - 1, g.clientBottom - 1}, 0, 0, kHelpSfRuler);
  else Frame(window, Inclusive(g.wave), 0, 0, kHelpSfWaveDisplay);
}

// ---------------------------------------------------------------------------
// The Control Track view: title band, the button bar's four buttons, the list.

void ControlTrackHelpZone(HWND window, POINT p) {
  const int title = ViewTitleBarHeight();
  if (p.y < title) {
    TitleBandHelpZone(window, p, kHelpCtClose, kHelpCtTitle);
    return;
  }
  const struct { RECT r; int entry; } buttons[] = {
      {kControlTrackAddButton, kHelpCtAddCommand}, {kControlTrackCustomButton, kHelpCtCustomCommands},
      {kControlTrackShowRowButton, kHelpCtShowRow}, {kControlTrackOptionsButton, kHelpCtOptions}};
  for (const auto& b : buttons) {
    // The button rectangles are measured from below the title bar. With a title height of 18, a
    // button whose top is 2 is tested and framed at 20.
    const RECT at = {b.r.left, b.r.top + title, b.r.right, b.r.bottom + title};
    if (Inside(p, at)) {
      Frame(window, Inclusive(at), 0, 0, b.entry);
      return;
    }
  }
  // This view knows its list box by handle, so the children need not be searched; a list that is
  // absent or hidden gets no zone.
  HWND list = ControlTrackListBox();
  if (list && IsWindowVisible(list)) {
    RECT r = {};
    GetWindowRect(list, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    if (Inside(p, r)) {
      const RECT frame = {std::max<LONG>(r.left - 1, 0), std::max<LONG>(r.top - 1, 0), r.right, r.bottom};
      Frame(window, frame, 0, 0, kHelpCtListBox);
      return;
    }
  }
  ClearHelpZone();
}

void LibraryHelpZone(HWND window, POINT p) {
  const LibraryViewRecord& v = LibraryViews[0];
  if (TitleBand(window, p, v.closeButton, v.caption, kHelpLibraryClose, kHelpLibraryTitle)) return;
  const HelpZoneRect zones[] = {{&v.fileButton, kHelpLibraryFile}, {&v.linkButton, kHelpLibraryLink},
                                {&v.importButton, kHelpLibraryImport}, {&v.groupButton, kHelpLibraryGroup}};
  // The buttons come before the list, and the zone is cleared only when both have failed.
  if (RectZone(window, p, zones, 4)) return;
  if (!ListBoxHelpZone(window, p, kHelpLibraryListBox)) ClearHelpZone();
}

void AutomationGalleryHelpZone(HWND window, POINT p) {
  const AutomationGalleryRecord& g = AutomationGallery;
  if (TitleBand(window, p, g.closeButton, g.caption, kHelpGalleryClose, kHelpGalleryTitle)) return;
  const HelpZoneRect zones[] = {{&g.menuButton, kHelpGalleryFile}, {&g.insertButton, kHelpGalleryInsert}};
  if (RectZone(window, p, zones, 2)) return;
  if (!ListBoxHelpZone(window, p, kHelpGalleryListBox)) ClearHelpZone();
}

void FileViewHelpZone(HWND window, POINT p) {
  const FileViewRecord& v = FileView;
  if (TitleBand(window, p, v.closeButton, v.caption, kHelpFileViewClose, kHelpFileViewTitle)) return;
  const HelpZoneRect zones[] = {{&v.menuButton, kHelpFileViewMenu}};
  if (RectZone(window, p, zones, 1)) return;
  if (!ListBoxHelpZone(window, p, kHelpFileViewListBox)) ClearHelpZone();
}

// Unlike the view procedures, this one never clears the zone: false tells the caller that the
// point is on no zone of the frame and leaves the highlight as it was.
bool PlugInFrameHelpZone(HWND window, POINT p) {
  // Indexed by the zone number, so the entries must stay in the order of the kFrameZone constants.
  // The assertion below checks only their count and would not notice two of them swapped.
  static const int kEntryOfZone[] = {kHelpNone,      kHelpDxClose,   kHelpDxBypass,   kHelpDxOptions,
                                     kHelpDxPage,    kHelpVstClose,  kHelpVstBypass,  kHelpVstOptions};
  static_assert(sizeof kEntryOfZone / sizeof kEntryOfZone[0] == kFrameZoneVstOptions + 1, "an entry for each zone");
  RECT zone = {};
  const int z = PlugInFrameZoneAt(window, p, &zone);
  // Keeps the index inside the table and stops the kHelpNone in its first slot from reaching
  // Frame.
  if (z <= kFrameZoneNone || z > kFrameZoneVstOptions) return false;
  Frame(window, zone, 0, 0, kEntryOfZone[z]);
  return true;
}
