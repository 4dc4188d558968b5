// Track selection: tracks marked as a group by clicking the number boxes of
// their headers (many commands then act on every selected track), a second
// independent set of marks in the label boxes, their marks in the headers,
// and the press-and-drag and range clicks that set them.
// User-interface thread.
#pragma once
#include <windows.h>

// The number box of a track header (track selection) and its label box
// (the secondary marks), relative to the header's origin.
constexpr RECT kTrackNumberBox = {8, 8, 36, 24};
constexpr RECT kTrackSecondaryBox = {49, 6, 129, 26};

// Moves the track-selected tracks, in track order, to the rows from row on.
void GatherSelectedTracks(int row);
// The secondary-mark click (Alt in the label box): as the track selection
// click with Ctrl for the range; with Shift the secondarily marked tracks
// join the track selection and no secondary mark changes.
void ClickTrackSecondary(int row, int autoScroll);
int AnyTrackSelected();
// The press that handled rows ended: its last row is the anchor of the next Alt click.
void EndTrackSelectPress();
// Press and drag in the number column: the view's messages (1 when taken).
int HandleTrackSelectButtonDown(POINT client, WPARAM keys);
int HandleTrackSelectMouseMove(POINT client, WPARAM keys);
int HandleTrackSelectButtonUp();
int HandleTrackSelectRightButtonDown(POINT client);
