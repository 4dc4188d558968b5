// The Record view under Xvfb with the default skin: arming shows it and
// grows it a column per meter, each column drawn from the meter face; a
// click on a column's input zone opens the source menu (current source
// checked, claimed and unassigned devices greyed) and its choice moves the
// meter; the record meters produce one record per meter block at the run's
// rate and draw lit bars, combined for a mono meter, with the clip light of
// the clipping side only; Record Setup offers "8 Bits" greyed, applies its
// working values on OK and drops them on Cancel. A screenshot is saved.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/channel_meters.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "engine/record_multitake.h"
#include "engine/record_transport.h"
#include "mixer/mixer_labels.h"
#include "session/edl_file_sections.h"
#include "session/session_format.h"
#include "session/session_services.h"
#include "shell/fkey_layouts.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "tests/support/context_help_pointer.h"
#include "tests/support/menu_items.h"
#include "tests/support/screenshots.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "tests/support/view_test_setup.h"

namespace {

// The popup menus of the view: what was offered, and the command to choose.
std::map<UINT, std::string> Offered;
HMENU OfferedMenu;
std::vector<UINT> Choices;
bool GreyedOffered(UINT id) { return MenuItemGreyed(OfferedMenu, id); }
bool CheckedOffered(UINT id) { return MenuItemChecked(OfferedMenu, id); }
std::map<UINT, bool> GreyedSeen, CheckedSeen;
int PickFromMenu(HMENU menu, HWND, int, int) {
  Offered.clear();
  GreyedSeen.clear();
  CheckedSeen.clear();
  OfferedMenu = menu;
  CollectMenuItems(menu, &Offered, nullptr);
  for (const auto& item : Offered) {
    GreyedSeen[item.first] = GreyedOffered(item.first);
    CheckedSeen[item.first] = CheckedOffered(item.first);
  }
  if (Choices.empty()) return 0;
  UINT id = Choices.front();
  Choices.erase(Choices.begin());
  return static_cast<int>(id);
}

void Pump(int rounds) {
  MSG msg;
  for (int i = 0; i < rounds; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

COLORREF ScreenPixel(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}

COLORREF SkinPixel(int index, int x, int y) {
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, Skin(index).handle);
  COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteDC(mem);
  return c;
}

class RecordViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkin(), kStartupOk);
    CreateTestViewFonts();
    PrepareSessionProcess();
    // The view's class with its own window procedure (the session set-up
    // registers a plain one).
    UnregisterClassA("KELVARION_RECORD", GetModuleHandleA(nullptr));
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = RecordViewWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "KELVARION_RECORD";
    ASSERT_TRUE(RegisterClassA(&wc));
    ASSERT_EQ(CreateRecordView(), 0);
    RecordViewPopupMenu = PickFromMenu;
  }
  static void TearDownTestSuite() { DestroyRecordView(); }
  std::string folder;
  void SetUp() override {
    ResetSessionTables();
    for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
    folder = FreshScratchFolder("recview");
    strcpy(RecordFileBaseName, (folder + "Song").c_str());
    strcpy(SessionPath, (folder + "Song.edl").c_str());
    memset(MixerLabels, 0, sizeof MixerLabels);
    for (int s = 0; s < 8; s++) Prefs.waveInId[s] = -1;
    Prefs.waveInId[0] = 0;
    Prefs.waveInId[1] = 1;
    strcpy(Prefs.waveInName[0], "Line In");
    strcpy(Prefs.waveInName[1], "Mic In");
    SessionSampleRate = 44100;
    Working.sessionBits = 16;
    RecordPacking = 2;
    CurrentEngineState = kEngineIdle;
    Choices.clear();
    SetWindowPos(Views.record, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void TearDown() override {
    while (ArmedMeterCount() > 0) DisarmRecordTrack(RecordMeters[ActiveMeterSlots[0]].track);
    SessionPath[0] = 0;
  }
  // The Record-Remote Transport with its own window procedure.
  static void CreateRemote() {
    UnregisterClassA("KELVARION_RECORDREMOTE", GetModuleHandleA(nullptr));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordRemoteTransportWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KELVARION_RECORDREMOTE";
    ASSERT_TRUE(RegisterClassA(&wc));
    ASSERT_EQ(CreateRecordRemoteView(), 0);
  }
  static int ColumnWidth() { return Skin(SkinIndex("Audio_Record_Meter")).width; }
  static int Title() { return SkinMetrics.viewTitleHeight; }
  static void Click(int x, int y) {
    SendMessageA(Views.record, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(Views.record, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Feeds frames of one level into a meter's record ring (24-bit scale).
  static void Feed(int slot, uint32_t frames, int32_t left, int32_t right) {
    RecordMeterSlot& m = RecordMeters[slot];
    const bool mono = IsMonoSource(m.sourceCode);
    uint32_t at = m.ringWrite.load();
    for (uint32_t f = 0; f < frames; f++) {
      int32_t v[2] = {left, right};
      memcpy(m.ring + at, v, mono ? 4 : 8);
      at = (at + (mono ? 4 : 8)) % kRecordRingBytes;
    }
    m.ringWrite = at;
  }
};

TEST_F(RecordViewTest, ArmingShowsAColumnPerMeterAndTheSourceMenuMovesAMeter) {
  strcpy(MixerLabels[0], "Vox");
  strcpy(MixerLabels[2], "Gtr_Amp");
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  ASSERT_TRUE(IsWindowVisible(Views.record));
  ArmRecordTrack(2, kSourceDeviceLeft, 1);
  ArmRecordTrack(5, -1, -1);
  Pump(20);
  RECT client;
  GetClientRect(Views.record, &client);
  EXPECT_EQ(client.right, 3 * ColumnWidth());
  EXPECT_EQ(client.bottom, Title() + Skin(SkinIndex("Audio_Record_Meter")).height);
  // The columns are the meter face (a pixel of the panel between the zones).
  const int face = SkinIndex("Audio_Record_Meter");
  for (int c = 0; c < 3; c++)
    EXPECT_EQ(ScreenPixel(Views.record, c * ColumnWidth() + 50, Title() + 200), SkinPixel(face, 50, 200)) << c;

  // Track 5 took the right side after track 2's left one; without it the
  // window is two columns again.
  EXPECT_EQ(RecordMeters[FindMeterSlotOfTrack(5)].sourceCode, kSourceDeviceRight);
  DisarmRecordTrack(5);
  GetClientRect(Views.record, &client);
  EXPECT_EQ(client.right, 2 * ColumnWidth());
  // The source menu of the second column: its own source checked and
  // greyed, the first device's pair (track 0's) and unassigned devices
  // greyed, the pair of its own device offered.
  Choices = {19100 + 1};
  Click(ColumnWidth() + 30, Title() + 65);
  ASSERT_TRUE(Offered.count(19100));
  EXPECT_EQ(Offered[19100], "[01-02]  (Dev 01) - Line In");
  EXPECT_EQ(Offered[19202], "[03]  (Dev 02L) - Mic In");
  EXPECT_TRUE(GreyedSeen[19100]);    // claimed by track 0
  EXPECT_FALSE(GreyedSeen[19101]);   // its own device's pair
  EXPECT_TRUE(GreyedSeen[19102]);    // not assigned
  EXPECT_TRUE(CheckedSeen[19202] && GreyedSeen[19202]);   // its current source
  EXPECT_FALSE(GreyedSeen[19203]);
  EXPECT_TRUE(Offered.count(19002) && Offered.count(19004));
  const RecordMeterSlot& m = RecordMeters[FindMeterSlotOfTrack(2)];
  EXPECT_EQ(m.sourceCode, kSourceDeviceStereo);
  EXPECT_EQ(m.sourceIndex, 1);
  EXPECT_EQ(std::string(m.path), folder + "Song_Gtr_Amp.wav");

  // The track menu lists the input tracks, armed ones greyed; a choice
  // moves the meter and its level.
  RecordInputLevels[2] = 300;
  Choices = {1000 + 9};
  Click(ColumnWidth() + 30, Title() + 20);
  EXPECT_EQ(Offered[1000 + 2], "[Track 03] - Gtr_Amp");
  EXPECT_TRUE(CheckedSeen[1000 + 2]);
  EXPECT_TRUE(GreyedSeen[1000 + 0]);
  EXPECT_EQ(RecordMeters[FindMeterSlotOfTrack(9)].sourceIndex, 1);
  ArmRecordTrack(5, -1, -1);
  EXPECT_EQ(RecordInputLevels[9], 300);
  EXPECT_FALSE(TrackArmedForRecord(2));

  Pump(20);
  // Meter blocks at 44.1 kHz: one full-scale block lights the left bar to
  // the top of the first column; the right channel clips alone.
  MtPlay.engineRate = 44100;
  ResetRecordMeters(0);
  const int slot = ActiveMeterSlots[0];
  Feed(slot, 1024, 0x400000, 0x7FFFFF + 1);
  ComputeRecordMeterBlocks(slot);
  DrawRecordMeter(0, slot, 2000);
  EXPECT_EQ(RecordMeters[slot].shownClip[0], 0);
  EXPECT_EQ(RecordMeters[slot].shownClip[1], 1);
  const int lit = SkinIndex("Mixer_Z_Meter");
  EXPECT_EQ(ScreenPixel(Views.record, 39, Title() + 108), SkinPixel(lit, 9, 108 - 89));   // right clip light
  EXPECT_EQ(ScreenPixel(Views.record, 32, Title() + 108), SkinPixel(face, 32, 108));     // left one dark
  EXPECT_EQ(ScreenPixel(Views.record, 39, Title() + 360), SkinPixel(lit, 9, 360 - 89));   // right bar lit
  SaveScreenshot("record_view");

  // Closing the view (not idle: refused).
  CurrentEngineState = kEngineRecordReady;
  CloseRecordView();
  EXPECT_EQ(ArmedMeterCount(), 3);
  CurrentEngineState = kEngineIdle;
}

TEST_F(RecordViewTest, MeterBlocksFollowTheRunRateAndAMonoMeterShowsOneBar) {
  ArmRecordTrack(0, kSourceDeviceLeft, 0);
  struct Case { uint32_t rate, block; };
  for (Case c : {Case{44100, 1024}, Case{48000, 1115}, Case{96000, 2229}}) {
    SCOPED_TRACE(c.rate);
    MtPlay.engineRate = c.rate;
    ResetRecordMeters(500);
    const int slot = ActiveMeterSlots[0];
    RecordMeters[slot].ringWrite = 0;
    Feed(slot, 3 * c.block - 1, 0x100000, 0);
    ComputeRecordMeterBlocks(slot);
    // Two records, stamped a block apart from the run start + 1.
    const RecordMeterRecord* r = reinterpret_cast<const RecordMeterRecord*>(RecordMeters[slot].meterRing);
    EXPECT_EQ(RecordMeters[slot].meterWrite.load(), 2 * sizeof(RecordMeterRecord));
    EXPECT_EQ(r[0].time, 501);
    EXPECT_EQ(r[1].time, static_cast<int32_t>(501 + c.block));
    EXPECT_EQ(r[2].time, -1);
    EXPECT_EQ(r[0].segment[0], r[0].segment[1]);   // one channel counts for both
    // Only what the clock has reached is drawn.
    DrawRecordMeter(0, slot, 501);
    EXPECT_EQ(RecordMeters[slot].meterRingRead.load(), sizeof(RecordMeterRecord));
  }
  EXPECT_EQ(RecordMeters[ActiveMeterSlots[0]].shownSegment[0], RecordMeters[ActiveMeterSlots[0]].shownSegment[1]);
}

TEST_F(RecordViewTest, RecordSetupOffersNoEightBitsAndAppliesOnlyOnOk) {
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  const int bitsY = 10 + 15;   // the bits field, inside the settings row
  auto settingsTop = [] { return SkinMetrics.viewTitleHeight + Skin(SkinIndex("Audio_BMS_Btn_Bar_Y")).height; };
  // Cancel drops the working values.
  Choices = {18015};   // "24 Bits UnPacked"
  {
    WindowDriver user([] { return RecordSetupPopupWindow(); }, [&](HWND w) {
      PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, settingsTop() + bitsY));
      Sleep(300);
      SaveScreenshot("record_setup");
      PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(OpenRecordSetup(), 1);
  }
  EXPECT_EQ(Offered[18010], "8 Bits");
  EXPECT_TRUE(GreyedSeen[18010]);
  EXPECT_TRUE(CheckedSeen[18011]);
  EXPECT_EQ(Working.sessionBits, 16);
  EXPECT_EQ(RecordPacking, 2);
  EXPECT_EQ(RecordSetupPopupWindow(), nullptr);

  // OK applies: 24 bits unpacked, then 16 keeps the unpacking for later.
  Choices = {18015};
  {
    WindowDriver user([] { return RecordSetupPopupWindow(); }, [&](HWND w) {
      PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, settingsTop() + bitsY));
      PostMessageA(w, WM_KEYDOWN, VK_RETURN, 1);
    });
    EXPECT_EQ(OpenRecordSetup(), 0);
  }
  EXPECT_EQ(Working.sessionBits, 24);
  EXPECT_EQ(RecordPacking, 3);
  Choices = {18011};
  {
    WindowDriver user([] { return RecordSetupPopupWindow(); }, [&](HWND w) {
      PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, settingsTop() + bitsY));
      PostMessageA(w, WM_KEYDOWN, VK_RETURN, 1);
    });
    OpenRecordSetup();
  }
  EXPECT_TRUE(CheckedSeen[18015]);
  EXPECT_EQ(Working.sessionBits, 16);
  EXPECT_EQ(RecordPacking, 3);

  // The rate menu: the session rate checked; a listed choice applied on OK.
  Choices = {18007};   // "48000"
  {
    WindowDriver user([] { return RecordSetupPopupWindow(); }, [&](HWND w) {
      PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, settingsTop() + bitsY));
      PostMessageA(w, WM_KEYDOWN, VK_RETURN, 1);
    });
    OpenRecordSetup();
  }
  EXPECT_EQ(Offered[18004], "44100");
  EXPECT_TRUE(CheckedSeen[18004]);
  EXPECT_EQ(Offered[18013], "Custom = 44100");
  EXPECT_EQ(SessionSampleRate, 48000u);
  SessionSampleRate = 44100;
}

// MT Record Setup as the user sees it: every button and field lies inside
// the window's client area, none overlaps another, the strip and row
// bitmaps reach under all of them (drawn once: no second set of buttons),
// and every field's text fits its plate in the window's font but the file
// paths, which are shortened with an ellipsis. A screenshot is saved.
TEST_F(RecordViewTest, RecordSetupShowsEveryZoneWholeInsideItsWindow) {
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  ArmRecordTrack(1, kSourceDeviceLeft, 1);
  Working.sessionBits = 24;
  RecordPacking = 3;
  RECT client = {};
  COLORREF titleBand = 0;
  {
    WindowDriver user([] { return RecordSetupPopupWindow(); }, [&](HWND w) {
      Sleep(300);
      GetClientRect(w, &client);
      titleBand = CaptureClient(w).At(client.right - 3, 3);
      SaveScreenshot("mt_record_setup");
      PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(OpenRecordSetup(), 1);
  }
  // The skin's background behind the white title, also when the window
  // opens again (the earlier tests opened it already).
  EXPECT_NE(titleBand, RGB(255, 255, 255));
  RecordSetupZone zones[32];
  const int n = RecordSetupZones(zones, 32);
  ASSERT_EQ(n, 4 + 3 + 5 * 3);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, RecordSetupFieldFont());
  int stereo = 0, mono = 0;
  for (int i = 0; i < n; i++) {
    const RecordSetupZone& z = zones[i];
    SCOPED_TRACE(std::string(z.button ? "button " : "field ") + std::to_string(i) + " \"" + z.text + "\"");
    RECT inside;
    IntersectRect(&inside, &z.rect, &client);
    EXPECT_TRUE(EqualRect(&inside, &z.rect)) << z.rect.left << "," << z.rect.top << "-" << z.rect.right << ","
                                             << z.rect.bottom << " in " << client.right << " x " << client.bottom;
    for (int j = i + 1; j < n; j++) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &z.rect, &zones[j].rect)) << "overlaps zone " << j;
    }
    stereo += std::string(z.text) == "Stereo";
    mono += std::string(z.text) == "Mono";
    if (z.button || (z.format & DT_PATH_ELLIPSIS)) continue;
    SIZE size = {};
    GetTextExtentPoint32A(dc, z.text, static_cast<int>(strlen(z.text)), &size);
    // Left-aligned texts keep a pixel before them; centred ones may take the plate's rim.
    const int room = z.rect.right - z.rect.left + ((z.format & DT_CENTER) ? 2 : -1);
    EXPECT_LE(size.cx, room) << "the text is " << size.cx << " pixels wide";
    EXPECT_LE(size.cy, z.rect.bottom - z.rect.top);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(stereo, 1);
  EXPECT_EQ(mono, 1);
  for (const char* bitmap : {"Audio_BMS_Btn_Bar_Y", "Audio_BMS_BkPlate_01", "Audio_BMS_BkPlate_02"})
    for (int i = 0; i < n; i++) EXPECT_GE(Skin(SkinIndex(bitmap)).width, zones[i].rect.right) << bitmap;
  Working.sessionBits = 16;
  RecordPacking = 2;
}

// The Record-Remote Transport in the default window layout shows its whole
// face: every button, pressed image and zone lies inside its client area.
TEST_F(RecordViewTest, TheDefaultLayoutShowsTheWholeRecordRemoteTransport) {
  ASSERT_NO_FATAL_FAILURE(CreateRemote());
  SetDefaultStartupLayout(0);
  RecallFKeyLayout(0, true);
  ShowRecordRemoteTransport();
  Pump(20);
  RECT client = {};
  GetClientRect(Views.recordRemote, &client);
  SaveScreenshot("record_remote_transport");
  const SkinBitmap& face = Skin(SkinIndex("Audio_Record_Remote"));
  EXPECT_GE(client.right, face.width);
  EXPECT_GE(client.bottom, face.height);
  // Hit and pressed-image rectangles of the face.
  const RECT zones[] = {{10, 8, 49, 28},   {53, 8, 101, 28},  {105, 11, 200, 25}, {15, 41, 83, 79},
                        {89, 41, 157, 79}, {163, 41, 231, 79}, {237, 41, 305, 79}};
  for (const RECT& z : zones) {
    RECT inside;
    IntersectRect(&inside, &z, &client);
    EXPECT_TRUE(EqualRect(&inside, &z)) << z.left << "," << z.top << "-" << z.right << "," << z.bottom << " in "
                                        << client.right << " x " << client.bottom;
  }
  DestroyRecordRemoteTransport();
}

TEST_F(RecordViewTest, TheWheelAndTheArrowKeysScrollTheColumns) {
  for (int t = 0; t < 3; t++) ArmRecordTrack(t, -1, -1);
  // Sized down to one column by the frame's edge.
  RECT w;
  GetWindowRect(Views.record, &w);
  RECT sizing = {w.left, w.top, w.left + ColumnWidth() + 20, w.bottom};
  SendMessageA(Views.record, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&sizing));
  SetWindowPos(Views.record, nullptr, sizing.left, sizing.top, sizing.right - sizing.left, sizing.bottom - sizing.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(Views.record, &client);
  ASSERT_EQ(client.right, ColumnWidth());
  EXPECT_EQ(RecordFirstMeterShown, 0);
  SendMessageA(Views.record, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(RecordFirstMeterShown, 1);
  SendMessageA(Views.record, WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(RecordFirstMeterShown, 2);
  SendMessageA(Views.record, WM_KEYDOWN, VK_RIGHT, 1);   // the last column is shown
  EXPECT_EQ(RecordFirstMeterShown, 2);
  SendMessageA(Views.record, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);   // forward: left
  EXPECT_EQ(RecordFirstMeterShown, 1);
  // A disarm while scrolled scrolls one column back.
  DisarmRecordTrack(2);
  EXPECT_EQ(RecordFirstMeterShown, 0);
}

TEST_F(RecordViewTest, TheReTakeMenuOffersCutsOnlyAfterATakeAndTogglesMultiTakeLoop) {
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  RecordTransport.retakeAvailable = 0;
  const int before = MultiTakeSettings.loopRecord;
  Choices = {10003};
  ReTakeMenu(-1);
  EXPECT_EQ(Offered[10000], "ReTake To Last Record Position\t{Backspace}");
  EXPECT_EQ(Offered[10001], "ReTake To Current MT Cursor Position\t{Shift-Backspace}");
  EXPECT_TRUE(GreyedSeen[10000] && GreyedSeen[10001]);
  EXPECT_FALSE(GreyedSeen[10002]);
  EXPECT_EQ(Offered[10005], "Multi-Take Loop Record Count\t" + std::to_string(MultiTakeSettings.loopCount));
  EXPECT_EQ(MultiTakeSettings.loopRecord, before ? 0 : 1);
  Choices = {0};
  ReTakeMenu(-1);
  EXPECT_EQ(CheckedSeen[10003], MultiTakeSettings.loopRecord != 0);
  RecordTransport.retakeAvailable = 1;
  ReTakeMenu(-1);
  EXPECT_FALSE(GreyedSeen[10000] || GreyedSeen[10001]);
  // Not while a run plays.
  Offered.clear();
  CurrentEngineState = kEngineMtPlay;
  ReTakeMenu(-1);
  EXPECT_TRUE(Offered.empty());
  CurrentEngineState = kEngineIdle;
  if (MultiTakeSettings.loopRecord != before) ToggleMultiTakeLoopRecord();
}

}  // namespace

// Context help over the Record view and the Record-Remote Transport: the
// pointer on a zone their clicks take frames that zone with its entry.
TEST_F(RecordViewTest, ContextHelpFramesTheZonesTheClicksTake) {
  ArmRecordTrack(0, kSourceDeviceStereo, 0);
  ArmRecordTrack(2, kSourceDeviceLeft, 1);
  ASSERT_NO_FATAL_FAILURE(CreateRemote());
  ShowRecordRemoteTransport();
  // Apart, so that neither covers the other.
  SetWindowPos(Views.record, HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(Views.recordRemote, HWND_TOPMOST, 700, 100, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  Pump(20);
  const int cw = ColumnWidth(), t = Title();
  struct Case { HWND* window; POINT at; const char* name; RECT framed; } cases[] = {
      {&Views.record, {30, t + 20}, "Record Track Zone", {12, t + 12, 55, t + 28}},
      {&Views.record, {cw + 30, t + 65}, "Record Input Zone", {cw + 12, t + 58, cw + 55, t + 73}},
      {&Views.record, {cw + 36, t + 200}, "Record Meter Zone", {cw + 30, t + 104, cw + 42, t + 372}},
      {&Views.record, {cw + 60, t + 90}, "-", {-1, -1, -1, -1}},
      {&Views.record, {20, t / 2}, "Record TitleBar", {0, 0, 0, 0}},
      {&Views.recordRemote, {40, 55}, "Record Remote Stop Button", {15, 41, 78, 73}},
      {&Views.recordRemote, {120, 55}, "Record Remote SRP Button", {89, 41, 152, 73}},
      {&Views.recordRemote, {190, 55}, "Record Remote Record Button", {163, 41, 226, 73}},
      {&Views.recordRemote, {270, 55}, "Record Remote Record/Ready Button", {237, 41, 300, 73}},
      {&Views.recordRemote, {150, 18}, "Record Remote Retake Zone", {105, 11, 200, 25}},
      {&Views.recordRemote, {70, 18}, "Record Remote Setup Zone", {53, 8, 101, 28}},
      {&Views.recordRemote, {30, 18}, "-", {-1, -1, -1, -1}},   // the title zone
  };
  {
    ContextHelpPointer help;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      RECT framed = {};
      EXPECT_EQ(help.NameAt(*c.window, c.at, &framed), c.name);
      if (c.framed.right > 0)
        EXPECT_TRUE(EqualRect(&framed, &c.framed)) << framed.left << "," << framed.top << "-" << framed.right << ","
                                                   << framed.bottom;
    }
  }
  DestroyRecordRemoteTransport();
}
