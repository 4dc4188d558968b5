// Calls from the session subsystem into parts of the program that are not
// built yet, with their final signatures, and the few shared records they
// own that the session code reads. The bodies in session_stand_ins.cpp do
// the least that keeps the session code honest; each is replaced when its
// owner lands. User-interface thread unless stated.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "session/session_records.h"
#include "engine/ram_preload.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/worker_threads.h"
#include "shell/popups.h"
#include "shell/progress_bar.h"
#include "shell/text_entry.h"
#include "shell/file_dialogs.h"
#include "shell/fx_group_file.h"
#include "shell/window_helpers.h"
#include "shell/worker_thread_stand_ins.h"
#include "shell/preferences_stand_ins.h"
#include "session/edl_undo.h"
#include "session/regions_view.h"
#include "session/session_services.h"
#include "session/time_base_stand_ins.h"
#include "engine/engine_services.h"
#include "engine/rate_helpers.h"
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"

// The remembered sound-file folder is the working SoundFile folder of the
// preferences: the dialogs start there, a chosen file's folder replaces it,
// and a preferences save keeps it.
static_assert(sizeof Working.soundFileFolder == MAX_PATH, "the folder is a MAX_PATH text");
inline char (&LastSoundFileFolder)[MAX_PATH] = Working.soundFileFolder;
extern char SessionPath[MAX_PATH];           // the current session file, empty when unnamed

int CreateFxChoicesView();
int CreateFxPrePatchesView();
int CreateFxPostPatchesView();
int CreateFxFResPatchesView();
int CreateRecordView();
int CreateRecordRemoteView();
int CreateSoundFileView();
int CreateLibraryViews();
int CreateAutomationGalleryView();
int CreateFileView();
void RefreshLibraryList(int library);
int IsRegionUsedOnCurrentLayer(int region);
struct MtEdgeAdjustState {
  int leftRegion, rightRegion;         // -1 none
  uint32_t leftAmount, rightAmount;    // session samples, equal on entry
  int later;                           // 1 the edge moves later, 0 earlier
  const MtEntry* leftEntry;
  const MtEntry* rightEntry;
};
extern MtEdgeAdjustState MtEdgeAdjust;
// The preload abort flag that the preload's walks poll: the RAM-preload
// thread's pause request.
inline std::atomic<int>& RamPreloadAbort = RamPreloadPauseRequest;

#include "engine/wave_devices.h"

// The system file dialogs with a title, the chosen path copied to chosen
// (MAX_PATH); 0 on cancel.
int ChooseOpenFile(const char* title, const char* initialFolder, char* chosen);
int ChooseSaveFile(const char* title, char* chosen);   // chosen: in the proposed path
int ChooseFolder(const char* title, const char* startFolder, const char* fileName, char* chosen);
