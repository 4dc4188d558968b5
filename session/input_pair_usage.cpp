// Who uses the input device pairs: the input channels and returns whose
// source is a pair, and the armed record tracks that record from one. The
// mixer's source knobs and device menus skip or grey a pair another kind of
// strip holds. User-interface thread.
#include "session/session_services.h"
#include <cstring>
#include "engine/record_files.h"
#include "mixer/mixer_services.h"

InputPairUsageRecord InputPairUsageTables;

namespace {

void Mark(int32_t pair, bool left, bool right, int32_t user) {
  if (pair < 1 || pair >= kInputPairUsageEntries) return;
  if (left) InputPairUsageTables.left[pair] = user;
  if (right) InputPairUsageTables.right[pair] = user;
}

}  // namespace

void RefreshBusUsageTables() {
  memset(&InputPairUsageTables, 0, sizeof InputPairUsageTables);
  for (int c = 0; c < kInputTracks; c++) {
    const int32_t mono = MixerParams.staticMix[c][kInMonoMode];
    // Mono mode 0 takes both sides, 4 ("R Only") the right side, the others the left.
    Mark(MixerParams.staticMix[c][kInSource], mono != 4, mono == 0 || mono == 4, kPairInputChannel);
  }
  for (int c = kFirstRtnTrack; c < kFirstOutputTrack; c++)
    Mark(MixerParams.staticMix[c][kRtnReturnInput], true, true, kPairReturn);
  // Record meters name their input device 0-7: device pair n is device n - 1.
  for (int i = 0; i < kRecordMeterSlots && ActiveMeterSlots[i] >= 0; i++) {
    const int slot = ActiveMeterSlots[i];
    if (slot >= kRecordMeterSlots) continue;
    const RecordMeterSlot& m = RecordMeters[slot];
    if (IsChannelSource(m.sourceCode) || !IsValidMeterSource(m.sourceCode, m.sourceIndex)) continue;
    Mark(m.sourceIndex + 1, m.sourceCode != kSourceDeviceRight, m.sourceCode != kSourceDeviceLeft, kPairRecordTrack);
  }
}

bool InputPairFreeFor(int pair, int kind) {
  if (pair < 1 || pair >= kInputPairUsageEntries) return false;
  const int32_t left = InputPairUsageTables.left[pair], right = InputPairUsageTables.right[pair];
  return (left == kPairFree || left == kind) && (right == kPairFree || right == kind);
}
