// The view windows of the program: created at start-up by the session set-up
// (InitViewsAndBuffers) in a fixed order, destroyed at shut-down. A null
// handle is a view that does not exist. User-interface thread only.
#pragma once
#include <windows.h>

struct ViewWindowSet {
  HWND fullMixer = nullptr, zoomMixer = nullptr, explodedMixer = nullptr, wideMixer = nullptr;
  HWND multiTrack = nullptr, regions = nullptr;
  HWND fxChoices = nullptr, fxPre = nullptr, fxPost = nullptr, fxFRes = nullptr;
  HWND progressBar = nullptr, record = nullptr, recordRemote = nullptr;
  HWND soundFile = nullptr, soundFileInfo = nullptr;   // SoundFile view and its sample-info plate
  HWND undoHistory = nullptr, library[6] = {}, automationGallery = nullptr;
  HWND controlTrack = nullptr, fileView = nullptr, popupFader = nullptr;
  HWND smpteEntryPopup = nullptr, controlTrackCmdPopup = nullptr;
  HWND view16 = nullptr;                               // the spare view slot 16
};

extern ViewWindowSet Views;

// The window of a ViewNumber, or null.
HWND ViewWindowByNumber(int viewNumber);

// Lifts every shown window that lies above the main window once more,
// lowest first, so that the screen stacks them in the order the system keeps:
// a display server that only lifts the window at the very top (Wine's X11
// driver without a window manager) would otherwise leave the views under a
// main window that was brought up, showing its background in their place.
// The main window calls it whenever its place in that order changes.
void RestackShownViews();

// Moves a window rectangle (screen coordinates) so that it lies inside the
// screen (the virtual screen with several monitors); a width or height larger
// than the screen's becomes the screen's less 20 pixels first. True when it
// changed.
bool KeepRectOnScreen(RECT* r);
// The same for a window as it is now (its size kept when it fits); true when it moved.
bool KeepWindowOnScreen(HWND window);
