// The value-name tables and channel names of the console (see
// mixer/mixer_value_names.h), filled once during static initialisation and
// constant afterwards.
#include "mixer/mixer_value_names.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "session/track_layout.h"

// Turns stored parameter values into the text their controls show. The initialiser of kNamesFilled
// runs the fill functions once, and each formats its tables entry by entry with integer
// arithmetic, so no rounding creeps in. MixerValueNames then describes the value tables by number,
// and MixerValueName is the bounds-checked lookup through it. The channel names stand outside that
// list and are indexed by channel.
char MixerLevelNames[kMixerLevelIndexCount][kMixerValueNameBytes];
char MixerPanNames[321][kMixerValueNameBytes];
char MixerEqFreqNames[244][kMixerValueNameBytes];
char MixerEqQNames[30][kMixerValueNameBytes];
char MixerEqGainNames[61][kMixerValueNameBytes];
char MixerAttackNames[121][kMixerValueNameBytes];
char MixerReleaseNames[74][kMixerValueNameBytes];
char MixerRatioNames[21][kMixerValueNameBytes];
char MixerKeySourceNames[25][kMixerValueNameBytes];
char MixerInputSourceNames[9][kMixerValueNameBytes];
char MixerRtnSourceNames[9][kMixerValueNameBytes];
char MixerPhaseNames[4][kMixerLongNameBytes];
char MixerMonoNames[7][kMixerLongNameBytes];
char MixerChannelLongNames[38][kMixerChannelNameBytes];
char MixerChannelShortNames[38][kMixerChannelNameBytes];

// The rows stand in the order of MixerValueNameTableId. The first two share the level names; the
// second stops at 321 entries, so its top value is 320, 0 dB. A count must change together with
// its array and its fill loop.
const MixerValueNameTable MixerValueNames[kMixerValueNameTableCount] = {
  {MixerLevelNames[0], kMixerValueNameBytes, 401},
  {MixerLevelNames[0], kMixerValueNameBytes, 321},
  {MixerPanNames[0], kMixerValueNameBytes, 321},
  {MixerEqFreqNames[0], kMixerValueNameBytes, 244},
  {MixerEqQNames[0], kMixerValueNameBytes, 30},
  {MixerEqGainNames[0], kMixerValueNameBytes, 61},
  {MixerAttackNames[0], kMixerValueNameBytes, 121},
  {MixerReleaseNames[0], kMixerValueNameBytes, 74},
  {MixerRatioNames[0], kMixerValueNameBytes, 21},
  {MixerKeySourceNames[0], kMixerValueNameBytes, 25},
  {MixerInputSourceNames[0], kMixerValueNameBytes, 9},
  {MixerRtnSourceNames[0], kMixerValueNameBytes, 9},
  {MixerPhaseNames[0], kMixerLongNameBytes, 4},
  {MixerMonoNames[0], kMixerLongNameBytes, 7},
};

const char* MixerValueName(int table, int32_t value) {
  if (table < 0 || table >= kMixerValueNameTableCount) return "";
  const MixerValueNameTable& t = MixerValueNames[table];
  if (value < 0 || value >= t.count) return "";
  // A table is one flat block, so the offset is in bytes: value 160 of the pan table lies at 160 *
  // 10 = 1600, which holds "0/0".
  return t.text + value * t.entryBytes;
}

namespace {

// "-inf" for 0, else (v - 320) / 4 dB: sign ('-', blank, '+'), two digits, point, two decimals.
void FillLevelNames() {
  std::snprintf(MixerLevelNames[0], kMixerValueNameBytes, "-inf");
  for (int v = 1; v < kMixerLevelIndexCount; v++) {
    // A quarter dB is 25 hundredths: 310 gives -250 and "-02.50", 400 gives 2000 and "+20.00". The
    // sign is split off because the division below works on the absolute value.
    int hundredths = (v - 320) * 25;
    char sign = hundredths < 0 ? '-' : hundredths > 0 ? '+' : ' ';
    int a = std::abs(hundredths);
    std::snprintf(MixerLevelNames[v], kMixerValueNameBytes, "%c%02d.%02d", sign, a / 100, a % 100);
  }
}

// Attenuation in tenths of a dB of the side d positions (1-159) away from the
// centre: 0.1 dB steps to 6.0, 0.2 to 18.0, 0.5 to 30.0, 1 to 36.0, 2 to 50.0,
// then 60.0 and 70.0.
int PanAttenuationTenths(int d) {
  // Each range starts from the value where the one before ended (60, 180, 300, 360), so the curve
  // has no jump at the joins. Position 130 gives 180 + 5 * 10 = 230, which is 23.0 dB.
  if (d <= 60) return d;
  if (d <= 120) return 60 + 2 * (d - 60);
  if (d <= 144) return 180 + 5 * (d - 120);
  if (d <= 150) return 300 + 10 * (d - 144);
  if (d <= 157) return 360 + 20 * (d - 150);
  // Only 158 and 159 get this far; the caller writes 160 as "inf" itself.
  return d == 158 ? 600 : 700;
}

void FillPanNames() {
  for (int p = 0; p <= 320; p++) {
    char* out = MixerPanNames[p];
    // The distance from the centre, 0 to 160, the same on both sides. Value 140 is 20 away and
    // becomes "0/-02.0"; value 300 is 140 away and becomes "-28.0/0".
    int d = p < 160 ? 160 - p : p - 160;
    char x[8];
    if (d == 160) std::snprintf(x, sizeof x, "inf");
    else std::snprintf(x, sizeof x, "%02d.%d", PanAttenuationTenths(d) / 10, PanAttenuationTenths(d) % 10);
    if (p == 160) std::snprintf(out, kMixerValueNameBytes, "0/0");
    else if (p < 160) std::snprintf(out, kMixerValueNameBytes, "0/-%s", x);
    else std::snprintf(out, kMixerValueNameBytes, "-%s/0", x);
  }
}

void FillEqNames() {
  std::snprintf(MixerEqFreqNames[0], kMixerValueNameBytes, "Off");
  for (int i = 1; i <= 243; i++) {
    // The pieces meet without a gap: 13 gives 100, 14 gives 110, 102 gives 990 and 103 starts the
    // kHz names at "1.0 k".
    if (i <= 13) std::snprintf(MixerEqFreqNames[i], kMixerValueNameBytes, "%d", 40 + 5 * (i - 1));
    else if (i <= 102) std::snprintf(MixerEqFreqNames[i], kMixerValueNameBytes, "%d", 100 + 10 * (i - 13));
    else {
      int tenths = 10 + (i - 103);   // kHz
      std::snprintf(MixerEqFreqNames[i], kMixerValueNameBytes, "%d.%d k", tenths / 10, tenths % 10);
    }
  }
  for (int i = 0; i < 30; i++) std::snprintf(MixerEqQNames[i], kMixerValueNameBytes, "%d.%d", (i + 1) / 10, (i + 1) % 10);
  for (int i = 0; i <= 60; i++) {
    // Half-dB steps around entry 30. The sign is written as a character because -5 / 10 is 0 in
    // integers and would lose the minus: entry 29 must read "-0.5".
    int tenths = 5 * (i - 30);
    if (tenths == 0) std::snprintf(MixerEqGainNames[i], kMixerValueNameBytes, "0.0");
    else
      std::snprintf(MixerEqGainNames[i], kMixerValueNameBytes, "%c%d.%d", tenths < 0 ? '-' : '+',
                    std::abs(tenths) / 10, std::abs(tenths) % 10);
  }
}

// Dynamics times in seconds.
void FillTimeNames() {
  for (int i = 0; i <= 120; i++) {
    int ms;
    // The steps widen with the time: 60 gives 50 + 2 * 10 = 70 ms and ".070", 118 gives 300 + 50 *
    // 13 = 950 ms. The last two entries are set by hand.
    if (i <= 50) ms = i;
    else if (i <= 75) ms = 50 + 2 * (i - 50);
    else if (i <= 95) ms = 100 + 5 * (i - 75);
    else if (i <= 105) ms = 200 + 10 * (i - 95);
    else if (i <= 118) ms = 300 + 50 * (i - 105);
    else ms = i == 119 ? 1000 : 2000;
    if (ms < 1000) std::snprintf(MixerAttackNames[i], kMixerValueNameBytes, ".%03d", ms);
    else std::snprintf(MixerAttackNames[i], kMixerValueNameBytes, "%d.0", ms / 1000);
  }
  for (int i = 0; i <= 73; i++) {
    if (i <= 63) {
      // The steps are 10, 20 and then 50 ms, joined at 500 and 700: entry 50 gives 540 ms and
      // ".540", and entry 63 ends at 950.
      int ms = i <= 48 ? 20 + 10 * i : i <= 58 ? 500 + 20 * (i - 48) : 700 + 50 * (i - 58);
      std::snprintf(MixerReleaseNames[i], kMixerValueNameBytes, ".%03d", ms);
    } else {
      // From 64 on the unit is a tenth of a second: 64 gives "1.0", 69 gives "2.0" and 73 gives
      // "4.0".
      int tenths = i <= 69 ? 10 + 2 * (i - 64) : 20 + 5 * (i - 69);
      std::snprintf(MixerReleaseNames[i], kMixerValueNameBytes, "%d.%d", tenths / 10, tenths % 10);
    }
  }
  // The steps follow no single rule, so the names are listed; their order is the parameter's
  // value.
  static const char* const kRatios[21] = {"1.5", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12",
                                          "14", "16", "18", "20", "30", "40", "50", "60", "70", "Inf"};
  for (int i = 0; i < 21; i++) std::snprintf(MixerRatioNames[i], kMixerValueNameBytes, "%s", kRatios[i]);
}

void FillChoiceNames() {
  std::snprintf(MixerKeySourceNames[0], kMixerValueNameBytes, "Self");
  for (int i = 1; i <= 24; i++) std::snprintf(MixerKeySourceNames[i], kMixerValueNameBytes, "Chn %d", i);
  std::snprintf(MixerInputSourceNames[0], kMixerValueNameBytes, "MultiTrk");
  std::snprintf(MixerRtnSourceNames[0], kMixerValueNameBytes, "Virtual");
  for (int i = 1; i <= 8; i++) {
    std::snprintf(MixerInputSourceNames[i], kMixerValueNameBytes, "Dev %02d", i);
    std::snprintf(MixerRtnSourceNames[i], kMixerValueNameBytes, "Dev %02d", i);
  }
  static const char* const kPhase[4] = {"Off", "Both", "L Only", "R Only"};
  for (int i = 0; i < 4; i++) std::snprintf(MixerPhaseNames[i], kMixerLongNameBytes, "%s", kPhase[i]);
  // Names such as "L Minus R (-6db)" take 16 characters and would be cut in a 10-byte entry, hence
  // the longer ones.
  static const char* const kMono[7] = {"Off", "L Plus R (-6db)", "L Plus R", "L Only",
                                       "R Only", "L Minus R (-6db)", "L Minus R"};
  for (int i = 0; i < 7; i++) std::snprintf(MixerMonoNames[i], kMixerLongNameBytes, "%s", kMono[i]);
}

void FillChannelNames() {
  // Channels are numbered in one run, inputs, then Rtns, then outputs, and each group's names
  // start again at 01. The arrays have 38 places, so the channel count must not pass that.
  for (int c = 0; c < kMixerChannelCount; c++) {
    if (c < kFirstRtnTrack) {
      std::snprintf(MixerChannelLongNames[c], kMixerChannelNameBytes, "Input %02d", c + 1);
      std::snprintf(MixerChannelShortNames[c], kMixerChannelNameBytes, "I-%02d", c + 1);
    } else if (c < kFirstOutputTrack) {
      std::snprintf(MixerChannelLongNames[c], kMixerChannelNameBytes, "Rtn %02d", c - kFirstRtnTrack + 1);
      std::snprintf(MixerChannelShortNames[c], kMixerChannelNameBytes, "R-%02d", c - kFirstRtnTrack + 1);
    } else {
      std::snprintf(MixerChannelLongNames[c], kMixerChannelNameBytes, "Out %02d", c - kFirstOutputTrack + 1);
      std::snprintf(MixerChannelShortNames[c], kMixerChannelNameBytes, "O-%02d", c - kFirstOutputTrack + 1);
    }
  }
}

// The comma operator runs the fills in order during static initialisation. A static initialiser in
// another source file may run earlier and would then read empty names.
const bool kNamesFilled = (FillLevelNames(), FillPanNames(), FillEqNames(), FillTimeNames(), FillChoiceNames(),
                           FillChannelNames(), true);

}  // namespace
