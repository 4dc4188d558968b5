// The strip zone handlers driven by mouse messages at zone coordinates
// through the program's Full and Exploded mixer windows: a fader
// drag moves the value and every selected strip, pins at the travel's ends
// and starts again from the knob; a right press during a drag resets to
// 0 dB (320) on every selected strip; solo and mute toggle; a label typed
// in after a Shift click is stored, Ctrl repeats it strip after strip, and
// a plain click gives the click back; values from a damaged session are
// held to the zone's range. On the Exploded mixer's Zoom strip: knob steps
// and the rate drag through its pump, step zones, the output assign's
// own-pair rule and the popup fader.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "mixer/popup_fader.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_zone_handlers.h"
#include "mixer/strip_zone_tables.h"
#include "session/tempo_map.h"
#include "shell/popups.h"
#include "shell/skin.h"
#include "engine/engine_state.h"
#include "mixer/full_mixer_view.h"
#include "mixer/fader_taper.h"
#include "shell/preferences.h"
#include "mixer/exploded_mixer_view.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_paths.h"
#include <algorithm>
#include <cstdio>
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "tests/support/scripted_text_entry.h"
#include "tests/support/mixer_view_test_setup.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/undo_test_session.h"
#include "engine/gain_loader.h"
#include "engine/record_files.h"
#include "engine/strip_stages.h"
#include "mixer/automation_entries.h"
#include <climits>
#include <initializer_list>
#include <vector>
#include "session/edl_file.h"
#include "session/edl_undo.h"
#include "session/session_services.h"

namespace {

int NoWaitButtonUp(DWORD) { return 1; }   // the button came up: a click
int NoWaitHeld(DWORD) { return 0; }       // held past 200 ms
void NoDragWait(DWORD) {}


// The program's Full and Exploded mixer windows, driven by mouse messages.
struct StripZoneHandlersTest : ::testing::Test {
  static void SetUpTestSuite() {
    PrepareMixerViewProcess();
    ASSERT_NE(Skin(kSkinModuleFirst).handle, nullptr);
  }
  HWND full = nullptr, exploded = nullptr;
  UINT (*savedMenu)(HMENU, int, int, HWND, UINT) = MixerTrackPopupMenu;
  int header = 0, sw = 0;
  void SetUp() override {
    ResetSessionTables();
    CurrentEngineState = 0;
    LoadMixerParamTables();
    ResetAllMixerChannels();
    ClearUnsetMixerValues();
    std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
    std::memset(&MixerSelection, 0, sizeof MixerSelection);
    std::memset(MixerLabels, 0, sizeof MixerLabels);
    std::memset(ReservedOutputFlags, 0, sizeof ReservedOutputFlags);
    ResetMixerChannelOrder();
    AutomationWriteEnabled = 0;
    CurrentMixerStrip = 0;
    FullMixerView = MixerViewState{};
    FullMixer.previousFirstVisible = -1;
    ExplodedMixerView = MixerViewState{};
    ASSERT_EQ(CreateFullMixerWindow(), 0);
    ASSERT_EQ(CreateExplodedMixerWindow(), 0);
    full = Views.fullMixer;
    exploded = Views.explodedMixer;
    sw = FullStripView.stripWidth;
    header = FullStripView.headerHeight;
    SetWindowPos(full, HWND_TOP, 0, 0, 10 * sw + Shell.screen.sizeFrameX2, header + 640, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    LayoutFullMixer(nullptr);
    RefreshFullMixerStrips(1, 1);
    MixerWaitForButtonUp = NoWaitButtonUp;
    MixerDragWait = NoDragWait;
    TimePopups.textEntry = ScriptedTextEntry;
    ScriptedTexts.clear();
    Pump(20);
  }
  void TearDown() override {
    EndMixerZoneDrag(kMixerViewFull);
    DestroyExplodedMixerWindow();
    DestroyFullMixerWindow();
    TimePopups.textEntry = PromptTextEntry;
    MixerTrackPopupMenu = savedMenu;
    Pump(20);
  }
  // Client point of Full strip coordinates (x, y) on visible strip i.
  LPARAM At(int i, int x, int y) { return MAKELPARAM(i * sw + x, header + y); }
  LRESULT Send(UINT m, LPARAM lp, WPARAM wp = 0) { return SendMessageA(full, m, wp, lp); }
  // Pixels of visible strip i's name area (7,192-30,390) that differ from
  // the strip background: the label's text.
  int NameAreaInk(int i) {
    GdiFlush();
    DIBSECTION image = {}, background = {};
    GetObjectA(FullStripView.stripImage, sizeof image, &image);
    GetObjectA(Skin(kSkinModuleFirst).handle, sizeof background, &background);
    auto at = [](const DIBSECTION& d, int x, int y) {
      const uint8_t* p = static_cast<const uint8_t*>(d.dsBm.bmBits) + size_t(d.dsBm.bmHeight - 1 - y) * d.dsBm.bmWidthBytes +
                         size_t(x) * 3;
      return p[0] | p[1] << 8 | p[2] << 16;
    };
    int ink = 0;
    for (int y = 192; y <= 390; y++)
      for (int x = 7; x <= 30; x++) ink += at(image, i * sw + x, y) != at(background, x, y);
    return ink;
  }
  int32_t& Live(int channel, int p) { return MixerParams.live[channel][p]; }

  // The Exploded mixer on a strip, scrolled so the first Zoom zone record of
  // the type, parameter and handler is on screen; its client point (the hit
  // rectangle's middle, or the given strip point).
  const MixerZoneRecord* ShowZone(int slot, int type, int parameter, int handler, int minimum = INT32_MIN) {
    const MixerZoneTableRef t = MixerZoneTable(kZoomZoneTable);
    const MixerZoneRecord* found = nullptr;
    for (int i = 0; i < t.capacity && t.records[i].type != -1 && !found; i++)
      if (t.records[i].type == type && t.records[i].parameter == parameter && t.records[i].handler == handler &&
          (minimum == INT32_MIN || t.records[i].minimum == minimum))
        found = &t.records[i];
    if (!found) return nullptr;
    ShowWindow(exploded, SW_SHOWNA);
    SelectExplodedMixerChannel(MixerStripOrder[slot]);
    ExplodedMixerView.verticalOffset = std::max(0, int(found->hitTop) - 100);
    LayoutExplodedMixer(nullptr);
    BuildExplodedMixerStrip();
    return found;
  }
  LPARAM ExplodedAt(int x, int y) {
    return MAKELPARAM(x, ExplodedStripView.headerHeight + y - ExplodedMixerView.verticalOffset);
  }
  // A press in the middle of a zone's hit rectangle on the Exploded mixer.
  void PressExploded(const MixerZoneRecord* r, WPARAM keys = 0) {
    SendMessageA(exploded, WM_LBUTTONDOWN, keys, ExplodedAt((r->hitLeft + r->hitRight) / 2, (r->hitTop + r->hitBottom) / 2));
  }
  void Select(std::initializer_list<int> channels) {
    std::memset(&MixerSelection, 0, sizeof MixerSelection);
    for (int c : channels) MixerSelection.selected[c] = 1;
    MixerSelection.count = static_cast<int32_t>(channels.size());
  }
  // The entries of a channel's list of one data type.
  static std::vector<AutomationEntry> EntriesOf(int channel, int dataType) {
    std::vector<AutomationEntry> out;
    int32_t n;
    const AutomationEntry* l = AutomationListOf(channel, &n);
    for (int i = 0; i < n; i++)
      if (l[i].dataType == dataType) out.push_back(l[i]);
    return out;
  }
};

// The Full input fader: zone 3,464-23,593, travel x 12-14, y 478 (top) .. 578.
TEST_F(StripZoneHandlersTest, FaderDragMovesTheValueAndEverySelectedStripAndPinsAtTheEnds) {
  MixerSelection.selected[2] = MixerSelection.selected[5] = 1;
  MixerSelection.count = 2;
  Live(2, kInFader) = 200;
  Live(5, kInFader) = 300;
  Send(WM_LBUTTONDOWN, At(2, 13, 530), MK_LBUTTON);
  ASSERT_EQ(MixerDragMode, 1);
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(full, &cursor);
  int knobY = cursor.y;
  EXPECT_EQ(cursor.x, 2 * sw + 13);
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, knobY - 10), MK_LBUTTON);
  int32_t moved = Live(2, kInFader);
  EXPECT_GT(moved, 200);
  EXPECT_EQ(Live(5, kInFader), 300 + (moved - 200));
  EXPECT_EQ(Live(3, kInFader), 320);   // not selected
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, header + 300), MK_LBUTTON);   // above the travel's top
  EXPECT_EQ(Live(2, kInFader), 400);
  EXPECT_EQ(Live(5, kInFader), 400);
  Send(WM_LBUTTONUP, MAKELPARAM(cursor.x, header + 300));
  EXPECT_EQ(MixerDragMode, 0);
  // A new press starts from the knob at the top, not from where the cursor was.
  Send(WM_LBUTTONDOWN, At(2, 13, 590), MK_LBUTTON);
  GetCursorPos(&cursor);
  ScreenToClient(full, &cursor);
  EXPECT_NEAR(cursor.y, header + 478, 1);   // the taper may put 400 one pixel below the top
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, cursor.y + 1), MK_LBUTTON);
  EXPECT_LT(Live(2, kInFader), 400);
  EXPECT_GT(Live(2, kInFader), 380);
  Send(WM_MOUSEMOVE, MAKELPARAM(cursor.x, header + 599), MK_LBUTTON);   // below the bottom
  EXPECT_EQ(Live(2, kInFader), 0);
}

TEST_F(StripZoneHandlersTest, RightPressDuringADragResetsTo0dBOnEverySelectedStrip) {
  MixerSelection.selected[30] = MixerSelection.selected[31] = 1;   // two outputs
  MixerSelection.count = 2;
  Live(30, kOutFader) = 100;
  Live(31, kOutFader) = 150;
  Send(WM_LBUTTONDOWN, At(0, 13, 530), MK_LBUTTON);   // strip 0 is input 1, not selected
  Send(WM_LBUTTONUP, At(0, 13, 530));
  FullMixerView.firstVisibleStrip = 28;
  RefreshFullMixerStrips(1, 1);
  Send(WM_LBUTTONDOWN, At(2, 13, 530), MK_LBUTTON);   // strip 30: output 1
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(full, &c);
  Send(WM_MOUSEMOVE, MAKELPARAM(c.x, c.y - 5), MK_LBUTTON);
  EXPECT_NE(Live(30, kOutFader), 100);
  Send(WM_RBUTTONDOWN, MAKELPARAM(c.x, c.y - 5), MK_LBUTTON | MK_RBUTTON);
  EXPECT_EQ(MixerDragMode, 0);
  EXPECT_EQ(Live(30, kOutFader), 320);
  EXPECT_EQ(Live(31, kOutFader), 320);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(StripZoneHandlersTest, SoloAndMuteToggle) {
  Send(WM_LBUTTONDOWN, At(4, 10, 415));   // solo 5,410-33,426
  EXPECT_EQ(Live(4, kInSolo), 1);
  EXPECT_GT(MixerSolo.count[4], 0);
  Send(WM_LBUTTONDOWN, At(4, 10, 415));
  EXPECT_EQ(Live(4, kInSolo), 0);
  Send(WM_LBUTTONDOWN, At(4, 10, 440));   // mute 5,434-33,450
  EXPECT_EQ(Live(4, kInMute), 1);
  Send(WM_LBUTTONDOWN, At(4, 10, 440));
  EXPECT_EQ(Live(4, kInMute), 0);
}

// A solo on selected strips changes only the strips whose solo differs: a
// strip soloed already is not counted twice, and un-soloing the group leaves
// no count behind (every lamp dark, nothing muted). Key listen and "Solo Aux
// Mix Out-Device" on a soloed strip count nothing more either.
TEST_F(StripZoneHandlersTest, SoloOfSelectedStripsCountsEachStripOnce) {
  ClearSoloCounts();
  Send(WM_LBUTTONDOWN, At(0, 10, 415));   // input 1 soloed alone
  ASSERT_EQ(MixerSolo.count[0], 1);
  Select({0, 1});
  Send(WM_LBUTTONDOWN, At(1, 10, 415));   // input 2: both soloed
  EXPECT_EQ(Live(0, kInSolo), 1);
  EXPECT_EQ(Live(1, kInSolo), 1);
  EXPECT_EQ(MixerSolo.count[0], 1);
  EXPECT_EQ(MixerSolo.muteTotal, 2);
  Send(WM_LBUTTONDOWN, At(0, 10, 415));   // input 1 again: both off
  EXPECT_EQ(Live(0, kInSolo), 0);
  EXPECT_EQ(Live(1, kInSolo), 0);
  EXPECT_EQ(MixerSolo.count[0], 0);
  EXPECT_EQ(MixerSolo.count[1], 0);
  EXPECT_EQ(MixerSolo.muteTotal, 0);
  EXPECT_EQ(MixerSolo.indicatorShown, 0);
  Select({});

  // Key listen on a soloed input: the solo stays one solo, and goes with the listen.
  Send(WM_LBUTTONDOWN, At(2, 10, 415));
  const MixerZoneRecord* listen = ShowZone(2, kMixerInput, kInKeyListen, kZoneToggleSwitchZone);
  ASSERT_NE(listen, nullptr);
  PressExploded(listen);
  EXPECT_EQ(Live(2, kInKeyListen), 1);
  EXPECT_EQ(MixerSolo.count[2], 1);
  EXPECT_EQ(MixerSolo.muteTotal, 1);
  PressExploded(listen);
  EXPECT_EQ(Live(2, kInSolo), 0);
  EXPECT_EQ(MixerSolo.count[2], 0);
  EXPECT_EQ(MixerSolo.muteTotal, 0);

  // "Solo Aux Mix Out-Device" twice on aux 1 out to device out 1 (output 1),
  // then output 1's solo off.
  Live(kFirstRtnTrack, kRtnAuxMasterOut) = 1;
  const MixerZoneRecord* aux = ShowZone(0, kMixerInput, -1, kZoneShowAuxMixMenu, 1);
  ASSERT_NE(aux, nullptr);
  MixerTrackPopupMenu = [](HMENU, int, int, HWND, UINT) -> UINT { return 19810; };
  PressExploded(aux);
  PressExploded(aux);
  const int out1 = kFirstOutputTrack;
  EXPECT_EQ(Live(out1, kOutSolo), 1);
  EXPECT_EQ(MixerSolo.outputSolos, 1);
  FullMixerView.firstVisibleStrip = 28;
  RefreshFullMixerStrips(1, 1);
  Send(WM_LBUTTONDOWN, At(2, 10, 415));   // strip 30: output 1
  EXPECT_EQ(Live(out1, kOutSolo), 0);
  EXPECT_EQ(MixerSolo.outputSolos, 0);
  EXPECT_EQ(MixerSolo.muteTotal, 0);
  for (int c = 0; c < kMixerChannelCount; c++) EXPECT_EQ(MixerSolo.count[c], 0) << c;
}

// In a solo-bus mode an output's solo does not raise the total, and so its
// un-solo leaves the solo of an input alone: the indicator stays and the
// solo bus keeps running.
TEST_F(StripZoneHandlersTest, InASoloBusModeAnOutputsUnSoloLeavesAnInputsSolo) {
  ClearSoloCounts();
  Working.soloMode = 1;
  SoloBusState.store(0);
  Send(WM_LBUTTONDOWN, At(2, 10, 415));   // input 3
  EXPECT_EQ(SoloBusState.load(), 1);
  SoloBusState.store(2);                  // the engine started the solo bus
  FullMixerView.firstVisibleStrip = 28;
  RefreshFullMixerStrips(1, 1);
  Send(WM_LBUTTONDOWN, At(2, 10, 415));   // output 1 on
  Send(WM_LBUTTONDOWN, At(2, 10, 415));   // and off
  EXPECT_EQ(MixerSolo.muteTotal, 1);
  EXPECT_EQ(MixerSolo.indicatorShown, 1);
  EXPECT_EQ(SoloBusState.load(), 2);
  FullMixerView.firstVisibleStrip = 0;
  RefreshFullMixerStrips(1, 1);
  Send(WM_LBUTTONDOWN, At(2, 10, 415));   // input 3 off: nothing soloed
  EXPECT_EQ(MixerSolo.muteTotal, 0);
  EXPECT_EQ(SoloBusState.load(), 3);
  Working.soloMode = 0;
  SoloBusState.store(0);
}

// With automation writing on during play: an XY pad drag on two selected
// inputs writes an XY entry on each, marked as written in play; a mute click
// writes one marked 0, a fader drag one marked 1.
TEST_F(StripZoneHandlersTest, AutomationEntriesOfGroupMovesAndTheirPlayFlag) {
  AutomationWriteEnabled = 1;
  CurrentEngineState = kEngineMtPlay;
  LastAutomationWrite = {-1, -1, -1, 0, 0};
  MtCursor = 4410;
  Select({0, 1});
  Live(0, kInXYPan) = (100 << 16) | 100;
  Live(1, kInXYPan) = (50 << 16) | 200;
  const MixerZoneRecord* pad = ShowZone(0, kMixerInput, kInXYPan, kZoneBeginXYPanDrag);
  ASSERT_NE(pad, nullptr);
  PressExploded(pad, MK_LBUTTON);
  ASSERT_EQ(MixerDragMode, 2);
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(exploded, &c);
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + 10, c.y));   // right: X only
  SendMessageA(exploded, WM_LBUTTONUP, 0, MAKELPARAM(c.x + 10, c.y));
  const int32_t dx = (Live(0, kInXYPan) >> 16) - 100;
  ASSERT_GT(dx, 0);
  EXPECT_EQ(Live(1, kInXYPan), ((50 + dx) << 16) | 200);
  for (int channel : {0, 1}) {
    const std::vector<AutomationEntry> xy = EntriesOf(channel, kInXYPan);
    EXPECT_EQ(xy.size(), 1u) << channel;
    if (xy.empty()) continue;
    EXPECT_EQ(xy[0].value, Live(channel, kInXYPan)) << channel;
    EXPECT_EQ(xy[0].live, 1) << channel;
  }
  Select({});
  Send(WM_LBUTTONDOWN, At(3, 10, 440));   // mute: a click
  ASSERT_EQ(EntriesOf(3, kInMute).size(), 1u);
  EXPECT_EQ(EntriesOf(3, kInMute)[0].live, 0);
  Send(WM_LBUTTONDOWN, At(3, 13, 530), MK_LBUTTON);   // fader: a drag
  GetCursorPos(&c);
  ScreenToClient(full, &c);
  Send(WM_MOUSEMOVE, MAKELPARAM(c.x, c.y - 8), MK_LBUTTON);
  Send(WM_LBUTTONUP, MAKELPARAM(c.x, c.y - 8));
  ASSERT_EQ(EntriesOf(3, kInFader).size(), 1u);
  EXPECT_EQ(EntriesOf(3, kInFader)[0].live, 1);
  CurrentEngineState = 0;
  AutomationWriteEnabled = 0;
}

// A move of the aux master fader during play ramps at the fader slope.
TEST_F(StripZoneHandlersTest, AnAuxMasterFaderMovedDuringPlayRampsAtTheFaderSlope) {
  Working.faderSlope = 1000;
  CurrentEngineState = kEngineMtPlay;
  AuxMasterGains[0].fader = RampedGain{kGainUnity, kGainUnity, 0};   // as the run set it up
  FullMixerView.firstVisibleStrip = 24;
  RefreshFullMixerStrips(1, 1);
  Send(WM_LBUTTONDOWN, At(0, 13, 200), MK_LBUTTON);   // Rtn 1's aux master fader, travel 144-244
  ASSERT_EQ(MixerDragMode, 1);
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(full, &c);
  Send(WM_MOUSEMOVE, MAKELPARAM(c.x, header + 300), MK_LBUTTON);   // below the travel: 0
  Send(WM_LBUTTONUP, MAKELPARAM(c.x, header + 300));
  EXPECT_EQ(Live(kFirstRtnTrack, kRtnAuxMasterFader), 0);
  EXPECT_EQ(AuxMasterGains[0].fader.target, 0);
  EXPECT_EQ(AuxMasterGains[0].fader.current, kGainUnity) << "no jump";
  EXPECT_EQ(AuxMasterGains[0].fader.step, -(kGainUnity / 1000));
  CurrentEngineState = 0;
}

// The input source's device menu names each assigned pair's device.
TEST_F(StripZoneHandlersTest, TheSourceDeviceMenuNamesTheInputDevices) {
  const Preferences saved = Prefs;
  for (int p = 0; p < 8; p++) Prefs.waveInId[p] = -1;
  Prefs.waveInId[0] = 0;
  std::memset(Prefs.waveInName, 0, sizeof Prefs.waveInName);
  std::strcpy(Prefs.waveInName[0], "Line 1/2");
  const MixerZoneRecord* menu = ShowZone(0, kMixerInput, kInSource, kZoneShowOutputDeviceMenu);
  ASSERT_NE(menu, nullptr);
  static std::vector<std::string> texts;
  texts.clear();
  MixerTrackPopupMenu = [](HMENU m, int, int, HWND, UINT) -> UINT {
    char text[128];
    for (int i = 0; i < GetMenuItemCount(m); i++) {
      GetMenuStringA(m, i, text, sizeof text, MF_BYPOSITION);
      texts.push_back(text);
    }
    return 0;
  };
  PressExploded(menu);
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0], "[- - -]\tMultiTrk");
  EXPECT_EQ(texts[1], "[1-2]\t(Dev 01) - Line 1/2");
  EXPECT_EQ(texts[2], "[3-4]\t(Dev 02) - - - -");
  Prefs = saved;
}

// A source knob step goes past the input pairs another kind of strip holds:
// one an armed record track records from, one a return takes its source
// from; a pair other input channels use is free for this one.
TEST_F(StripZoneHandlersTest, ASourceKnobStepSkipsPairsARecordTrackOrAReturnHolds) {
  const Preferences saved = Prefs;
  for (int p = 0; p < 8; p++) Prefs.waveInId[p] = p < 5 ? p : -1;
  const MixerZoneRecord* knob = ShowZone(0, kMixerInput, kInSource, kZoneBeginKnobDrag);
  ASSERT_NE(knob, nullptr);
  const int x = (knob->drawLeft + knob->drawRight) / 2;
  MixerParams.staticMix[0][kInSource] = Live(0, kInSource) = 1;
  MixerParams.staticMix[5][kInSource] = Live(5, kInSource) = 4;
  MixerParams.staticMix[24][kRtnReturnInput] = Live(24, kRtnReturnInput) = 3;
  ASSERT_GE(ArmRecordTrack(7, kSourceDeviceRight, 1), 0);   // device pair 2, its right side
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, knob->drawTop + 1));
  EXPECT_EQ(Live(0, kInSource), 4);
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, knob->drawBottom - 1));
  EXPECT_EQ(Live(0, kInSource), 1) << "down again, past the same pairs";
  DisarmRecordTrack(7);
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, knob->drawTop + 1));
  EXPECT_EQ(Live(0, kInSource), 2) << "a disarmed track frees its pair";
  Prefs = saved;
}

TEST_F(StripZoneHandlersTest, LabelEntryTakesShiftAndCtrlClicksAndGivesPlainClicksBack) {
  ScriptedTexts = {"Unused"};
  Send(WM_LBUTTONDOWN, At(1, 10, 250));   // plain click: back to the view, no prompt
  EXPECT_EQ(ScriptedTexts.size(), 1u);
  EXPECT_STREQ(MixerLabels[1], "");
  EXPECT_EQ(NameAreaInk(1), 0);
  ScriptedTexts = {"Kick In"};
  OneShotShift = true;
  Send(WM_LBUTTONDOWN, At(1, 10, 250));
  EXPECT_STREQ(MixerLabels[1], "Kick In");   // the MultiTrack's track label reads the same entry
  EXPECT_STREQ(PopupTitle, "Enter Input Chan 2 Label...");
  EXPECT_GT(NameAreaInk(1), 20);   // drawn on the strip
  // Ctrl: entry after entry on the following strips until one is cancelled.
  ScriptedTexts = {"Snare", "Hat"};
  OneShotCtrl = true;
  Send(WM_LBUTTONDOWN, At(4, 10, 250));
  EXPECT_STREQ(MixerLabels[4], "Snare");
  EXPECT_STREQ(MixerLabels[5], "Hat");
  EXPECT_STREQ(MixerLabels[6], "");
  EXPECT_EQ(CurrentMixerStrip, 6);
  // An over-long text is cut to the label's 23 characters.
  ScriptedTexts = {"A label much longer than it may be"};
  OneShotShift = true;
  Send(WM_LBUTTONDOWN, At(7, 10, 250));
  EXPECT_EQ(std::strlen(MixerLabels[7]), 23u);
}

TEST_F(StripZoneHandlersTest, DamagedValuesAreHeldToTheZoneRange) {
  Live(3, kInFader) = 99999;   // as a damaged session could leave it
  Send(WM_LBUTTONDOWN, At(3, 13, 530), MK_LBUTTON);
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(full, &c);
  EXPECT_NEAR(c.y, header + 478, 1);   // the knob at the top, not outside the travel
  Send(WM_MOUSEMOVE, MAKELPARAM(c.x, c.y + 3), MK_LBUTTON);
  EXPECT_GE(Live(3, kInFader), 0);
  EXPECT_LE(Live(3, kInFader), 400);
  Send(WM_LBUTTONUP, MAKELPARAM(c.x, c.y + 3));
  // A value menu over a damaged value offers the range and sets the choice.
  const MixerZoneRecord* menu = ShowZone(3, kMixerInput, kInEq5Gain, kZoneShowValueNameMenu);
  ASSERT_NE(menu, nullptr);
  Live(3, kInEq5Gain) = -7;
  static int itemsSeen;
  itemsSeen = 0;
  MixerTrackPopupMenu = [](HMENU m, int, int, HWND, UINT) -> UINT { itemsSeen = GetMenuItemCount(m); return 12000 + 45; };
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt((menu->hitLeft + menu->hitRight) / 2, (menu->hitTop + menu->hitBottom) / 2));
  EXPECT_EQ(itemsSeen, 61);
  EXPECT_EQ(Live(3, kInEq5Gain), 45);
}

// "L Only" picked from the phase menu (four states over a 0-1 range record)
// comes back from the saved session, an undo state and its redo as it was.
TEST_F(StripZoneHandlersTest, APhaseFromTheMenuSavesReopensAndUndoesAsPicked) {
  UndoTestSession session;
  StartUndoTestSession(&session, "phase-menu", 10);
  const std::string path = session.folder + "song.edl";
  auto pick = [&](int32_t value) {
    const MixerZoneRecord* menu = ShowZone(1, kMixerInput, kInPhase, kZoneShowValueNameMenuWide);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->maximum, 3);
    static UINT choice;
    choice = 12000 + static_cast<UINT>(value);
    MixerTrackPopupMenu = [](HMENU, int, int, HWND, UINT) -> UINT { return choice; };
    SendMessageA(exploded, WM_LBUTTONDOWN, 0,
                 ExplodedAt((menu->hitLeft + menu->hitRight) / 2, (menu->hitTop + menu->hitBottom) / 2));
  };
  pick(2);   // "L Only"
  ASSERT_EQ(Live(1, kInPhase), 2);
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  lstrcpynA(EdlUndoLabel, "_Phase", sizeof EdlUndoLabel);
  ASSERT_EQ(SaveEdlUndoState(0, kUndoFxPatches), 0);
  pick(3);   // "R Only"
  ASSERT_EQ(Live(1, kInPhase), 3);
  UndoEdl(1);
  EXPECT_EQ(MixerParams.staticMix[1][kInPhase], 2);
  EXPECT_EQ(Live(1, kInPhase), 2);
  RedoEdl(1);
  EXPECT_EQ(Live(1, kInPhase), 3);

  ResetAllMixerChannels();
  ResyncMixerWithAutomation(0);
  ASSERT_EQ(Live(1, kInPhase), 0);
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
  }
  EXPECT_EQ(MixerParams.staticMix[1][kInPhase], 2);
  EXPECT_EQ(Live(1, kInPhase), 2);
  EndUndoTestSession();
}

TEST_F(StripZoneHandlersTest, KnobClickStepsAndAHeldKnobRateDragsThroughThePump) {
  const MixerZoneRecord* knob = ShowZone(1, kMixerInput, kInFader, kZoneBeginKnobDrag);
  ASSERT_NE(knob, nullptr);
  const int x = (knob->drawLeft + knob->drawRight) / 2;
  Live(1, kInFader) = 300;
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, knob->drawTop + 1));   // above the column's middle
  EXPECT_EQ(Live(1, kInFader), 301);
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, knob->drawBottom - 1));
  EXPECT_EQ(Live(1, kInFader), 300);

  MixerWaitForButtonUp = NoWaitHeld;
  SendMessageA(exploded, WM_LBUTTONDOWN, MK_LBUTTON, ExplodedAt(x, knob->drawTop + 1));
  ASSERT_EQ(ThreadDragActive.load(), 1);
  POINT start;
  GetCursorPos(&start);
  ClipCursor(nullptr);
  auto pumpAt = [&](int dy) {   // the drag-follower's step with the cursor dy from the start
    SetCursorPos(start.x, start.y + dy);
    PumpMixerDrag();
  };
  pumpAt(-2);    // within 2 pixels: nothing
  EXPECT_EQ(Live(1, kInFader), 300);
  pumpAt(-3);
  EXPECT_EQ(Live(1, kInFader), 301);
  pumpAt(-30);   // 10 a step
  pumpAt(-30);
  EXPECT_EQ(Live(1, kInFader), 321);
  pumpAt(9);
  EXPECT_EQ(Live(1, kInFader), 318);
  // A mouse move of the view during the rate drag is not a step.
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, ExplodedAt(x, knob->drawTop - 40));
  EXPECT_EQ(Live(1, kInFader), 318);
  SendMessageA(exploded, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, ExplodedAt(x, knob->drawTop));
  EXPECT_EQ(ThreadDragActive.load(), 0);   // the reset ends the rate drag
  EXPECT_EQ(Live(1, kInFader), 320);
  pumpAt(-30);
  EXPECT_EQ(Live(1, kInFader), 320);
}

TEST_F(StripZoneHandlersTest, StepZoneBesideAnAuxLevelStepsByOneOrByFourWithCtrl) {
  const MixerZoneRecord* step = ShowZone(0, kMixerInput, 45, kZoneStepControlValue);
  ASSERT_NE(step, nullptr);
  ASSERT_EQ(step->drawLeft, 0);   // split by a horizontal line
  const int x = (step->hitLeft + step->hitRight) / 2;
  Live(0, 45) = 200;
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, step->drawTop - 2));
  EXPECT_EQ(Live(0, 45), 201);
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, step->drawTop + 2));
  EXPECT_EQ(Live(0, 45), 200);
  OneShotCtrl = true;
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, step->drawTop - 2));
  EXPECT_EQ(Live(0, 45), 204);
  Live(0, 45) = 400;
  SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt(x, step->drawTop - 2));
  EXPECT_EQ(Live(0, 45), 400);   // held at the maximum
}

TEST_F(StripZoneHandlersTest, OutputAssignOfTheOwnPairClearsTheOthersAndAnotherPairTurnsItOff) {
  const int out2 = kFirstOutputTrack + 1;   // its own pair is device pair 2: parameter 5
  auto click = [&](int parameter) {
    const MixerZoneRecord* r = ShowZone(out2, kMixerOutput, parameter, kZoneToggleOutputSwitch);
    ASSERT_NE(r, nullptr) << parameter;
    SendMessageA(exploded, WM_LBUTTONDOWN, 0, ExplodedAt((r->hitLeft + r->hitRight) / 2, (r->hitTop + r->hitBottom) / 2));
  };
  Live(out2, 4) = 1;
  Live(out2, 7) = 1;
  click(5);
  EXPECT_EQ(Live(out2, 5), 1);
  EXPECT_EQ(Live(out2, 4), 0);
  EXPECT_EQ(Live(out2, 7), 0);
  EXPECT_EQ(ReservedOutputFlags[1], 1);
  click(8);   // another pair while the own pair is on
  EXPECT_EQ(Live(out2, 8), 1);
  EXPECT_EQ(Live(out2, 5), 0);
  EXPECT_EQ(ReservedOutputFlags[1], 0);
  click(12);  // assigns past the eighth pair do nothing
  EXPECT_EQ(Live(out2, 12), 0);
  CurrentEngineState = kEngineMtPlay;   // output assigns answer only while the transport is stopped
  click(6);
  EXPECT_EQ(Live(out2, 6), 0);
  CurrentEngineState = 0;
}

TEST_F(StripZoneHandlersTest, PanSliderDragsAcrossItsTravelAndPinsAtTheEnds) {
  const MixerZoneRecord* slider = ShowZone(2, kMixerInput, kInPan, kZoneBeginSliderDrag);
  ASSERT_NE(slider, nullptr);
  Live(2, kInPan) = 160;
  SendMessageA(exploded, WM_LBUTTONDOWN, MK_LBUTTON, ExplodedAt(slider->drawLeft + 5, slider->drawTop));
  ASSERT_EQ(MixerDragMode, 1);
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(exploded, &c);
  EXPECT_EQ(c.x, slider->drawLeft + (slider->drawRight - slider->drawLeft) * 1000 / 320 * 160 / 1000);
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + 8, c.y));
  EXPECT_GT(Live(2, kInPan), 160);
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(slider->drawRight + 30, c.y));
  EXPECT_EQ(Live(2, kInPan), 320);
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, c.y));
  EXPECT_EQ(Live(2, kInPan), 0);
  SendMessageA(exploded, WM_LBUTTONUP, 0, MAKELPARAM(0, c.y));
  EXPECT_EQ(MixerDragMode, 0);
}

TEST_F(StripZoneHandlersTest, XYPadDragsBothHalvesAndARightPressResetsThem) {
  const MixerZoneRecord* pad = ShowZone(0, kMixerInput, kInXYPan, kZoneBeginXYPanDrag);
  ASSERT_NE(pad, nullptr);
  Live(0, kInXYPan) = (100 << 16) | 100;
  // The middle of the pad (its corners and edges hold the node switches).
  SendMessageA(exploded, WM_LBUTTONDOWN, MK_LBUTTON, ExplodedAt((pad->hitLeft + pad->hitRight) / 2, (pad->hitTop + pad->hitBottom) / 2));
  ASSERT_EQ(MixerDragMode, 2);
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(exploded, &c);
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + 10, c.y - 10));   // right and up
  const int32_t v = Live(0, kInXYPan);
  EXPECT_GT(v >> 16, 100);
  EXPECT_GT(v & 0xFFFF, 100);
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, ExplodedAt(pad->drawRight + 40, pad->drawBottom + 40));
  EXPECT_EQ(Live(0, kInXYPan) >> 16, 320);   // pinned to the pad's right and bottom
  EXPECT_EQ(Live(0, kInXYPan) & 0xFFFF, 0);
  SendMessageA(exploded, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(c.x, c.y));
  EXPECT_EQ(MixerDragMode, 0);
  EXPECT_EQ(Live(0, kInXYPan), pad->resetValue);
}

TEST_F(StripZoneHandlersTest, TaperPointDragMovesTheCustomTaperAndClosingTheWindowStoresIt) {
  const MixerZoneRecord* taper = ShowZone(0, kMixerInput, kInTerminator, kZoneBeginTaperPointDrag);
  ASSERT_NE(taper, nullptr);
  const int travel = taper->drawBottom - taper->drawTop;
  const int before = LiveFaderTaper.position[2];
  const int y = taper->drawBottom - travel * before / 100;   // point 2's mark, strip coordinates
  const int x = (taper->drawLeft + taper->drawRight) / 2;
  // Outside taper editing the zone does not exist: no taper drag starts there.
  SendMessageA(exploded, WM_LBUTTONDOWN, MK_LBUTTON, ExplodedAt(x, y));
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, ExplodedAt(x, y - 26));
  SendMessageA(exploded, WM_LBUTTONUP, 0, ExplodedAt(x, y - 26));
  EXPECT_EQ(LiveFaderTaper.position[2], before);
  ShowExplodedMixerAtCursor();
  ASSERT_EQ(CustomTaperEditing, 1);
  ExplodedMixer.returnView = nullptr;
  ShowZone(0, kMixerInput, kInTerminator, kZoneBeginTaperPointDrag);
  SendMessageA(exploded, WM_LBUTTONDOWN, MK_LBUTTON, ExplodedAt(x, y));
  ASSERT_EQ(MixerDragMode, 1);
  SendMessageA(exploded, WM_MOUSEMOVE, MK_LBUTTON, ExplodedAt(x, y - 26));   // about 10 % up
  SendMessageA(exploded, WM_LBUTTONUP, 0, ExplodedAt(x, y - 26));
  const int moved = LiveFaderTaper.position[2];
  EXPECT_GT(moved, before);
  EXPECT_LT(moved, LiveFaderTaper.position[3]);   // kept below the 0 dB point
  HideExplodedMixer();
  EXPECT_EQ(CustomTaperEditing, 0);
  EXPECT_EQ(Working.customTaper[6 + 2], moved);   // the Custom preset keeps it
}

TEST_F(StripZoneHandlersTest, PopupFaderStepsOneValueAPixelAndResetsOnARightClick) {
  ASSERT_EQ(CreatePopupFader(), 0);
  HWND fader = Views.popupFader;
  const MixerZoneRecord* knob = ShowZone(2, kMixerInput, kInCompGain, kZoneBeginKnobDrag);
  ASSERT_NE(knob, nullptr);
  Live(2, kInCompGain) = 390;
  MixerWaitForButtonUp = NoWaitHeld;   // not rate-dragged: the held knob opens the popup fader
  SendMessageA(exploded, WM_LBUTTONDOWN, MK_LBUTTON, ExplodedAt((knob->drawLeft + knob->drawRight) / 2, knob->drawTop + 1));
  ASSERT_EQ(PopupFaderState.kind, 1);
  EXPECT_TRUE(IsWindowVisible(fader));
  int y = PopupFaderKnobY();
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 5));   // the first two moves only count
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 6));
  EXPECT_EQ(Live(2, kInCompGain), 390);
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 4));   // 4 up from the knob
  EXPECT_EQ(Live(2, kInCompGain), 394);
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 30));
  EXPECT_EQ(Live(2, kInCompGain), 400);   // never past the maximum
  SendMessageA(fader, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, y - 30));
  EXPECT_EQ(Live(2, kInCompGain), knob->resetValue);
  EXPECT_EQ(PopupFaderState.kind, 0);
  EXPECT_FALSE(IsWindowVisible(fader));
  // Opened near the lower right corner, it stays on the screen.
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  CurrentZone.record = *knob;
  ShowPopupFaderForValue(screenW - 5, screenH - 5);
  RECT r;
  GetWindowRect(fader, &r);
  EXPECT_LE(r.right, screenW);
  EXPECT_LE(r.bottom, screenH);
  EndPopupFader();
  DestroyPopupFader();
}

// The popup fader on an XY text moves that half of every selected strip by
// the same difference.
TEST_F(StripZoneHandlersTest, PopupFaderOnAnXYHalfMovesTheSelectedStripsToo) {
  ASSERT_EQ(CreatePopupFader(), 0);
  Select({0, 1});
  Live(0, kInXYPan) = (100 << 16) | 100;
  Live(1, kInXYPan) = (50 << 16) | 200;
  const MixerZoneRecord* text = ShowZone(0, kMixerInput, kInXYPan, kZoneBeginXYPanClickOrDrag);
  ASSERT_NE(text, nullptr);
  MixerWaitForButtonUp = NoWaitHeld;
  SendMessageA(exploded, WM_LBUTTONDOWN, MK_LBUTTON, ExplodedAt(text->drawLeft + 2, (text->hitTop + text->hitBottom) / 2));
  ASSERT_EQ(PopupFaderState.kind, 2);   // the X half
  HWND fader = Views.popupFader;
  const int y = PopupFaderKnobY();
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 5));   // the first two moves only count
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 6));
  SendMessageA(fader, WM_MOUSEMOVE, 0, MAKELPARAM(20, y - 10));
  EXPECT_EQ(Live(0, kInXYPan), (110 << 16) | 100);
  EXPECT_EQ(Live(1, kInXYPan), (60 << 16) | 200);
  EndPopupFader();
  DestroyPopupFader();
}

}  // namespace

