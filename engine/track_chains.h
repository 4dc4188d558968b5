// The mix engine's network of rings and the stages that move blocks through
// it: summing rings (output buses, aux send rings, the solo bus, device rings)
// with their lazy clearing, the plain return rings, the stage context that
// every strip step works on, the track stages (play, live-input, monitored
// record, aux, Rtn and output) with their needs-processing tests, and the
// device-input copy into the live and return rings.
//
// Threads: the stages run on the thread that runs the pass (MixEngineThread,
// or the user-interface thread for pre-fill and offline renders); the play,
// live-input and monitored-record stages hold TrackProcessLock while they
// walk their lists. ResetMixEngineRings runs on the user-interface thread
// before a run, while no pass can run.
#pragma once
#include <cstdint>
#include "engine/audio_block.h"
#include "engine/gain_kernels.h"
#include "engine/gain_loader.h"
#include <atomic>
#include "session/sample_position.h"
#include "engine/engine_services.h"
#include "plugins/plugin_services.h"
#include "engine/wave_devices.h"
#include "engine/run_setup.h"
#include "engine/source_refill.h"
#include "engine/track_streams.h"

constexpr uint32_t kNotStarted = 0xF0000000u;      // a writer position at or above: not started
constexpr int32_t kMaxEngineBlockFrames = 16384;   // the longest engine block
// The longest block of a channel strip: a Pre or Post patch may leave up to
// the plug-ins' largest block, and every block the strip's steps work on
// after it (the work block, the key, the send copy) is that long.
constexpr int32_t kLongestStageFrames = kFxLargestBlockBytes / (int32_t)kAudioFrameBytes;
static_assert(kLongestStageFrames >= kMaxEngineBlockFrames, "a strip block holds an engine block");
constexpr uint32_t kOutputBusRingBytes = 0x1B0000;
constexpr uint32_t kBusRingBytesDefault = 0xA0000;  // aux send, return, live, solo and device rings
constexpr int kMixRows = kMixerChannelCount + kAuxBuses;   // meter and solo rows: channels, then aux masters

// The mix's own per-run state beside the run set-up's lists, set by
// ResetMixEngineRings from the run latency.
struct MixRunRecord {
  int32_t outputProcessed[kOutputTracks];      // set by the output stages
  int32_t startHold[kMixerChannelCount];           // frames an output (or a Rtn with a return input) holds back
};
extern MixRunRecord MixRun;

// One bus ring: one reader, a cleared-up-to position and (kept by each
// writer) one write position per writer; all byte offsets. The first writer
// of a stretch clears it, every writer adds; the reader never clears.
struct SummingRing {
  uint8_t* base;
  uint32_t bytes;       // ring size
  uint32_t reader;      // advanced only by the consumer
  uint32_t clearedTo;   // furthest offset zeroed for writers
};

// Every ring and writer position of the mix, set at run start.
struct MixRingSet {
  SummingRing outputBus[kOutputTracks];
  SummingRing auxSend[kAuxBuses];
  SummingRing soloBus;
  SummingRing deviceRing[kOutputTracks];     // one per wave-out slot
  // Return rings: plain copies from the aux master (or the device input).
  uint8_t* returnRing[kRtnTracks];
  uint32_t returnBytes;
  uint32_t returnRead[kRtnTracks], returnWrite[kRtnTracks];
  // Live rings (TrackSources[track].second): device input of live tracks.
  uint32_t liveRead[kInputTracks], liveWrite[kInputTracks];
  // Writer positions.
  uint32_t auxSendWrite[kInputTracks][kAuxBuses];   // kNotStarted until the first send
  uint32_t routingWrite[kInputTracks + kRtnTracks];
  uint32_t xyWrite[kInputTracks + kRtnTracks];
  uint32_t outputToBusWrite[kOutputTracks];
  uint32_t outputToDeviceWrite[kOutputTracks];
  uint32_t auxToDeviceWrite[kAuxBuses];
  uint32_t silenceWrite[kOutputTracks];     // the silence of an output nothing feeds
  uint32_t soloWrite[kMixRows];           // channels 0-37, aux masters 38-43
  SamplePosition deviceSamplePosition[kOutputTracks];
};
extern MixRingSet MixRings;

// The stage context: written by a stage before it runs a strip; every
// strip step reads it.
//
// While a stage's strip runs, the block may lag behind: its frames may still
// be in the ring they come from, and the steady gains of the steps that only
// scale (trim, fader, pan) are queued rather than applied. The next step that
// reads or writes the block brings it up to date first (FlushStageBlock), and
// an add into a bus does the lagging work as it adds, leaving the block
// lagging, so a plain strip reads its frames once, from their ring, and
// stores them only into its buses (instead of five passes over the block).
// Outside the stages (exports, the device write, the timecode strip)
// nothing lags.
struct StageContext {
  int32_t channel;          // row 0-37 (the aux stage uses the Rtn of its aux)
  int32_t frames;           // frames in the block
  int32_t bytes;            // frames x 8 (a device block in the device write)
  AudioFrame* block;
  SamplePosition position;  // timeline position of the first frame
  // The work the block lags by.
  int32_t deferring;                  // 1 while a stage's strip runs: steady gains are queued
  int32_t pendingGains;               // queued gain steps, applied in order
  FrameGains pending[kMaxGainChain];
  const uint8_t* source;              // not null: the block's frames are still in this ring
  uint32_t sourceRingBytes;
  uint32_t sourceOffset;              // byte of the block's first frame in it
};
extern StageContext Stage;
// A strip step has nothing to do: a stop is pending or the block is empty.
inline bool StageIdle() { return EngineStopPending() || Stage.frames <= 0; }

// The block brought up to date: copied from its ring and scaled by the
// queued gains; then nothing lags. Every step that reads or writes the block
// (other than by the calls below) calls it first. Cheap when nothing lags.
void FlushStageBlock();
// The EQ and dynamics of an input strip on the stage block, in the track's
// order (dynamics first when it says so).
void RunEqAndDynamics(int track);
// A steady gain pair over the whole block (a unity pair does nothing):
// queued while a stage's strip runs, applied at once otherwise.
void ScaleStageBlock(FrameGains gains);
// The block zeroed; whatever lagged is dropped.
void ZeroStageBlock();
// AddIntoSummingRing of the stage block (Stage.bytes), doing the work the
// block lags by in the same pass; the block itself still lags afterwards.
void AddStageIntoSummingRing(SummingRing& ring, uint32_t& writer);
// On (the default), the stages let the block lag; off, every step works on
// the block at once, as outside the stages (the tests hold the two to the
// same frames). Only while no pass runs.
void SetStageBlockLagging(bool on);

// Binds the rings to their memory (the engine buffers, or buffers of its own
// when those are not there) and clears every ring position, writer position,
// processed flag and the solo bus; sets the start holds of the run latency. User-interface thread, at the end of the
// run set-up (after the lists and the latency), while no pass can run.
// Returns 0, or 5 when memory for a ring could not be had.
int ResetMixEngineRings();

// Summing-ring arithmetic (pass thread).
uint32_t RingDistance(uint32_t ahead, uint32_t behind, uint32_t ringBytes);
// Bytes of a writer's data beyond the reader; 0 for a writer not started.
uint32_t SummingRingHeld(const SummingRing& ring, uint32_t writer);
// Adds bytes of src (null: silence) at the writer position and moves it on,
// clearing the stretch first when no writer has reached it yet.
void AddIntoSummingRing(SummingRing& ring, uint32_t& writer, const AudioFrame* src, uint32_t bytes);
// The consumer's step; keeps the cleared-up-to position from falling behind it.
void AdvanceSummingRingReader(SummingRing& ring, uint32_t bytes);
void CopyFromRing(const uint8_t* base, uint32_t ringBytes, uint32_t offset, void* dst, uint32_t bytes);
void CopyIntoRing(uint8_t* base, uint32_t ringBytes, uint32_t offset, const void* src, uint32_t bytes);

// Stages; the ones returning int return non-zero when the stage was blocked.
int ProcessPlayTracks();
int ProcessLiveInputTracks();       // always 0
int ProcessMonitoredRecordTracks(); // always 0
void ProcessAuxBuses();
int ProcessReturnsFromAux();
int ProcessReturnsFromInputs();
int ProcessSubmixOutputs();
int ProcessDeviceOutputs();
// A record run whose set-up found no output in use takes the outputs the
// first armed meter's track reaches (its output assigns, the Rtn tracks of
// its aux sends, and what those outputs feed); 1 when none is reached. An
// output that no channel of the run feeds then plays silence.
int BuildRecordOutputList();

// Needs-processing tests: 1 when a destination of the channel holds fewer
// than bytes of its data beyond the destination's reader.
int TrackNeedsProcessing(int track, uint32_t bytes);
int AuxBusNeedsProcessing(int aux, uint32_t bytes);
int ReturnNeedsProcessing(int rtn, uint32_t bytes);
int SubmixOutputNeedsProcessing(int output, uint32_t bytes);
int DeviceOutputNeedsProcessing(int output, uint32_t bytes);
uint32_t AuxBusFramesReady(int aux);        // bytes ready for the aux reader
uint32_t OutputBusFramesReady(int output);  // bytes ready for the output's reader
// An output assigned to itself feeds the devices (else it feeds other
// outputs); read from the engine's console values, as automation plays them.
bool OutputFeedsDevices(int output);
// Output XY destination 0-5 (switches 28-33), -1 none.
int OutputXyDestination(int output);

// The device input that has come in, copied into every live-input track's
// and input-fed Rtn track's ring (the live and the return stages both call it).
void CopyDeviceInputToConsole();
// The console's own readers of the input devices start where the devices'
// read offsets stand (a record run's start, after the device rings are set).
void StartConsoleInputReads();

// Set by ProcessPlayTracks when a play track's ring was empty outside the
// pre-fill (the pass gives up the locks and waits for the refill).
extern int32_t PlayStageStarved;
