// Calls of the skin, the title bars and the drawing helpers into Parts that
// are not built yet, with their final signatures. The bodies are stand-ins
// (skin_stand_ins.cpp) until the owning code lands; tests may set the few
// state stand-ins below.
#pragma once
#include <windows.h>

// Preferences: the Shades path of the Preferences record ("" default skin).
const char* PreferencesShadesPath();
void SetPreferencesShadesPath(const char* path);   // stand-in only, for tests

// Popup framework.
int WaitPumpingMessages(int milliseconds, int stopMessage);   // 1 stop message taken, 0 time passed
void PlacePopupByOption(int* x, int* y, int width, int height);
void ClampRectToMonitorHalf(RECT* rect, int* x, int* y, int width, int height);

// File dialogs: path chosen in DialogOpenFileName; title from DialogTitleText.
extern char DialogTitleText[260];
extern char DialogOpenFileName[260];
int OpenFileDialog(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                   const char* defaultExtension, bool multiSelect, HWND owner, bool modal);

// Path, window and string helpers.
BOOL LockedBitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
void BeginCaptionDrag(HWND window);
// The drawing lock that belongs to a device context: MtDrawLock for the
// MultiTrack and SoundFile window DCs, BackBufferDcLock for their back-buffer
// DCs, null for every other context.
CRITICAL_SECTION* DrawLockOfDc(HDC dc);

// Engine, plug-in and view state read by the title bars.
bool LiveInputModeRunning();
int PendingBufferLengthPlugIn();       // plug-in slot, -1 none
void ShowBufferLengthPlugInPopup();
bool ViewIsLocked(int viewNumber);     // Full, Zoom, Wide mixers and the Record view
void MinimiseMainWindowByProgram();    // minimises and notes that the program did it

// View re-layout after a skin change.
int GetMtVerticalOffset();
void SetMtVerticalOffset(int offset);
void EraseMtMarks(bool blit);
void DrawMtMarks(bool blit);
void LayoutFullMixer(const RECT* rect);
void BuildFullMixerStrips();
void LayoutZoomMixer(const RECT* rect);
void LayoutExplodedMixer(const RECT* rect);
void BuildExplodedMixerStrip();
void LayoutWideMixer();
void LayoutMultiTrackView();
void DrawAllMtRows(int full, int blit);
void LayoutSoundFileWindow(const RECT* rect);
void RedrawSoundFileWaveform();
void LayoutRegionsView();
void LayoutFxChoicesCaption();
void LayoutFxPrePatchesCaption();
void LayoutFxPostPatchesCaption();
void LayoutFxFResPatchesCaption();
void LayoutAutomationGalleryTitle();
void LayoutControlTrackTitleZones();
void LayoutLibraryView(int library);
void InvalidatePlugInEditorFrames();   // every DirectX and VST editor frame, without erase
