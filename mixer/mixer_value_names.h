// The value-name tables of the console, which turn a parameter value into
// the text a control shows (level, attenuator, pan, EQ frequency, Q and gain,
// attack, release, ratio, key source, input and return sources, phase, mono),
// and the two tables of channel names ("Input 01" .. "Out 08", "I-01" ..
// "O-08"). Each table is one block of fixed-size NUL-padded entries indexed by
// value: 10 bytes an entry, 24 for phase and mono, 16 for the channel names.
// Which table a control shows is named in its zone and paint records.
//
// Threads: constant after static initialisation; any thread reads them.
#pragma once
#include <cstdint>

constexpr int32_t kMixerValueNameBytes = 10;
constexpr int32_t kMixerLongNameBytes = 24;     // phase and mono entries
constexpr int32_t kMixerChannelNameBytes = 16;
constexpr int32_t kMixerLevelIndexCount = 401;  // level indexes 0-400, 320 = 0 dB

// 0 "-inf", else (v - 320) / 4 dB: "-79.75" .. "-02.50", " 00.00", "+20.00".
extern char MixerLevelNames[kMixerLevelIndexCount][kMixerValueNameBytes];
// 0-320: "0/0" at 160; "0/-02.0" right attenuated; "-29.5/0" left attenuated;
// "0/-inf" at 0 and "-inf/0" at 320.
extern char MixerPanNames[321][kMixerValueNameBytes];
// 0 "Off"; 1-13 "40".."100" (Hz, 5 Hz steps); 13-102 "100".."990" (10 Hz
// steps); 103-243 "1.0 k".."15.0 k" (0.1 kHz steps).
extern char MixerEqFreqNames[244][kMixerValueNameBytes];
extern char MixerEqQNames[30][kMixerValueNameBytes];          // "0.1" .. "3.0"
extern char MixerEqGainNames[61][kMixerValueNameBytes];       // "-15.0" .. "0.0" (30) .. "+15.0"
extern char MixerAttackNames[121][kMixerValueNameBytes];      // ".000" .. ".950", "1.0", "2.0" (seconds)
extern char MixerReleaseNames[74][kMixerValueNameBytes];      // ".020" .. ".950", "1.0" .. "4.0" (seconds)
extern char MixerRatioNames[21][kMixerValueNameBytes];        // "1.5", "2" .. "70", "Inf"
extern char MixerKeySourceNames[25][kMixerValueNameBytes];    // "Self", "Chn 1" .. "Chn 24"
extern char MixerInputSourceNames[9][kMixerValueNameBytes];   // "MultiTrk", "Dev 01" .. "Dev 08"
extern char MixerRtnSourceNames[9][kMixerValueNameBytes];     // "Virtual", "Dev 01" .. "Dev 08"
extern char MixerPhaseNames[4][kMixerLongNameBytes];          // "Off", "Both", "L Only", "R Only"
extern char MixerMonoNames[7][kMixerLongNameBytes];           // "Off", "L Plus R (-6db)" .. "L Minus R"

// Channel names of channels 0-37: long "Input 01" .. "Input 24", "Rtn 01" ..
// "Rtn 06", "Out 01" .. "Out 08"; short "I-01" .. "R-01" .. "O-08".
extern char MixerChannelLongNames[38][kMixerChannelNameBytes];
extern char MixerChannelShortNames[38][kMixerChannelNameBytes];

// The tables by number, for the zone and paint records.
enum MixerValueNameTableId : int32_t {
  kNamesLevel = 0,         // faders, sends, comp gain, XY sub and centre (0-400)
  kNamesAttenuator = 1,    // attenuators and the gate floor: the level names 0-320
  kNamesPan = 2,
  kNamesEqFreq = 3,        // EQ bands, cuts and key EQ
  kNamesEqQ = 4,
  kNamesEqGain = 5,
  kNamesAttack = 6,
  kNamesRelease = 7,
  kNamesRatio = 8,
  kNamesKeySource = 9,
  kNamesInputSource = 10,
  kNamesRtnSource = 11,    // Rtn source and aux master out
  kNamesPhase = 12,
  kNamesMono = 13,
  kMixerValueNameTableCount = 14,
};
struct MixerValueNameTable {
  const char* text;        // first entry; entry v at text + v * entryBytes
  int32_t entryBytes;
  int32_t count;           // values 0 .. count - 1
};
extern const MixerValueNameTable MixerValueNames[kMixerValueNameTableCount];

// The text of a value in a table; "" for a value or table outside the tables.
const char* MixerValueName(int table, int32_t value);
