// Strip order, the same-type list of group moves, and solo accounting: the
// solo count per channel, the totals, the propagation from a soloed output
// through the outputs that feed it or that it feeds to the inputs and
// returns routed there, the Shift rule that keeps the returns audible, and
// the solo indicator.
//
// Threads: the user-interface thread and the MIDI-control input actions,
// without a lock (plain words).
#pragma once
#include <cstdint>
#include "mixer/mixer_services.h"

// The selected strips of one channel type, by strip position, -1 ended;
// built at the start of a gesture.
struct MixerSameTypeListRecord {
  int32_t strips[kMixerChannelCount + 1];
  int32_t count;
};
extern MixerSameTypeListRecord MixerSameTypeList;

void CollectSelectedStripsOfSameType(int channel);
// Count a solo on or off at a strip position; -1 counts only the total.
// fromFollow: called by solo follows HotTrack (the Ctrl rule is off).
void SoloOnMixerStrip(int strip);
void SoloOffMixerStrip(int strip, int fromFollow = 0);
void UpdateSoloIndicator();
void SoloFollowHotTrack(int index, int isTrack);
// Refresh the strips of the Full and Exploded mixers.
void RedrawMixerStripViews(int kind);
void SetCurrentMixerStrip(int strip);

// The selection gesture of a mixer view: begun with no last-toggled strip
// and the view's anchor strip; each mouse step (after the view has set the
// current strip) toggles the current strip and, from the second step, the
// strips between it and the last toggled one (with Alt: the anchor).
struct MixerSelectionGestureRecord {
  int32_t lastToggled;   // -1 none
  int32_t anchor;        // -1 none
  int32_t steps;
};
extern MixerSelectionGestureRecord MixerSelectionGesture;
void BeginStripSelectionGesture(int anchor);
void SelectStripsByDrag(int redraw);
