// The channel labels of the console: 44 labels of 24 bytes (23 characters and
// a NUL; an empty label has a NUL first byte), channels 0-37 and then the six
// aux masters. Saved in the session and the mix template ("MIXER LABELS");
// a view shows the label, or the channel name when the label is empty.
// User-interface thread.
#pragma once
#include <cstdint>

constexpr int32_t kMixerLabelCount = 44;       // 38 channels, then the six aux masters
constexpr int32_t kMixerAuxMasterLabel1 = 38;  // label of aux master 1
constexpr int32_t kMixerLabelBytes = 24;

typedef char MixerLabelTable[kMixerLabelCount][kMixerLabelBytes];
static_assert(sizeof(MixerLabelTable) == 1056, "MixerLabels is 1056 bytes");
extern MixerLabelTable MixerLabels;

// Menu "Clear Mixer Labels": with confirm asks "Clear All Mixer Labels!\nAre
// You Sure?" first and does nothing on Cancel; empties all 44 labels and
// redraws the mixer label areas and the MultiTrack view.
void ClearAllMixerLabels(int confirm);
// Menu "Clear Selected Mixer Labels": the same question with "Clear Selected
// Mixer Labels!\nAre You Sure?"; empties the labels of the selected channels.
// The aux-master labels have no selection and stay.
void ClearSelectedMixerLabels(int confirm);
