// The time-code master: SMPTE linear time code written as audio on the LTC
// output track (a stage of every processing pass) and MIDI Time Code quarter
// frames sent on the MTC output (MtcOutThread, every millisecond). Both
// follow the session position in SMPTE time (frame rate, drop-frame
// numbering and the SMPTE start offset).
//
// Threads: PrepareTimecodeGenerators on the user-interface thread at a run
// start, before the transport threads are resumed; GenerateLtcBlock inside
// the pass under MixPassLock; SendMtcQuarterFrames alone on MtcOutThread.
#pragma once
#include <cstdint>
#include "session/sample_position.h"

constexpr int32_t kLtcLevel = 0x380000;

// Integer timing of one LTC frame at an engine rate (samples).
struct LtcTiming {
  int32_t bitLength;        // g
  int32_t longBits;         // h: bits per frame one sample longer
  int32_t halfBit;          // first half of a "1" bit
  int32_t frameLength;      // 80 g + h
  int32_t remainder;        // d: frames per group one sample longer
  int32_t framesPerSecond;
};
LtcTiming ComputeLtcTiming(uint32_t engineRate, int framesPerSecond, bool pullDown);

struct LtcGeneratorState {
  LtcTiming timing;
  int32_t hours, minutes, seconds, frames;
  uint8_t bits[80];
  int32_t bit;              // current bit
  int32_t bitLength;        // length of the current bit
  int32_t left;             // samples left in the current bit or half
  int32_t secondHalf;       // in the second half of a "1" bit
  int32_t level;
  int32_t longBitsLeft;
  int32_t remainderLeft;
  int32_t framesLeftInGroup;
};
extern LtcGeneratorState LtcGenerator;

struct MtcGeneratorState {
  int32_t hours, minutes, seconds, frames;   // captured at piece 0
  int32_t nextPiece;                         // 0 or 4
  int32_t lastFrame;                         // total frame count last sent
  uint8_t rateBits;
  SamplePosition runStart;                   // the run's first whole frame
  SamplePosition endOfLastRun;               // the transport position the run found
  bool transportMoved;                       // the transport has left it
};
extern MtcGeneratorState MtcGenerator;

// Moves a run's start to the next whole SMPTE frame (when it is not on one)
// and sets both generators to that frame.
void PrepareTimecodeGenerators(SamplePosition* start);
void BuildLtcFrameBits();
void AdvanceLtcFrame();
// Writes frames of LTC from the generator's state (level, both channels).
void WriteLtcSamples(int32_t* interleaved, int32_t frames);
void GenerateLtcBlock();
void SendMtcQuarterFrames(SamplePosition position);
// The eight quarter-frame data bytes of a time (piece << 4 | nibble).
void MtcQuarterFramePieces(int hours, int minutes, int seconds, int frames, uint8_t rateBits, uint8_t out[8]);
uint8_t MtcRateBits(int rateCode);
