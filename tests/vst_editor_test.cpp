// The VST editor frames under Xvfb with the program's skin: the frame and
// its title strip around the plug-in's own editor, the strip's buttons
// clicked, the options menu (read and chosen through the editor's menu
// seam) with the MIDI-in port, multi-outs, programs, disable, on-top and the
// latency override, and .vsp presets saved and loaded through the real
// file dialogs.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>
#include "engine/engine_state.h"
#include "engine/midi_devices.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "plugins/vst_host.h"
#include "session/session_format.h"
#include "shell/context_help.h"
#include "shell/context_help_texts.h"
#include "shell/little_endian.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "tests/support/midi_loopback.h"
#include "tests/support/plugin_test_setup.h"
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/window_driver.h"

namespace {

struct MenuItem {
  UINT id;
  std::string text;
  bool greyed, checked;
};

// The menus the editor shows, each read item by item; each answered with
// the next scripted choice (0 when none is left).
std::vector<std::vector<MenuItem>> ShownMenus;
std::deque<int> Choices;
int ScriptedMenu(HMENU menu, int, int, HWND) {
  std::vector<MenuItem> items;
  for (int i = 0; i < GetMenuItemCount(menu); i++) {
    char text[300] = {};
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    items.push_back({GetMenuItemID(menu, i), text, (state & MF_GRAYED) != 0, (state & MF_CHECKED) != 0});
  }
  ShownMenus.push_back(items);
  if (Choices.empty()) return 0;
  const int id = Choices.front();
  Choices.pop_front();
  return id;
}
const MenuItem* Item(const std::vector<MenuItem>& menu, UINT id) {
  for (const MenuItem& m : menu)
    if (m.id == id) return &m;
  return nullptr;
}

struct VstEditorTest : ::testing::Test {
  std::string folder;
  void SetUp() override {
    rendertest::PrepareRenderProcess();
    rendertest::ResetRenderSession();
    ASSERT_EQ(LoadTestSkinForViews(), kStartupOk);
    // A short folder: plug-in paths hold at most 127 characters.
    folder = FreshScratchFolder("v");
    std::snprintf(Shell.vstPresetFolder, sizeof Shell.vstPresetFolder, "%sVST_Presets\\", folder.c_str());
    CreateDirectoryA(Shell.vstPresetFolder, nullptr);
    SessionSampleRate = 44100;
    Working.sessionBits = 24;
    ShownMenus.clear();
    Choices.clear();
    VstTrackPopupMenu = ScriptedMenu;
  }
  void TearDown() override {
    ClearAllFxPatches();
    UnloadFxPlugIns();
    CurrentEngineState.store(0);
    VstTrackPopupMenu = [](HMENU m, int x, int y, HWND o) {
      return (int)TrackPopupMenu(m, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, o, nullptr);
    };
  }
  // Copies of the gain effect, or of the synth when the settings say "synth".
  int Install(const std::vector<std::pair<std::string, std::string>>& copies, const std::string& module = "") {
    std::vector<VstPlugInCopy> c;
    for (const auto& [file, settings] : copies)
      c.push_back({file, settings, settings.find("synth") != std::string::npos ? "test_vst_synth.dll" : "test_vst_gain.dll"});
    return InstallVstPlugIns(folder, c, module);
  }
  std::string LogOf(const std::string& file) { return VstPlugInLog(folder, file); }
  FxPlugInNumber Listed(const char* name) { return ListedPlugIn(name); }
  int Add(int kind, int channel, FxPlugInNumber p) { return AddPlugInToPatch(kind, channel, p); }
  // The editor through the dispatch layer, as the patch windows open it.
  HWND Open(FxPlugInNumber p, int slot, int channel) {
    OpenFxEditor(p, slot, channel, nullptr, 0);
    rendertest::Pump(100);
    return VstEditorWindow(slot);
  }
  // A left click on the title strip at x, y (strip coordinates).
  void Click(int slot, int x, int y) {
    HWND f = VstEditorWindow(slot);
    ASSERT_NE(f, nullptr);
    SendMessageA(f, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + VstInstances[slot].stripOffset, y));
    if (IsWindow(f)) SendMessageA(f, WM_LBUTTONUP, 0, MAKELPARAM(x + VstInstances[slot].stripOffset, y));
  }
  void ChooseOption(int slot, std::initializer_list<int> ids) {
    Choices.assign(ids.begin(), ids.end());
    Click(slot, 358, 20);
  }
};

int PixelsOfColour(HWND w, RECT r, COLORREF c) {
  HDC dc = GetDC(w);
  int n = 0;
  for (int y = r.top; y < r.bottom; y++)
    for (int x = r.left; x < r.right; x++)
      if (GetPixel(dc, x, y) == c) n++;
  ReleaseDC(w, dc);
  return n;
}

// An editor narrower than the strip sits centred under it, a wider one at
// the left with the strip centred over it; the strip names the plug-in, its
// pins and its channel; a second opening brings the frame up instead of a
// second one; the close button closes it and the next opening comes back
// where it was.
TEST_F(VstEditorTest, TheEditorOpensInTheFrameUnderItsTitleStrip) {
  ASSERT_EQ(Install({{"Narrow.dll", "editor 120 80\n"}, {"Wide.dll", "editor 600 90\n"}}), 0);
  const FxPlugInNumber narrow = Listed("Narrow"), wide = Listed("Wide");
  const int a = Add(kFxPrePatch, 3, narrow), b = Add(kFxPostPatch, 31, wide);
  ASSERT_TRUE(a >= 0 && b >= 0);
  HWND f = Open(narrow, a, 3);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(IsWindowVisible(f));
  EXPECT_EQ(WindowClass(f), "Ulbrim_VstPropertyPage");
  EXPECT_TRUE(GetWindowLongA(f, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const int strip = Skin(SkinIndex("Audio_DirX_PropPage_Btn_Bar_Y")).width;
  const int stripHeight = Skin(SkinIndex("Audio_DirX_PropPage_Btn_Bar_Y")).height;
  ASSERT_GE(strip, 400) << "the strip holds every zone up to the close button";
  RECT c;
  GetClientRect(f, &c);
  EXPECT_EQ(c.right, strip);
  EXPECT_EQ(c.bottom, stripHeight + 80);
  HWND child = VstInstances[a].child;
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, f, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, (strip - 120) / 2);
  EXPECT_EQ(r.top, stripHeight);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_NE(FindWindowExA(child, nullptr, "TestVstEditorPanel", nullptr), nullptr);
  // The strip's texts in the title colour: name, "2i/2o", "Trk 04".
  RedrawWindow(f, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GT(PixelsOfColour(f, {28, 11, 236, 30}, RGB(190, 255, 190)), 10);
  EXPECT_GT(PixelsOfColour(f, {241, 11, 275, 30}, RGB(190, 255, 190)), 10);
  EXPECT_GT(PixelsOfColour(f, {284, 11, 326, 30}, RGB(190, 255, 190)), 10);
  EXPECT_TRUE(rendertest::PumpUntil([&] { return LogOf("Narrow.dll").find("edit idle") != std::string::npos; }, 3000));

  HWND g = Open(wide, b, 31);
  GetClientRect(g, &c);
  EXPECT_EQ(c.right, 600);
  EXPECT_EQ(VstInstances[b].stripOffset, (600 - strip) / 2);
  GetWindowRect(VstInstances[b].child, &r);
  MapWindowPoints(nullptr, g, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 0);

  EXPECT_EQ(Open(narrow, a, 3), f);
  std::string log = LogOf("Narrow.dll");
  EXPECT_EQ(log.find("edit open"), log.rfind("edit open")) << log;
  MoveWindow(f, 123, 77, c.right, c.bottom, FALSE);
  RECT placed;
  GetWindowRect(f, &placed);
  Click(a, 380, 8);   // close
  EXPECT_EQ(VstEditorWindow(a), nullptr);
  EXPECT_FALSE(IsWindow(f));
  EXPECT_NE(LogOf("Narrow.dll").find("edit close"), std::string::npos);
  f = Open(narrow, a, 3);
  GetWindowRect(f, &r);
  EXPECT_EQ(r.left, placed.left);
  EXPECT_EQ(r.top, placed.top);
}

// A skin change redraws the open frame: its strip is drawn again from the
// new bitmaps.
TEST_F(VstEditorTest, ASkinChangeRedrawsTheOpenFrame) {
  ASSERT_EQ(Install({{"Gain.dll", ""}}), 0);
  const int s = Add(kFxPrePatch, 0, Listed("Gain"));
  HWND f = Open(Listed("Gain"), s, 0);
  ASSERT_NE(f, nullptr);
  rendertest::Pump(100);
  ValidateRect(f, nullptr);
  ASSERT_FALSE(GetUpdateRect(f, nullptr, FALSE));
  OpenShadesFile(true);   // Reset To Original Vintage
  EXPECT_TRUE(GetUpdateRect(f, nullptr, FALSE));
}

// The bypass button toggles the instance's bypass and draws itself pressed.
TEST_F(VstEditorTest, TheBypassButtonBypassesTheInstance) {
  ASSERT_EQ(Install({{"Gain.dll", ""}}), 0);
  const int s = Add(kFxPrePatch, 0, Listed("Gain"));
  ASSERT_NE(Open(Listed("Gain"), s, 0), nullptr);
  Click(s, 10, 20);
  EXPECT_EQ(VstInstances[s].currentBypass, 1);
  EXPECT_EQ(VstInstances[s].processingBypass, 1);
  EXPECT_EQ(VstInstances[s].manualBypass, 1);
  EXPECT_EQ(FxInstanceManualBypass(Listed("Gain"), s), 1);
  Click(s, 10, 20);
  EXPECT_EQ(VstInstances[s].manualBypass, 0);
}

// Context help takes the title strip's zones as the frame's own clicks take
// them, under the plug-ins' help topic.
TEST_F(VstEditorTest, ContextHelpTakesTheTitleStripsZones) {
  ASSERT_EQ(Install({{"Gain.dll", ""}}), 0);
  const int s = Add(kFxPrePatch, 0, Listed("Gain"));
  HWND frame = Open(Listed("Gain"), s, 0);
  ASSERT_NE(frame, nullptr);
  const int off = VstInstances[s].stripOffset;
  struct Case { int x, y, zone; } cases[] = {
      {10, 20, kFrameZoneVstBypass}, {4, 6, kFrameZoneVstBypass}, {358, 20, kFrameZoneVstOptions},
      {390, 10, kFrameZoneVstClose}, {150, 20, kFrameZoneNone},
  };
  for (const Case& c : cases) {
    RECT r = {};
    const POINT p = {c.x + off, c.y};
    EXPECT_EQ(PlugInFrameZoneAt(frame, p, &r), c.zone) << c.x << "," << c.y;
    if (c.zone != kFrameZoneNone) EXPECT_TRUE(p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom);
  }
  EXPECT_TRUE(PlugInFrameHelpZone(frame, {358 + off, 20}));
  EXPECT_STREQ(HelpEntryOf(PendingHelpEntry()).name, "VST PlugIn Options Zone");
  EXPECT_EQ(HelpSectionOf(HelpEntryOf(kHelpVstOptions).section)->topic, std::string("::directx_vst_plug_ins.htm"));
  ClearHelpZone();
  EXPECT_FALSE(PlugInFrameHelpZone(frame, {150 + off, 20}));
}

// The options menu of an effect: the synth items greyed, the reported
// latency in its text; the latency prompt stores 0 for -5 and 999,999 as
// typed; while a MultiTrack play runs the presets are greyed, in Live Input
// Mode they stay.
TEST_F(VstEditorTest, TheOptionsMenuOfAnEffectAndTheLatencyOverride) {
  ASSERT_EQ(Install({{"Late.dll", "latency 1500\n"}}), 0);
  const int s = Add(kFxPrePatch, 0, Listed("Late"));
  ASSERT_NE(Open(Listed("Late"), s, 0), nullptr);
  ChooseOption(s, {0});
  ASSERT_EQ(ShownMenus.size(), 1u);
  const std::vector<MenuItem>& m = ShownMenus[0];
  for (UINT id : {17600u, 17602u, 17612u}) EXPECT_TRUE(Item(m, id) && Item(m, id)->greyed) << id;
  for (UINT id : {17604u, 17606u, 17608u, 17610u, 17614u, 17616u}) EXPECT_TRUE(Item(m, id) && !Item(m, id)->greyed) << id;
  EXPECT_EQ(Item(m, 17614)->text, "Override Auto Latency Compensation \t(Reported: 1500 Samples)");
  EXPECT_EQ(Item(m, 17616)->text, "Override Auto Latency Compensation Value \t(New Value: 0 Samples)");

  AutoAcceptTextEntries = false;   // typed below
  for (const auto& [typed, stored] : std::vector<std::pair<const char*, int>>{{"-5", 0}, {"999999", 999999}, {"1500", 1500}}) {
    WindowDriver typing([] { return TextEntryEditWindow(); }, [&](HWND edit) {
      PostMessageA(edit, EM_SETSEL, 0, -1);
      TypeChars(edit, typed);
      PostKey(edit, VK_RETURN);
    });
    VstInstances[s].latencyOverrideValue = 77;
    ChooseOption(s, {17616});
    EXPECT_EQ(VstInstances[s].latencyOverrideValue, stored) << typed;
  }
  AutoAcceptTextEntries = true;
  ChooseOption(s, {17614});
  EXPECT_EQ(VstInstances[s].latencyOverrideOn, 1);
  ChooseOption(s, {0});
  EXPECT_TRUE(Item(ShownMenus.back(), 17614)->checked);

  CurrentEngineState.store(kEngineMtPlay);
  ChooseOption(s, {0});
  for (UINT id : {17604u, 17606u, 17608u}) EXPECT_TRUE(Item(ShownMenus.back(), id)->greyed) << id;
  CurrentEngineState.store(kEngineLiveInput);
  ChooseOption(s, {0});
  for (UINT id : {17604u, 17606u, 17608u}) EXPECT_FALSE(Item(ShownMenus.back(), id)->greyed) << id;
  CurrentEngineState.store(0);

  // On-top cancelled and back.
  ChooseOption(s, {17610});
  EXPECT_FALSE(GetWindowLongA(VstEditorWindow(s), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(VstEditorSkipsTopMost(s));
  ChooseOption(s, {17610});
  EXPECT_TRUE(GetWindowLongA(VstEditorWindow(s), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// The programs menu: one item a program, "Init" for an empty name, the
// current one checked; a choice selects it.
TEST_F(VstEditorTest, TheBuiltInPresetsListThePluginsPrograms) {
  ASSERT_EQ(Install({{"Gain.dll", ""}}), 0);
  const int s = Add(kFxPrePatch, 0, Listed("Gain"));
  ASSERT_NE(Open(Listed("Gain"), s, 0), nullptr);
  ChooseOption(s, {17604, 17722});
  ASSERT_EQ(ShownMenus.size(), 2u);
  const std::vector<MenuItem>& programs = ShownMenus[1];
  ASSERT_EQ(programs.size(), 3u);
  EXPECT_EQ(programs[0].text, "Preset# 01 - Alpha");
  EXPECT_TRUE(programs[0].checked);
  EXPECT_EQ(programs[1].text, "Preset# 02 - Init");
  EXPECT_EQ(programs[2].text, "Preset# 03 - Gamma");
  EXPECT_EQ(VstDispatch(s, effGetProgram), 2);
}

// A synth's MIDI-in port menu lists the record inputs and the module's
// ports; a port another synth holds is greyed; its multi-out menu offers
// each output item to the track it would feed, and "None" takes every
// route but the main output away; disabling draws the cross.
TEST_F(VstEditorTest, ASynthsPortAndMultiOutMenus) {
  MidiLoopback::Install();
  OpenMidiDevices();
  ASSERT_EQ(Install({{"Clicks.dll", "synth 1\noutputs 5\n"}, {"Other.dll", "synth 1\n"}}, "portname 0 Piano\n"), 0);
  const FxPlugInNumber clicks = Listed("Clicks");
  const int s = Add(kFxPrePatch, 2, clicks), t = Add(kFxPrePatch, 9, Listed("Other"));
  ASSERT_TRUE(s >= 0 && t >= 0);
  OpenVstMidiPort(t, 1);
  ASSERT_NE(Open(clicks, s, 2), nullptr);
  ChooseOption(s, {17600, 10001});
  ASSERT_EQ(ShownMenus.size(), 2u);
  const std::vector<MenuItem>& ports = ShownMenus[1];
  EXPECT_TRUE(Item(ports, 10000) && Item(ports, 10000)->checked);
  ASSERT_TRUE(Item(ports, 10001));
  EXPECT_EQ(Item(ports, 10001)->text, "01: Loop In 1");
  EXPECT_TRUE(Item(ports, 10002)->greyed);   // the other synth's
  EXPECT_EQ(Item(ports, 10101)->text, "101: Piano");
  EXPECT_EQ(Item(ports, 10102)->text, "102: ZUQ Virtual Port 02");
  EXPECT_EQ(VstInstances[s].midiPort, 0);
  EXPECT_TRUE(MidiLoopback::InputOpen(0));

  ShownMenus.clear();
  ChooseOption(s, {17602, 10002, 10003, 0});
  ASSERT_EQ(ShownMenus.size(), 4u);
  const std::vector<MenuItem>& outs = ShownMenus[1];
  ASSERT_EQ(outs.size(), 4u);
  EXPECT_EQ(outs[1].text, "Out 1/2: \tTo MT Track 3");
  EXPECT_TRUE(outs[1].checked && outs[1].greyed);
  EXPECT_EQ(outs[2].text, "Out 3/4: \tTo MT Track 4");
  EXPECT_EQ(outs[3].text, "Out 5: \tTo MT Track 5");
  EXPECT_TRUE(ShownMenus[3][2].checked && ShownMenus[3][3].checked);
  EXPECT_EQ(MultiOutRoute.output[3], 2);
  EXPECT_EQ(MultiOutRoute.stereo[3], 1);
  EXPECT_EQ(MultiOutRoute.output[4], 4);
  EXPECT_EQ(MultiOutRoute.stereo[4], 0);
  ChooseOption(s, {17602, 10000});
  EXPECT_EQ(MultiOutRoute.output[3], 0);
  EXPECT_EQ(MultiOutRoute.output[4], 0);
  EXPECT_EQ(VstInstances[s].outputEnabled[0], 1);
  EXPECT_EQ(VstInstances[s].outputEnabled[2], 0);

  ChooseOption(s, {17612});
  EXPECT_EQ(VstInstances[s].disabled, 1);
  RedrawWindow(VstEditorWindow(s), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const int off = VstInstances[s].stripOffset;
  EXPECT_GT(PixelsOfColour(VstEditorWindow(s), {342 + off, 8, 375 + off, 35}, RGB(255, 0, 0)), 10);
  EXPECT_FALSE(TrackSoftSynthFed(2));
  ClearAllFxPatches();
  CloseMidiDevices();
  MidiLoopback::Remove();
}

// A synth on a module port opens its editor from the module's host
// function 404 at the position it names.
TEST_F(VstEditorTest, TheModuleOpensTheEditorOfTheSynthOnItsPort) {
  ASSERT_EQ(Install({{"Clicks.dll", "synth 1\n"}}, "name M\n"), 0);
  const int s = Add(kFxPrePatch, 2, Listed("Clicks"));
  OpenVstMidiPort(s, 104);
  OpenVstEditorForMidiPort(103, 50, 60);
  EXPECT_EQ(VstEditorWindow(s), nullptr);
  OpenVstEditorForMidiPort(104, 50, 60);
  ASSERT_NE(VstEditorWindow(s), nullptr);
  RECT r;
  GetWindowRect(VstEditorWindow(s), &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
}

// Presets through the editor's options menu and the file dialogs: the file
// holds the header and the data; loaded again it sets the parameters and
// options back; a preset of another plug-in is refused.
TEST_F(VstEditorTest, PresetsRoundTripThroughTheOptionsMenu) {
  ASSERT_EQ(Install({{"My Gain!.dll", "params 5\n"}, {"Other.dll", ""}}), 0);
  const FxPlugInNumber p = Listed("My Gain!");
  const int s = Add(kFxPrePatch, 0, p), o = Add(kFxPrePatch, 1, Listed("Other"));
  ASSERT_NE(Open(p, s, 0), nullptr);
  AEffect* e = VstInstances[s].effect;
  e->setParameter(e, 0, 0.125f);
  e->setParameter(e, 4, 0.875f);
  VstDispatch(s, effSetProgram, 0, 1);
  VstInstances[s].latencyOverrideOn = 1;
  VstInstances[s].latencyOverrideValue = 321;
  const std::string presetFolder = std::string(Shell.vstPresetFolder) + "My Gain_\\";
  const std::string path = presetFolder + "soft.vsp";
  {
    WhenWindowShows dialog("Save Preset FileName", [&](HWND d) {
      TypeFileNameAndOk(d, path);
    });
    ChooseOption(s, {17608});
    dialog.Stop();
  }
  const std::string file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), 512u + 264 + 20);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(ReadLeInt32(b), 284);
  EXPECT_EQ(file.substr(16, 31), std::string("VST PRESET") + std::string(20, ' ') + '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 48)), "My Gain!");
  EXPECT_EQ(file.substr(176, 4), "KSMO");
  EXPECT_EQ(ReadLeInt32(b + 180), 3);
  EXPECT_EQ(ReadLeInt32(b + 188), 1);
  EXPECT_EQ(ReadLeInt32(b + 192), 321);
  EXPECT_EQ(file.substr(196, 4), "GRPC");
  EXPECT_EQ(ReadLeInt32(b + 200), 1);
  EXPECT_EQ(ReadLeInt32(b + 512 + 260), 5);

  e->setParameter(e, 0, 0.9f);
  VstDispatch(s, effSetProgram, 0, 0);
  VstInstances[s].latencyOverrideValue = 0;
  {
    WhenWindowShows dialog("Load Preset FileName", [&](HWND d) {
      TypeFileNameAndOk(d, path);
    });
    ChooseOption(s, {17606});
    dialog.Stop();
  }
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.125f);
  EXPECT_FLOAT_EQ(e->getParameter(e, 4), 0.875f);
  EXPECT_EQ(VstDispatch(s, effGetProgram), 1);
  EXPECT_EQ(VstInstances[s].latencyOverrideValue, 321);

  // Without 'GRPC' the current program is selected again.
  std::string noProgram = file;
  noProgram.replace(196, 4, std::string(4, '\0'));
  const std::string other = presetFolder + "noprogram.vsp";
  WriteWholeFile(other, noProgram);
  VstDispatch(s, effSetProgram, 0, 2);
  const size_t before = LogOf("My Gain!.dll").size();
  {
    WhenWindowShows dialog("Load Preset FileName", [&](HWND d) {
      TypeFileNameAndOk(d, other);
    });
    ChooseOption(s, {17606});
    dialog.Stop();
  }
  // The data's program (1) is set with its parameters, then selected again.
  const std::string loaded = LogOf("My Gain!.dll").substr(before);
  EXPECT_EQ(loaded.substr(loaded.size() - 14), "set program 1\n") << loaded;
  EXPECT_NE(loaded.find("set parameter 4 0.8750"), std::string::npos) << loaded;
  EXPECT_EQ(VstDispatch(s, effGetProgram), 1);

  // A damaged preset changes nothing, its latency override included: data
  // cut short of its stated size, a size beyond any buffer, more parameters
  // than the plug-in has, a name that differs in case.
  e->setParameter(e, 0, 0.5f);
  VstInstances[s].latencyOverrideValue = 0;
  std::string tooMany = file;
  WriteLe32(reinterpret_cast<uint8_t*>(&tooMany[512 + 260]), 7);
  std::string otherCase = file;
  otherCase.replace(48, 8, "MY GAIN!");
  struct Damage { const char* what; std::string bytes; const char* box; };
  for (const Damage& d : std::vector<Damage>{
           {"cut short", file.substr(0, file.size() - 10), "Trouble Reading File!"},
           {"size past the buffer", std::string("\xff\xff\xff\x7f") + file.substr(4), "Trouble Reading File!"},
           {"too many parameters", tooMany, "Incorrect Preset Data Format!"},
           {"the name in other case", otherCase, "Incorrect Preset Format For This PlugIn!"}}) {
    const char* what = d.what;
    const std::string& damaged = d.bytes;
    const std::string bad = presetFolder + "bad.vsp";
    WriteWholeFile(bad, damaged);
    MessageBoxCatcher boxes;
    WhenWindowShows dialog("Load Preset FileName", [&](HWND d) {
      TypeFileNameAndOk(d, bad);
    });
    ChooseOption(s, {17606});
    dialog.Stop();
    EXPECT_EQ(boxes.Last(), d.box) << what;
    EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.5f) << what;
    EXPECT_EQ(VstDispatch(s, effGetProgram), 1) << what;
    EXPECT_EQ(VstInstances[s].latencyOverrideValue, 0) << what;
  }

  // The other plug-in refuses it.
  ASSERT_NE(Open(Listed("Other"), o, 1), nullptr);
  MessageBoxCatcher boxes;
  {
    WhenWindowShows dialog("Load Preset FileName", [&](HWND d) {
      TypeFileNameAndOk(d, path);
    });
    ChooseOption(o, {17606});
    dialog.Stop();
  }
  EXPECT_EQ(boxes.Last(), "Incorrect Preset Format For This PlugIn!");
}

}  // namespace
