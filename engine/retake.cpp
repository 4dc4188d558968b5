// ReTake: every armed meter's record file (and its PeakData) is cut back to
// the start of its last take, to the cursor, or to nothing, the takes'
// Regions and MT entries go with the audio, and the next take appends at
// the cut. The menu also holds the multi-take loop settings.
// User-interface thread, while the engine is idle or in REC/RDY.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "engine/record_multitake.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

// Takes back recorded audio after asking the user. ReTakeMenu checks the engine state, gets a
// choice from its caller or from ShowReTakePopup, has AskRetake confirm it and opens the record
// files. For each meter it then works out a cut in frames from the file's start, removes the
// Regions that lie behind it and lets CutRecordFiles shorten the files. In SoundFile mode only
// meter slot 0 is cut and no Regions are touched. The two loop settings branch off before the
// confirmation and leave the files alone.
constexpr char kBeforeLast[] = "Current Position Is Before Last Record Position!";

// Cuts the meter's files at frame cut and continues its peak blocks there.
// 0, or 1 when a file could not be cut (after its message).
int CutRecordFiles(RecordMeterSlot& m, uint32_t cut) {
  // Both files must be open, so OpenRecordFiles has to come first.
  if (!m.wav || !m.peak || m.bytesPerFrame == 0) return 1;
  // SetEndOfFile would lengthen a file if set past its end, so the cut is held to what has been
  // recorded.
  if (cut > m.framesInFile) cut = m.framesInFile;
  // Worked out in 64 bits and handed over in two halves. With a data offset of 44, 6 bytes per
  // frame and a cut at 1000000000 the position is 6000000044, which gives a high part of 1 and a
  // low part of 1705032748.
  const uint64_t wavAt = m.dataOffset + uint64_t(cut) * m.bytesPerFrame;
  LONG high = static_cast<LONG>(wavAt >> 32);
  // The peak file holds bytesPerFrame bytes for each kPeakFrameSpan frames; the division drops a
  // block that the cut leaves incomplete.
  const uint64_t peakAt = uint64_t(cut / kPeakFrameSpan) * m.bytesPerFrame;
  LONG peakHigh = static_cast<LONG>(peakAt >> 32);
  bool ok = SetFilePointer(m.wav, static_cast<LONG>(wavAt & 0xFFFFFFFFu), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
            SetEndOfFile(m.wav);
  ok = ok && SetFilePointer(m.peak, static_cast<LONG>(peakAt & 0xFFFFFFFFu), &peakHigh, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
       SetEndOfFile(m.peak);
  if (!ok) {
    ShowWarning("Trouble Writing File!");
    return 1;
  }
  m.framesInFile = cut;
  // The frames still needed to fill the block the cut falls in. If the span were 256, a cut at
  // 1000 would keep 3 whole blocks and 232 frames of the fourth, leaving 24 to go; a cut on a
  // block border gives the full span, not 0.
  m.peaks.framesToGo = kPeakFrameSpan - cut % kPeakFrameSpan;
  m.peaks.max1 = m.peaks.max2 = 0;
  m.peaks.bytes = 0;
  m.peaks.formatCode = m.formatCode;
  m.peaks.file = m.peak;
  UpdateWaveHeader(m.wav);
  // New audio is to follow the cut, so the file pointer is set to the end after the header has
  // been updated.
  SetFilePointer(m.wav, 0, nullptr, FILE_END);
  RereadSoundFileHeader(m.path);
  // Keeps the take's start inside the file; otherwise framesInFile - lastTakeFileStart, which is
  // unsigned, would wrap in a later ReTake.
  if (m.lastTakeFileStart > cut) m.lastTakeFileStart = cut;
  // The SoundFile view showing the file shows it cut, its cursor at the end.
  if (lstrcmpiA(SoundFileView.path, m.path) == 0 && OpenSoundFileQuiet(m.path) == 0) SoundFileCursorToEnd();
  return 0;
}

// The meter's last take Region when it is still a Region of its record file.
int LastTakeRegion(const RecordMeterSlot& m) {
  const int r = m.lastTakeRegion;
  if (r < 0 || r >= EdlTables.regionCapacity) return -1;
  const RegionRecord& region = EdlTables.regions[r];
  if (region.state != 2 || region.soundFile < 0 || region.soundFile >= EdlTables.soundFileCapacity) return -1;
  return lstrcmpiA(EdlTables.soundFiles[region.soundFile].path, m.path) == 0 ? r : -1;
}

// Returns 1 only when the user confirms. The default case serves choice 2, since ReTakeMenu lets
// no other value through to here.
int AskRetake(int choice) {
  const bool sf = SoundFileRecordMode();
  const char* text = nullptr;
  UINT icon = MB_ICONEXCLAMATION;
  switch (choice) {
    case 0: text = "ReTake To Last Record Start Position!\nAre You Sure?"; break;
    case 1:
      text = sf ? "ReTake To Current SF Cursor Position!\nAre You Sure?" : "ReTake To Current MT Cursor Position!\nAre You Sure?";
      break;
    default:
      icon = MB_ICONSTOP;
      // Refused outright, before anything is queued to the controller.
      if (Prefs.retakeAllDisabled) {
        ShowMessageBox(Shell.mainWindow, "ReTake All Has Been Disabled... (Toggle This Option In The MultiTrack Menu)",
                       "WARNING!", MB_ICONSTOP, kMbOk, -1, -1);
        return 0;
      }
      text = "ReTake All... (This Erases The Entire File Contents)!\nAre You Sure?";
  }
  QueueControllerOut(0, 0, 1023 + choice, 1);
  const int r = ShowMessageBox(Shell.mainWindow, text, "WARNING!", icon, kMbOkCancel, -1, -1);
  // Sent whatever the answer was, to follow the message queued before the question.
  QueueControllerOut(0, 0, 1026, 0);
  return r == kMbResultOk;
}

// The item ids are 10000 plus the choice ReTakeMenu expects, so 10005 comes back as 5; a menu
// closed without a choice gives -1.
int ShowReTakePopup() {
  const bool sf = SoundFileRecordMode();
  const UINT cut = RecordTransport.retakeAvailable ? 0 : MF_GRAYED;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | cut, 10000, "ReTake To Last Record Position\t{Backspace}");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | cut, 10001,
              sf ? "ReTake To Current SF Cursor Position\t{Shift-Backspace}"
                 : "ReTake To Current MT Cursor Position\t{Shift-Backspace}");
  for (int i = 0; i < 3; i++) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 10002, "ReTake All\t{Ctrl-Backspace}");
  for (int i = 0; i < 3; i++) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (MultiTakeSettings.loopRecord ? MF_CHECKED : 0), 10003, "Multi-Take Loop Record");
  char text[64];
  snprintf(text, sizeof text, "Multi-Take Loop Record Count\t%d", MultiTakeSettings.loopCount);
  AppendMenuA(menu, MF_STRING, 10005, text);
  POINT p = LastClickPoint;
  // LastClickPoint is taken as relative to the record remote and turned into screen coordinates;
  // without that window the mouse position serves.
  if (Views.recordRemote) ClientToScreen(Views.recordRemote, &p);
  else GetCursorPos(&p);
  const int id = RecordViewPopupMenu(menu, Views.recordRemote ? Views.recordRemote : Shell.mainWindow, p.x, p.y);
  DestroyMenu(menu);
  return id >= 10000 && id <= 10005 ? id - 10000 : -1;
}

}  // namespace

void PromptMultiTakeLoopCount() {
  snprintf(PopupTitle, sizeof PopupTitle, "Enter Multi-Take Rec Loop Count...");
  snprintf(PopupPrompt, sizeof PopupPrompt, "(1 - 100)");
  snprintf(PopupEditText, sizeof PopupEditText, "%d", MultiTakeSettings.loopCount);
  RECT r = TextEntryRectAtCursor();
  r.right = r.left + 320;
  r.bottom = r.top + 84;
  // Anything but 0 leaves the count as it was.
  if (PromptTextEntry(&r, Shell.mainWindow, 3, true) != 0) return;
  SetMultiTakeLoopCount(atoi(PopupEditText));
}

// choice is 0 last take, 1 cursor, 2 all, 3 loop on or off, 5 loop count, or -1 to ask with the
// popup. Other values do nothing.
void ReTakeMenu(int choice) {
  // Loaded once, so that the tests below judge the same state.
  const int state = CurrentEngineState.load();
  if (state != kEngineIdle && state != kEngineRecordReady) return;
  if (state == kEngineIdle && EngineRuns()) return;
  if (choice == -1) choice = ShowReTakePopup();
  if (choice < 0 || choice == 4 || choice > 5) return;
  // The popup grays these two, but a choice passed in directly has not been through it.
  if ((choice == 0 || choice == 1) && !RecordTransport.retakeAvailable) return;
  if (choice == 3) { ToggleMultiTakeLoopRecord(); return; }
  if (choice == 5) { PromptMultiTakeLoopCount(); return; }
  if (ArmedMeterCount() == 0 || !AskRetake(choice)) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetRecordEngineFormat();
  if (OpenRecordFiles() != 0) {
    SetCursor(old);
    return;
  }
  if (SoundFileRecordMode()) {
    RecordMeterSlot& m = RecordMeters[0];
    uint32_t cut = 0;
    if (choice == 0) cut = m.lastTakeFileStart;
    else if (choice == 1) {
      const uint32_t cursor = SoundFileView.cursor;
      // Returns before retakeAvailable is cleared, so the user can move the cursor and try again.
      if (cursor < m.lastTakeFileStart) {
        ShowWarning(kBeforeLast);
        SetCursor(old);
        return;
      }
      cut = cursor;
    }
    CutRecordFiles(m, cut);
  } else {
    BeginMtRedrawHold();
    for (int i = 0; i < ArmedMeterCount(); i++) {
      RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[i]];
      uint32_t cut = 0;
      if (choice == 0) {
        // The Region goes before its audio is cut, so none is left pointing past the file's end.
        if (LastTakeRegion(m) >= 0) DeleteRegion(m.lastTakeRegion, 0);
        m.lastTakeRegion = -1;
        if (!Prefs.returnToStart) {
          MtCursor = RecordButtons.lastRecordStart;
          UpdateMtCursorPosition();
        }
        cut = m.lastTakeFileStart;
      } else if (choice == 1) {
        const SamplePosition p = MtCursor, s = m.lastTakeStart;
        if (p < s) {
          ShowWarning(kBeforeLast);
          // A break and not a return, so that the redraw hold is released and the mouse cursor
          // restored below.
          break;
        }
        // A cursor past the take's end cuts at the take's end: the file
        // keeps the whole take and gains no gap.
        const int take = LastTakeRegion(m);
        // Everything in the file since the take began; used as the take's length when its Region
        // is gone.
        uint32_t takeFrames = m.framesInFile - m.lastTakeFileStart;
        if (take >= 0 && EdlTables.regions[take].end >= EdlTables.regions[take].start)
          takeFrames = EdlTables.regions[take].end - EdlTables.regions[take].start;
        // With s at 48000 and a take of 96000 frames, a cursor at 72000 keeps 24000 frames of the
        // take, while one at 200000 keeps all 96000.
        const uint32_t into = p - s < takeFrames ? p - s : takeFrames;
        // Only a cursor inside the take leaves a tail to remove from the MultiTrack.
        if (into < takeFrames && take >= 0) {
          const int row = FindMtRowOfTrack(m.track);
          SplitMtEntryAtPosition(-1, row, p, 0, 0);
          MtEntryInfo info = {};
          FindMtEntryAt(-1, m.track, p, &info);
          // After the split the tail is the entry that starts exactly at the cursor. The test on
          // its start keeps an entry that merely covers this position from losing its Region.
          if (!info.endOfList && info.start == static_cast<int32_t>(p) && info.region >= 0) DeleteRegion(info.region, 0);
        }
        cut = m.lastTakeFileStart + into;
      } else {
        DeleteRegionsOfSoundFile(m.path);
        m.lastTakeRegion = -1;
        cut = 0;
      }
      // The result is not needed here: a failed cut has shown its own message, and the next meter
      // is still handled.
      CutRecordFiles(m, cut);
    }
    EndMtRedrawHold();
    RedrawMtEntries(-1, 0);
  }
  SetCursor(old);
  // Choices 0 and 1 are refused from now on until the flag is set again.
  RecordTransport.retakeAvailable = 0;
  ActivateView(Views.multiTrack);
}
