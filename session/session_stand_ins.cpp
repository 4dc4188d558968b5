// Stand-ins for the calls of session_stand_ins.h until their owners land.
// The view creators make plain hidden windows of each view's registered
// class owned by the main window (2 when one cannot be created); the
// Regions view also gets its list box. Everything else does the least:
// redraws do nothing, file dialogs answer "cancelled", the text entry
// answers OK with its preset text, the
// plug-in and device calls succeed.
#include "session/session_stand_ins.h"
#include <cstdio>
#include <cstring>
#include "shell/shell_state.h"
#include "shell/view_windows.h"

static int MakeView(HWND* slot, const char* cls, const char* title) {
  if (*slot) return 0;
  *slot = CreateWindowExA(0, cls, title, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, 0, 0, 400, 300,
                          Shell.mainWindow, nullptr, Shell.instance ? Shell.instance : GetModuleHandleA(nullptr), nullptr);
  return *slot ? 0 : 2;
}


int CreateFxChoicesView() { return MakeView(&Views.fxChoices, "KELVARION_FXCHOICES", "FX Choices"); }
int CreateFxPrePatchesView() { return MakeView(&Views.fxPre, "KELVARION_FXPREPATCHES", "FX Pre Patches"); }
int CreateFxPostPatchesView() { return MakeView(&Views.fxPost, "KELVARION_FXPSTPATCHES", "FX Post Patches"); }
int CreateFxFResPatchesView() { return MakeView(&Views.fxFRes, "KELVARION_FXFRESPATCHES", "FX F-Res Patches"); }
int CreateRecordView() { return MakeView(&Views.record, "KELVARION_RECORD", "Record"); }
int CreateRecordRemoteView() { return MakeView(&Views.recordRemote, "KELVARION_RECORDREMOTE", "Record Remote"); }
int CreateSoundFileView() { return MakeView(&Views.soundFile, "KELVARION_SOUNDFILE", "SoundFile"); }
int CreateLibraryViews() { return MakeView(&Views.library[0], "KELVARION_LIBRARY", ""); }
int CreateAutomationGalleryView() { return MakeView(&Views.automationGallery, "KELVARION_AUTOGALLERY", "Automation Gallery"); }
int CreateControlTrackView() { return MakeView(&Views.controlTrack, "KELVARION_CTRLTRACK", "Control Track"); }
int CreatePopupFader() { return MakeView(&Views.popupFader, "KELVARION_POPUPFADER", ""); }
int CreateFileView() { return MakeView(&Views.fileView, "KELVARION_FILEVIEW", "File"); }
void RefreshLibraryList(int) {}

// Text entry answers OK with the text the caller put in.



// Integer rate scaling, rounded half up (64-bit products).


int ChooseOpenFile(const char* title, const char* initialFolder, char* chosen) {
  snprintf(DialogTitleText, sizeof DialogTitleText, "%s", title);
  if (!OpenFileDialog("", initialFolder, kDialogFilterList, 2, ".wav", false, Shell.mainWindow, true)) return 0;
  snprintf(chosen, MAX_PATH, "%s", DialogOpenFileName);
  return 1;
}
int ChooseSaveFile(const char* title, char* chosen) {
  snprintf(DialogTitleText, sizeof DialogTitleText, "%s", title);
  char folder[MAX_PATH];
  snprintf(folder, sizeof folder, "%s", chosen);
  char* slash = strrchr(folder, '\\');
  const char* name = slash ? slash + 1 : chosen;
  if (slash) *slash = 0; else folder[0] = 0;
  if (!SaveFileDialog(name, folder, kDialogFilterList, 2, ".wav", true, Shell.mainWindow, true, -1, -1)) return 0;
  snprintf(chosen, MAX_PATH, "%s", DialogSaveFileName);
  return 1;
}
int ChooseFolder(const char* title, const char* startFolder, const char* fileName, char* chosen) {
  snprintf(DialogTitleText, sizeof DialogTitleText, "%s", title);
  if (!BrowseForFolder(fileName, startFolder, kFolderFilterList, 1, Shell.mainWindow, -1, -1, true)) return 0;
  snprintf(chosen, MAX_PATH, "%s", DialogOpenFileName);
  char* slash = strrchr(chosen, '\\');
  if (slash) slash[1] = 0;
  return 1;
}
