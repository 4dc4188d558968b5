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

void SwitchOffRamWorkingOptions();     // PeakData-in-RAM and audio-in-RAM off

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
extern int32_t RecordPunchPosition;  // -1 none
extern int32_t RecordWaitState;      // 0 none
bool TrackArmedForRecord(int track);
int IsMtTrackRecordArmed(int track);
void MoveMeterToTrack(int meter, int track);
constexpr int kRecordTrackCount = 24;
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
constexpr int kRecordTapSlots = 24;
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
extern RecordTapSlot RecordTapSlots[kRecordTapSlots];
extern int32_t ArmedRecordSlotCount;
extern int32_t RecordButtonState;                       // 2 = recording engaged
extern SamplePosition TrackPunchIn[kRunInputTracks];
extern SamplePosition TrackPunchOut[kRunInputTracks];
int RecordSlotOfChannel(int channel);   // the slot that records this channel, -1 none
int RecordSlotOfTrack(int track);       // the slot of a play track, -1 none
int FirstArmedRecordTrack();            // the track of the first armed meter, -1 none (or the SoundFile's)

int CreateRecordView();                       // 0, or 2
int CreateRecordRemoteView();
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
void RunPrePatch(int channel);
void RunPostPatch(int channel);
void RunFinalResPatch(int output);

