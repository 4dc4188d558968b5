// The record meters' files and their audio path: the 16 RecordMeterSlots
// with their record rings, the record file names (bounded, with the format
// suffix when a file of another format is in the way), opening the record
// WAV and PeakData files for append, the capture of device input into the
// rings (InputCaptureThread), the record writer with its PeakData
// (DiskIoThread, and the user-interface thread at a stop) and the completion
// of a take into a Region and an MT entry.
//
// Threads: the capture writes ringWrite, the writer reads it and writes
// ringRead; each offset has one writer. Names and files are opened on the
// user-interface thread while no run holds them.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "session/peak_data.h"
#include "session/session_records.h"
#include "session/edl_file_sections.h"

constexpr int kRecordMeterSlots = 16;
constexpr uint32_t kRecordRingBytes = 0x180000;
constexpr uint32_t kRecordMeterRingBytes = 0x1800;
constexpr uint32_t kRecordWriteThreshold = 0x80000;    // bytes waiting before a write while recording
constexpr uint32_t kRecordConvertBytes = 0x100000;     // the conversion buffer, ring bytes per write

// MeterSourceCode: device sources below 0x30000000, mixer channels above.
enum MeterSourceCode : int32_t {
  kSourceDeviceStereo = 0,
  kSourceDeviceLeft = 0x10000000,
  kSourceDeviceRight = 0x20000000,
  kSourceChannelStereo = 0x30000000,
  kSourceChannelLeft = 0x40000000,
  kSourceChannelRight = 0x50000000,
};
inline bool IsMonoSource(int32_t code) {
  return code == kSourceDeviceLeft || code == kSourceDeviceRight || code == kSourceChannelLeft ||
         code == kSourceChannelRight;
}
inline bool IsChannelSource(int32_t code) { return code >= kSourceChannelStereo; }

struct RecordMeterSlot {
  int32_t track;                     // -1 free, -2 SoundFile recording, 0-23 input track
  int32_t sourceCode, sourceIndex;   // MeterSourceCode and index, -1 none
  char path[MAX_PATH];               // record WAV file
  char setupPath[MAX_PATH];
  int32_t inputDevice;               // input device 0-7 of the run, -1 none
  int32_t mono;
  uint8_t* ring;                     // record ring, kRecordRingBytes
  uint8_t* meterRing;
  std::atomic<uint32_t> ringWrite;   // capture (or the mix engine) writes next here
  std::atomic<uint32_t> ringRead;    // the writer reads next here
  SamplePosition position;           // timeline position of the frame at ringRead
  std::atomic<int32_t> writeState;   // 0 idle, 1 writing, 2 past the punch-out
  // Frames between the first frame written for the take and the punch-in;
  // -1 not yet set. Each meter has its own: meters on different input
  // devices reach the punch-in at different ring positions.
  int32_t takeAlignment;
  HANDLE wav, peak;                  // null when closed
  SampleFormatCode formatCode;
  uint32_t dataOffset, bytesPerFrame, framesInFile;
  SamplePosition lastTakeStart;
  int32_t lastTakeRegion;
  uint32_t lastTakeFileStart;
  PeakAccumulator peaks;
  // Record meter (engine/record_meters.cpp): the measuring side on the
  // thread that computes the blocks, the drawing side on the meter thread.
  uint32_t meterTime, meterFill, runningPeak[2];
  int32_t segment[2];
  uint32_t meterPeak;
  int32_t clip[2];
  uint32_t meterReadOffset;                    // its own reader of the record ring
  std::atomic<uint32_t> meterWrite, meterRingRead;
  int32_t displayedPeak[2], holdCount[2], shownSegment[2], shownClip[2];
};
extern RecordMeterSlot RecordMeters[kRecordMeterSlots];
extern int32_t ActiveMeterSlots[kRecordMeterSlots];   // slot indexes in row order, -1 ended
constexpr int kSfMeterLevel = kInputTracks;            // RecordInputLevels index of the SoundFile meter
extern int32_t RecordInputLevels[25];                  // LevelTable indexes, 320 = 0 dB
extern int32_t RecordPacking;                          // 2 packed, 3 unpacked (Record Setup)

// The punch state of the run the record transport drives.
struct RecordTransportState {
  SamplePosition punchIn, punchOut;                    // -1 none
  std::atomic<int32_t> punchedIn;
  std::atomic<uint32_t> metersAtPunchOut;
  int32_t autoPunchedOut;                              // the punch-out came from the marked area
  int32_t retakeAvailable;
  SamplePosition lastTakeEnd;
};
extern RecordTransportState RecordTransport;

// Number of armed meters and the i-th armed slot of the active list.
int ArmedMeterCount();

// Record file names. 0 done; 1 when the name would not fit MAX_PATH (the
// path is left as it was).
int AppendFormatToRecordFileName(char* path, SampleFormatCode code, uint32_t rate);
// The PeakData path of a record path; 0, or 1 when it would not fit.
int RecordPeakPath(const char* path, char* out);
// Builds a track meter's record path from the base name and the label
// ("_label" or "_TrackNN"), bounded; 0, or 1 when it does not fit.
int BuildTrackRecordPath(const char* baseName, const char* label, int track, char* out);

// Bounded path helpers of the record names: a + b + c into out when the
// whole fits MAX_PATH (0), else 1 with out unchanged; where a path's
// extension starts (its last "." after the last "\\"), or its end.
int JoinRecordPath(char* out, const char* a, const char* b, const char* c);
size_t RecordPathExtensionAt(const char* path);

// The slot model (user-interface thread). Arming: a meter slot for the
// track (-2 the SoundFile view) with its source (-1, -1: the remembered or
// the next free one), record path and rings; -1 when all slots are in use,
// else the slot.
int ArmRecordTrack(int track, int32_t code, int32_t index);
int DisarmRecordTrack(int track);   // the armed count left
int FindMeterSlotOfTrack(int track);
int AllocateMeterSlot();
void FreeMeterSlot(int slot);
void SortActiveMeterSlots();
// A source code and index that name a real source (a device 0-7 for the
// device codes, an input channel 0-23 for the channel codes).
bool IsValidMeterSource(int32_t code, int32_t index);
void AssignMeterSource(int slot, int32_t code, int32_t index);
void SetMeterSource(int slot, int32_t code, int32_t index);
void ReassignChannelMeterSources();
void ResetRecordInputLevels();
void RenameMeterRecordFile(int track);
// The display text of a source ("D-01S", "C-03L", "- - -"); out holds 8.
void FormatMeterSource(int32_t code, int32_t index, char* out);
// Claims: per device its left and right side, per input channel one.
bool DeviceSideClaimed(int device, int right);
bool ChannelClaimed(int channel);
// The record names: setupCopy writes the slot's setupPath from the Record
// Setup working values. 0, or 1 after the too-long message (path empty).
int DeriveRecordFileName(int slot, int setupCopy = 0);
void ResolveRecordFileName(int slot, int setupCopy = 0);
// Takes the rate, bits and packing of a WAV file at the slot's working path
// into the Record Setup working values.
void ReadRecordFileFormat(int slot, int setupCopy);

// SoundFile recording and the Record Setup working values.
extern char SoundFileRecordName[MAX_PATH];   // a whole path; empty: derived
extern uint32_t SoundFileRecordRate;
extern int32_t SoundFileRecordBits;
struct RecordSetupWorkingRecord {
  char baseName[MAX_PATH];
  uint32_t rate;
  int32_t bits;                 // 8, 16, 20 or 24
  int32_t packing;              // 2 packed, 3 unpacked
};
extern RecordSetupWorkingRecord RecordSetupWorking;
bool SoundFileRecordMode();     // the SoundFile meter is armed

// The record template (kept in sessions, mix templates and .mrt files).
void CaptureRecordTemplate();
void ArmTrackFromTemplate(int track);
// A template entry whose source code or index names no source becomes no
// source (-1, -1); the count is limited to 16.
void ValidateRecordTemplate(RecordTemplateRecord& t);
// The record arm of a MultiTrack input row (Shift resets the input levels,
// Ctrl arms from the template). In a session without a file it first says
// why the session must be saved (this notice) and opens the save dialog.
void ClickTrackRecordArm(int track);
extern const char kSaveSessionBeforeArming[];
// The .mrt bytes of a template (296 + 12 x count); and the parse of a file's
// 256-byte header and the body after it into out: 0, 1 too short, 2 not a
// record template (out untouched on failure).
uint32_t BuildRecordTemplateFile(const RecordTemplateRecord& t, uint8_t* out);
int ParseRecordTemplateFile(const uint8_t* header, uint32_t headerBytes, const uint8_t* body, uint32_t bodyBytes,
                            RecordTemplateRecord* out);

// The Record view (engine/record_view.cpp).
void RepaintRecordView();
void RecordViewMeterArmed();     // grows or scrolls, shows the view
void RecordViewMeterDisarmed();  // shrinks or scrolls back, hides with the last
extern int32_t RecordViewLocked;
// The zone of the Record view's meter column under a client point (the
// zones its clicks take); *zone gets its client rectangle, edges included,
// and *column the meter column (-1 none). Either may be null.
enum RecordViewZone : int { kRecordViewNoZone, kRecordViewTrackZone, kRecordViewInputZone, kRecordViewMeterZone };
int RecordViewZoneAt(POINT p, RECT* zone, int* column);

// ReTake: choice 0 to the last record start, 1 to the cursor, 2 all; -1
// shows the menu. The engine must be idle or in REC/RDY.
void ReTakeMenu(int choice);
void PromptMultiTakeLoopCount();
int OpenRecordSetup();
// What the Record Setup window shows, in its client pixels: the strip's four
// buttons (text empty) and every field with its text and DrawText format,
// drawn with RecordSetupFieldFont; the count (at most capacity).
struct RecordSetupZone {
  RECT rect;
  char text[MAX_PATH + 16];
  UINT format;
  int32_t button;
};
int RecordSetupZones(RecordSetupZone* out, int capacity);
HGDIOBJ RecordSetupFieldFont();

void AllocateRecordBuffers(int slot);
void FreeRecordBuffers(int slot);
// The run's rate and bits: the SoundFile record settings in SoundFile
// record mode, else the session's.
void SetRecordEngineFormat();
// Opens the armed meters' files at the run's rate and bits (MtPlay): 0, or
// 1 after its message.
int OpenRecordFiles();
void CloseRecordFiles();
void CloseMeterRecordFiles(int slot);
// Positions every armed meter for a run from start (files at their ends,
// peak blocks continued).
void PrepareRecordSlotsAt(SamplePosition start);
void BeginTakeWriting();
// The PeakData file at its end and the peak blocks continued after the
// frames already in the file.
void ContinuePeaks(RecordMeterSlot& m);

// Capture (InputCaptureThread): one meter; a mixer-channel meter takes the
// console's record tap as its ring's write offset.
void CaptureMeterInput(int slot);
// The record capture of the running record run reads this input device (an
// armed meter takes its input from it): the device's read offset is the
// capture's, and the console's live and return copies read the device
// through a reader of their own. Any thread.
bool RecordCaptureTakesDevice(int device);
// The record taps' write offsets taken over by their meters (the stop, after
// the console's last pass).
void PublishRecordTaps();

// Writer.
int WriteRecordAudio(int slot, const uint8_t* data, uint32_t bytes, int final);
int WriteRecordPeaks(int slot, const uint8_t* data, uint32_t bytes, int final);
void CompleteTake(int slot);
void CompleteAllTakes();
// The SoundFile view reopens the record file and marks start..end with its
// cursor at start (user-interface thread).
void ShowTakeInSoundFileView(const char* path, uint32_t start, uint32_t end);

// The record transport's buttons and run.
struct RecordButtonsRecord {
  int32_t srp;                 // 0 up; 1 down for a sync-armed SRP run; 2 down, SRP run by the user
  int32_t recReady;            // REC/RDY: 0 up, 2 down
  SamplePosition autoPunchIn = kNoPosition;   // the auto punch-out point is RecordPunchPosition
  int32_t runUsesOutputs;
  SamplePosition recordStart, lastRecordStart;
  int32_t runActive;           // a record or monitor run holds the devices
};
extern RecordButtonsRecord RecordButtons;

int StartRecording();          // 0 started, 1 refused (everything closed again)
void PunchIn();
void PunchOut();
int RecordRunNeedsOutputs();
int AssignMeterInputDevices(int clearFirst);   // 0, or 1 after its message
