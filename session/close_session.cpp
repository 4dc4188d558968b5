// Closing a session (see close_and_blend.h): the save question, then every
// table and setting back to an empty session. User-interface thread only.
#include "session/close_and_blend.h"
#include "engine/record_files.h"
#include "engine/record_meters.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_undo.h"
#include "session/library_view.h"
#include "session/edl_undo_calls.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "session/views_and_buffers.h"
#include "shell/shell_services.h"

// Empties the current session, after offering to save it, and leaves fresh tables, mixer, marks
// and tempo map for the next one. CloseSession first settles everything the user can still cancel,
// then sets SessionClosing, releases what refers to the session, replaces the tables through
// ReallocateTables and resets the remaining state and views. While UndoLoadCounter is set it takes
// a shorter path that asks nothing.
int SessionClosing = 0;

namespace {

// Mutes count here too: a nonzero muteTotal is enough to give true.
bool AnySoloOn() {
  for (int c = 0; c < kMixerChannelCount; ++c)
    if (MixerSolo.count[c]) return true;
  return MixerSolo.muteTotal != 0 || MixerSolo.rtnSolos != 0 || MixerSolo.outputSolos != 0;
}

// Returns 1 after its warning if the new tables cannot be had; by then the old ones are gone. New
// tables must be cleared before use.
int ReallocateTables() {
  FreeEdlTables();
  if (AllocEdlTables()) {
    ShowWarning("Trouble Allocating Edl Buffers!");
    return 1;
  }
  ClearEdlTables();
  return 0;
}

}  // namespace

int CloseSession(int noConfirm, int forgetName, int defaultMix) {
  // All three arguments are ignored on this path, and the session's path and title are kept.
  if (UndoLoadCounter) {
    CloseSoundFileHandles();
    ClearAllFxPatches();
    ResetMidiModuleSession();
    UpdateAllViews();
    SessionModified = false;
    return ReallocateTables();
  }
  // Unsaved changes bring up the question even when noConfirm is set. Cancel or a failed save ends
  // the close with nothing emptied.
  if (SessionModified) {
    int answer = ShowMessageBox(Shell.mainWindow, "Save Current Session File Before Closing?", "NOTICE!",
                                MB_ICONQUESTION, kMbYesNoCancel, -1, -1);
    if (answer == kMbResultCancel) return 1;
    if (answer == kMbResultYes) {
      int failed = SessionPath[0] ? SaveSessionFile(SessionPath, 0, 0, -1, -1) : SaveSessionFile(nullptr, 1, 0, -1, -1);
      if (failed) return 1;
    }
  } else if (!noConfirm) {
    // An unchanged session without a path returns 0 at once, with no reset done, unless noConfirm
    // is set.
    if (!SessionPath[0]) return 0;
    if (ShowMessageBox(Shell.mainWindow, "Close The Current Session!\nAre You Sure?", "WARNING!", MB_ICONEXCLAMATION,
                       kMbYesNo, -1, -1) != kMbResultYes)
      return 1;
  }
  SessionClosing = 1;
  HCURSOR oldCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Must follow the save above, which still needs the path.
  if (forgetName) SessionPath[0] = SessionFileTitle[0] = 0;
  // The record meters belong to the session: their base name goes and
  // every meter is disarmed with the Record view closed.
  RecordFileBaseName[0] = 0;
  if (ArmedMeterCount() > 0) CloseRecordView();
  CloseSoundFileHandles();
  if (RegionsListBox) SendMessageA(RegionsListBox, LB_RESETCONTENT, 0, 0);
  FillControlTrackList(-1);
  ClearAllFxPatches();
  ResetMidiModuleSession();
  for (int i = 0; i < kInputTracks; ++i) SessionLayout.trackLayer[i] = 0;
  SetSyncMode(0);
  UpdateAllViews();
  if (ReallocateTables()) {
    SessionClosing = 0;
    SetCursor(oldCursor);
    return 1;
  }
  ClearLocatePoint(-1);
  EraseMtMarks(0);
  // Equal marks leave a marked area of zero length.
  MtMarkedArea.markIn = MtMarkedArea.markOut;
  ResetEdlUndoHistory();
  ShowMtTrack(0, 1);
  ClearMixerStripSelection();
  ScrollMixerToChannel(0, 1);
  if (AnySoloOn()) ClearAllMixerSolos(1);
  DrawRegionsTitle(true, true);
  if (defaultMix) ResetMixerToDefaultTemplate(0);
  else ClearMixerSignalFlow();   // the next session starts with the plain strip order
  DrawMultiTrackTitle(0);
  ClearLibraryAtClose();
  UpdateUsedSelectGroupsMask();
  ClearTrackSelection();
  ClearTrackSecondaryFlags();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 1, -1);
  NotifyFxTempoMapChanged();
  SessionClosing = 0;
  RedrawMtView();
  ZeroLocatePoint = 0;
  RedrawRulers();
  ControlTrackTriggerSettings.receiveActive = 0;
  if (AnySoloOn()) ClearAllMixerSolos(1);
  // Cleared at the end so that no reset above can leave the emptied session marked as changed.
  SessionModified = false;
  SetCursor(oldCursor);
  return 0;
}

