// Byte layouts of the session's records: the sound-file, Region, MT entry,
// automation and Control Track records as they stand in the tables and in
// the EDL file, and the two records handed out to callers (WaveFileInfo,
// RegionInfo). Plain data; any thread may use them under the owner's rules.
//
// Handles kept in a record are stored in 32 bits (Win64 kernel handles are
// 32-bit significant and sign-extend back, see HandleFromStored). RAM-copy
// pointers of a Region are stored in 32 bits too: on the 64-bit build the
// real pointer lives in an array beside the Region table (edl_tables.h) and
// the record only says whether one exists. A pointer never goes into a file.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

typedef uint32_t SamplePosition;     // sample frames at the session rate
typedef int32_t SampleFormatCode;    // 1-12, see wave_files.h
typedef int32_t StoredHandle;        // a file handle in 32 bits; -3 = missing

constexpr int32_t kEndRecord = -1;
constexpr int32_t kFreeSlot = -2;
constexpr int32_t kMissing = -3;

inline HANDLE HandleFromStored(StoredHandle h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
inline StoredHandle StoreHandle(HANDLE h) { return static_cast<StoredHandle>(reinterpret_cast<intptr_t>(h)); }
// True when a stored handle refers to an open file (not -3, not 0, not -1).
inline bool IsOpenStoredHandle(StoredHandle h) { return h != kMissing && h != 0 && h != -1; }

// One sound file of the session (340 bytes, stored unchanged in the EDL file).
struct SoundFileRecord {
  int32_t state;               //   0  1 used, -2 free slot, -1 end of table
  char path[256];              //   4  full path
  StoredHandle streamHandle;   // 260  unbuffered read handle; -3 missing or unusable
  int32_t dataOffset;          // 264  0 unrecognised header, -1 unsupported
  uint32_t fileSizeLow;        // 268
  uint32_t fileSizeHigh;       // 272
  uint32_t dataBytes;          // 276
  SampleFormatCode formatCode; // 280
  uint32_t sampleRate;         // 284
  int32_t bits;                // 288
  int32_t channels;            // 292
  int32_t bytesPerFrame;       // 296
  StoredHandle readHandle;     // 300  buffered read handle; -3 missing
  int32_t reserved[9];         // 304  -1
};
static_assert(sizeof(SoundFileRecord) == 340, "SoundFileRecord is 340 bytes");
static_assert(offsetof(SoundFileRecord, streamHandle) == 260, "");
static_assert(offsetof(SoundFileRecord, dataOffset) == 264, "");
static_assert(offsetof(SoundFileRecord, formatCode) == 280, "");
static_assert(offsetof(SoundFileRecord, readHandle) == 300, "");
static_assert(offsetof(SoundFileRecord, reserved) == 304, "");

// A sound file's header information preceded by its table index (304 bytes).
struct WaveFileInfo {
  int32_t tableIndex;          //   0  index in the sound-file table; -3 no file
  int32_t state;               //   4  1 once filled
  char path[256];              //   8
  StoredHandle handle;         // 264  open read handle; -3 missing
  int32_t dataOffset;          // 268  >0 usable, 0 unrecognised, -1 unsupported
  uint32_t fileSizeLow;        // 272
  uint32_t fileSizeHigh;       // 276
  uint32_t dataBytes;          // 280
  SampleFormatCode formatCode; // 284
  uint32_t sampleRate;         // 288
  int32_t bits;                // 292
  int32_t channels;            // 296
  int32_t bytesPerFrame;       // 300
};
static_assert(sizeof(WaveFileInfo) == 304, "WaveFileInfo is 304 bytes");
static_assert(offsetof(WaveFileInfo, handle) == 264, "");
static_assert(offsetof(WaveFileInfo, bytesPerFrame) == 300, "");

// One Region (204 bytes, stored unchanged in the EDL file).
struct RegionRecord {
  int32_t state;               //   0  2 Region, -2 free slot, -1 end of table
  char name[128];              //   4  NUL-terminated, at most 127 characters
  uint32_t start;              // 132  first frame in the sound file
  uint32_t end;                // 136  one past the last frame
  int32_t soundFile;           // 140  sound-file index; -3 none
  int32_t zoom;                // 144  SoundFile-view samples per pixel; -1 none
  int32_t verticalScale;       // 148  SoundFile-view full scale; -1 none
  int32_t reserved1;           // 152  -1
  int32_t timelinePosition;    // 156  SamplePosition; -1 none
  uint32_t ramAudio;           // 160  RAM copy of the audio; 0 none (see file comment)
  uint32_t groupMask;          // 164  bit g-1 = member of Region group g
  uint32_t ramPeaks;           // 168  RAM copy of the PeakData; 0 none
  uint32_t framesInRam;        // 172
  int32_t reserved2[7];        // 176  -1
};
static_assert(sizeof(RegionRecord) == 204, "RegionRecord is 204 bytes");
static_assert(offsetof(RegionRecord, start) == 132, "");
static_assert(offsetof(RegionRecord, soundFile) == 140, "");
static_assert(offsetof(RegionRecord, timelinePosition) == 156, "");
static_assert(offsetof(RegionRecord, ramAudio) == 160, "");
static_assert(offsetof(RegionRecord, groupMask) == 164, "");
static_assert(offsetof(RegionRecord, framesInRam) == 172, "");
static_assert(offsetof(RegionRecord, reserved2) == 176, "");

// A Region's index followed by a copy of its record.
struct RegionInfo {
  int32_t index;
  RegionRecord region;
};
static_assert(sizeof(RegionInfo) == 208, "RegionInfo is 208 bytes");

// A sequence entry on an input track (84 bytes, 21 int32); lists sorted by start.
struct MtEntry {
  int32_t kind;                // 3 entry; -1 end of list
  int32_t region;              // Region index
  SamplePosition start;        // first frame on the timeline
  SamplePosition end;          // one past the last frame
  int32_t selected;
  int32_t reserved5;           // 0 when inserted, copied with the entry
  uint32_t selectGroups;       // SelectGroupMask
  int32_t reserved7;           // 0
  SamplePosition insertStart;  // start given at insertion
  int32_t softEdgeIn;          // fade-in samples
  int32_t softEdgeOut;         // fade-out samples
  int32_t variSpeed;           // ratio x 100,000,000; -1 none
  int32_t offset;              // offset relative to start; -1 none
  int32_t reverse;             // 1 reversed; -1 or 0 forward
  int32_t reserved[7];         // -1
};
static_assert(sizeof(MtEntry) == 84, "MtEntry is 84 bytes");
static_assert(offsetof(MtEntry, variSpeed) == 44, "");

// An automation point of a channel (64 bytes, 16 int32); lists sorted by position.
struct AutomationEntry {
  int32_t kind;                // 5 entry; -1 end of list
  SamplePosition position;
  int32_t live;                // live-written flag
  int32_t slope;               // ramp samples (1 = immediate)
  int32_t reserved4;           // 0
  int32_t dataType;            // AutomationDataType: 0-118 mixer, 119 plug-in
  int32_t value, minimum, maximum;
  int32_t parameterIndex;      // type 119 only, else -1
  int32_t plugIn;              // FxPlugInNumber, type 119 only, else -1
  int32_t instance;            // type 119 only, else -1
  int32_t reserved[4];         // -1
};
static_assert(sizeof(AutomationEntry) == 64, "AutomationEntry is 64 bytes");

// A Control Track cue (248 bytes); the cue list sorted by position.
struct ControlTrackEntry {
  int32_t kind;                // 4 cue; -1 end of list
  char name[128];
  int32_t command;             // ControlTrackCommand
  SamplePosition position;
  int32_t parameterCount;      // parameter bytes in use
  uint8_t parameters[64];      // MIDI or command bytes
  int32_t reserved1;           // 0
  int32_t triggerNote;         // -1 none
  int32_t triggerEdge;         // 0 note-on, 1 note-off
  int32_t reserved[7];         // -1
};
static_assert(sizeof(ControlTrackEntry) == 248, "ControlTrackEntry is 248 bytes");
static_assert(offsetof(ControlTrackEntry, command) == 132, "");
static_assert(offsetof(ControlTrackEntry, parameters) == 144, "");
static_assert(offsetof(ControlTrackEntry, triggerNote) == 212, "");
