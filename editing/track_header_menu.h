// The popup menu of a track header and the whole-track operations it runs:
// the texture of the track's entries, clearing its entries or SoftEdges,
// slipping its marked part to the MT cursor, Remove Silence, disable and FX
// auto bypass. Each acts on the clicked track, on every track-selected track
// when the clicked one is selected, or with Ctrl on every track.
// User-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/sample_position.h"

constexpr int kTrackTextureCount = 20;
constexpr int kMenuTextureFirst = 14200, kMenuClearTrackEntries = 14650, kMenuClearTrackSoftEdges = 14656;
constexpr int kMenuSlipTrack = 14660, kMenuRemoveSilenceAuto = 14664, kMenuRemoveSilenceSplit = 14666;
constexpr int kMenuRemoveSilenceDefaults = 14668, kMenuDisableTrack = 14670, kMenuTrackFxAutoBypass = 14672;
// The label box of a track header, relative to the header's origin.
constexpr RECT kTrackLabelBox = {49, 6, 129, 26};

void ShowTrackHeaderMenu(int row);
// Runs a menu id of the track header menu for the row; 0 when id is not one.
int RunTrackHeaderCommand(int id, int row);
void SetTrackTexture(int layer, int row, int texture);
void ToggleTrackDisable(int row);
void ToggleTrackFxAutoBypass(int row);
void ClearTrackEntries(int row, int layer, int withAutomation);
void SlipTrackToCursor();
// rows: -1 all, -2 the track-selected input tracks, else one row. 1 refused
// (after the warning); *amount is cut to what every track concerned allows.
int CheckSlipBoundaries(int rows, int layer, SamplePosition from, SamplePosition to, uint32_t* amount, int earlier);
int SlipTrackRange(int row, int layer, SamplePosition from, SamplePosition to, uint32_t amount, int earlier);

// The drag of the marked part of the HotTrack (Shift and a press inside the
// marked area): the marks follow the pointer; the drop slips what they held.
// 1 when it took the press or move (shift: Shift held at the press).
int BeginMoveTrackDrag(int shift);
void DropMoveTrack();
bool MoveTrackDragActive();

// The popup the menu runs (returns the chosen id, 0 none); tests replace it.
extern int (*TrackHeaderPopup)(HMENU menu);
