// Calls of the skin, the title bars and the drawing helpers into Parts that
// are not built yet, with their final signatures. The bodies are stand-ins
// (skin_stand_ins.cpp) until the owning code lands; tests may set the few
// state stand-ins below.
#pragma once
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/file_dialogs.h"
#include "shell/popups.h"
#include "shell/window_helpers.h"
#include <windows.h>

// Preferences: the working copy of the Shades path ("" default skin); the
// skin sets it on every Shades change, saving the preferences writes it.
const char* PreferencesShadesPath();
void SetPreferencesShadesPath(const char* path);

// Popup framework.

// File dialogs: path chosen in DialogOpenFileName; title from DialogTitleText.

// Path, window and string helpers.
// The drawing lock that belongs to a device context: MtDrawLock for the
// MultiTrack and SoundFile window DCs, BackBufferDcLock for their back-buffer
// DCs, null for every other context.
CRITICAL_SECTION* DrawLockOfDc(HDC dc);

// Engine, plug-in and view state read by the title bars.
bool LiveInputModeRunning();
int PendingBufferLengthPlugIn();       // plug-in slot, -1 none
bool ViewIsLocked(int viewNumber);     // Full, Zoom, Wide mixers and the Record view

// View re-layout after a skin change.
#include "session/regions_view.h"
void LayoutLibraryView(int library);
void InvalidatePlugInEditorFrames();   // every DirectX and VST editor frame, without erase
