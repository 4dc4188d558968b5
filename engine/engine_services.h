// The audio engine as the shell, the views, the session model and the
// engine's own passes see it: MIDI, sync and time-code devices, the sync
// mode, ASIO, Live Input, the record engine and the Record view, the
// strip's DSP steps, Build Mix and export, and zero-cross snapping.
// Threads: user-interface thread unless a group names another; the record
// and strip records are written on the user-interface thread before a run
// and read by the pass thread, which advances the positions it owns.
#pragma once
#include <windows.h>
#include "engine/asio_driver_layer.h"
#include <atomic>
#include <cstdint>
#include "engine/engine_stop.h"
#include "engine/run_setup.h"
#include "session/sample_position.h"
#include "session/track_layout.h"

void SwitchOffRamWorkingOptions();     // PeakData-in-RAM and audio-in-RAM off

// ---------------------------------------------------------------------------
// The engine's state as every other part of the program asks about it: one
// predicate per question. Any thread; each reads the state, the wave layer's
// running count or the stop reason without locking.

// The devices of a run are started (the wave layer's running count is not 0).
bool EngineRuns();
// No run is set up: EngineState 0 (a run's devices may still be stopping).
bool EngineIdle();
// Idle and no device started: nothing of a run is left.
bool EngineAtRest();
// The run only monitors input: REC/RDY or Live Input. Edits, snapshots and
// the readouts go on as when the engine is idle.
bool EngineMonitoringInputOnly();
// A run plays, records or renders: neither idle nor only monitoring input.
// The MultiTrack's cursor, keys and readouts wait while it streams.
bool EngineStreamsAudio();
// MultiTrack entry edits may run: idle, or REC/RDY, whose run reads no entry list.
bool EngineEditable();
// A stop reason waits for the stop to complete: the passes do no more work.
inline bool EngineStopPending() { return PendingEngineStopReason.load() != kStopNone; }
// Stores reason (an EngineStopReason) unless one is pending: the first reason
// raised ends the run and is the one the stop shows. Any thread.
inline void RaiseEngineStop(int reason) {
  int none = kStopNone;
  PendingEngineStopReason.compare_exchange_strong(none, reason);
}

// Whether the sample-rate converter takes a stream of this ratio (file frames
// per engine frame x 100,000,000, vari-speed included): a refill chunk
// converted either way must fit its input limit, which bounds upsampling and
// downsampling alike (about 10.67 times each way). The runs check every
// entry they will play before they set up a stream (PlayTrackRatiosInRange)
// and do not start, with stop reason 11's message; a stream set up during a
// run outside the range stops the run with reason 11. Any thread.
bool ConverterRatioInRange(uint64_t ratio);

// The Auto Audio-Monitor Switching Protocol option (Prefs.audioMonitorSwitching).
enum AudioMonitorSwitching : int {
  kMonitorSwitchingOff = 0,
  kMonitorSwitchingZlm = 1,               // "RME ZLM Protocol"
  kMonitorSwitchingTapePlayback = 2,      // "Tape Style - Playback / Input Switching"
  kMonitorSwitchingTapeInputOn = 3,       // "Tape Style - Input Always On"
};
// One of the two Tape Style protocols: the record engine runs the outputs and
// switches the monitored tracks between playback and input.
bool TapeStyleMonitoring();

// ---------------------------------------------------------------------------
// MultiTrack play (EngineState 20 from the cursor, 26 the marked area, 27 its
// loop; multitrack_play.h). The record and positions are written on the
// user-interface thread at a run start and read by the engine and display
// threads.

constexpr SamplePosition kLivePlayEnd = 0xF0000000u;   // play end of a run with live sources and no entries

// Where the next run starts is the MultiTrack cursor itself (MtCursor, the
// view's): every move of the cursor, by the user or by the engine, moves the
// play start with it, and the engine keeps no copy that could stay behind.
struct MtPlayRecord {
  SamplePosition playStart;            // where the current run started
  std::atomic<uint32_t> playEnd;       // sequence end of the run
  SamplePosition playAreaStart[2];     // marked area at the run start: [0] end test of 26, [1] loop of 27
  SamplePosition playAreaEnd[2];
  uint32_t engineRate;                 // copies of the session's, taken at every run start
  int32_t engineBits;
  int32_t engineDither;
  int32_t syncTriggerTimeCode;         // hh mm ss ff, 8 bits each, hours highest; -1 not started by a trigger
  int32_t masterOutSlot;               // first used wave-out slot, -1 none; paces the engine
  int32_t masterInSlot;
  int32_t usedOutSlots[8];             // slots this run opens
  int32_t usedInSlots[8];
  int32_t outSlotList[9];              // used output slots, ended by -1
  int32_t soloBusOnlySlot;             // the solo bus slot was added for the solo bus alone (-1 none)
  SamplePosition sessionEnd;           // the session-end value of ComputeSequenceEnd
};
extern MtPlayRecord MtPlay;
// The current play position of a MultiTrack run: set at the run start,
// written by the play display (UpdateMtPlayTime) as the run goes, and where
// the cursor goes when the run stops without return-to-start.
extern SamplePosition MtPlayPosition;

// The end of the run's sequence (the play end), which the play display stops at.
SamplePosition MtSequenceEnd();

int StartMtPlay(int state);   // 20, 26 or 27; 0 started, 1 refused or failed
// track 0-23, -1 all input tracks, -2 the group-selected ones, -3 the run's
// play tracks; stores and returns the greatest end + SoftEdge-out of their
// last entries (0 when none has entries).
SamplePosition ComputeSequenceEnd(int track);

// ---------------------------------------------------------------------------
// MIDI, sync and time-code devices
#include "engine/midi_devices.h"
#include "engine/mtc_smpte_devices.h"
#include "engine/sync_modes.h"
#include "engine/timecode_generators.h"

// ---------------------------------------------------------------------------
// Live Input

void ToggleLiveInputMode();
void StartLiveInput();
void StopLiveInput();
bool LiveInputModeRunning();
void ServiceLiveOutputRing();                 // MixEngineThread

// ---------------------------------------------------------------------------
// Record engine, Record view and record meters

void PressRecordButton();
void PressRecordMonitorButton();
void PressRecordReadyButton();
void StopRecording();
void StopRecordMonitor();
void StopSrpPlay();
void PressRecordStopButton();
void ReleaseRecordButtons();
void ReleaseRecordMonitorButton();   // the REC/RDY button drawn released, its pressed flag cleared
bool RecordButtonDown();             // REC is down (punched in)
// After a take into the file the SoundFile view shows: the view reopens it
// with the take marked (user-interface thread; the main window calls it
// when a take completes, the stop after its final flush).
void ShowRecordedTakeInSoundFileView();
extern int32_t RecordPunchPosition;  // -1 none
extern int32_t RecordWaitState;      // 0 none
bool TrackArmedForRecord(int track);
int IsMtTrackRecordArmed(int track);
void MoveMeterToTrack(int meter, int track);
int RecordTrackInputSlot(int track, int32_t* meterSourceCode);
// Re-derives every armed meter's record file names (useSetupCopies: from
// Record Setup's working copies).
void RenameAllRecordFiles(int useSetupCopies);
// Record view values the F-key layouts read and set.
extern int32_t RecordFirstMeterShown;
int RecordMeterWidth();                       // pixels per meter, > 0
// The most columns the Record view grows to (a recalled layout's width); 0 unlimited.
void SetRecordViewColumnLimit(int columns);
int RecordMetersInUse();
void DrawRecordViewTitle(int drawBar);
void DrawRecordingProgressBars(int blit);
HWND RecordSetupPopupWindow();                // null when not open
void OpenRecordTemplateFile(const char* path);
void SaveRecordTemplateFile(const char* path);
// Worker threads.
void UpdateRecordMetersTick();
// slot -1: all record meters; final at a stop writes everything waiting.
void FlushRecordRings(int slot, int final = 0);
void ProcessRecordInputTick();
bool RecordOutputsRunning();                  // output devices run during the record state
bool RecordingInSoundFileView();   // a meter records into the SoundFile view (target -2)
void DrawRecordButtonState(int phase);

// What the record tap and the punch monitoring read.
struct RecordTapSlot {
  int32_t armed;
  int32_t channel;           // mixer channel this slot records, -1 none
  int32_t track;             // play track whose punch range this slot serves, -1 none
  int32_t meterSource;       // MeterSourceCode
  int32_t level;             // record level index
  uint8_t* ring;             // record ring
  uint32_t ringBytes;
  std::atomic<uint32_t> writeOffset, readOffset;
};
extern RecordTapSlot RecordTapSlots[kInputTracks];
extern int32_t ArmedRecordSlotCount;
extern int32_t RecordButtonState;                       // 2 = recording engaged
extern SamplePosition TrackPunchIn[kInputTracks];
extern SamplePosition TrackPunchOut[kInputTracks];
int RecordSlotOfChannel(int channel);   // the slot that records this channel, -1 none
int RecordSlotOfTrack(int track);       // the slot of a play track, -1 none
int FirstArmedRecordTrack();            // the track of the first armed meter, -1 none (or the SoundFile's)

int CreateRecordView();                       // 0, or 2
int CreateRecordRemoteView();
// The Record-Remote Transport's window size: its whole face and the frame.
SIZE RecordRemoteWindowSize();
LRESULT CALLBACK RecordViewWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RecordRemoteTransportWndProc(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------------------
// Strip DSP, dither and meters (channel_eq.h, channel_dynamics.h, dither.h,
// channel_meters.h) and the FX patch steps; the steps work in place on the
// stage context's block (pass thread)

#include "engine/channel_dynamics.h"
#include "engine/channel_eq.h"
#include "engine/channel_meters.h"
#include "engine/dither.h"
void ResetFxPatchRunner();            // a run starts: no patch has been empty yet
void RunPrePatch(int channel);
void RunPostPatch(int channel);
void RunFinalResPatch(int output);

