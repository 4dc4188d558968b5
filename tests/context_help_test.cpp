// Roll-over context help in the test process: the mixer's parameter-to-entry
// maps of each channel type and the Full mixer's own entries against the
// zone tables, the entry and details texts, the popup placement, and the
// mode's state machine over a real view window under the pointer (first
// mouse message ignored, framing, a new zone clearing the old frame, a click
// pinning, a right click unpinning and leaving).
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "mixer/automation_gallery.h"
#include "mixer/mixer_services.h"
#include "mixer/strip_zone_tables.h"
#include "session/file_view.h"
#include "session/library_view.h"
#include "session/session_services.h"
#include "shell/context_help.h"
#include "shell/keyboard_hook.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "tests/support/message_pump.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"

namespace {

// "-" stands for an entry that shows nothing, so the expectation tables can list such numbers next
// to named ones, and HelpEntryOf is not asked for kHelpNone.
std::string NameOf(int entry) { return entry == kHelpNone ? "-" : HelpEntryOf(entry).name; }

// The range is inclusive at both ends: {kMixerInput, 74, 97} stands for 24 parameters that share
// one name, and first == last is a single number. -1 is a legal parameter here, so it cannot serve
// as an end mark.
struct ParamCase {
  int type;
  int first, last;
  const char* name;   // "-": frames nothing
};

}  // namespace

// Every parameter number of each channel type against the names the strip
// zones show (numbers not listed show nothing).
TEST(ContextHelpTexts, MixerParameterMapsOfEachChannelType) {
  // The same number means different things per channel type: 5 is an equaliser Q on an input, a
  // fader on a return and an out assign switch on an output. Each type's rows end with the first
  // number past its last named parameter (119, 58 and 41), expected to show nothing. A number is
  // checked when some row covers it, so a new parameter needs a row here.
  const ParamCase cases[] = {
      {kMixerInput, 0, 0, "Mixer Input Source"}, {kMixerInput, 1, 1, "Mixer Input Attenuator"},
      {kMixerInput, 2, 2, "Mixer Phase Reverse Switch"}, {kMixerInput, 3, 3, "Mixer Swap LR Switch"},
      {kMixerInput, 4, 4, "Mixer Mono Switch"},
      {kMixerInput, 5, 5, "Mixer Eq Q (Bandwidth)"}, {kMixerInput, 17, 17, "Mixer Eq Q (Bandwidth)"},
      {kMixerInput, 6, 6, "Mixer Eq Frequency"}, {kMixerInput, 18, 18, "Mixer Eq Frequency"},
      {kMixerInput, 7, 7, "Mixer Eq Gain"}, {kMixerInput, 10, 10, "Mixer Eq Gain"},
      {kMixerInput, 19, 19, "Mixer Eq Gain"},
      {kMixerInput, 20, 20, "Mixer Eq HiCut"}, {kMixerInput, 21, 21, "Mixer Eq LoCut"},
      {kMixerInput, 22, 22, "Mixer Eq HiCut Switch"}, {kMixerInput, 23, 23, "Mixer Eq LoCut Switch"},
      {kMixerInput, 24, 24, "Mixer Eq Reset Switch"}, {kMixerInput, 25, 25, "Mixer Eq In/Out Switch"},
      {kMixerInput, 26, 26, "Mixer Dynamics Key"}, {kMixerInput, 27, 27, "Mixer Dynamics EqHi"},
      {kMixerInput, 28, 28, "Mixer Dynamics EqLo"}, {kMixerInput, 29, 29, "Mixer Dynamics Key Listen Switch"},
      {kMixerInput, 30, 30, "Mixer Dynamics Gate Attack"}, {kMixerInput, 31, 31, "Mixer Dynamics Gate Release"},
      {kMixerInput, 32, 32, "Mixer Dynamics Gate Floor"}, {kMixerInput, 33, 33, "Mixer Dynamics Gate Threshold"},
      {kMixerInput, 34, 34, "Mixer Dynamics Gate On Switch"},
      {kMixerInput, 35, 35, "Mixer Dynamics Compressor Attack"},
      {kMixerInput, 36, 36, "Mixer Dynamics Compressor Release"},
      {kMixerInput, 37, 37, "Mixer Dynamics Compressor Ratio"},
      {kMixerInput, 38, 38, "Mixer Dynamics Compressor Threshold"}, {kMixerInput, 39, 39, "Mixer Dynamics Gain"},
      {kMixerInput, 40, 40, "-"}, {kMixerInput, 41, 41, "Mixer Dynamics Compressor On Switch"},
      {kMixerInput, 42, 42, "Mixer Pre Fx Switch"}, {kMixerInput, 43, 43, "Mixer Post Fx Switch"},
      {kMixerInput, 44, 44, "Mixer Aux-Send Pan"}, {kMixerInput, 45, 45, "Mixer Aux-Send Level"},
      {kMixerInput, 46, 46, "Mixer Aux-Send In Switch"}, {kMixerInput, 47, 47, "Mixer Aux-Send Post Fader Switch"},
      {kMixerInput, 48, 48, "Mixer Aux-Send Post Fx Switch"}, {kMixerInput, 69, 69, "Mixer Aux-Send Pan"},
      {kMixerInput, 73, 73, "Mixer Aux-Send Post Fx Switch"}, {kMixerInput, -1, -1, "Mixer Aux Popup Menu"},
      {kMixerInput, 74, 97, "Mixer Out Assign Switch"}, {kMixerInput, 98, 98, "Mixer XY Pan"},
      {kMixerInput, 99, 99, "Mixer XY Pan Sub"}, {kMixerInput, 100, 100, "Mixer XY Pan Center"},
      {kMixerInput, 101, 101, "Mixer XY Pan In Switch"}, {kMixerInput, 102, 102, "Mixer Solo Switch"},
      {kMixerInput, 103, 103, "Mixer Mute Switch"}, {kMixerInput, 104, 104, "Mixer Pan"},
      {kMixerInput, 105, 105, "Mixer Label Zone"}, {kMixerInput, 106, 106, "Mixer Fader"},
      {kMixerInput, 107, 108, "Mixer Meter Zones"}, {kMixerInput, 109, 109, "Mixer Dynamics Gate Reverse Switch"},
      {kMixerInput, 110, 117, "Mixer XY Pan Node Switch"}, {kMixerInput, 118, 118, "Mixer Fader Taper"},
      {kMixerInput, 119, 119, "-"},
      {kMixerRtn, 0, 0, "Mixer Aux Master Out"}, {kMixerRtn, 1, 2, "-"}, {kMixerRtn, 3, 3, "Mixer Pan"},
      {kMixerRtn, 45, 45, "Mixer Pan"}, {kMixerRtn, 4, 4, "Mixer Label Zone"}, {kMixerRtn, 46, 46, "Mixer Label Zone"},
      {kMixerRtn, 5, 5, "Mixer Fader"}, {kMixerRtn, 47, 47, "Mixer Fader"}, {kMixerRtn, 6, 7, "Mixer Meter Zones"},
      {kMixerRtn, 48, 49, "Mixer Meter Zones"}, {kMixerRtn, 8, 8, "Mixer Return Input Source"},
      {kMixerRtn, 9, 9, "Mixer Input Attenuator"}, {kMixerRtn, 10, 10, "Mixer Phase Reverse Switch"},
      {kMixerRtn, 11, 11, "Mixer Swap LR Switch"}, {kMixerRtn, 12, 12, "Mixer Mono Switch"},
      {kMixerRtn, 13, 13, "Mixer Pre Fx Switch"}, {kMixerRtn, 14, 14, "Mixer Post Fx Switch"},
      {kMixerRtn, 15, 38, "Mixer Out Assign Switch"}, {kMixerRtn, 39, 39, "Mixer XY Pan"},
      {kMixerRtn, 40, 40, "Mixer XY Pan Sub"}, {kMixerRtn, 41, 41, "Mixer XY Pan Center"},
      {kMixerRtn, 42, 42, "Mixer XY Pan In Switch"}, {kMixerRtn, 43, 43, "Mixer Solo Switch"},
      {kMixerRtn, 44, 44, "Mixer Mute Switch"}, {kMixerRtn, 50, 57, "Mixer XY Pan Node Switch"},
      {kMixerRtn, 58, 58, "-"}, {kMixerRtn, -1, -1, "-"},
      {kMixerOutput, 0, 0, "Mixer Mono Switch"}, {kMixerOutput, 1, 1, "Mixer Pre Fx Switch"},
      {kMixerOutput, 2, 2, "Mixer Post Fx Switch"}, {kMixerOutput, 3, 3, "Mixer Final Res Fx Switch"},
      {kMixerOutput, 4, 27, "Mixer Out Assign Switch"}, {kMixerOutput, 28, 33, "Mixer Output XY Pan Switch"},
      {kMixerOutput, 34, 34, "Mixer Pan"}, {kMixerOutput, 35, 35, "Mixer Label Zone"},
      {kMixerOutput, 36, 36, "Mixer Fader"}, {kMixerOutput, 37, 38, "Mixer Meter Zones"},
      {kMixerOutput, 39, 39, "Mixer Solo Switch"}, {kMixerOutput, 40, 40, "Mixer Mute Switch"},
      {kMixerOutput, 41, 41, "-"},
  };
  for (const ParamCase& c : cases)
    for (int p = c.first; p <= c.last; ++p) {
      // One row can run many times, 24 for return parameters 15 to 38, so the trace names the
      // exact number that failed rather than the row.
      SCOPED_TRACE("type " + std::to_string(c.type) + " parameter " + std::to_string(p));
      EXPECT_EQ(NameOf(MixerParamHelpEntry(c.type, p)), c.name);
    }
  // The help section of these strips depends on the channel type alone, not on the parameter, so
  // it is checked once per type and apart from the entry names.
  const struct { int type; const char* topic; } topics[] = {
      {kMixerInput, "::routing_and_signal_flow.htm"},
      {kMixerRtn, "::return_aux_master_modules.htm"},
      {kMixerOutput, "::output_modules.htm"},
  };
  for (const auto& t : topics) EXPECT_STREQ(HelpSectionOf(MixerTypeHelpSection(t.type))->topic, t.topic);
}

// The zone records themselves: every record of the Full mixer's table
// shows one of its own entries with the topic of its kind, and in the other
// views a fader shows the entry of its click action.
TEST(ContextHelpTexts, ZoneRecordsOfTheMixerViews) {
  // The subCode tells zones apart when parameter is -1: 2700 is a jump zone on a return but
  // nothing on an input, while 240 is one on an input and nothing on an output. A null topic marks
  // rows that show nothing and have no section to compare.
  struct FullCase {
    int type, parameter, subCode;
    const char* name;
    const char* topic;
  };
  const FullCase cases[] = {
      {kMixerInput, 102, 0, "Full Mixer Solo Switch", "::routing_and_signal_flow.htm"},
      {kMixerInput, 103, 0, "Full Mixer Mute Switch", "::routing_and_signal_flow.htm"},
      {kMixerInput, 106, 0, "Full Mixer Fader", "::routing_and_signal_flow.htm"},
      {kMixerInput, 105, 0, "Full Mixer Label Zone", "::full_view_mixer_window.htm"},
      {kMixerInput, -1, 240, "Full Mixer Jump Zones", "::full_view_mixer_window.htm"},
      {kMixerInput, -1, 4293, "Full Mixer Jump Zones", "::full_view_mixer_window.htm"},
      {kMixerInput, -1, 2700, "-", nullptr},
      {kMixerInput, 107, 0, "Full Mixer Meter Zones", "::mixer_menu.htm"},
      {kMixerInput, 104, 0, "-", nullptr},
      {kMixerRtn, 43, 0, "Full Mixer Solo Switch", "::return_aux_master_modules.htm"},
      {kMixerRtn, 47, 0, "Full Mixer Fader", "::return_aux_master_modules.htm"},
      {kMixerRtn, 5, 0, "Full Mixer Aux Master Fader", "::return_aux_master_modules.htm"},
      {kMixerRtn, 4, 0, "Full Mixer Label Zone", "::full_view_mixer_window.htm"},
      {kMixerRtn, -1, 2700, "Full Mixer Jump Zones", "::full_view_mixer_window.htm"},
      {kMixerRtn, 49, 0, "Full Mixer Meter Zones", "::mixer_menu.htm"},
      {kMixerOutput, 40, 0, "Full Mixer Mute Switch", "::output_modules.htm"},
      {kMixerOutput, 36, 0, "Full Mixer Fader", "::output_modules.htm"},
      {kMixerOutput, -1, 3433, "Full Mixer Jump Zones", "::full_view_mixer_window.htm"},
      {kMixerOutput, -1, 240, "-", nullptr},
      {kMixerOutput, 38, 0, "Full Mixer Meter Zones", "::mixer_menu.htm"},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.parameter) + "/" + std::to_string(c.subCode));
    // The section comes back through the pointer and starts as kHelpNoSection for every row, so a
    // section left from the row before cannot satisfy the topic check. It is separate from the
    // entry because one entry can lead to different pages: "Full Mixer Fader" opens a different
    // topic on inputs, returns and outputs.
    int section = kHelpNoSection;
    const int entry = FullMixerParamHelpEntry(c.type, c.parameter, c.subCode, &section);
    EXPECT_EQ(NameOf(entry), c.name);
    if (c.topic) {
      EXPECT_STREQ(HelpSectionOf(section)->topic, c.topic);
    }
  }
  // Every record of the Full mixer's left-button table has an entry.
  const MixerZoneTableRef full = MixerZoneTable(kFullZoneTable);
  // The table ends at a record of type -1 or at its capacity, whichever comes first. The capacity
  // is tested first so that a completely filled table is not read past its end.
  for (int i = 0; i < full.capacity && full.records[i].type != -1; ++i) {
    int section = kHelpNoSection;
    EXPECT_NE(MixerZoneHelpEntry(kMixerViewFull, full.records[i], full.records[i].type, &section), kHelpNone)
        << "Full zone record " << i << " parameter " << full.records[i].parameter;
    // The section is checked as well as the entry: a zone with a name but no section would show
    // its text without a page for H to open.
    EXPECT_NE(HelpSectionOf(section), nullptr);
  }
  // The fader zone by its click action.
  MixerZoneRecord fader = {};
  // 106 is the fader's number on an input strip. The other fields stay zero and only the handler
  // changes below, so a difference in the resulting name can come from the click action alone.
  fader.parameter = 106;
  const struct { int handler; const char* name; } faders[] = {
      {kZoneBeginFaderDrag, "Mixer Fader"},
      {kZoneStepControlValue, "Mixer Fader Inc/Dec Zone"},
      {kZoneBeginKnobDrag, "Mixer Fader Scroll Zone"},
  };
  for (const auto& f : faders) {
    // With the parameter fixed, the handler picks the name: dragging gives the plain fader,
    // stepping the Inc/Dec zone and knob dragging the scroll zone. The section stays that of the
    // input type in all three cases.
    fader.handler = f.handler;
    int section = kHelpNoSection;
    EXPECT_EQ(NameOf(MixerZoneHelpEntry(kMixerViewZoom, fader, kMixerInput, &section)), f.name);
    EXPECT_STREQ(HelpSectionOf(section)->topic, "::routing_and_signal_flow.htm");
  }
}

// Every topic a help section names is a page of the help file the program
// installs (the file's directory holds each page's name).
TEST(ContextHelpTexts, EveryTopicIsAPageOfTheHelpFile) {
  const std::string chm = ReadWholeFile(TestBinFolder() + "Ostrevan.chm");
  // These two checks stop the test early when the file could not be read or is not a compiled help
  // file, which starts with the bytes ITSF. Otherwise the loop would report each topic as missing
  // and hide the real cause.
  ASSERT_GT(chm.size(), 1000u);
  ASSERT_EQ(chm.compare(0, 4, "ITSF"), 0);
  for (int id = 0; id < kHelpSectionCount; ++id) {
    const HelpSection* s = HelpSectionOf(id);
    ASSERT_NE(s, nullptr) << id;
    const std::string topic = s->topic;
    ASSERT_EQ(topic.compare(0, 2, "::"), 0) << topic;
    // The two colons are dropped and a slash put in front, so "::output_modules.htm" is searched
    // for as "/output_modules.htm". The slash ties the match to the start of the page name;
    // without it a topic that is merely the tail of a longer page name would be found too.
    EXPECT_NE(chm.find("/" + topic.substr(2)), std::string::npos) << topic << " is not in Ostrevan.chm";
  }
}

TEST(ContextHelpTexts, EntryTextAndDetailsSuffix) {
  char text[2048], suffix[512];
  // The entry text is the name with the Esc hint, a dashed rule, a blank line and the description.
  // The braces around keys and clicks are part of the text and must come through unchanged.
  FormatHelpEntryText(HelpEntryOf(kHelpFullClose), text, sizeof text);
  EXPECT_STREQ(text,
               "Full Mixer Close Zone - [Press {Esc} to continue]\r\n---- ---- ---- ----\r\n\r\n{Left-Clicking} in "
               "this zone closes the Full Mixer window.\r\n\r\n{Right-Clicking} in this zone will lock the Full Mixer "
               "view and stop it from chasing channels as you move around the interface. A small padlock icon "
               "appears in this zone when the view is locked.");
  FormatHelpSuffix(HelpSectionOf(HelpEntryOf(kHelpFullClose).section), suffix, sizeof suffix);
  EXPECT_STREQ(suffix,
               "\r\n\r\n---- ---- ---- ----\r\n\r\nMore details can be found in the HelpFile section: [Press "
               "{H}]\r\nNavigation\r\n   Full View Mixer Window");
  // The buffer still holds the suffix from the call before, so the empty result shows that a null
  // section writes an empty string and does not leave the old text standing.
  FormatHelpSuffix(nullptr, suffix, sizeof suffix);
  EXPECT_STREQ(suffix, "");
  // Every entry has a name, a description and a section with a page.
  for (int i = 0; i < kHelpEntryCount; ++i) {
    const HelpEntry& e = HelpEntryOf(i);
    EXPECT_TRUE(e.name && *e.name && e.description && *e.description) << i;
    // An entry may carry kHelpNoSection and is then passed over, since there is no topic to look
    // at. For the others the two leading colons are required, because the topic is appended to the
    // help file's name.
    if (e.section != kHelpNoSection) {
      EXPECT_EQ(std::strncmp(HelpSectionOf(e.section)->topic, "::", 2), 0) << e.name;
    }
  }
}

// The popup is 500 by 200 on an 800 by 600 screen and keeps 40 pixels from the pointer. Each axis
// is decided by itself: 260 + 500 + 40 is exactly 800 and still opens to the right, while 300
// gives 840 and flips to 300 - 500 - 40 = -240. The result is not clamped, so a negative position
// is expected there.
TEST(ContextHelpTexts, PopupOpensBesideThePointerAndLeftOrAboveNearTheEdges) {
  struct Case { POINT cursor; POINT at; };
  const Case cases[] = {
      {{100, 100}, {140, 140}},
      {{300, 100}, {-240, 140}},    // 300 + 500 + 40 passes 800: left of the pointer
      {{100, 380}, {100 + 40, 140}},   // 380 + 200 + 40 passes 600: above it
      {{260, 360}, {300, 400}},     // just fits both ways
  };
  for (const Case& c : cases) {
    const POINT at = ContextHelpPopupPosition(c.cursor, 500, 200, 800, 600);
    EXPECT_EQ(at.x, c.at.x) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(at.y, c.at.y) << c.cursor.x << "," << c.cursor.y;
  }
}

namespace {

// A plain white surface makes the frame the one source of red in the window, and any repaint wipes
// what was drawn over it. BeginPaint and EndPaint also validate the area; without them Windows
// would keep sending WM_PAINT and the pump would stay busy.
LRESULT CALLBACK WhiteWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// The limits leave room for colour rounding on the display. White fails on its green and blue
// parts, and so does CLR_INVALID, which GetPixel returns for a point it cannot read, so an
// unreadable pixel does not count as a frame.
bool IsRed(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80; }

// A frame's top edge is drawn one pixel inside the zone's top.
COLORREF TopEdgePixel(HWND w, const RECT& r) {
  HDC dc = GetDC(w);
  COLORREF c = GetPixel(dc, (r.left + r.right) / 2, r.top + 1);
  ReleaseDC(w, dc);
  return c;
}

// Runs the help mode against one small white window registered as the record view. The global view
// set and main window are swapped for the fixture's own and put back afterwards, because other
// tests in the process use the same globals.
class ContextHelpMode : public ::testing::Test {
 protected:
  HWND view = nullptr;
  ViewWindowSet savedViews;
  HWND savedMain = nullptr;
  void SetUp() override {
    WNDCLASSA wc = {};
    // The popup's class may already be registered by an earlier test in the same process, and a
    // second registration under that name would fail. It is registered here only when absent,
    // since the mode cannot create its popup without it.
    if (!GetClassInfoA(GetModuleHandleA(nullptr), "KELVARION_MESSAGE", &wc)) {
      wc.style = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
      wc.lpfnWndProc = PopupWndProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "KELVARION_MESSAGE";
      RegisterClassA(&wc);
    }
    WNDCLASSA white = {};
    white.lpfnWndProc = WhiteWndProc;
    white.hInstance = GetModuleHandleA(nullptr);
    white.lpszClassName = "ContextHelpTestView";
    RegisterClassA(&white);
    savedViews = Views;
    savedMain = Shell.mainWindow;
    Shell.mainWindow = CreateWindowExA(0, "ContextHelpTestView", "main", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20,
                                       nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // A WS_POPUP window has no caption or border, so its client area is the full 300 by 120 and
    // the test can work out zone rectangles from the width 300. It stands at 100,100, clear of the
    // small main window in the corner.
    view = CreateWindowExA(0, "ContextHelpTestView", "Record", WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(view, nullptr);
    // Clearing the whole set first leaves the record view as the one known window, so handles from
    // earlier tests cannot be hit by the zone search.
    Views = ViewWindowSet();
    Views.record = view;
    // UpdateWindow paints the window white at once. Pixels are read later, and an unpainted
    // window, or a late first paint that wipes a frame, would spoil those checks.
    UpdateWindow(view);
    Pump(50);
  }
  void TearDown() override {
    // A test that stops at a failed assertion may leave the mode on. It is left here while the
    // view and the main window still exist and before the globals are restored.
    if (Shell.contextHelpMode) ToggleContextHelpMode();
    DestroyWindow(view);
    DestroyWindow(Shell.mainWindow);
    Views = savedViews;
    Shell.mainWindow = savedMain;
  }
  // The pointer at a client point of the view, and the main window's mouse message.
  void MoveTo(POINT client, UINT message = WM_MOUSEMOVE) {
    POINT s = client;
    ClientToScreen(view, &s);
    SetCursorPos(s.x, s.y);
    // Both message parameters are zero, so the handler has to take the place from the real cursor,
    // which is why the cursor is moved first. The handler is called directly and WhiteWndProc does
    // nothing with the mouse moves Windows sends, so one MoveTo counts as one mouse message in the
    // mode's state machine.
    HandleContextHelpMouse(message, 0, 0);
  }
  std::string Shown() {
    char text[4096];
    ContextHelpShownText(text, sizeof text);
    return text;
  }
};

}  // namespace

TEST_F(ContextHelpMode, FramesPinsUnpinsAndLeaves) {
  // With a band and close width of 20, for example, the close zone is clicked at 290,10 and the
  // title zone runs from 0,0 to 279,19. The band also stands in for the close width when the close
  // bitmap has no width, as when no skin is loaded.
  const int band = ViewTitleBarHeight();
  const int closeWidth = SkinBitmaps[kSkinTitleClose].width > 0 ? SkinBitmaps[kSkinTitleClose].width : band;
  const POINT title = {40, band / 2}, close = {300 - closeWidth / 2, band / 2};
  const RECT titleZone = {0, 0, 300 - closeWidth - 1, band - 1};

  // contextHelpMode goes from 1 on entering to 2 after the ignored mouse message and 3 once zones
  // are followed; 0 is off. ContextHelpZoneState is separate: 0 for no zone, 1 for a framed one
  // and 2 for a pinned one.
  ToggleContextHelpMode();
  ASSERT_NE(ContextHelpPopupWindow(), nullptr);
  EXPECT_EQ(Shell.contextHelpMode, 1);
  EXPECT_EQ(Shown(), kContextHelpIntroText);

  // The first mouse message after entering is ignored; the second frames.
  MoveTo(title);
  EXPECT_EQ(Shell.contextHelpMode, 2);
  EXPECT_EQ(ContextHelpZoneState(), 0);
  MoveTo(title);
  EXPECT_EQ(Shell.contextHelpMode, 3);
  EXPECT_EQ(ContextHelpZoneState(), 1);
  EXPECT_EQ(NameOf(PendingHelpEntry()), "Record TitleBar");
  RECT framed = {};
  HWND framedWindow = nullptr;
  ASSERT_TRUE(FramedHelpZone(&framed, &framedWindow));
  EXPECT_EQ(framedWindow, view);
  EXPECT_TRUE(EqualRect(&framed, &titleZone));
  // FramedHelpZone reports what the mode remembers, and the pixel shows that the frame was really
  // drawn. The two are checked apart because either could be right without the other.
  EXPECT_TRUE(IsRed(TopEdgePixel(view, titleZone)));
  EXPECT_EQ(Shown(), kContextHelpIntroText) << "a framed zone shows its text only when clicked";

  // Another zone: the old frame is cleared first.
  MoveTo(close);
  EXPECT_EQ(NameOf(PendingHelpEntry()), "Record Close Zone");
  // The pump lets a pending repaint of the old zone run before its pixel is read.
  Pump(20);
  EXPECT_FALSE(IsRed(TopEdgePixel(view, titleZone)));

  // A click pins the entry's text with its details; moving keeps it.
  MoveTo(close, WM_LBUTTONDOWN);
  EXPECT_EQ(ContextHelpZoneState(), 2);
  EXPECT_TRUE(ContextHelpPinned);
  EXPECT_STREQ(ContextHelpPinnedTopic, "::multitrack_record_setup.htm");
  const std::string pinned = Shown();
  EXPECT_EQ(pinned.rfind("Record Close Zone - [Press {Esc} to continue]\r\n---- ---- ---- ----\r\n\r\n", 0), 0u)
      << pinned;
  EXPECT_NE(pinned.find("HelpFile section: [Press {H}]\r\nRecording\r\n   MultiTrack Record Setup"),
            std::string::npos)
      << pinned;
  // The pointer now rests on the title while the close zone stays pinned. This proves that the pin
  // holds and also sets the place the right click below has to pick up.
  MoveTo(title);
  EXPECT_EQ(NameOf(PendingHelpEntry()), "Record Close Zone");
  EXPECT_EQ(Shown(), pinned);

  // A right click unpins and frames the zone under the pointer again.
  ContextHelpRightClick();
  EXPECT_EQ(Shell.contextHelpMode, 3);
  EXPECT_EQ(ContextHelpZoneState(), 1);
  EXPECT_FALSE(ContextHelpPinned);
  EXPECT_EQ(NameOf(PendingHelpEntry()), "Record TitleBar");
  EXPECT_EQ(Shown(), kContextHelpIntroText);

  // Outside every zone: the frame goes.
  MoveTo({150, 80});
  EXPECT_EQ(ContextHelpZoneState(), 0);

  // A right click without a pin leaves the mode and closes the popup.
  ContextHelpRightClick();
  EXPECT_EQ(Shell.contextHelpMode, 0);
  EXPECT_EQ(ContextHelpPopupWindow(), nullptr);
}

// H in pinned help opens the pinned topic; a pinned entry without a topic
// opens nothing.
TEST(ContextHelpKeys, HWithAPinWithoutATopicDoesNothing) {
  KeyboardHookActions saved = HookActions;
  // Static storage lets the lambda below use the string without capturing it. It outlives the
  // test, so it is cleared for the case that the test is repeated in the same process.
  static std::string calls;
  calls.clear();
  HookActions.showHelpTopic = [](const char* topic) { calls += std::string("topic:") + topic + " "; };
  // VkKeyScanA returns the virtual key in the low byte and the shift state in the high byte; the
  // hook's wParam carries just the key, so the high byte is dropped.
  Shell.vkH = LOBYTE(VkKeyScanA('h'));
  // Pinned help is set up through the globals alone, with no popup or window, because the key
  // handling under test depends on this state. The same globals are reset at the end so that later
  // tests start outside the mode.
  Shell.contextHelpMode = 3;
  ContextHelpPinned = true;
  ContextHelpPinnedTopic[0] = 0;
  // An lParam of 0 has the release bit clear and so means a key press. The result 1 keeps the key
  // from the program, and that is expected even though no topic opens: H belongs to the help while
  // an entry is pinned.
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, Shell.vkH, 0), 1);
  EXPECT_EQ(calls, "");
  std::strcpy(ContextHelpPinnedTopic, "::output_modules.htm");
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, Shell.vkH, 0), 1);
  // The exact comparison also shows that one press makes one call. The third colon comes from the
  // "topic:" label in front of the topic's own two.
  EXPECT_EQ(calls, "topic:::output_modules.htm ");
  Shell.contextHelpMode = 0;
  ContextHelpPinned = false;
  ContextHelpPinnedTopic[0] = 0;
  HookActions = saved;
}

// The Library's, the Automation Gallery's and the File view's zones in their real windows:
// under the pointer, the zone each one's own click handling takes, named as
// the help lists them, with the section the entry belongs to.
TEST(ContextHelpZones, TheLibraryTheAutomationGalleryAndTheFileViewFrameTheirZones) {
  PrepareSessionProcess();
  ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
  ASSERT_EQ(CreateLibraryViews(), 0);
  ASSERT_EQ(CreateAutomationGalleryWindow(), 0);
  ASSERT_EQ(CreateFileView(), 0);
  // The three windows must not overlap, or the cursor could land on the wrong one: the Library
  // spans x 50 to 470 and the gallery 500 to 980, both ending at y 310, and the File view starts
  // at y 340. They are shown without being activated.
  SetWindowPos(Views.library[0], HWND_TOP, 50, 50, 420, 260, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetWindowPos(Views.automationGallery, HWND_TOP, 500, 50, 480, 260, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetWindowPos(Views.fileView, HWND_TOP, 50, 340, 700, 260, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Pump(20);
  auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const LibraryViewRecord& l = LibraryViews[0];
  const AutomationGalleryRecord& g = AutomationGallery;
  RECT list = {};
  GetWindowRect(l.list, &list);
  // GetWindowRect gives screen coordinates, while the buttons' rectangles are in client
  // coordinates. Mapping from the null window converts the list to the view's client area, with
  // the RECT passed as its two corner points, so the loop can treat lists and buttons alike.
  MapWindowPoints(nullptr, Views.library[0], reinterpret_cast<POINT*>(&list), 2);
  RECT galleryList = {};
  GetWindowRect(g.list, &galleryList);
  MapWindowPoints(nullptr, Views.automationGallery, reinterpret_cast<POINT*>(&galleryList), 2);
  const FileViewRecord& f = FileView;
  RECT fileList = {};
  GetWindowRect(f.list, &fileList);
  MapWindowPoints(nullptr, Views.fileView, reinterpret_cast<POINT*>(&fileList), 2);
  struct Case { HWND window; POINT at; const char* name; const char* section; } cases[] = {
      {Views.library[0], centre(l.closeButton), "Library Close Zone", "::library_view_overview.htm"},
      {Views.library[0], centre(l.caption), "Library TitleBar", "::library_view_overview.htm"},
      {Views.library[0], centre(l.fileButton), "Library File Zone", "::library_view_top_client_area.htm"},
      {Views.library[0], centre(l.linkButton), "Library Link Zone", "::library_view_top_client_area.htm"},
      {Views.library[0], centre(l.importButton), "Library Import Zone", "::library_view_top_client_area.htm"},
      {Views.library[0], centre(l.groupButton), "Library Group Zone", "::library_view_top_client_area.htm"},
      {Views.library[0], centre(list), "Library ListBox", "::library_view_editing_and_contr.htm"},
      {Views.automationGallery, centre(g.closeButton), "Automation Gallery Close Zone",
       "::automation_gallery_view_overvi.htm"},
      {Views.automationGallery, centre(g.caption), "Automation Gallery TitleBar", "::automation_gallery_view_overvi.htm"},
      {Views.automationGallery, centre(g.menuButton), "Automation Gallery File Zone",
       "::automation_gallery_top_client_.htm"},
      {Views.automationGallery, centre(g.insertButton), "Automation Gallery Insert To MT Zone",
       "::automation_gallery_top_client_.htm"},
      {Views.automationGallery, centre(galleryList), "Automation Gallery ListBox", "::automation_gallery_editing_and.htm"},
      {Views.fileView, centre(f.closeButton), "File View Close Zone", "::file_view_overview.htm"},
      {Views.fileView, centre(f.caption), "File View TitleBar", "::file_view_overview.htm"},
      {Views.fileView, centre(f.menuButton), "File View Menu Zone", "::file_view_editing_and_control.htm"},
      {Views.fileView, centre(fileList), "File View ListBox", "::file_view_editing_and_control.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    POINT s = c.at;
    ClientToScreen(c.window, &s);
    SetCursorPos(s.x, s.y);
    // The zone lookup is called directly, without entering the mode, so no first message is
    // ignored and no popup is needed.
    ShowContextHelpAtCursor();
    // This one is fatal because the checks below look up the pending entry, and without a framed
    // zone there would be none to look up.
    ASSERT_EQ(ContextHelpZoneState(), 1);
    EXPECT_EQ(NameOf(PendingHelpEntry()), c.name);
    EXPECT_STREQ(HelpSectionOf(HelpEntryOf(PendingHelpEntry()).section)->topic, c.section);
    // Clearing after each case brings the state back to 0, so the 1 asserted for the next case,
    // and the 0 asserted for the preview pane, come from their own lookup and not from the zone
    // before.
    ClearHelpZone();
  }
  // The preview pane beside the gallery's list is no zone.
  RECT pane = {};
  // This rectangle stays in screen coordinates, which is what SetCursorPos takes, so it needs no
  // mapping.
  GetWindowRect(g.preview, &pane);
  SetCursorPos((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
  ShowContextHelpAtCursor();
  EXPECT_EQ(ContextHelpZoneState(), 0);
  DestroyFileView();
  DestroyAutomationGalleryWindow();
  DestroyLibraryView();
}
