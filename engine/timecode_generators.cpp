// LTC and MTC generators (see timecode_generators.h for the threads).
#include "engine/timecode_generators.h"
#include <cstring>
#include "engine/engine_state.h"
#include "engine/midi_calls.h"
#include "engine/engine_services.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/sends_and_routing.h"
#include "engine/strip_stages.h"
#include "engine/sync_modes.h"
#include "engine/track_chains.h"
#include "mixer/mixer_params.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "session/session_format.h"

// Turns a run's time into time code: LTC as audio samples on an output track, MTC as MIDI
// quarter-frame messages. PrepareTimecodeGenerators has to come first, since it moves the start to
// a whole frame and fills both states. From there the LTC side counts its own bits and frames as
// GenerateLtcBlock asks for samples, while SendMtcQuarterFrames works the time out anew from the
// position it is given.
LtcGeneratorState LtcGenerator = {};
MtcGeneratorState MtcGenerator = {};

namespace {

AudioFrame LtcBlock[kLongestStageFrames];

// The lowest bit goes first: 9 over four bits gives 1, 0, 0, 1.
void SetBcd(uint8_t* bits, int first, int count, int value) {
  for (int i = 0; i < count; i++) bits[first + i] = (uint8_t)((value >> i) & 1);
}

// Must be called once for each 1 bit, because it uses up the remainder: bit 79 takes one of the
// samples left over after whole frames.
int32_t SecondHalfLength() {
  LtcGeneratorState& g = LtcGenerator;
  int32_t n = g.bitLength - g.timing.halfBit;
  if (g.bit == 79 && g.remainderLeft > 0) {
    g.remainderLeft--;
    n++;
  }
  return n;
}

void BeginBit() {
  LtcGeneratorState& g = LtcGenerator;
  g.secondHalf = 0;
  // A 1 bit changes level in its middle, so it is counted in two halves; a 0 bit runs its full
  // length in one go.
  g.left = g.bits[g.bit] ? g.timing.halfBit : g.bitLength;
}

void NextBit() {
  LtcGeneratorState& g = LtcGenerator;
  if (g.bit == 79) {
    // The time moves on before the bits are rebuilt, and both must be done before BeginBit reads
    // bit 0.
    AdvanceLtcFrame();
    BuildLtcFrameBits();
    g.bit = 0;   // keeps the length bit 79 had
    g.longBitsLeft = g.timing.longBits;
    if (--g.framesLeftInGroup <= 0) {
      g.framesLeftInGroup = g.timing.framesPerSecond;
      g.remainderLeft = g.timing.remainder;
    }
  } else {
    g.bit++;
    if (g.longBitsLeft > 0) {
      g.longBitsLeft--;
      g.bitLength = g.timing.bitLength + 1;
    } else {
      g.bitLength = g.timing.bitLength;
    }
  }
  BeginBit();
}

}  // namespace

// Here f is the frame length in hundredths of a sample. At 44100 Hz and 30 frames per second it is
// 147000: bits of 18 samples, 30 of them one longer, make 80 * 18 + 30 = 1470. At 48000 Hz with
// pull-down, 30 frames of 1601 samples leave 18 of 48048 over, which SecondHalfLength spreads over
// 18 frames.
LtcTiming ComputeLtcTiming(uint32_t engineRate, int framesPerSecond, bool pullDown) {
  LtcTiming t = {};
  const int64_t divisor = pullDown ? 2997 : (int64_t)framesPerSecond * 100;
  if (divisor <= 0) return t;
  const int64_t f = (int64_t)engineRate * 10000 / divisor;
  t.bitLength = (int32_t)(f / 8000);
  t.longBits = (int32_t)((f % 8000) / 100);
  t.halfBit = (t.bitLength + 1) / 2;
  t.frameLength = (int32_t)(f / 100);
  const int64_t rate = pullDown ? (int64_t)engineRate * 1001 / 1000 : (int64_t)engineRate;
  t.remainder = (int32_t)(rate - (int64_t)framesPerSecond * t.frameLength);
  if (t.remainder < 0) t.remainder = 0;
  t.framesPerSecond = framesPerSecond;
  return t;
}

void PrepareTimecodeGenerators(SamplePosition* start) {
  const uint32_t rate = MtPlay.engineRate ? MtPlay.engineRate : SessionSampleRate;
  // Moves the caller's start up to the next frame boundary unless it lies on one, so that bit 0
  // begins together with a frame.
  uint32_t frame = SamplesToFrames(*start, rate);
  if (FramesToSamples(frame, rate) < *start) frame++;
  *start = FramesToSamples(frame, rate);
  SmpteTime t;
  SamplesToSmpte(*start, rate, &t, 0);

  LtcGeneratorState& g = LtcGenerator;
  g.timing = ComputeLtcTiming(rate, TimeBase.framesPerSecond, TimeBase.pullDown);
  g.hours = t.hours;
  g.minutes = t.minutes;
  g.seconds = t.seconds;
  g.frames = t.frames;
  g.bit = 0;
  g.bitLength = g.timing.bitLength;
  g.level = kLtcLevel;
  g.longBitsLeft = g.timing.longBits;
  g.remainderLeft = g.timing.remainder;
  g.framesLeftInGroup = g.timing.framesPerSecond;
  BuildLtcFrameBits();
  BeginBit();

  MtcGeneratorState& m = MtcGenerator;
  m.hours = t.hours;
  m.minutes = t.minutes;
  m.seconds = t.seconds;
  m.frames = t.frames;
  m.lastFrame = t.totalFrames;
  m.nextPiece = 0;
  m.rateBits = MtcRateBits(TimeBase.rateCode);
  m.runStart = *start;
  m.endOfLastRun = TransportPosition.load();
  // When a run starts where the last one ended, the position cannot tell the two apart, so
  // SendMtcQuarterFrames does not wait for it to move.
  m.transportMoved = m.endOfLastRun == *start;
}

void BuildLtcFrameBits() {
  LtcGeneratorState& g = LtcGenerator;
  std::memset(g.bits, 0, sizeof g.bits);
  SetBcd(g.bits, 0, 4, g.frames % 10);
  SetBcd(g.bits, 8, 2, g.frames / 10);
  g.bits[10] = TimeBase.dropFrame ? 1 : 0;
  SetBcd(g.bits, 16, 4, g.seconds % 10);
  SetBcd(g.bits, 24, 3, g.seconds / 10);
  SetBcd(g.bits, 32, 4, g.minutes % 10);
  SetBcd(g.bits, 40, 3, g.minutes / 10);
  SetBcd(g.bits, 48, 4, g.hours % 10);
  SetBcd(g.bits, 56, 2, g.hours / 10);
  // The last bit of this pattern has to be 1: a 0 bit has no second half, and the remainder
  // samples are added there.
  static const uint8_t kSync[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
  std::memcpy(g.bits + 64, kSync, sizeof kSync);
}

void AdvanceLtcFrame() {
  LtcGeneratorState& g = LtcGenerator;
  const int fps = g.timing.framesPerSecond > 0 ? g.timing.framesPerSecond : 30;
  if (++g.frames < fps) return;
  g.frames = 0;
  if (++g.seconds < 60) return;
  g.seconds = 0;
  ++g.minutes;
  if (g.minutes >= 60) {
    g.minutes = 0;
    if (++g.hours > 23) g.hours = 0;
  }
  // Drop-frame code leaves out frames 0 and 1 here: 01:00:59:29 is followed by 01:01:00:02, but
  // 01:09:59:29 by 01:10:00:00.
  if (TimeBase.dropFrame && g.minutes % 10 != 0) g.frames = 2;
}

void WriteLtcSamples(int32_t* out, int32_t frames) {
  LtcGeneratorState& g = LtcGenerator;
  // With all-zero timing each bit would take 0 samples and the loop would never end.
  if (g.timing.bitLength <= 0) return;
  while (frames > 0) {
    int32_t k = g.left < frames ? g.left : frames;
    const int32_t level = g.level;
    for (int32_t i = 0; i < k; i++) {
      out[0] = level;
      out[1] = level;
      out += 2;
    }
    frames -= k;
    g.left -= k;
    // The block ended inside a bit; left and level carry over, so the next call continues the wave
    // without a break.
    if (g.left > 0) break;
    g.level = -g.level;
    if (g.bits[g.bit] && !g.secondHalf) {
      g.secondHalf = 1;
      g.left = SecondHalfLength();
    } else {
      NextBit();
    }
  }
}

void GenerateLtcBlock() {
  if (EngineStopPending() || !LtcGenerationOn()) return;
  const int slot = LtcOutputSlot();
  if (slot < 0 || slot >= kOutputTracks) return;
  int32_t n = (int32_t)EngineRunSizes.engineFrames;
  if (n <= 0) return;
  if (n > kMaxEngineBlockFrames) n = kMaxEngineBlockFrames;
  WriteLtcSamples(&LtcBlock[0].left, n);
  const int ch = kFirstOutputTrack + slot;
  // The steps below work on Stage, so it must describe this block before the first of them runs.
  Stage.channel = ch;
  Stage.frames = n;
  Stage.bytes = n * (int32_t)sizeof(AudioFrame);
  Stage.block = LtcBlock;
  Stage.position = EngineRunPositions.channelProcessed[ch].load();
  ApplyMonoMode(ch, kOutMonoMode);
  RunPrePatch(ch);
  ApplyFaderGain(ch);
  ApplyPanBalance(ch);
  RunPostPatch(ch);
  WriteChannelMeter(ch);
  MixRun.outputProcessed[slot] = 1;
  MixOutputIntoDeviceRings(slot);
  int32_t advance = n;
  int32_t& hold = MixRun.startHold[ch];
  if (hold > 0) {
    // Held frames do not move the position: with a hold of 300, a block of 512 advances it by 212.
    const int32_t t = advance < hold ? advance : hold;
    hold -= t;
    advance -= t;
  }
  EngineRunPositions.channelProcessed[ch] += (SamplePosition)advance;
}

uint8_t MtcRateBits(int rateCode) {
  switch (rateCode) {
    case kSmpte30NonDrop: return 0x60;
    case kSmpte30Drop: return 0x40;
    case kSmpte2997NonDrop: return 0xA0;
    case kSmpte2997Drop: return 0x80;
    case kSmpte25: return 0x20;
    default: return 0x00;
  }
}

// Each byte holds the piece number above four bits of the time, low half first. 01:02:03:04 with
// rate bits 0x60 gives 04 10 23 30 42 50 61 76 in hex.
void MtcQuarterFramePieces(int hours, int minutes, int seconds, int frames, uint8_t rateBits, uint8_t out[8]) {
  const int nibble[8] = {frames & 0xF, frames >> 4, seconds & 0xF, seconds >> 4,
                         minutes & 0xF, minutes >> 4, hours & 0xF, (hours >> 4) | (rateBits >> 4)};
  for (int p = 0; p < 8; p++) out[p] = (uint8_t)((p << 4) | (nibble[p] & 0xF));
}

void SendMtcQuarterFrames(SamplePosition position) {
  SyncDeviceSet& d = SyncDevices;
  if (!MtcGenerationSelected() || !d.mtcOut || !d.mtcHeader || !d.mtcBuffer) return;
  MtcGeneratorState& m = MtcGenerator;
  // Through the run's lead-in (its latency) the transport position is still
  // where the last run ended: no time code until the play clock has passed it.
  const uint32_t elapsed = PlayClockTimer() - PlayClock.startTime.load();
  const int32_t latency = PlayClock.latency.load();
  // At 48000 Hz a 32-bit product would overflow after about 89 seconds, hence the 64 bits.
  if ((uint64_t)PlayClock.playRate.load() * elapsed / 1000 < (uint64_t)(latency > 0 ? latency : 0)) return;
  if (position < m.runStart) return;
  // Nor while the transport still shows where the last run ended: on a busy
  // machine the lead-in can pass before the play clock's first reading.
  if (!m.transportMoved) {
    if (position == m.endOfLastRun) return;
    m.transportMoved = true;
  }
  const uint32_t rate = MtPlay.engineRate ? MtPlay.engineRate : SessionSampleRate;
  SmpteTime t;
  SamplesToSmpte(position, rate, &t, 0);
  if (t.totalFrames == m.lastFrame) return;
  m.lastFrame = t.totalFrames;
  // A time needs eight pieces and a call sends four, so it is taken only at piece 0. Pieces 0 to 3
  // sent at frame 10 are followed at the next frame by 4 to 7, still for frame 10.
  if (m.nextPiece == 0) {
    m.hours = t.hours;
    m.minutes = t.minutes;
    m.seconds = t.seconds;
    m.frames = t.frames;
  }
  uint8_t pieces[8];
  MtcQuarterFramePieces(m.hours, m.minutes, m.seconds, m.frames, m.rateBits, pieces);
  const int first = m.nextPiece;
  m.nextPiece = first == 0 ? 4 : 0;
  uint8_t* out = (uint8_t*)d.mtcBuffer;
  for (int i = 0; i < 4; i++) {
    out[2 * i] = 0xF1;
    out[2 * i + 1] = pieces[first + i];
  }
  MIDIHDR* h = d.mtcHeader;
  // One header serves every message, so its earlier preparation is undone before the fields are
  // set again.
  if (h->dwFlags & MHDR_PREPARED) MidiCalls.outUnprepare(d.mtcOut, h, sizeof *h);
  h->lpData = d.mtcBuffer;
  h->dwBufferLength = 8;
  h->dwBytesRecorded = 8;
  h->dwUser = 0;
  h->dwFlags = 0;
  MidiCalls.outPrepare(d.mtcOut, h, sizeof *h);
  MidiCalls.outLongMsg(d.mtcOut, h, sizeof *h);
}
