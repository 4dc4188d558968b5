// The modal "Build mix setup" window (class KELVARION_BUILDMIXSETUP): base
// name and its mono/stereo switch, rate, bits and dither menus, and four
// device rows on two pages with each slot's file name and mode; OK applies
// the edited copy to the Build Mix settings and prepares the output files.
// User-interface thread only.
#include "engine/build_mix_setup_window.h"
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/build_mix.h"
#include "engine/build_mix_writers.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/file_dialogs.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/string_helpers.h"
#include "shell/text_entry.h"

namespace {

constexpr char kClassName[] = "KELVARION_BUILDMIXSETUP";
constexpr int kWidth = 470, kHeight = 200;
// The fourth device row ends at 86 + 3 * 26 + 20 = 184. The window height of 200 also has to cover
// the frame.
constexpr int kDeviceRowsTop = 86, kDeviceRowStep = 26;

// Runs parallel to kRateItems: the same index gives the rate and its menu text. A new rate needs
// an entry in both, a new count in ChooseSetupRate and a higher kRateMenuCustom.
const uint32_t kRates[] = {11025, 22050, 32000, 44056, 44100, 44144, 47952, 48000, 48048, 88200, 96000, 176400, 192000};
const char* const kRateItems[] = {"11025", "22050", "32000", "44056 PullDn", "44100", "44144 PullUp", "47952 PullDn",
                                  "48000", "48048 PullUp", "88200", "96000", "176400", "192000"};
// The 13 rates take ids 18000 to 18012, so the custom entry follows directly at 18013.
constexpr UINT kRateMenuFirst = 18000, kRateMenuCustom = 18013;
// The bits ids overlap the rate ids. This works because each menu is run on its own and its id
// goes straight back to the function that built it.
constexpr UINT kBitsMenuFirst = 18010, kDitherMenuFirst = 18020;

// The state of the one setup window. The fields change only the edited copy; BuildMixSettings
// stays as it was until ApplyBuildMixSetup copies the record over.
struct SetupWindowState {
  HWND window;
  int mode;                        // 2 to files, 4 To Fx
  int firstRow;                    // 0 or 4
  // The result ShowBuildMixSetup returns: 1 unless OK went through.
  int cancel;
  // RunSetupPopupLoop watches this through a pointer and ends when it is set.
  int closed;
  BuildMixSettingsRecord edited;
};
SetupWindowState Setup;

// Reads the run record, so the caller has to fill BuildMixRun.slotUsed before it opens the window.
bool UsedSlot(int s) { return BuildMixRun.slotUsed[s] != 0; }
int UsedSlotCount() {
  int n = 0;
  for (int s = 0; s < kBuildMixSlots; s++) n += UsedSlot(s) ? 1 : 0;
  return n;
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void StripExtension(char* path) {
  char* dot = std::strrchr(path, '.');
  char* slash = std::strrchr(path, '\\');
  // A dot before the last backslash belongs to a folder: "C:\a.b\mix" stays whole, while
  // "C:\a.b\mix.wav" loses its ending.
  if (dot && (!slash || dot > slash)) *dot = 0;
}

void RebuildSlotNames(bool keepRemembered) {
  for (int s = 0; s < kBuildMixSlots; s++) {
    char name[MAX_PATH];
    // Names kept from an earlier build survive only in a build to file. In the HotTrack variant
    // they follow the rows, so they are always made afresh; an unused slot falls through and gets
    // an empty name.
    if (keepRemembered && Setup.edited.fileName[s][0] && UsedSlot(s) && BuildMixRun.hotTrackRow < 0) continue;
    BuildMixDefaultSlotName(s, Setup.edited.baseName, name);
    lstrcpynA(Setup.edited.fileName[s], name, MAX_PATH);
  }
}

void Redraw() {
  if (Setup.window) InvalidateRect(Setup.window, nullptr, TRUE);
}

// Any value other than 1 and 4 reads as Stereo; the toggles store 0 for it.
const char* ModeText(int32_t mode) { return mode == 1 ? "Mono" : mode == 4 ? "None" : "Stereo"; }

void DrawField(HDC dc, int zone, const char* text, UINT format, COLORREF colour) {
  RECT r = BuildMixSetupZoneRect(zone);
  HBRUSH b = CreateSolidBrush(RGB(40, 44, 52));
  FillRect(dc, &r, b);
  DeleteObject(b);
  FrameRect(dc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
  RECT inner = r;
  InflateRect(&inner, -4, 0);
  SetTextColor(dc, colour);
  char buffer[MAX_PATH];
  lstrcpynA(buffer, text, MAX_PATH);
  // DT_NOPREFIX keeps an ampersand in a file name visible instead of turning it into an underline.
  DrawTextA(dc, buffer, -1, &inner, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void Label(HDC dc, int x, int y, const char* text) {
  SetTextColor(dc, RGB(200, 200, 200));
  TextOutA(dc, x, y, text, (int)std::strlen(text));
}

// Draws from Setup.edited, so choices show at once although nothing is applied before OK.
void PaintBuildMixSetup(HDC dc) {
  RECT client;
  GetClientRect(Setup.window, &client);
  HBRUSH back = CreateSolidBrush(RGB(24, 26, 30));
  FillRect(dc, &client, back);
  DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  const char* title = Setup.mode == kBuildMixWindowFx ? "BuildMix To Fx Setup"
                      : BuildMixRun.hotTrackRow >= 0  ? "BuildMix To File / HotTrack Setup"
                                                      : "BuildMix To File Setup";
  Label(dc, 8, 4, title);
  const COLORREF bright = RGB(230, 230, 230), dim = RGB(110, 110, 110);
  DrawField(dc, kBmzPagePrevious, "<", DT_CENTER, bright);
  DrawField(dc, kBmzPageNext, ">", DT_CENTER, bright);
  DrawField(dc, kBmzCancel, "Cancel", DT_CENTER, bright);
  DrawField(dc, kBmzOk, "OK", DT_CENTER, bright);
  const BuildMixSettingsRecord& e = Setup.edited;
  const bool fx = Setup.mode == kBuildMixWindowFx;
  Label(dc, 8, 32, "Base");
  DrawField(dc, kBmzBaseName, fx ? "- - -" : e.baseName, DT_LEFT | DT_PATH_ELLIPSIS, bright);
  DrawField(dc, kBmzBaseMode, fx ? "- - -" : e.baseMono ? "Mono" : "Stereo", DT_CENTER, bright);
  char text[64];
  std::snprintf(text, sizeof text, "%u ", (unsigned)e.rate);
  Label(dc, 8, 58, "Rate");
  DrawField(dc, kBmzRate, text, DT_CENTER, bright);
  // Packing is shown only above 16 bits, where it makes a difference: 3 gives "(U)", other values
  // "(P)".
  if (e.bits > 16) std::snprintf(text, sizeof text, "%u%s", (unsigned)e.bits, e.packing == 3 ? " (U)" : " (P)");
  else std::snprintf(text, sizeof text, "%u", (unsigned)e.bits);
  DrawField(dc, kBmzBits, text, DT_CENTER, bright);
  static const char* const kDither[] = {"Off", "Type 1", "Type 2", "Type 3"};
  // A stored dither type outside 0 to 3 is shown as Off rather than used as an index.
  DrawField(dc, kBmzDither, kDither[e.ditherType >= 0 && e.ditherType <= 3 ? e.ditherType : 0], DT_CENTER, bright);
  for (int i = 0; i < 4; i++) {
    // On the second page firstRow is 4, so the rows show slots 4 to 7 as Dev 05 to Dev 08.
    const int s = Setup.firstRow + i;
    std::snprintf(text, sizeof text, "Dev %02u", (unsigned)(s + 1));
    Label(dc, 8, kDeviceRowsTop + i * kDeviceRowStep + 2, text);
    const char* name = fx ? "- - -" : !UsedSlot(s) ? "<Not Active>" : e.fileName[s];
    const COLORREF colour = !UsedSlot(s) || e.mode[s] == 4 ? dim : bright;
    DrawField(dc, kBmzDeviceName0 + i, name, DT_LEFT | DT_PATH_ELLIPSIS, colour);
    DrawField(dc, kBmzDeviceMode0 + i, fx || !UsedSlot(s) ? "- - -" : ModeText(e.mode[s]), DT_CENTER, colour);
  }
}

// Records the result and the end of the loop before the window goes, then clears the handle so
// that a later Redraw does nothing.
void CloseBuildMixSetup(int cancel) {
  Setup.cancel = cancel;
  Setup.closed = 1;
  if (Setup.window) DestroyWindow(Setup.window);
  Setup.window = nullptr;
}

void ScrollBuildMixDevices(int page) {
  Setup.firstRow = page ? 4 : 0;
  Redraw();
}

bool ShiftHeld() { return IsKeyDown(VK_SHIFT) != 0; }

void EditBuildMixBaseName() {
  // Shift takes the default name instead of opening the dialog. A cancelled dialog returns with
  // the old name in place.
  if (ShiftHeld()) {
    Setup.edited.baseName[0] = 0;
    char base[MAX_PATH];
    BuildMixDefaultBaseName(base);
    lstrcpynA(Setup.edited.baseName, base, MAX_PATH);
  } else {
    lstrcpynA(DialogTitleText, "Select BuildMix Base File", sizeof DialogTitleText);
    if (!SaveFileDialog(Setup.edited.baseName, nullptr, "All Files  *.*\0*.*\0", 1, ".wav", false, Setup.window, true,
                        -1, -1))
      return;
    char chosen[MAX_PATH];
    lstrcpynA(chosen, DialogSaveFileName, MAX_PATH);
    // The base is kept without its extension because BuildMixDefaultSlotName appends the slot's
    // part and ".wav".
    StripExtension(chosen);
    lstrcpynA(Setup.edited.baseName, chosen, MAX_PATH);
  }
  // A new base name replaces every slot name, including those picked by hand.
  RebuildSlotNames(false);
  Redraw();
}

void EditBuildMixFileName(int slot) {
  // To Fx writes no files, and a slot the run does not use has no name to edit.
  if (Setup.mode == kBuildMixWindowFx || !UsedSlot(slot)) return;
  if (ShiftHeld()) {
    BuildMixDefaultSlotName(slot, Setup.edited.baseName, Setup.edited.fileName[slot]);
  } else {
    std::snprintf(DialogTitleText, sizeof DialogTitleText, "Select BuildMix Device %02u File", (unsigned)(slot + 1));
    if (!SaveFileDialog(Setup.edited.fileName[slot], nullptr, "Wave File  *.wav\0*.wav\0", 1, ".wav", false,
                        Setup.window, true, -1, -1))
      return;
    lstrcpynA(Setup.edited.fileName[slot], DialogSaveFileName, MAX_PATH);
  }
  Redraw();
}

void ToggleBuildMixChannelMode(int slot) {
  if (Setup.mode == kBuildMixWindowFx) return;
  // A negative slot stands for the base switch. It sets all eight slots to the new base mode, so a
  // slot that was on None comes back as Mono or Stereo.
  if (slot < 0) {
    Setup.edited.baseMono = !Setup.edited.baseMono;
    for (int s = 0; s < kBuildMixSlots; s++) Setup.edited.mode[s] = Setup.edited.baseMono ? 1 : 0;
  } else if (UsedSlot(slot)) {
    int32_t& m = Setup.edited.mode[slot];
    // Steps Stereo (0) to Mono (1) to None (4) and back to Stereo.
    m = m == 0 ? 1 : m == 1 ? 4 : 0;
  }
  Redraw();
}

// Takes over the menu and destroys it. Returns 0 when it is dismissed, which lies below all the id
// ranges, so the callers keep their old value.
UINT RunPopupMenu(HMENU menu) {
  POINT p;
  GetCursorPos(&p);
  UINT id = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, p.x, p.y, 0, Setup.window, nullptr);
  DestroyMenu(menu);
  return id;
}

}  // namespace

// Pumps messages until *closed is set. The window's own handlers set it while a message is being
// dispatched; onQuit has to set it as well, or the loop would go on fetching the quit message it
// has just posted again.
void RunSetupPopupLoop(HWND window, const int* closed, void (*onQuit)()) {
  while (!*closed) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit message was removed from the queue, so it is posted again for the message loop
        // outside this one.
        PostQuitMessage((int)msg.wParam);
        onQuit();
        break;
      }
      // Keys go to the setup window whichever window has the focus.
      if ((msg.message == WM_KEYDOWN) && window && msg.hwnd != window &&
          (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE))
        msg.hwnd = window;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      // Messages still queued after the window closes are left for the outer loop.
      if (*closed) break;
    }
    // Gives up the processor between two looks at the queue.
    if (!*closed) Sleep(1);
  }
}

// Returns the chosen rate, or the given one when the menu or the text entry is cancelled. The run
// callback shows the menu and also has to destroy it, as RunPopupMenu does.
uint32_t ChooseSetupRate(uint32_t rate, HWND owner, UINT (*run)(HMENU)) {
  HMENU menu = CreatePopupMenu();
  bool listed = false;
  for (int i = 0; i < 13; i++) {
    bool on = rate == kRates[i];
    listed = listed || on;
    AppendMenuA(menu, MF_STRING | (on ? MF_CHECKED : 0), kRateMenuFirst + i, kRateItems[i]);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  char custom[48];
  std::snprintf(custom, sizeof custom, "Custom = %u", (unsigned)rate);
  // The custom entry carries the mark when the current rate is none of the 13 listed.
  AppendMenuA(menu, MF_STRING | (listed ? 0 : MF_CHECKED), kRateMenuCustom, custom);
  UINT id = run(menu);
  if (id >= kRateMenuFirst && id < kRateMenuFirst + 13) return kRates[id - kRateMenuFirst];
  if (id != kRateMenuCustom) return rate;
  lstrcpynA(PopupTitle, "Set Custom SampleRate...", sizeof PopupTitle);
  lstrcpynA(PopupPrompt, "(3000 - 400000)", sizeof PopupPrompt);
  std::snprintf(PopupEditText, sizeof PopupEditText, "%u", (unsigned)rate);
  RECT r = TextEntryRectAtCursor();
  if (PromptTextEntry(&r, owner, 6, true) != kTextEntryOk) return rate;
  // Text that yields no number parses as 0 and so ends as 3000, the lower limit.
  return ClampCustomBuildMixRate(std::strtoll(PopupEditText, nullptr, 10));
}

void ChooseSetupBits(int32_t* bits, int32_t* packing, bool keepPackingBelow20, UINT (*run)(HMENU)) {
  static const char* const kItems[] = {"8 Bits", "16 Bits", "20 Bits Packed", "20 Bits UnPacked", "24 Bits Packed",
                                       "24 Bits UnPacked"};
  static const int32_t kBits[] = {8, 16, 20, 20, 24, 24}, kPacking[] = {2, 2, 2, 3, 2, 3};
  HMENU menu = CreatePopupMenu();
  // 8 bits is offered greyed: neither the writers nor the readers take it.
  for (int i = 0; i < 6; i++) {
    // At 16 bits and below packing is ignored for the check mark; at 20 and 24 bits it decides
    // which of the two entries is ticked.
    bool on = *bits == kBits[i] && (kBits[i] <= 16 || *packing == kPacking[i]);
    AppendMenuA(menu, MF_STRING | (on ? MF_CHECKED : 0) | (i == 0 ? MF_GRAYED : 0), kBitsMenuFirst + i, kItems[i]);
  }
  UINT id = run(menu);
  // The strict comparison leaves out the first id, the greyed 8-bit item, as well as the 0 of a
  // dismissed menu. Id 18013 is index 3: 20 bits with packing 3.
  if (id > kBitsMenuFirst && id < kBitsMenuFirst + 6) {
    *bits = kBits[id - kBitsMenuFirst];
    // *bits already holds the new value here. With keepPackingBelow20 a change to 16 bits leaves
    // the caller's packing as it was.
    if (!keepPackingBelow20 || *bits > 16) *packing = kPacking[id - kBitsMenuFirst];
  }
}

namespace {

void ChooseBuildMixRate() {
  Setup.edited.rate = (int32_t)ChooseSetupRate((uint32_t)Setup.edited.rate, Setup.window, RunPopupMenu);
  Redraw();
}

void ChooseBuildMixBits() {
  ChooseSetupBits(&Setup.edited.bits, &Setup.edited.packing, false, RunPopupMenu);
  Redraw();
}

void ChooseBuildMixDither() {
  static const char* const kItems[] = {"Off", "On - Type 1", "On - Type 2 (More Hi Freq Data)",
                                       "On - Type 3 (Most Hi Freq Data)"};
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < 4; i++)
    AppendMenuA(menu, MF_STRING | (Setup.edited.ditherType == i ? MF_CHECKED : 0), kDitherMenuFirst + i, kItems[i]);
  UINT id = RunPopupMenu(menu);
  // The item's offset is the dither type itself, so the order of kItems must follow the values 0
  // to 3.
  if (id >= kDitherMenuFirst && id < kDitherMenuFirst + 4) Setup.edited.ditherType = (int32_t)(id - kDitherMenuFirst);
  Redraw();
}

// One output file: created anew or opened to append; its PeakData beside it.
// 0, or the text of the failure.
const char* OpenSlotFiles(int s, bool append) {
  const char* path = BuildMixSettings.fileName[s];
  // A file that does not exist yet is created even when the user chose to append.
  const bool appending = append && FileExists(path);
  // Regions of a file about to be replaced would refer to samples that are gone. Appending leaves
  // the old samples in place, so their Regions stay.
  if (!appending) DeleteRegionsOfSoundFile(path);
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            appending ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return kTroubleCreatingText;
  MixWriterSlot& w = MixWriterSlots[s];
  // The handle and slotOpen are recorded before the checks below, so that CloseBuildMixFiles can
  // close the file when one of them fails.
  w.wavFile = file;
  w.formatCode = BuildMixSettings.formatCode[s];
  BuildMixRun.slotOpen[s] = 1;
  BuildMixRun.framesBefore[s] = 0;
  WaveFileInfo info = {};
  info.handle = StoreHandle(file);
  if (appending) {
    ParseWaveFileHeader(&info);
    if (info.dataOffset <= 0 || info.bytesPerFrame <= 0) return kTroubleCreatingText;
    // One header describes the whole file, so the appended samples must have the format and rate
    // of those already there.
    if (info.formatCode != w.formatCode) return "File Type Mismatch!";
    if (info.sampleRate != (uint32_t)BuildMixSettings.rate) return "File Rate Mismatch!";
    if (SeekFileEnd(file, nullptr)) return kTroubleCreatingText;
    // With 400000 data bytes at 4 bytes a frame this is 100000. BuildMixToFiles starts the new
    // Region at that frame, so that it holds only the appended mix.
    BuildMixRun.framesBefore[s] = info.dataBytes / (uint32_t)info.bytesPerFrame;
  } else {
    info.formatCode = w.formatCode;
    info.sampleRate = (uint32_t)BuildMixSettings.rate;
    if (WriteWaveHeader(&info)) return kTroubleCreatingText;
  }
  char* peak = BuildMixRun.peakPath[s];
  peak[0] = 0;
  if (!MakePeakDataPath(path, peak)) return kTroubleCreatingText;
  // When appending, a missing PeakData file is created and an existing one is kept and continued
  // at its end.
  HANDLE pd = CreateFileA(peak, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          appending ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (pd == INVALID_HANDLE_VALUE) return kTroubleCreatingText;
  w.peakFile = pd;
  if (SeekFileEnd(pd, nullptr)) return kTroubleCreatingText;
  return nullptr;
}

// OK: 0 applied (and the files ready), 1 failed (after its message).
int ApplyBuildMixSetup() {
  // Taken before the record is overwritten, since the steps below depend on what changed.
  const int32_t oldBits = BuildMixSettings.bits, oldDither = BuildMixSettings.ditherType;
  // From here the settings hold, even if the files cannot be prepared and the build does not
  // start.
  BuildMixSettings = Setup.edited;
  // Has to come before OpenSlotFiles, which copies the code into the writer slot and the header.
  for (int s = 0; s < kBuildMixSlots; s++)
    BuildMixSettings.formatCode[s] =
        GetSampleFormatCode(BuildMixSettings.bits, BuildMixSettings.mode[s] == 1, BuildMixSettings.packing);
  MtPlay.engineBits = BuildMixSettings.bits;
  // StartRender has already sized the buffers for the old bits, so a change means doing it again
  // before the render begins. With 1024 engine frames, going from 16 to 24 bits takes the block
  // from 4096 to 8192 bytes.
  if (BuildMixSettings.bits != oldBits) {
    const uint32_t frameBytes = MtPlay.engineBits <= 16 ? 4 : 8;
    EngineRunSizes.deviceBytesPerEngineBlock = EngineRunSizes.engineFrames * frameBytes;
    EngineRunSizes.deviceBytesPerInputBlock = EngineRunSizes.inputFrames * frameBytes;
    InitStreamBuffers(EngineRunSizes.engineFrames, EngineRunSizes.deviceBytesPerEngineBlock, EngineRunSizes.inputFrames,
                      EngineRunSizes.deviceBytesPerInputBlock);
  }
  if (BuildMixSettings.ditherType != oldDither || MtPlay.engineDither != BuildMixSettings.ditherType)
    MtPlay.engineDither = BuildMixSettings.ditherType;
  if (Setup.mode == kBuildMixWindowFx) return 0;
  // A slot gets a file only if the run uses it, its mode is not None and it has a name.
  auto wanted = [](int s) { return UsedSlot(s) && BuildMixSettings.mode[s] != 4 && BuildMixSettings.fileName[s][0]; };
  bool append = false, asked = false;
  // The question comes once, at the first file that exists, and the answer covers all slots.
  // Cancel returns before any file has been opened or emptied.
  for (int s = 0; s < kBuildMixSlots && !asked; s++) {
    if (!wanted(s) || !FileExists(BuildMixSettings.fileName[s])) continue;
    asked = true;
    int answer = EngineMessageBox(Shell.mainWindow,
                                  "File Already Exists!\nWould You Like To Overwrite The Existing File?\n\n(If You "
                                  "Answer NO, The Current File Will Be Appended)",
                                  "NOTICE!", MB_ICONQUESTION, kMbYesNoCancel, -1, -1);
    if (answer == kMbResultCancel) return 1;
    append = answer == kMbResultNo;
  }
  // All slots are cleared before the first one is opened, so the clean-up after a failure sees
  // only the handles opened here.
  for (int s = 0; s < kBuildMixSlots; s++) {
    BuildMixRun.slotOpen[s] = 0;
    MixWriterSlots[s].wavFile = MixWriterSlots[s].peakFile = nullptr;
  }
  for (int s = 0; s < kBuildMixSlots; s++) {
    if (!wanted(s)) continue;
    // One failing slot ends the whole build: the files opened before it are closed as well.
    if (const char* failure = OpenSlotFiles(s, append)) {
      ShowWarning(failure, EngineMessageBox);
      CloseBuildMixFiles();
      return 1;
    }
  }
  return 0;
}

// Uses the same rectangles the painting does. A point outside every zone gives -1, which the
// window procedure uses for dragging.
int ZoneAt(int x, int y) {
  POINT p = {x, y};
  for (int z = 0; z < kBmzZoneCount; z++) {
    RECT r = BuildMixSetupZoneRect(z);
    if (PtInRect(&r, p)) return z;
  }
  return -1;
}

void ClickBuildMixSetupTop(int zone) {
  switch (zone) {
    case kBmzPagePrevious: ScrollBuildMixDevices(0); break;
    case kBmzPageNext: ScrollBuildMixDevices(1); break;
    case kBmzCancel: CloseBuildMixSetup(1); break;
    // The window closes even when applying fails; the caller then gets 1 and does not render.
    case kBmzOk: CloseBuildMixSetup(ApplyBuildMixSetup() ? 1 : 0); break;
    default: break;
  }
}

// The base name needs its To Fx test here because its editor has none; the file name and mode
// functions test for themselves. Device zones are counted from firstRow: the third name on page
// two is slot 4 + 2 = 6.
void ClickBuildMixSetupFields(int zone) {
  const bool fx = Setup.mode == kBuildMixWindowFx;
  if (zone == kBmzBaseName && !fx) EditBuildMixBaseName();
  else if (zone == kBmzBaseMode) ToggleBuildMixChannelMode(-1);
  else if (zone == kBmzRate) ChooseBuildMixRate();
  else if (zone == kBmzBits) ChooseBuildMixBits();
  else if (zone == kBmzDither) ChooseBuildMixDither();
  else if (zone >= kBmzDeviceName0 && zone < kBmzDeviceName0 + 4) EditBuildMixFileName(Setup.firstRow + zone - kBmzDeviceName0);
  else if (zone >= kBmzDeviceMode0 && zone < kBmzDeviceMode0 + 4) ToggleBuildMixChannelMode(Setup.firstRow + zone - kBmzDeviceMode0);
}

LRESULT CALLBACK BuildMixSetupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintBuildMixSetup(dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased, since WM_PAINT fills the whole client area; erasing first
      // would only add flicker.
      return 1;
    case WM_LBUTTONDOWN: {
      const int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
      const int zone = ZoneAt(x, y);
      if (zone >= kBmzPagePrevious && zone <= kBmzOk) ClickBuildMixSetupTop(zone);
      else if (zone >= 0) ClickBuildMixSetupFields(zone);
      else if (y < 24) {
        // The window has no caption, so a press on a free spot in the top 24 pixels is passed on
        // as a caption press and the system moves the window.
        ReleaseCapture();
        SendMessageA(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      }
      return 0;
    }
    // Enter and Esc arrive here even when another window has the focus, because RunSetupPopupLoop
    // redirects them.
    case WM_KEYDOWN:
      if (wp == VK_RETURN) ClickBuildMixSetupTop(kBmzOk);
      else if (wp == VK_ESCAPE) ClickBuildMixSetupTop(kBmzCancel);
      return 0;
    case WM_CLOSE:
      CloseBuildMixSetup(1);
      return 0;
    default:
      return DefWindowProcA(w, m, wp, lp);
  }
}

}  // namespace

// The one layout table for both drawing and hit testing, so a moved field stays clickable where it
// is shown. An unknown zone gives an empty rectangle, which contains no point.
RECT BuildMixSetupZoneRect(int zone) {
  RECT r = {0, 0, 0, 0};
  auto set = [&](int l, int t, int rr, int b) { r = RECT{l, t, rr, b}; };
  if (zone == kBmzPagePrevious) set(300, 2, 322, 22);
  else if (zone == kBmzPageNext) set(326, 2, 348, 22);
  else if (zone == kBmzCancel) set(354, 2, 408, 22);
  else if (zone == kBmzOk) set(412, 2, 462, 22);
  else if (zone == kBmzBaseName) set(60, 30, 370, 50);
  else if (zone == kBmzBaseMode) set(380, 30, 462, 50);
  else if (zone == kBmzRate) set(60, 56, 160, 76);
  else if (zone == kBmzBits) set(200, 56, 300, 76);
  else if (zone == kBmzDither) set(340, 56, 462, 76);
  else if (zone >= kBmzDeviceName0 && zone < kBmzDeviceName0 + 4) {
    // The third row starts at 86 + 2 * 26 = 138 and ends at 158.
    int y = kDeviceRowsTop + (zone - kBmzDeviceName0) * kDeviceRowStep;
    set(60, y, 370, y + 20);
  } else if (zone >= kBmzDeviceMode0 && zone < kBmzDeviceMode0 + 4) {
    int y = kDeviceRowsTop + (zone - kBmzDeviceMode0) * kDeviceRowStep;
    set(380, y, 462, y + 20);
  }
  return r;
}

HWND BuildMixSetupPopupWindow() { return Setup.window; }

uint32_t ClampCustomBuildMixRate(int64_t rate) {
  // The limits are tested on the 64-bit value before it is narrowed, so a huge or negative entry
  // cannot wrap into the valid range.
  return rate < 3000 ? 3000u : rate > 400000 ? 400000u : (uint32_t)rate;
}

void LabelForFileName(const char* label, char* out, size_t size) {
  if (!size) return;
  char text[kMixerLabelBytes + 1];
  lstrcpynA(text, label ? label : "", sizeof text);
  SanitizeFileName(text);
  size_t n = 0;
  // Stops one short of size to leave room for the terminator; a longer label is cut.
  for (size_t i = 0; text[i] && n + 1 < size; i++) {
    // A run of two or more dots becomes a single dash, so "a...b" gives "a-b"; a dot on its own
    // stays.
    if (text[i] == '.' && text[i + 1] == '.') {
      out[n++] = '-';
      while (text[i + 1] == '.') i++;
      continue;
    }
    out[n++] = text[i];
  }
  out[n] = 0;
}

void BuildMixDefaultBaseName(char* out) {
  // A name remembered in the settings wins over anything derived from the session.
  if (BuildMixSettings.baseName[0]) {
    lstrcpynA(out, BuildMixSettings.baseName, MAX_PATH);
    return;
  }
  char folder[MAX_PATH] = "";
  const char* name = "Untitled.wav";
  if (SessionPath[0]) {
    const char* slash = std::strrchr(SessionPath, '\\');
    name = slash ? slash + 1 : SessionPath;
    // The length includes the backslash; the copy below adds one more because lstrcpynA counts the
    // terminator.
    size_t head = slash ? (size_t)(slash - SessionPath) + 1 : 0;
    if (head < MAX_PATH) lstrcpynA(folder, SessionPath, (int)head + 1);
  }
  // Order of choice for the folder: the one for new sound files, the session's own, the sound file
  // folder, and last Audio under the program folder.
  if (Working.newSoundFileFolder[0]) lstrcpynA(folder, Working.newSoundFileFolder, MAX_PATH);
  else if (!folder[0] && Working.soundFileFolder[0]) lstrcpynA(folder, Working.soundFileFolder, MAX_PATH);
  else if (!folder[0]) std::snprintf(folder, sizeof folder, "%sAudio\\", Shell.programFolder);
  size_t len = std::strlen(folder);
  if (len && folder[len - 1] != '\\' && len + 1 < MAX_PATH) std::strcat(folder, "\\");
  char path[MAX_PATH * 2];
  std::snprintf(path, sizeof path, "%s%s", folder, name);
  // The session's extension goes before the suffix is added: "D:\Songs\Demo.edl" gives
  // "D:\Songs\Demo_Mix" when no folder for new sound files is set.
  StripExtension(path);
  std::strncat(path, "_Mix", sizeof path - std::strlen(path) - 1);
  lstrcpynA(out, path, MAX_PATH);
}

int BuildMixSlotRow(int slot) {
  if (BuildMixRun.hotTrackRow < 0 || slot < 0 || slot >= kBuildMixSlots || !UsedSlot(slot)) return -1;
  int k = 0;
  // Counts the used slots before this one. With slots 0, 2 and 5 used and the HotTrack on row 4,
  // slot 5 has two before it and takes row 6.
  for (int s = 0; s < slot; s++) k += UsedSlot(s) ? 1 : 0;
  return BuildMixRun.hotTrackRow + k;
}

void BuildMixDefaultSlotName(int slot, const char* base, char* out) {
  out[0] = 0;
  if (slot < 0 || slot >= kBuildMixSlots || !UsedSlot(slot)) return;
  char part[64] = "", label[kMixerLabelBytes + 8];
  if (BuildMixRun.hotTrackRow >= 0) {
    const int row = BuildMixSlotRow(slot);
    // Past the last row the name stays empty, and ApplyBuildMixSetup opens no file for a slot
    // without a name.
    if (row < 0 || row >= kMtRowCount) return;
    // The label belongs to the track shown on that row, so the row has to be translated first.
    const int track = MtTrackOrder[row];
    if (track < 0 || track >= kInputTracks) return;
    LabelForFileName(MixerLabels[track], label, sizeof label);
    if (label[0]) std::snprintf(part, sizeof part, "_%s", label);
    else std::snprintf(part, sizeof part, "_Track%02u ", (unsigned)(track + 1));
  } else if (UsedSlotCount() > 1) {
    LabelForFileName(MixerLabels[kFirstOutputTrack + slot], label, sizeof label);
    if (label[0]) std::snprintf(part, sizeof part, "_%s", label);
    else std::snprintf(part, sizeof part, "_Dev%02u ", (unsigned)(slot + 1));
  }
  // With a single used slot in a build to file, part is empty and the file is just the base name
  // with ".wav".
  char path[MAX_PATH * 2];
  std::snprintf(path, sizeof path, "%s%s.wav", base, part);
  lstrcpynA(out, path, MAX_PATH);
}

int ShowBuildMixSetup(int windowMode) {
  // 1. The edited copy and the base name; 2. the slot names.
  Setup.mode = windowMode;
  Setup.firstRow = 0;
  // Starts as cancelled, so only a successful OK can return 0.
  Setup.cancel = 1;
  Setup.closed = 0;
  Setup.edited = BuildMixSettings;
  BuildMixDefaultBaseName(Setup.edited.baseName);
  // Clears names left in slots this run does not use; RebuildSlotNames then fills the used slots
  // that have none.
  for (int s = 0; s < kBuildMixSlots; s++)
    if (!UsedSlot(s)) Setup.edited.fileName[s][0] = 0;
  RebuildSlotNames(true);
  // 3. The window and its modal loop.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BuildMixSetupWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  // On later calls the class is already registered; the call then fails and the existing class is
  // used.
  RegisterClassA(&wc);
  int x = -1, y = -1;
  PlacePopupByOption(&x, &y, kWidth, kHeight);
  Setup.window = CreateWindowExA(WS_EX_TOPMOST, kClassName, "Build mix setup", WS_POPUP | WS_DLGFRAME, x, y, kWidth,
                                 kHeight, Shell.mainWindow, nullptr, wc.hInstance, nullptr);
  if (!Setup.window) return 1;
  // The returned value goes back to LeaveModalState once the loop has ended, so the two calls must
  // stay paired around it.
  const bool modal = EnterModalState();
  ShowWindow(Setup.window, SW_SHOW);
  SetForegroundWindow(Setup.window);
  SetFocus(Setup.window);
  // A quit message counts as cancel, which also sets the flag that ends the loop.
  RunSetupPopupLoop(Setup.window, &Setup.closed, [] { CloseBuildMixSetup(1); });
  LeaveModalState(modal);
  if (Shell.mainWindow) InvalidateRect(Shell.mainWindow, nullptr, FALSE);
  return Setup.cancel;
}
