// Older EQ scale conversion (see mixer/eq_scale_conversion.h).
#include "mixer/eq_scale_conversion.h"
#include <algorithm>
#include "mixer/automation_entries.h"
#include "mixer/mixer_services.h"

namespace {

// Moves stored five-band EQ values onto the present scales. The static mix and its snapshot are
// converted first, then optionally the automation lists, which read the snapshot for the gain in
// force.
constexpr int32_t kEqBands = 5;
constexpr int32_t kEqQMax = 29;
constexpr int32_t kEqGainMax = 60;
constexpr int32_t kEqDefaultQ = 14;

int32_t Tenths(int32_t gain) { return 5 * (gain - 30); }
bool IsQType(int32_t t) { return t >= kInEq5Q && t <= kInEq1Q && (t - kInEq5Q) % 3 == 0; }
bool IsGainType(int32_t t) { return t >= kInEq5Gain && t <= kInEq1Gain && (t - kInEq5Gain) % 3 == 0; }

// A Q whose band gain has the tenths c: cut bands shrink, the rest widen by 13.
int32_t ConvertQForTenths(int32_t q, int32_t c) {
  // A Q of 14 stays 14 on a cut band, (112 + 32) / 10, but becomes 27 otherwise; anything from 16
  // up then stops at 29.
  return std::clamp(c < 0 ? (8 * q + 32) / 10 : q + 13, 0, kEqQMax);
}

}  // namespace

int32_t ConvertLegacyEqGain(int32_t gain) {
  int32_t c = Tenths(gain);
  // Takes off about a quarter of the distance from 30, truncating toward zero on both sides: 60
  // gives 53 and 0 gives 7.
  return std::clamp(gain - (2 * (c - c * 3 / 4)) / 10, 0, kEqGainMax);
}

int32_t ConvertLegacyEqQ(int32_t q, int32_t gain) {
  int32_t c = Tenths(gain);
  return c == 0 ? kEqDefaultQ : ConvertQForTenths(q, c);
}

void ConvertLegacyEqValues(int withEntries) {
  for (int ch = 0; ch < kInputTracks; ch++) {
    for (int b = 0; b < kEqBands; b++) {
      int qp = kInEq5Q + 3 * b, gp = kInEq5Gain + 3 * b;
      int32_t g = MixerParams.staticMix[ch][gp];
      int32_t q = ConvertLegacyEqQ(MixerParams.staticMix[ch][qp], g);
      g = ConvertLegacyEqGain(g);
      MixerParams.staticMix[ch][qp] = MixerParams.trimSnapshot[ch][qp] = q;
      MixerParams.staticMix[ch][gp] = MixerParams.trimSnapshot[ch][gp] = g;
    }
  }
  if (!withEntries) return;
  AutomationListLocks locks;
  for (int ch = 0; ch < kInputTracks; ch++) {
    int32_t count = 0;
    AutomationEntry* list = AutomationListOf(ch, &count);
    if (!list) continue;
    // An entry of kind -1 ends the list even before count is reached.
    for (int32_t i = 0; i < count && list[i].kind != -1; i++) {
      AutomationEntry& e = list[i];
      if (e.kind != kAutomationEntryKind) continue;
      if (IsQType(e.dataType)) {
        // This gain is already converted, but conversion keeps it on its side of 30, and only the
        // sign matters here.
        int32_t bandGain = MixerParams.trimSnapshot[ch][e.dataType + 2];
        e.value = ConvertQForTenths(e.value, Tenths(bandGain));
      } else if (IsGainType(e.dataType)) {
        e.value = ConvertLegacyEqGain(e.value);
      } else {
        continue;
      }
      // Keeps the snapshot in step, so a later Q entry sees the gain entry before it.
      MixerParams.trimSnapshot[ch][e.dataType] = e.value;
    }
  }
}
