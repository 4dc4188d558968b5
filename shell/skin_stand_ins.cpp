// Stand-ins for the calls listed in skin_stand_ins.h, until their Parts land.
#include "shell/preferences.h"
#include "shell/skin_stand_ins.h"
#include <cstring>

namespace {
bool StandInLiveInput = false;
}  // namespace

// The Shades choice is the preferences' working copy.
const char* PreferencesShadesPath() { return Working.shadesPath; }
void SetPreferencesShadesPath(const char* path) {
  std::strncpy(Working.shadesPath, path ? path : "", sizeof Working.shadesPath - 1);
  Working.shadesPath[sizeof Working.shadesPath - 1] = 0;
}




bool LiveInputModeRunning() { return StandInLiveInput; }
int PendingBufferLengthPlugIn() { return -1; }
bool ViewIsLocked(int) { return false; }
void LayoutLibraryView(int) {}
void InvalidatePlugInEditorFrames() {}
