// The channel labels and the two Mixer-menu commands that clear them (see
// mixer/mixer_labels.h). User-interface thread.
#include "mixer/mixer_labels.h"
#include <cstring>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "shell/popups.h"
#include "shell/shell_state.h"

MixerLabelTable MixerLabels;

namespace {

// 1 when the user confirmed (or no question was asked).
int Confirmed(int confirm, const char* question) {
  if (!confirm) return 1;
  return ShowMessageBox(Shell.mainWindow, question, "WARNING!", MB_ICONQUESTION, kMbOkCancel, -1, -1) == kMbResultOk;
}

void RedrawLabels() {
  RedrawMixerLabelAreas();
  RedrawMtView();
}

}  // namespace

void ClearAllMixerLabels(int confirm) {
  if (!Confirmed(confirm, "Clear All Mixer Labels!\nAre You Sure?")) return;
  std::memset(MixerLabels, 0, sizeof MixerLabels);
  RedrawLabels();
}

void ClearSelectedMixerLabels(int confirm) {
  if (!Confirmed(confirm, "Clear Selected Mixer Labels!\nAre You Sure?")) return;
  for (int c = 0; c < kMixerChannelCount; c++)
    if (MixerSelection.selected[c]) std::memset(MixerLabels[c], 0, sizeof MixerLabels[c]);
  RedrawLabels();
}
