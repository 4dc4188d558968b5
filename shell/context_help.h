// Roll-over context help: while the mode is on, the zone of the program's
// windows under the pointer is framed in red, a left click pins the zone's
// entry into the help popup, H opens the help file at the entry's topic, and
// Esc or a right click unpins or leaves. The main window holds the mouse
// capture meanwhile, so the views see no clicks. The zone procedures of the
// views (context_help_zones.cpp) call HighlightHelpZone or ClearHelpZone.
// User-interface thread only.
//
// The mode is Shell.contextHelpMode: 0 off, 1 entered, 2 the first mouse
// message after entering was seen, 3 active. The pinned state and topic are
// ContextHelpPinned and ContextHelpPinnedTopic, which the keyboard hook reads.
#pragma once
#include <windows.h>
#include "shell/context_help_texts.h"

// The zone state: 0 no zone, 1 a zone is framed and its entry pending, 2 pinned.
int ContextHelpZoneState();
// The framed zone (client rectangle of its window, inclusive) and its window;
// false when none is framed.
bool FramedHelpZone(RECT* rect, HWND* window);
// The pending (or pinned) entry, kHelpNone when no zone is framed.
int PendingHelpEntry();

// Frames the zone r moved by (dx, dy) in window's client area and makes the
// entry pending with its section (kHelpNoSection: no details, H does
// nothing). A different zone clears the old frame first; the pending or
// pinned entry of the same zone stays.
void HighlightHelpZone(const RECT& r, HWND window, int dx, int dy, int entry, int section);
// The EDIT of the help popup shows text, followed by suffix when given.
void SetContextHelpText(const char* text, const char* suffix);
// Runs the zone procedure of the window under the pointer.
void ShowContextHelpAtCursor();
// A right click on the main window while the mode is on: unpins (and frames
// the zone under the pointer again) when a zone is pinned, else leaves.
void ContextHelpRightClick();
// The main window takes the mouse capture for the mode (the keys of the
// mode are the keyboard hook's, whichever window has the focus).
void TakeContextHelpInput();
// The text the help popup shows now (empty when it is not open).
int ContextHelpShownText(char* out, int size);

// The popup's EDIT control id.
constexpr int kContextHelpEditId = 1330;
// Size of the help popup and its distance from the pointer.
constexpr int kContextHelpPopupWidth = 500, kContextHelpPopupHeight = 200, kContextHelpPopupGap = 40;
// Top-left corner of the popup for the pointer at screen (x, y): right of and
// below it, or left of and above it where it would pass the screen's edge.
POINT ContextHelpPopupPosition(POINT cursor, int width, int height, int screenWidth, int screenHeight);

// The zone procedures (context_help_zones.cpp): each frames the zone at
// client point p of its view or clears the frame.
void MixerHelpZone(int view, HWND window, POINT p);
void MultiTrackHelpZone(HWND window, POINT p);
// Views whose only zones here are their title band (close box and title bar)
// and, for a list box view, the list area.
void TitleBandHelpZone(HWND window, POINT p, int closeEntry, int titleEntry);
void RegionsHelpZone(HWND window, POINT p);
void RecordHelpZone(HWND window, POINT p);
void RecordRemoteHelpZone(HWND window, POINT p);
void SoundFileHelpZone(HWND window, POINT p);
// FX Choices (kind -1) and the Pre, Post and F-Res patch windows (kind 0-2).
void FxWindowHelpZone(int kind, HWND window, POINT p);
void ControlTrackHelpZone(HWND window, POINT p);
void LibraryHelpZone(HWND window, POINT p);
void AutomationGalleryHelpZone(HWND window, POINT p);
void FileViewHelpZone(HWND window, POINT p);
// A DirectX property window's or VST editor frame's title-strip zone; false
// when window is no such frame or p is on none of its zones.
bool PlugInFrameHelpZone(HWND window, POINT p);
struct MixerZoneRecord;
// The entry of a mixer view's strip zone record for a strip of the channel
// type (the Full mixer's own entries there, the shared ones elsewhere, the
// fader's by its click action); *section gets its section. kHelpNone: the
// zone frames nothing.
int MixerZoneHelpEntry(int view, const MixerZoneRecord& r, int type, int* section);
