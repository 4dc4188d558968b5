// The MultiTrack's keyboard and mouse commands: the key map of the view's
// window procedure, the button-bar clicks (transport buttons and mode
// switches) and the left click in the rows and the ruler, and the display
// switches they toggle. User-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>

// 1 when the key was the view's; 0 leaves it to the default handling.
int HandleMtKeyDown(WPARAM key);
int HandleMtSysKeyDown(WPARAM key);
// Characters: "," lowers and "." raises the HotTrack's fader one step
// (written as automation in write mode). 1 when the character was the view's.
int HandleMtChar(WPARAM character);
// Left button down at a client point; focusedBefore = 0 when the click
// focused the view. 1 when consumed.
int HandleMtLeftButtonDown(POINT client, int focusedBefore);
int HandleMtLeftDoubleClick(POINT client);
// With the left button held after a press in the rows or the ruler: the
// cursor follows, a ruler drag moves a mark; the release ends it.
int HandleMtMouseMove(POINT client, WPARAM keys);
int HandleMtLeftButtonUp(POINT client);
int HandleMtRightButtonUp();   // ends the drag scrolling; 0 when none ran
// Right button down: the Automation Mode switch's filter menu, the waveform
// switch, the time readout, the ruler and the rows' own clicks.
int HandleMtRightButtonDown(POINT client);
// A wheel turn (WM_MOUSEWHEEL's delta, positive away from the user).
int HandleMtMouseWheel(int delta);

// The cursor one pixel (samples per pixel) left (-1) or right (+1), the view following.
void StepMtCursorByPixel(int direction);
// The HotTrack one row up (-1) or down (+1), the rows scrolled to show it.
void MoveMtHotTrackBy(int rows);
// A track's waveform scale, kept within 128..0x800000, its row redrawn.
constexpr int32_t kMtMinAmplitudeZoom = 128, kMtMaxAmplitudeZoom = 0x800000;
void SetMtAmplitudeZoom(int track, int32_t zoom);
// The amplitude zoom of the HotTrack's track or, when it is track-selected,
// of every track-selected input track: halved (Shift+Page Up, Ctrl+wheel
// away) or doubled (Shift+Page Down, Ctrl+wheel towards) one step, or with
// toLimit (Ctrl with the keys) set to 128 or 0x800000; or set to a value
// (Ctrl+numpad). Tracks already there are skipped.
void HalveMtTrackAmplitudeZoom(int toLimit);
void DoubleMtTrackAmplitudeZoom(int toLimit);
void SetMtTrackAmplitudeZoom(int32_t zoom);
// Numpad 1-9: the zoom of 1 to 65536 samples per pixel, with Ctrl the
// amplitude zoom of 0x800000 down to 0x8000 (SetMtTrackAmplitudeZoom); the
// MultiTrack and the mixer views share it. False for any other key.
bool RunMtNumpadZoomKey(WPARAM key, bool ctrl);

void ToggleMtWaveformMode();
void ToggleMtAutomationDisplay();
void ToggleReturnToStartButton();
