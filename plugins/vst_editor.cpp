// The VST editor frames: one window of the class Ulbrim_VstPropertyPage per
// instance slot, a title strip drawn from the skin (bypass, plug-in name,
// inputs and outputs, channel strip name, options, close) over a child of
// the same class in which the plug-in opens its editor; the options menu
// with the soft synth's MIDI-in port and multi-outs, disabling, the
// plug-in's programs, presets, the always-on-top status and the latency
// override; a 50 ms timer for the editor's idle calls.
// User-interface thread; the bypass button is also drawn from the automation
// codes through the frame's kept device context.
#include "plugins/vst_host.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/midi_calls.h"
#include "plugins/fx_dispatch.h"
#include "session/track_layout.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"

namespace {
// Gives every plug-in slot an editor window and drives it from opening to closing. OpenVstEditor
// makes a popup frame and a child of the same window class, lets the effect open its editor in the
// child, and sizes the frame from the rectangle the effect reports. The window procedure finds the
// slot through a number kept with the frame and passes on paint, timer and mouse messages; clicks
// are tested against fixed strip zones shifted by the slot's stripOffset. All of it works on the
// shared VstInstances records, whose window handles last until CloseVstEditor, which also
// remembers the position.
const char kFrameClass[] = "Ulbrim_VstPropertyPage";
constexpr UINT kIdleMilliseconds = 50;

// The strip bitmaps' indices are worked out at compile time, and the assert stops the build if one
// comes out negative, so a wrong name cannot reach Skin() at run time.
constexpr int kSkinClient = SkinIndex("Audio_DirX_PropPage_Client_Y");
constexpr int kSkinStrip = SkinIndex("Audio_DirX_PropPage_Btn_Bar_Y");
constexpr int kSkinBypass = SkinIndex("Audio_DirX_PropPage_Bypass");
static_assert(kSkinClient >= 0 && kSkinStrip >= 0 && kSkinBypass >= 0, "the editor strip's skin bitmaps");

// Title-strip zones, in strip coordinates (moved right by the strip offset).
const RECT kBypassZone = {4, 6, 20, 33};
const RECT kNameZone = {28, 11, 236, 30};
const RECT kPinsZone = {241, 11, 275, 30};
const RECT kStripNameZone = {284, 11, 326, 30};
const RECT kOptionsZone = {342, 8, 374, 34};
const RECT kCloseZone = {376, 4, 398, 16};

enum OptionsMenuId : UINT {
  kIdMidiInPort = 17600, kIdMultiOuts = 17602, kIdBuiltInPresets = 17604, kIdLoadPreset = 17606,
  kIdSavePreset = 17608, kIdOnTop = 17610, kIdDisable = 17612, kIdLatencyOverride = 17614,
  kIdLatencyValue = 17616, kIdFirstProgram = 17720,
};
// The submenus count up from this id: "None" is 10000 and port or output item n is 10001 + n, so
// port 3 comes back as 10004. A cancelled menu returns 0, which is why a result below kIdNone
// means nothing was chosen.
constexpr UINT kIdNone = 10000;
constexpr int kMostPrograms = 270;

int StripWidth() { return Skin(kSkinStrip).width > 0 ? Skin(kSkinStrip).width : 400; }
int StripHeight() { return Skin(kSkinStrip).height > 0 ? Skin(kSkinStrip).height : 34; }

// Returns the slot only if that slot names this very window as its frame. Extra window bytes start
// at zero, so the child and a frame still inside CreateWindowExA both read slot 0; comparing the
// handles keeps their messages from being taken for slot 0's.
int SlotOfFrame(HWND w) {
  const LONG s = GetWindowLongA(w, 0);
  return s >= 0 && s < kVstSlots && VstInstances[s].frame == w ? (int)s : -1;
}

int TrackMenu(HMENU menu, int x, int y, HWND owner) {
  return TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
}

// Tracks a menu of this window with the program's popup flag set; the
// mouse messages it leaves are dropped.
int RunMenu(HMENU menu, int x, int y, HWND owner) {
  Shell.popupMenuActive = 1;
  const int id = VstTrackPopupMenu(menu, x, y, owner);
  Shell.popupMenuActive = 0;
  // The menu is used up here: callers build a new one for each call and must not touch the handle
  // afterwards.
  DestroyMenu(menu);
  FlushMouseMessages();
  return id;
}

// The last click of the frame in screen coordinates, moved right by dx.
POINT ClickOnScreen(int s, int dx) {
  POINT p = LastClickPoint;
  if (VstInstances[s].frame) ClientToScreen(VstInstances[s].frame, &p);
  p.x += dx;
  return p;
}
POINT CursorPlus(int d) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  p.x += d;
  p.y += d;
  return p;
}

bool EnsureFrameClass() {
  WNDCLASSA c = {};
  if (GetClassInfoA(GetModuleHandleA(nullptr), kFrameClass, &c)) return true;
  c.lpfnWndProc = VstEditorFrameWndProc;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = kFrameClass;
  c.cbWndExtra = 4;
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.hbrBackground = SkinBrushes.mainBackground;
  return RegisterClassA(&c) != 0;
}

// Turns a zero-based strip index into a label numbered within its group: channel 0 gives Trk 01,
// kFirstRtnTrack gives Rtn 01 and kFirstOutputTrack gives Out 01.
void StripName(int channel, char* out, size_t size) {
  if (channel < kFirstRtnTrack) std::snprintf(out, size, "Trk %02u", (unsigned)(channel + 1));
  else if (channel < kFirstOutputTrack) std::snprintf(out, size, "Rtn %02u", (unsigned)(channel - kFirstRtnTrack + 1));
  else std::snprintf(out, size, "Out %02u", (unsigned)(channel - kFirstOutputTrack + 1));
}

RECT Moved(const RECT& r, int dx) { return {r.left + dx, r.top, r.right + dx, r.bottom}; }

// Repaints the strip from the slot's state into the kept device context. The order matters:
// background tiles, then the strip, then the texts, and last the pressed bypass button and the red
// cross, which would be covered if drawn earlier.
void PaintVstTitleStrip(int s) {
  VstInstance& v = VstInstances[s];
  HDC dc = v.dc;
  if (!dc) return;
  RECT client;
  GetClientRect(v.frame, &client);
  {
    DcLock lock(dc);
    // A missing tile bitmap has width 0, which would never move x on; the client width is used
    // instead and gives a single pass.
    const int tile = Skin(kSkinClient).width > 0 ? Skin(kSkinClient).width : client.right;
    for (int x = 0; x < client.right; x += tile) CopySkinArea(dc, kSkinClient, x, 0, tile, Skin(kSkinClient).height, 0, 0);
    CopySkinArea(dc, kSkinStrip, v.stripOffset, 0, StripWidth(), StripHeight(), 0, 0);
    RECT r = Moved(kNameZone, v.stripOffset);
    if (v.plugIn >= 0 && v.plugIn < kFxMaxPlugIns)
      DrawTextA(dc, FxPlugInList.name[v.plugIn], -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    char text[32];
    std::snprintf(text, sizeof text, "%ui/%uo", (unsigned)(v.inputs < 0 ? 0 : v.inputs), (unsigned)(v.outputs < 0 ? 0 : v.outputs));
    r = Moved(kPinsZone, v.stripOffset);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    StripName(v.channel, text, sizeof text);
    r = Moved(kStripNameZone, v.stripOffset);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  if (v.currentBypass) DrawVstBypassButton(s, true);
  if (v.disabled) DrawRedCross(dc, &kOptionsZone, v.stripOffset, 0);
}

// Position of a frame w x h: remembered, else beside its owner, else
// centred on the screen; then kept on the screen.
void PlaceFrame(int s, HWND owner, int w, int h, int* x, int* y) {
  VstInstance& v = VstInstances[s];
  // A stored position of 0,0 counts as none, so a slot cleared to zeros gets a computed place.
  if (v.left != 0 || v.top != 0) {
    *x = v.left;
    *y = v.top;
  } else if (owner) {
    RECT o;
    GetWindowRect(owner, &o);
    *x = o.left + 40;
    *y = o.top + 40;
    ClampRectToMonitorHalf(nullptr, x, y, w, h);
  } else {
    *x = (Shell.screen.width - w) / 2;
    *y = (Shell.screen.height - h) / 2;
  }
  // Right and bottom are pulled in first, left and top last, so a frame larger than the screen
  // keeps its upper left corner visible: on a 1024 wide screen a 1200 wide frame gets x = -176,
  // then 0.
  if (*x + w > Shell.screen.width) *x = Shell.screen.width - w;
  if (*y + h > Shell.screen.height) *y = Shell.screen.height - h;
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
}

// Lists no port, the MIDI record devices and, if the module is loaded, its ports, then swaps the
// slot's port for the choice. Ports held by a slot are greyed, and that includes this slot's own,
// which is also ticked.
void ChooseVstMidiInPort(int s) {
  VstInstance& v = VstInstances[s];
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, kIdNone, "None");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  UINT devices = MidiCalls.inGetNumDevs ? MidiCalls.inGetNumDevs() : 0;
  if (devices > (UINT)kMidiRecordDevices) devices = kMidiRecordDevices;
  char text[128];
  for (UINT d = 0; d < devices; d++) {
    MIDIINCAPSA caps = {};
    if (MidiCalls.inGetDevCaps(d, &caps, sizeof caps) != MMSYSERR_NOERROR) caps.szPname[0] = 0;
    caps.szPname[sizeof caps.szPname - 1] = 0;
    std::snprintf(text, sizeof text, "%02u: %s", d + 1, caps.szPname);
    AppendMenuA(m, MF_STRING, kIdNone + 1 + d, text);
  }
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  if (MidiModuleLoaded())
    for (int p = kVstModulePortBase + 1; p <= kVstModulePortBase + kMidiModulePorts; p++) {
      const char* name = MidiModulePortName(p - kVstModulePortBase - 1);
      if (name[0]) std::snprintf(text, sizeof text, "%02u: %s", (unsigned)p, name);
      else std::snprintf(text, sizeof text, "%02u: ZUQ Virtual Port %02u", (unsigned)p, (unsigned)(p - kVstModulePortBase));
      AppendMenuA(m, MF_STRING, kIdNone + p, text);
    }
  CheckMenuItem(m, v.midiPort == kVstNoMidiPort ? kIdNone : kIdNone + 1 + v.midiPort, MF_BYCOMMAND | MF_CHECKED);
  for (int port = 0; port < kMidiRecordDevices; port++)
    if (VstMidiPortTaken(port, -1)) EnableMenuItem(m, kIdNone + 1 + port, MF_BYCOMMAND | MF_GRAYED);
  for (int port = kVstModulePortBase; port < kVstModulePortBase + kMidiModulePorts; port++)
    if (VstMidiPortTaken(port, -1)) EnableMenuItem(m, kIdNone + 1 + port, MF_BYCOMMAND | MF_GRAYED);
  const POINT at = CursorPlus(10);
  const int id = RunMenu(m, at.x, at.y, v.frame);
  if (id < (int)kIdNone) return;
  // The old port is closed before the new one is opened, because OpenVstMidiPort overwrites
  // midiPort, and the close needs the old value to know which device to let go.
  CloseVstMidiPort(s);
  if (id != (int)kIdNone) OpenVstMidiPort(s, id - (int)kIdNone - 1);
}

// The menu is rebuilt and shown again after each toggle, so several outputs can be set in one go.
// Cancelling leaves the loop; None clears the extra outputs and leaves it too.
void AssignVstMultiOuts(int s) {
  VstInstance& v = VstInstances[s];
  for (;;) {
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, kIdNone, "None");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    const int items = VstOutputItemCount(s);
    for (int k = 0; k < items; k++) {
      const int c = VstOutputItemChannel(s, k);
      // An item is a pair only when a next channel exists. For a synth on channel 4, item 1
      // starting at output 2 reads Out 3/4 and MT Track 6, as both labels count from one.
      const bool pair = v.outputStereo[c] && c + 1 < (v.outputs < kVstMaxChannels ? v.outputs : kVstMaxChannels);
      char text[64];
      if (pair) std::snprintf(text, sizeof text, "Out %u/%u: \tTo MT Track %u", c + 1, c + 2, (unsigned)(v.channel + 1 + k));
      else std::snprintf(text, sizeof text, "Out %u: \tTo MT Track %u", c + 1, (unsigned)(v.channel + 1 + k));
      UINT flags = MF_STRING;
      if (k == 0) flags |= MF_CHECKED | MF_GRAYED;
      else {
        if (v.outputEnabled[c]) flags |= MF_CHECKED;
        // An item whose track would lie past the input tracks has no track to feed.
        if (!VstOutputItemRoutable(s, k)) flags |= MF_GRAYED;
      }
      AppendMenuA(m, flags, kIdNone + 1 + k, text);
    }
    const POINT at = CursorPlus(10);
    const int id = RunMenu(m, at.x, at.y, v.frame);
    if (id < (int)kIdNone) return;
    if (id == (int)kIdNone) {
      ClearVstMultiOuts(s);
      return;
    }
    const int k = id - (int)kIdNone - 1;
    if (k < 1 || !VstOutputItemRoutable(s, k)) continue;
    SetVstOutputItem(s, k, !v.outputEnabled[VstOutputItemChannel(s, k)]);
  }
}

// Asks the effect for program names by index, which leaves its current program alone, and lists at
// most kMostPrograms of them. An effect without programs gets no menu.
void ShowVstProgramsMenu(int s) {
  VstInstance& v = VstInstances[s];
  int n = v.effect ? v.effect->numPrograms : 0;
  if (n <= 0) return;
  if (n > kMostPrograms) n = kMostPrograms;
  const intptr_t current = VstDispatch(s, effGetProgram);
  HMENU m = CreatePopupMenu();
  for (int i = 0; i < n; i++) {
    char name[264] = {};
    VstDispatch(s, effGetProgramNameIndexed, i, -1, name);
    name[255] = 0;
    char text[300];
    std::snprintf(text, sizeof text, "Preset# %02u - %s", (unsigned)(i + 1), name[0] ? name : "Init");
    // A new column starts at each multiple of 32, so program 33 heads the second column and a long
    // list does not become one endless strip.
    UINT flags = MF_STRING | (i == current ? MF_CHECKED : 0) | (i > 0 && i % 32 == 0 ? MF_MENUBARBREAK : 0);
    AppendMenuA(m, flags, kIdFirstProgram + i, text);
  }
  const POINT at = ClickOnScreen(s, 4);
  const int id = RunMenu(m, at.x, at.y, v.frame);
  if (id >= (int)kIdFirstProgram && id < (int)kIdFirstProgram + n) VstDispatch(s, effSetProgram, 0, id - (int)kIdFirstProgram);
}

// Stores the typed number for LatencyToCut, held between 0 and kVstLatencyOverrideMax; text that
// is not a number reads as 0. Leaving the prompt other than with OK keeps the old value. The
// override switch is separate, so a value entered here cuts nothing until that is on.
void PromptVstLatencyValue(int s) {
  VstInstance& v = VstInstances[s];
  POINT p = CursorPlus(10);
  RECT r = TextEntryRectAt(p, 360, 80);
  std::snprintf(PopupTitle, sizeof PopupTitle, "Set Auto Latency Compensation Samples...");
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "(0 To 999999 Samples)");
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u", (unsigned)v.latencyOverrideValue);
  if (PromptTextEntry(&r, Shell.mainWindow, 6, false) != kTextEntryOk) return;
  long value = std::strtol(PopupEditText, nullptr, 10);
  if (value < 0) value = 0;
  if (value > kVstLatencyOverrideMax) value = kVstLatencyOverrideMax;
  v.latencyOverrideValue = (int32_t)value;
}

void ShowVstOptionsMenu(int s) {
  VstInstance& v = VstInstances[s];
  HMENU m = CreatePopupMenu();
  char reported[96], overridden[96];
  std::snprintf(reported, sizeof reported, "Override Auto Latency Compensation \t(Reported: %u Samples)",
                (unsigned)(v.effect && v.effect->initialDelay > 0 ? v.effect->initialDelay : 0));
  std::snprintf(overridden, sizeof overridden, "Override Auto Latency Compensation Value \t(New Value: %u Samples)",
                (unsigned)v.latencyOverrideValue);
  AppendMenuA(m, MF_STRING, kIdMidiInPort, "Set SoftSynth Midi-In Port\t=>>>");
  AppendMenuA(m, MF_STRING, kIdMultiOuts, "Assign SoftSynth Multi-Out Chans\t=>>>");
  AppendMenuA(m, MF_STRING | (v.disabled ? MF_CHECKED : 0), kIdDisable, "Disable SoftSynth");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, kIdBuiltInPresets, "Built-In Presets");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, kIdLoadPreset, "Load Kelvarion Presets");
  AppendMenuA(m, MF_STRING, kIdSavePreset, "Save Kelvarion Presets");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING | (v.onTopCancelled ? MF_CHECKED : 0), kIdOnTop, "Cancel 'Always OnTop' Status");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING | (v.latencyOverrideOn ? MF_CHECKED : 0), kIdLatencyOverride, reported);
  AppendMenuA(m, MF_STRING, kIdLatencyValue, overridden);
  const bool runs = !EngineIdle();
  // Port, outputs and disabling apply to soft synths and are offered only while the engine is
  // idle, since a running pass reads the same slot fields.
  if (!v.synth || runs)
    for (UINT id : {kIdMidiInPort, kIdMultiOuts, kIdDisable}) EnableMenuItem(m, id, MF_BYCOMMAND | MF_GRAYED);
  // Programs and presets stay available during live input but are greyed in the other running
  // states.
  if (runs && CurrentEngineState.load() != kEngineLiveInput)
    for (UINT id : {kIdBuiltInPresets, kIdLoadPreset, kIdSavePreset}) EnableMenuItem(m, id, MF_BYCOMMAND | MF_GRAYED);
  const POINT at = ClickOnScreen(s, 4);
  const int id = RunMenu(m, at.x, at.y, v.frame);
  switch (id) {
    case kIdMidiInPort: ChooseVstMidiInPort(s); break;
    case kIdMultiOuts: AssignVstMultiOuts(s); break;
    case kIdBuiltInPresets: ShowVstProgramsMenu(s); break;
    case kIdLoadPreset: LoadVstPreset(s); break;
    case kIdSavePreset: SaveVstPreset(s); break;
    case kIdOnTop:
      if (v.onTopCancelled) {
        v.onTopCancelled = 0;
        SetWindowPos(v.frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      } else {
        v.onTopCancelled = 1;
        SetWindowPos(v.frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        DropMainTopMost();
        RestoreTopMostPopups();
      }
      break;
    case kIdDisable:
      if (v.disabled) {
        v.disabled = 0;
        if (!v.dc) break;
        DcLock lock(v.dc);
        // Wipes the red cross by copying the strip's own pixels back. The source is in strip
        // coordinates, the target is shifted by stripOffset, and the + 1 takes in the zone's right
        // and bottom edges: 342 to 374 is 33 pixels wide.
        CopySkinArea(v.dc, kSkinStrip, kOptionsZone.left + v.stripOffset, kOptionsZone.top,
                     kOptionsZone.right - kOptionsZone.left + 1, kOptionsZone.bottom - kOptionsZone.top + 1,
                     kOptionsZone.left, kOptionsZone.top);
      } else {
        v.disabled = 1;
        DrawRedCross(v.dc, &kOptionsZone, v.stripOffset, 0);
      }
      break;
    case kIdLatencyOverride: v.latencyOverrideOn = !v.latencyOverrideOn; break;
    case kIdLatencyValue: PromptVstLatencyValue(s); break;
    default: break;
  }
}

void VstTitleStripClick(int s) {
  VstInstance& v = VstInstances[s];
  const int dx = v.stripOffset;
  if (HitTestLastClick(&kCloseZone, dx, 0)) CloseVstEditor(s);
  else if (HitTestLastClick(&kOptionsZone, dx, 0)) ShowVstOptionsMenu(s);
  else if (HitTestLastClick(&kBypassZone, dx, 0)) ToggleVstBypass(s);
  else {
    BeginCaptionDrag(v.frame);
    RECT r;
    if (v.frame && GetWindowRect(v.frame, &r)) {
      v.left = r.left;
      v.top = r.top;
    }
    SetFocus(v.frame);
  }
}
}  // namespace

int (*VstTrackPopupMenu)(HMENU menu, int x, int y, HWND owner) = TrackMenu;

// Only draws and leaves the bypass values alone, so the automation codes can use it too. The
// raised state is the plain strip bitmap put back. With the editor closed there is no device
// context and nothing happens.
void DrawVstBypassButton(int s, bool pressed) {
  if (s < 0 || s >= kVstSlots) return;
  VstInstance& v = VstInstances[s];
  if (!v.dc) return;
  if (pressed) {
    PressButton(&kBypassZone, Skin(kSkinStrip).handle, Skin(kSkinBypass).handle, v.dc, v.frame, true, v.stripOffset, 0);
  } else {
    RedrawRectFromBitmap(&kBypassZone, Skin(kSkinStrip).handle, v.dc, v.stripOffset, 0);
  }
}

// Opens the editor of slot s, or brings it to the front if it is already visible. The owner serves
// only to place the window; the frame itself belongs to the main window.
void OpenVstEditor(FxPlugInNumber p, int s, HWND owner) {
  if (s < 0 || s >= kVstSlots) return;
  VstInstance& v = VstInstances[s];
  // The slot does not hold the plug-in the caller names. After a warning, whatever is there is
  // destroyed and the named one loaded. The channel must be set after DestroyVstInstance, which
  // resets it to -1, and instanceCount is raised to match the destroy that later lowers it.
  if (v.plugIn != p || !v.effect) {
    ShowWarning("Corrupted Data Settings For This PlugIn\nPlease Reset Parameters!");
    if (p < 0 || p >= kFxMaxPlugIns || FxPlugInList.kind[p] != kFxVst) return;
    if (v.plugIn != -1) DestroyVstInstance(s);
    v.channel = FxArg(kFxArgChannel);
    if (!LoadVstPlugIn(p, s)) return;
    v.plugIn = p;
    VstHost.instanceCount++;
  }
  if (!v.frame) {
    if (!EnsureFrameClass()) return;
    v.frame = CreateWindowExA(v.onTopCancelled ? 0 : WS_EX_TOPMOST, kFrameClass, "",
                              WS_POPUP | WS_CLIPCHILDREN | WS_DLGFRAME, 0, 0, 100, 100, Shell.mainWindow, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!v.frame) return;
    SetWindowLongA(v.frame, 0, s);
    v.dc = GetDC(v.frame);
    SetBkMode(v.dc, TRANSPARENT);
    SetTextAlign(v.dc, TA_LEFT);
    SetTextColor(v.dc, VstHost.titleText);
    if (Shell.smallFont) SelectObject(v.dc, Shell.smallFont);
  } else if (IsWindowVisible(v.frame)) {
    // A second opening just raises the window; going on would send effEditOpen to an editor that
    // is already open.
    SetWindowPos(v.frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ActivateView(v.frame);
    return;
  }
  if (!v.child) {
    v.child = CreateWindowExA(0, kFrameClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, v.frame, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!v.child) return;
  }
  // The effect gets its parent window before it is asked for its size, since some effects know the
  // size only once they are open. The rectangle belongs to the effect, so it is read here and not
  // freed.
  VstDispatch(s, effEditOpen, 0, 0, v.child);
  VstEditorRect* rect = nullptr;
  VstDispatch(s, effEditGetRect, 0, 0, &rect);
  v.editorWidth = rect ? rect->right - rect->left : 0;
  v.editorHeight = rect ? rect->bottom - rect->top : 0;
  if (v.editorWidth < 0) v.editorWidth = 0;
  if (v.editorHeight < 0) v.editorHeight = 0;
  const int strip = StripWidth();
  // The frame takes the width of the wider of editor and strip, and the narrower one is centred. A
  // 600 wide editor over a 400 wide strip gives W = 600 and stripOffset 100; a 300 wide one gives
  // offset 0 and puts the child at x = 50.
  const int W = v.editorWidth > strip ? v.editorWidth : strip;
  v.stripOffset = (W - strip) / 2;
  const int w = W + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int h = StripHeight() + v.editorHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME);
  int x = 0, y = 0;
  PlaceFrame(s, owner, w, h, &x, &y);
  MoveWindow(v.frame, x, y, w, h, FALSE);
  MoveWindow(v.child, v.editorWidth < strip ? (strip - v.editorWidth) / 2 : 0, StripHeight(), v.editorWidth,
             v.editorHeight, FALSE);
  ShowWindow(v.frame, SW_SHOWNA);
  UpdateWindow(v.frame);
  // The slot number doubles as the timer id, so CloseVstEditor has to kill the same id. Each tick
  // sends effEditIdle to the effect.
  SetTimer(v.frame, (UINT_PTR)s, kIdleMilliseconds, nullptr);
}

// Keeps the position, then takes things down in order: the timer, then effEditClose while the
// effect's parent window still exists, then the device context and the windows. A slot without a
// frame is left alone, so a second call does nothing.
void CloseVstEditor(int s) {
  if (s < 0 || s >= kVstSlots) return;
  VstInstance& v = VstInstances[s];
  if (!v.frame) return;
  RECT r;
  if (GetWindowRect(v.frame, &r)) {
    v.left = r.left;
    v.top = r.top;
  }
  ShowWindow(v.frame, SW_HIDE);
  KillTimer(v.frame, (UINT_PTR)s);
  VstDispatch(s, effEditClose);
  if (v.dc) ReleaseDC(v.frame, v.dc);
  v.dc = nullptr;
  if (v.child) DestroyWindow(v.child);
  DestroyWindow(v.frame);
  v.child = v.frame = nullptr;
}

// Opens the editor of the first slot that listens to this port and does nothing if there is none.
// The given x and y count only for a slot with no remembered position.
void OpenVstEditorForMidiPort(int port, int x, int y) {
  for (int s = 0; s < kVstSlots; s++) {
    VstInstance& v = VstInstances[s];
    if (v.plugIn == -1 || v.midiPort != port) continue;
    if (v.left == 0 && v.top == 0) {
      v.left = x;
      v.top = y;
    }
    OpenVstEditor(v.plugIn, s, nullptr);
    return;
  }
}

HWND VstEditorWindow(int s) { return s >= 0 && s < kVstSlots ? VstInstances[s].frame : nullptr; }
bool VstEditorSkipsTopMost(int s) { return s >= 0 && s < kVstSlots && VstInstances[s].onTopCancelled; }

LRESULT CALLBACK VstEditorFrameWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const int s = SlotOfFrame(w);
  if (s < 0) return DefWindowProcA(w, m, wp, lp);   // the editor's container, or a frame being made
  VstInstance& v = VstInstances[s];
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // This pair just marks the window as painted; without it Windows would keep sending
      // WM_PAINT. The drawing itself goes to the slot's kept device context.
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      PaintVstTitleStrip(s);
      return 0;
    }
    case WM_CLOSE: CloseVstEditor(s); return 0;
    case WM_SETCURSOR: {
      if (RecordButtonDown()) return 1;
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(w, &p);
      if (LiveInputModeRunning() && p.y < StripHeight()) {
        SetCursor(Shell.cursors[kCursorLiveMode]);
        return 0;
      }
      break;
    }
    case WM_TIMER: VstDispatch(s, effEditIdle); return 0;
    case WM_LBUTTONDOWN:
      LastClickPoint = {(short)LOWORD(lp), (short)HIWORD(lp)};
      VstTitleStripClick(s);
      return 0;
    case WM_RBUTTONDOWN:
      LastClickPoint = {(short)LOWORD(lp), (short)HIWORD(lp)};
      if (HitTestLastClick(&kOptionsZone, v.stripOffset, 0)) ToggleLiveInputMode();
      else ToggleMtPlay(0);
      return 0;
    case WM_COMMAND: return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Finds the strip button under a client point and hands back its rectangle, already shifted by the
// slot's stripOffset. A window that is no editor frame, or a null one, gives kFrameZoneNone.
int VstFrameZoneAt(HWND window, POINT p, RECT* zone) {
  for (int s = 0; s < kVstSlots && window; s++) {
    const VstInstance& v = VstInstances[s];
    if (v.frame != window) continue;
    const struct { const RECT* rect; int zone; } zones[] = {
        {&kCloseZone, kFrameZoneVstClose}, {&kOptionsZone, kFrameZoneVstOptions}, {&kBypassZone, kFrameZoneVstBypass}};
    for (const auto& z : zones) {
      const RECT r = {z.rect->left + v.stripOffset, z.rect->top, z.rect->right + v.stripOffset, z.rect->bottom};
      if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) {
        if (zone) *zone = r;
        return z.zone;
      }
    }
    return kFrameZoneNone;
  }
  return kFrameZoneNone;
}
