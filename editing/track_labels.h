// Track labels entered from the MultiTrack's track headers (the labels live
// with the mixer, MixerLabels), shown everywhere a track's name appears,
// and the track locator menu of the MultiTrack's button column.
// User-interface thread.
#pragma once
#include <windows.h>

// The label entry for track at the header x and row y (MultiTrack client
// coordinates); with continueWithNext the entry moves down the rows until
// Cancel or the Control Track. 1 when cancelled, 0 otherwise.
int EnterMtTrackLabels(int track, int headerX, int rowY, int continueWithNext);
void ShowMtTrackLabelEverywhere(int track);
// The locator menu at the mouse; builds, tracks and acts on it.
void ShowMtTrackLocatorMenu();
// The locator menu's items (for ShowMtTrackLocatorMenu and the tests): one
// per display row, ids 10000 + row, a column every 32, then "Midi Tessarin".
HMENU BuildMtTrackLocatorMenu();
void ChooseMtTrackLocatorRow(int row);

constexpr int kLocatorRowIdFirst = 10000;
constexpr int kLocatorMidiModuleId = 19600;
