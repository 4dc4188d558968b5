// Track selection: tracks marked as a group by clicking the number boxes of
// their headers (many commands then act on every selected track), its marks
// in the headers, and the press-and-drag and Alt range clicks that set them.
// User-interface thread.
#pragma once
#include <windows.h>

// The number box of a track header, relative to the header's origin.
constexpr RECT kTrackNumberBox = {8, 8, 36, 24};

void InvertTrackSelectMark(int row, int blit);
int AnyTrackSelected();
// The press that handled rows ended: its last row is the anchor of the next Alt click.
void EndTrackSelectPress();
// Press and drag in the number column: the view's messages (1 when taken).
int HandleTrackSelectButtonDown(POINT client, WPARAM keys);
int HandleTrackSelectMouseMove(POINT client, WPARAM keys);
int HandleTrackSelectButtonUp();
int HandleTrackSelectRightButtonDown(POINT client);
