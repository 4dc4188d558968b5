// The gain tables, the channel gain words and the run-start gain loader
// (see engine/gain_loader.h). LoadEngineGains runs on the user-interface
// thread while the engine threads are suspended; the tables are constant.
#include "engine/gain_loader.h"
#include <algorithm>
#include "mixer/mixer_params.h"

// Level index i (0-400) -> Q20 gain: 0 for i = 0, else 2^20 x 10^((i - 320) / 80)
// rounded to the nearest integer, 0.25 dB a step, except the rows of the
// console's own table that differ from the rule: 40 (331), 300 (589300),
// 316 (934281), 319 (1018167), 321 (1078985), 360 (3315597). Kept as data so
// that both builds hold the same words bit for bit.
const int32_t LevelTable[kLevelTableSize] = {
  0, 108, 111, 114, 118, 121, 125, 128,  // 0
  132, 136, 140, 144, 148, 152, 157, 161,  // 8
  166, 171, 176, 181, 186, 192, 198, 203,  // 16
  209, 215, 222, 228, 235, 242, 249, 256,  // 24
  263, 271, 279, 287, 296, 304, 313, 322,  // 32
  331, 341, 351, 361, 372, 383, 394, 406,  // 40
  417, 430, 442, 455, 468, 482, 496, 511,  // 48
  526, 541, 557, 573, 590, 607, 625, 643,  // 56
  662, 681, 701, 721, 742, 764, 786, 809,  // 64
  833, 857, 882, 908, 935, 962, 990, 1019,  // 72
  1049, 1079, 1111, 1143, 1177, 1211, 1246, 1283,  // 80
  1320, 1359, 1398, 1439, 1481, 1524, 1569, 1615,  // 88
  1662, 1710, 1760, 1812, 1865, 1919, 1975, 2033,  // 96
  2092, 2153, 2216, 2281, 2347, 2416, 2487, 2559,  // 104
  2634, 2711, 2790, 2871, 2955, 3042, 3130, 3222,  // 112
  3316, 3413, 3512, 3615, 3720, 3829, 3941, 4056,  // 120
  4174, 4296, 4422, 4551, 4684, 4821, 4961, 5106,  // 128
  5255, 5409, 5567, 5729, 5897, 6069, 6246, 6428,  // 136
  6616, 6809, 7008, 7213, 7423, 7640, 7863, 8093,  // 144
  8329, 8572, 8823, 9080, 9345, 9618, 9899, 10188,  // 152
  10486, 10792, 11107, 11431, 11765, 12109, 12462, 12826,  // 160
  13201, 13586, 13983, 14391, 14812, 15244, 15689, 16147,  // 168
  16619, 17104, 17604, 18118, 18647, 19191, 19751, 20328,  // 176
  20922, 21533, 22162, 22809, 23475, 24160, 24866, 25592,  // 184
  26339, 27108, 27900, 28714, 29553, 30416, 31304, 32218,  // 192
  33159, 34127, 35124, 36149, 37205, 38291, 39409, 40560,  // 200
  41745, 42964, 44218, 45509, 46838, 48206, 49614, 51062,  // 208
  52553, 54088, 55667, 57293, 58966, 60688, 62460, 64284,  // 216
  66161, 68093, 70081, 72127, 74233, 76401, 78632, 80928,  // 224
  83291, 85724, 88227, 90803, 93454, 96183, 98992, 101883,  // 232
  104858, 107919, 111071, 114314, 117652, 121088, 124623, 128263,  // 240
  132008, 135863, 139830, 143913, 148115, 152440, 156892, 161473,  // 248
  166188, 171041, 176035, 181176, 186466, 191911, 197515, 203282,  // 256
  209218, 215328, 221615, 228087, 234747, 241602, 248657, 255917,  // 264
  263390, 271082, 278997, 287144, 295529, 304158, 313040, 322181,  // 272
  331589, 341271, 351237, 361493, 372049, 382913, 394094, 405602,  // 280
  417446, 429635, 442181, 455093, 468382, 482059, 496135, 510622,  // 288
  525533, 540879, 556673, 572928, 589300, 606876, 624597, 642836,  // 296
  661607, 680926, 700809, 721273, 742335, 764012, 786321, 809282,  // 304
  832914, 857235, 882267, 908029, 934281, 961834, 989920, 1018167,  // 312
  1048576, 1078985, 1110708, 1143141, 1176522, 1210877, 1246235, 1282626,  // 320
  1320079, 1358626, 1398299, 1439130, 1481153, 1524403, 1568917, 1614730,  // 328
  1661881, 1710409, 1760354, 1811757, 1864661, 1919110, 1975149, 2032825,  // 336
  2092184, 2153277, 2216154, 2280867, 2347469, 2416017, 2486566, 2559175,  // 344
  2633904, 2710815, 2789972, 2871441, 2955289, 3041585, 3130401, 3221810,  // 352
  3315597, 3412714, 3512367, 3614930, 3720488, 3829128, 3940941, 4056018,  // 360
  4174456, 4296353, 4421808, 4550927, 4683817, 4820587, 4961351, 5106225,  // 368
  5255329, 5408787, 5566727, 5729278, 5896576, 6068759, 6245970, 6428356,  // 376
  6616067, 6809260, 7008094, 7212734, 7423350, 7640115, 7863211, 8092821,  // 384
  8329135, 8572350, 8822668, 9080294, 9345443, 9618335, 9899196, 10188258,  // 392
  10485760,  // 400
};

// Pan position p (0-160) -> Q20 gain of the attenuated side. 0: silence;
// 1-3: LevelTable at -70, -60, -50 dB; 4-10: -48 to -36 dB in 2 dB steps;
// 11-16: -35 to -30 dB in 1 dB steps; 17-39: -29.5 to -18.5 dB in 0.5 dB steps
// (each the LevelTable entry of that level); 40-160: straight lines between
// the breakpoints 40 139965, 50 166725, 60 209715, 70 263195, 75 289413,
// 80 329142, 85 346167, 90 374542, 100 525338, 130 730870, 160 1048576,
// rounded half up.
const int32_t PanTable[kPanTableSize] = {
  0, 331, 1049, 3316, 4174, 5255, 6616, 8329,  // 0
  10486, 13201, 16619, 18647, 20922, 23475, 26339, 29553,  // 8
  33159, 35124, 37205, 39409, 41745, 44218, 46838, 49614,  // 16
  52553, 55667, 58966, 62460, 66161, 70081, 74233, 78632,  // 24
  83291, 88227, 93454, 98992, 104858, 111071, 117652, 124623,  // 32
  139965, 142641, 145317, 147993, 150669, 153345, 156021, 158697,  // 40
  161373, 164049, 166725, 171024, 175323, 179622, 183921, 188220,  // 48
  192519, 196818, 201117, 205416, 209715, 215063, 220411, 225759,  // 56
  231107, 236455, 241803, 247151, 252499, 257847, 263195, 268439,  // 64
  273682, 278926, 284169, 289413, 297359, 305305, 313250, 321196,  // 72
  329142, 332547, 335952, 339357, 342762, 346167, 351842, 357517,  // 80
  363192, 368867, 374542, 389622, 404701, 419781, 434860, 449940,  // 88
  465020, 480099, 495179, 510258, 525338, 532189, 539040, 545891,  // 96
  552742, 559593, 566444, 573295, 580147, 586998, 593849, 600700,  // 104
  607551, 614402, 621253, 628104, 634955, 641806, 648657, 655508,  // 112
  662359, 669210, 676061, 682913, 689764, 696615, 703466, 710317,  // 120
  717168, 724019, 730870, 741460, 752050, 762641, 773231, 783821,  // 128
  794411, 805001, 815592, 826182, 836772, 847362, 857952, 868543,  // 136
  879133, 889723, 900313, 910903, 921494, 932084, 942674, 953264,  // 144
  963854, 974445, 985035, 995625, 1006215, 1016805, 1027396, 1037986,  // 152
  1048576,  // 160
};

// Both arrays have static storage, so every word starts at zero, which is silence, until
// LoadEngineGains fills them. ChannelGains is indexed by the same channel number as the rows of
// EngineMixerParams; AuxMasterGains is indexed by aux number, not by channel.
ChannelGainState ChannelGains[kMixerChannelCount];
AuxMasterGainState AuxMasterGains[kAuxBuses];

namespace {


// The attenuated-side gain of a position 0-320: PanTable[min(p, 320 - p)].
int32_t PanSideGain(int32_t p) {
  // Clamping comes first because the mirrored index is only inside the table for 0-320. Position
  // 200 then reads PanTable[120], 662359; position 320 reads PanTable[0], silence; the centre
  // reads PanTable[160], unity.
  p = std::clamp(p, 0, kPanMaximum);
  return PanTable[p <= kPanCentre ? p : kPanMaximum - p];
}

// Sets both ends of a ramp to the same gain, so there is no distance left to cover. The step word
// is not touched and keeps whatever it held before.
void Load(RampedGain* g, int32_t gain) {
  g->current = gain;
  g->target = gain;
}

}  // namespace

// One side is at unity at every position, so panning only attenuates and never boosts. Position 80
// gives left 1048576 and right PanTable[80], 329142; position 240 gives the same pair swapped. At
// 160 the two branches agree, since PanTable[160] is itself unity, so the law has no jump at the
// centre.
void PanLawGains(int32_t position, int32_t* left, int32_t* right) {
  int32_t p = std::clamp(position, 0, kPanMaximum);
  *left = p >= kPanCentre ? PanTable[kPanMaximum - p] : kGainUnity;
  *right = p >= kPanCentre ? kGainUnity : PanTable[p];
}

// Splits the packed word and applies the pan law to each axis separately; no gain here mixes X
// with Y. For 0x005000C8, X is 80 and Y is 200: left is unity, right and column are PanTable[80],
// 329142, front is unity, and middle and rear are PanTable[120], 662359.
void XyPanGains(int32_t word, XyPanGainSet* g) {
  // The shift is done on an unsigned value so the sign bit is not smeared into X. A half therefore
  // reads as 0-65535, and one with its top bit set, such as 0xFFFF, ends at 320 and not at 0.
  int32_t x = std::clamp((int32_t)((uint32_t)word >> 16), 0, kPanMaximum);
  int32_t y = std::clamp((int32_t)((uint32_t)word & 0xFFFF), 0, kPanMaximum);
  g->left = x >= kPanCentre ? PanTable[kPanMaximum - x] : kGainUnity;
  g->right = x >= kPanCentre ? kGainUnity : PanTable[x];
  // The column gain equals the smaller of left and right: unity at the centre, falling to silence
  // at both X ends.
  g->column = PanSideGain(x);
  // Larger Y means further front. At Y 320 the front is at unity while middle and rear are silent;
  // at Y 0 the rear is at unity and the other two are silent. The middle is at unity only at 160.
  g->front = y >= kPanCentre ? kGainUnity : PanTable[y];
  g->middle = PanSideGain(y);
  g->rear = y >= kPanCentre ? PanTable[kPanMaximum - y] : kGainUnity;
  // These two are copies, so they must follow the assignments of front and rear above.
  g->frontColumn = g->front;
  g->rearColumn = g->rear;
}

// Takes its values from EngineMixerParams as they stand at the call, so that table must be filled
// beforehand. Channels come first, then the aux masters; neither loop reads what the other wrote.
void LoadEngineGains() {
  for (int c = 0; c < kMixerChannelCount; c++) {
    const int32_t* v = EngineMixerParams[c];
    ChannelGainState* g = &ChannelGains[c];
    int type = MixerChannelTypeOfChannel(c);
    // The row layout depends on the channel type, so the index of each parameter is picked per
    // type. A type that is neither input nor Rtn falls through to the output indexes, so a new
    // type would need its own case here.
    int mute = type == kMixerInput ? kInMute : type == kMixerRtn ? kRtnMute : kOutMute;
    int fader = type == kMixerInput ? kInFader : type == kMixerRtn ? kRtnFader : kOutFader;
    int pan = type == kMixerInput ? kInPan : type == kMixerRtn ? kRtnPan : kOutPan;
    // Any non-zero switch value mutes, not just 1.
    Load(&g->mute, v[mute] == 0 ? kGainUnity : 0);
    // LevelGain bounds the index, so a stray fader value cannot read outside LevelTable: 320 gives
    // 1048576, and 400 or more gives 10485760, ten times unity.
    Load(&g->fader, LevelGain(v[fader]));
    int32_t left, right;
    PanLawGains(v[pan], &left, &right);
    Load(&g->panLeft, left);
    Load(&g->panRight, right);
    // Output channels have no XY parameters; going on would read their rows with the Rtn indexes
    // chosen below. Their XY words are left as they were.
    if (type == kMixerOutput) continue;
    XyPanGainSet xy;
    XyPanGains(v[type == kMixerInput ? kInXYPan : kRtnXYPan], &xy);
    Load(&g->xyLeft, xy.left);
    Load(&g->xyRight, xy.right);
    Load(&g->xyFront, xy.front);
    Load(&g->xyMiddle, xy.middle);
    Load(&g->xyRear, xy.rear);
    Load(&g->xyColumn, xy.column);
    Load(&g->xyFrontColumn, xy.frontColumn);
    Load(&g->xyRearColumn, xy.rearColumn);
    // Sub and centre are plain levels looked up in LevelTable, independent of the X and Y
    // position; index 0 silences them.
    Load(&g->xySub, LevelGain(v[type == kMixerInput ? kInXYSub : kRtnXYSub]));
    Load(&g->xyCentre, LevelGain(v[type == kMixerInput ? kInXYCenter : kRtnXYCenter]));
  }
  // The aux master parameters sit in the Rtn rows, beside the Rtn channel's own fader and pan but
  // under separate indexes. Aux 2 thus reads the row of channel 26, which the first loop also read
  // for ChannelGains[26].
  for (int a = 0; a < kAuxBuses; a++) {
    const int32_t* v = EngineMixerParams[kFirstRtnTrack + a];
    AuxMasterGainState* g = &AuxMasterGains[a];
    Load(&g->fader, LevelGain(v[kRtnAuxMasterFader]));
    int32_t left, right;
    PanLawGains(v[kRtnAuxMasterPan], &left, &right);
    Load(&g->panLeft, left);
    Load(&g->panRight, right);
  }
}
