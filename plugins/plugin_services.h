// Plug-in hosting as the shell, the session model and the engine see it: the
// shared FxHostBlock, the plug-in list, the Pre, Post and F-Res patch slots
// with their run flags, the soft-synth multi-out routing, and the host
// operations those subsystems call (loading, processing runs, notifications,
// the FX windows, the MIDI editing module).
//
// Threads: the records are plain globals. The patch slots change only under
// FxPatchRunLock on the user-interface thread; the engine reads them in the
// processing pass. Every operation runs on the user-interface thread unless
// its comment names another thread.
#pragma once
#include "session/sample_position.h"
#include "session/track_layout.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>


// ---------------------------------------------------------------------------
// Plug-in numbers and kinds

// Index 0-499 into the plug-in list; 0x80000 + k names a plug-in that a
// session mentions but that is not installed (never called).
typedef int32_t FxPlugInNumber;
constexpr int32_t kFxMaxPlugIns = 500;
constexpr int32_t kFxMissingPlugInBase = 0x80000;
inline bool IsMissingFxPlugIn(FxPlugInNumber n) { return n >= kFxMissingPlugInBase; }

enum FxPlugInKind : int32_t { kFxNative = 0, kFxDirectX = 1, kFxVst = 2 };

// Requests of the host to a native plug-in's FxMainHandler.
enum FxMainHandlerCode : int32_t {
  kFxUnload = 1, kFxStart = 2, kFxStop = 3, kFxOpenEditor = 6, kFxCreateInstance = 8,
  kFxDestroyInstance = 9, kFxReadData = 10, kFxWriteData = 11, kFxSampleRate = 13,
  kFxBitResolution = 14, kFxHotTrack = 15, kFxSync = 17, kFxTempo = 18, kFxTempoMap = 19,
  kFxWindowsDisabled = 50, kFxWindowsEnabled = 51, kFxResetAutomation = 100,
  kFxSetAutomationValue = 101, kFxRedrawChannelAutomation = 102,
  kFxRedrawInstanceAutomation = 103, kFxPlayAutomationValue = 104, kFxDrawAutomationValue = 105,
};

// What a processing run is, in FxHostBlock +232.
enum FxProcessingMode : int32_t {
  kFxNoRun = 0, kFxRealTimeRun = 1, kFxBuildMixToFiles = 2, kFxBuildMixToFx = 4, kFxRenderOrPreScan = 5,
};

// Host functions a plug-in asks for with "VekFxExecuteFunction" (wParam).
// Codes 25, 26 and 34, and any not named here, do nothing.
enum FxExecuteFunctionCode : int32_t {
  kFxFnRender = 1, kFxFnRenderThenPlay = 2, kFxFnSetMarkIn = 3, kFxFnSetMarkOut = 4, kFxFnClearMarks = 5,
  kFxFnSplitKeep = 6, kFxFnSplitMark = 7, kFxFnSplitRemove = 8, kFxFnSplitDelete = 9,
  kFxFnEnterSelectMode = 10, kFxFnLeaveSelectMode = 11, kFxFnRaiseUndoSuppress = 12,
  kFxFnLowerUndoSuppress = 13, kFxFnSaveUndoState = 14, kFxFnUndo = 15, kFxFnRefreshHostBlock = 16,
  kFxFnMoveCursor = 17, kFxFnMoveCursorToFrames = 18, kFxFnPlay = 19, kFxFnRecord = 20,
  kFxFnRecordReady = 21, kFxFnStop = 22, kFxFnSetModified = 23, kFxFnShowTrack = 24,
  kFxFnUpdateAllViews = 27, kFxFnRaiseRedrawSuspend = 28, kFxFnLowerRedrawSuspend = 29,
  kFxFnFramesToPosition = 30, kFxFnPositionToFrames = 31, kFxFnSnapPosition = 32, kFxFnSetGrid = 33,
  kFxFnSendTempoMap = 35, kFxFnTextEntry = 40, kFxFnMessageBox = 41, kFxFnDriveToUnc = 42,
  kFxFnUncToDrive = 43, kFxFnKeepOnMonitorHalf = 44, kFxFnSolo = 50, kFxFnModalViews = 51,
  kFxFnMoveCursorSnapped = 52, kFxFnSetTempo = 53, kFxFnReplaceTempoMap = 54, kFxFnRedrawTrack = 60,
  kFxFnToggleLiveInput = 70, kFxFnWriteAutomation = 100, kFxFnRefreshCursorAndMarks = 200,
  kFxFnAddSoundFile = 300, kFxFnMidiModuleShown = 400, kFxFnMidiModuleHidden = 401, kFxFnMidiOnlyPlay = 402,
  kFxFnClearLoneAlt = 403, kFxFnOpenSynthEditor = 404, kFxFnThirdFKeyFile = 405,
};

// The largest block a plug-in may leave (+248 of the FxHostBlock): 32,768
// frames of 8 bytes, twice the longest engine block.
constexpr int32_t kFxLargestBlockBytes = 262144;

// ---------------------------------------------------------------------------
// FxHostBlock: 129 little-endian 32-bit words shared with every native
// plug-in and the MIDI editing module, named by byte offset. Handles are kept
// in 32 bits (window and GDI handles are 32-bit significant on 64-bit
// Windows). The pointer words are 32 bits wide as the native interface
// defines them; on 64-bit Windows whatever they address lies below 4 GB
// (fx_dispatch.h says how the host sees to that).

struct FxHostBlock {
  uint32_t requestWindow;        //   0  window for "VekFxExecuteFunction": MainAlt
  uint32_t boldFont;             //   4  the bold user-interface font
  int32_t constant31;            //   8  31
  int32_t handlerArgs[12];       //  12  arguments and results of FxMainHandler calls
  int32_t hostIntArgs[8];        //  60  integer arguments and results of host functions
  uint32_t hostPtrArgs[4];       //  92  pointer arguments and results of host functions
  int32_t firstRtnChannel;       // 108  24
  int32_t firstOutputChannel;    // 112  30
  int32_t channelCount;          // 116  38
  int32_t videoTrackEnd;         // 120  38
  int32_t controlTrackEnd;       // 124  39
  uint32_t multiTrackWindow;     // 128
  int32_t sampleRate;            // 132  session rate, or the run's rate
  int32_t bitResolution;         // 136  16, 20 or 24, or the run's output bits
  int32_t mtSamplesPerPixel;     // 140
  int32_t hotTrackFullScale;     // 144  initially 0x800000
  SamplePosition mtMarkIn;       // 148
  SamplePosition mtMarkOut;      // 152
  char plugInName[48];           // 156  written by the plug-in during FxInit
  FxPlugInNumber plugInNumber;   // 204  plug-in being initialised (0 for the MIDI module)
  int32_t newInstance;           // 208  result of code 8
  int32_t soloChannel;           // 212  channel of host function 50
  int32_t ratioUnity[2];         // 216  100,000,000 each
  int32_t sideChainRequest;      // 224  set by a plug-in during code 2
  int32_t abortRequest;          // 228  non-zero: the plug-in asks the run to stop
  int32_t processingMode;        // 232  FxProcessingMode
  int32_t blockBytes;            // 236  block length; a plug-in may change it
  int32_t blockChannels;         // 240  2
  int32_t bytesPerSample;        // 244  4, or 2 in an F-Res patch at 16 bits or less
  int32_t largestBlockBytes;     // 248  262,144
  SamplePosition blockPosition;  // 252  first frame of the block being processed
  SamplePosition position;       // 256  current position
  SamplePosition runStart;       // 260
  SamplePosition runEnd;         // 264
  int32_t smpteHours;            // 268  current position as SMPTE
  int32_t smpteMinutes;          // 272
  int32_t smpteSeconds;          // 276
  int32_t smpteFrames;           // 280
  int32_t smpteSubframe;         // 284  0-79
  int32_t offsetHours;           // 288  SMPTE start offset
  int32_t offsetMinutes;         // 292
  int32_t offsetSeconds;         // 296
  int32_t offsetFrames;          // 300
  int32_t offsetSubframes;       // 304
  int32_t smpteTotalFrames;      // 308
  int32_t smpteRateCode;         // 312  SmpteRateCode
  int32_t syncMode;              // 316  SyncMode
  uint32_t soundFileWindow;      // 320
  int32_t sfSampleRate;          // 324
  int32_t sfBits;                // 328
  int32_t sfSamplesPerPixel;     // 332
  int32_t sfVerticalScale;       // 336
  int32_t sfVerticalOffset;      // 340
  int32_t sfPixelsPerSample;     // 344  0 unless zoomed in
  int32_t sfMarkIn;              // 348
  int32_t sfMarkOut;             // 352
  int32_t sfCursor;              // 356
  int32_t sfViewStart;           // 360
  int32_t sfAmplitudePerPixel;   // 364
  int32_t sfLaneLines[3];        // 368
  int32_t sfWaveTop;             // 380
  int32_t sfWaveBottom;          // 384
  int32_t sfWaveLeft;            // 388
  int32_t sfWaveRight;           // 392
  int32_t sfDrawable;            // 396
  int32_t mtAmplitudePerPixel;   // 400
  int32_t mtLaneLines[3];        // 404
  int32_t hotTrackBandTop;       // 416
  int32_t hotTrackBandBottom;    // 420
  int32_t mtTimeAreaLeft;        // 424
  int32_t mtTimeAreaRight;       // 428
  int32_t mtVerticalOffset;      // 432  0
  int32_t hotTrackTrack;         // 436  TrackNumber on the HotTrack row
  SamplePosition mtCursor;       // 440
  SamplePosition mtLeftSample;   // 444
  int32_t hotTrackDrawable;      // 448
  int32_t automationWrite;       // 452
  int32_t zero456;               // 456
  int32_t desktopWidth;          // 460
  int32_t desktopHeight;         // 464
  int32_t zero468[8];            // 468
  int32_t tempo;                 // 500  milli-BPM
  int32_t signatureNumerator;    // 504
  int32_t signatureDenominator;  // 508
  int32_t ticksPerQuarterX10;    // 512
};
static_assert(sizeof(FxHostBlock) == 516, "FxHostBlock is 129 words");
// Every word at its offset in both builds (the plug-ins are built apart).
static_assert(offsetof(FxHostBlock, requestWindow) == 0, "");
static_assert(offsetof(FxHostBlock, boldFont) == 4, "");
static_assert(offsetof(FxHostBlock, constant31) == 8, "");
static_assert(offsetof(FxHostBlock, handlerArgs) == 12, "");
static_assert(offsetof(FxHostBlock, hostIntArgs) == 60, "");
static_assert(offsetof(FxHostBlock, hostPtrArgs) == 92, "");
static_assert(offsetof(FxHostBlock, firstRtnChannel) == 108, "");
static_assert(offsetof(FxHostBlock, firstOutputChannel) == 112, "");
static_assert(offsetof(FxHostBlock, channelCount) == 116, "");
static_assert(offsetof(FxHostBlock, videoTrackEnd) == 120, "");
static_assert(offsetof(FxHostBlock, controlTrackEnd) == 124, "");
static_assert(offsetof(FxHostBlock, multiTrackWindow) == 128, "");
static_assert(offsetof(FxHostBlock, sampleRate) == 132, "");
static_assert(offsetof(FxHostBlock, bitResolution) == 136, "");
static_assert(offsetof(FxHostBlock, mtSamplesPerPixel) == 140, "");
static_assert(offsetof(FxHostBlock, hotTrackFullScale) == 144, "");
static_assert(offsetof(FxHostBlock, mtMarkIn) == 148, "");
static_assert(offsetof(FxHostBlock, mtMarkOut) == 152, "");
static_assert(offsetof(FxHostBlock, plugInName) == 156, "");
static_assert(offsetof(FxHostBlock, plugInNumber) == 204, "");
static_assert(offsetof(FxHostBlock, newInstance) == 208, "");
static_assert(offsetof(FxHostBlock, soloChannel) == 212, "");
static_assert(offsetof(FxHostBlock, ratioUnity) == 216, "");
static_assert(offsetof(FxHostBlock, sideChainRequest) == 224, "");
static_assert(offsetof(FxHostBlock, abortRequest) == 228, "");
static_assert(offsetof(FxHostBlock, processingMode) == 232, "");
static_assert(offsetof(FxHostBlock, blockBytes) == 236, "");
static_assert(offsetof(FxHostBlock, blockChannels) == 240, "");
static_assert(offsetof(FxHostBlock, bytesPerSample) == 244, "");
static_assert(offsetof(FxHostBlock, largestBlockBytes) == 248, "");
static_assert(offsetof(FxHostBlock, blockPosition) == 252, "");
static_assert(offsetof(FxHostBlock, position) == 256, "");
static_assert(offsetof(FxHostBlock, runStart) == 260, "");
static_assert(offsetof(FxHostBlock, runEnd) == 264, "");
static_assert(offsetof(FxHostBlock, smpteHours) == 268, "");
static_assert(offsetof(FxHostBlock, smpteMinutes) == 272, "");
static_assert(offsetof(FxHostBlock, smpteSeconds) == 276, "");
static_assert(offsetof(FxHostBlock, smpteFrames) == 280, "");
static_assert(offsetof(FxHostBlock, smpteSubframe) == 284, "");
static_assert(offsetof(FxHostBlock, offsetHours) == 288, "");
static_assert(offsetof(FxHostBlock, offsetMinutes) == 292, "");
static_assert(offsetof(FxHostBlock, offsetSeconds) == 296, "");
static_assert(offsetof(FxHostBlock, offsetFrames) == 300, "");
static_assert(offsetof(FxHostBlock, offsetSubframes) == 304, "");
static_assert(offsetof(FxHostBlock, smpteTotalFrames) == 308, "");
static_assert(offsetof(FxHostBlock, smpteRateCode) == 312, "");
static_assert(offsetof(FxHostBlock, syncMode) == 316, "");
static_assert(offsetof(FxHostBlock, soundFileWindow) == 320, "");
static_assert(offsetof(FxHostBlock, sfSampleRate) == 324, "");
static_assert(offsetof(FxHostBlock, sfBits) == 328, "");
static_assert(offsetof(FxHostBlock, sfSamplesPerPixel) == 332, "");
static_assert(offsetof(FxHostBlock, sfVerticalScale) == 336, "");
static_assert(offsetof(FxHostBlock, sfVerticalOffset) == 340, "");
static_assert(offsetof(FxHostBlock, sfPixelsPerSample) == 344, "");
static_assert(offsetof(FxHostBlock, sfMarkIn) == 348, "");
static_assert(offsetof(FxHostBlock, sfMarkOut) == 352, "");
static_assert(offsetof(FxHostBlock, sfCursor) == 356, "");
static_assert(offsetof(FxHostBlock, sfViewStart) == 360, "");
static_assert(offsetof(FxHostBlock, sfAmplitudePerPixel) == 364, "");
static_assert(offsetof(FxHostBlock, sfLaneLines) == 368, "");
static_assert(offsetof(FxHostBlock, sfWaveTop) == 380, "");
static_assert(offsetof(FxHostBlock, sfWaveBottom) == 384, "");
static_assert(offsetof(FxHostBlock, sfWaveLeft) == 388, "");
static_assert(offsetof(FxHostBlock, sfWaveRight) == 392, "");
static_assert(offsetof(FxHostBlock, sfDrawable) == 396, "");
static_assert(offsetof(FxHostBlock, mtAmplitudePerPixel) == 400, "");
static_assert(offsetof(FxHostBlock, mtLaneLines) == 404, "");
static_assert(offsetof(FxHostBlock, hotTrackBandTop) == 416, "");
static_assert(offsetof(FxHostBlock, hotTrackBandBottom) == 420, "");
static_assert(offsetof(FxHostBlock, mtTimeAreaLeft) == 424, "");
static_assert(offsetof(FxHostBlock, mtTimeAreaRight) == 428, "");
static_assert(offsetof(FxHostBlock, mtVerticalOffset) == 432, "");
static_assert(offsetof(FxHostBlock, hotTrackTrack) == 436, "");
static_assert(offsetof(FxHostBlock, mtCursor) == 440, "");
static_assert(offsetof(FxHostBlock, mtLeftSample) == 444, "");
static_assert(offsetof(FxHostBlock, hotTrackDrawable) == 448, "");
static_assert(offsetof(FxHostBlock, automationWrite) == 452, "");
static_assert(offsetof(FxHostBlock, zero456) == 456, "");
static_assert(offsetof(FxHostBlock, desktopWidth) == 460, "");
static_assert(offsetof(FxHostBlock, desktopHeight) == 464, "");
static_assert(offsetof(FxHostBlock, zero468) == 468, "");
static_assert(offsetof(FxHostBlock, tempo) == 500, "");
static_assert(offsetof(FxHostBlock, signatureNumerator) == 504, "");
static_assert(offsetof(FxHostBlock, signatureDenominator) == 508, "");
static_assert(offsetof(FxHostBlock, ticksPerQuarterX10) == 512, "");

// The argument words of a handler call (+12 to +56, one set every caller
// fills right before its call), by byte offset and the role the request
// gives the word; the codes are FxMainHandlerCode's (the MIDI module's
// messages use the same words). Read and written through FxArg.
enum FxArgWord : int {
  kFxArgInstance = 12,          // the instance, -1 every instance (2, 3, 6, 9-11, 100-105)
  kFxArgCreateWidth = 12,       // 8: the new instance's sample width, 2 or 4
  kFxArgNotified = 12,          // 13-15: the new rate, bits or HotTrack channel
  kFxArgCount = 12,             // 19: tempo map entries at kFxArgAddress
  kFxArgPosition = 12,          // the MIDI module's locate, record start and end, data end
  kFxArgPort = 12,              // the MIDI module's port
  kFxArgKey = 12,               // the MIDI module's F-key 1-12
  kFxArgChannel = 16,           // 6, 8, 100-105
  kFxArgWidth = 16,             // 2: the sample width of the run
  kFxArgUndoRestore = 16,       // 9: an undo state is being restored
  kFxArgByteCount = 16,         // 10 the data's, 11 the bytes written (answer)
  kFxArgAlt = 16,               // the MIDI module's F-key with Alt
  kFxArgOwner = 20,             // 6: the window that asked
  kFxArgBlockChannels = 20,     // 2: 2
  kFxArgParameter = 20,         // 101, 104, 105: the parameter index
  kFxArgResult = 20,            // 10: 1 in, 0 when the data was taken (answer)
  kFxArgUndoSave = 20,          // 11: an undo state is being written
  kFxArgShift = 20,
  kFxArgEditorWidth = 24,       // 6: the instance's sample width
  kFxArgBlockBytes = 24,        // 2: the block length in bytes
  kFxArgLoadUndoRestore = 24,   // 10: an undo state is being restored
  kFxArgCtrl = 24,
  kFxArgSlot = 28,              // 2: the slot in its patch, 0-63
  kFxArgSideChainSource = 28,   // 2: the side-chain's source channel (answer)
  kFxArgValue = 28,             // 101, 104, 105: the parameter's value
  kFxArgAddress = 44,           // the data, the buffer to fill, the tempo map, a side-chain buffer
  kFxArgPathAddress = 48,       // 11: the path of the file being written
};
constexpr int kFxArgFirst = 12, kFxArgEnd = 60;   // the words +12 to +56
static_assert(kFxArgFirst == offsetof(FxHostBlock, handlerArgs) &&
                  kFxArgEnd == offsetof(FxHostBlock, handlerArgs) + sizeof(FxHostBlock::handlerArgs),
              "the argument words are +12 to +56");
constexpr bool FxArgWordFits(int offset) { return offset >= kFxArgFirst && offset < kFxArgEnd && offset % 4 == 0; }
static_assert(FxArgWordFits(kFxArgInstance) && FxArgWordFits(kFxArgCreateWidth) &&
              FxArgWordFits(kFxArgNotified) && FxArgWordFits(kFxArgCount) && FxArgWordFits(kFxArgPosition) &&
              FxArgWordFits(kFxArgPort) && FxArgWordFits(kFxArgKey) && FxArgWordFits(kFxArgChannel) &&
              FxArgWordFits(kFxArgWidth) && FxArgWordFits(kFxArgUndoRestore) &&
              FxArgWordFits(kFxArgByteCount) && FxArgWordFits(kFxArgAlt) && FxArgWordFits(kFxArgOwner) &&
              FxArgWordFits(kFxArgBlockChannels) && FxArgWordFits(kFxArgParameter) &&
              FxArgWordFits(kFxArgResult) && FxArgWordFits(kFxArgUndoSave) && FxArgWordFits(kFxArgShift) &&
              FxArgWordFits(kFxArgEditorWidth) && FxArgWordFits(kFxArgBlockBytes) &&
              FxArgWordFits(kFxArgLoadUndoRestore) && FxArgWordFits(kFxArgCtrl) &&
              FxArgWordFits(kFxArgSlot) && FxArgWordFits(kFxArgSideChainSource) &&
              FxArgWordFits(kFxArgValue) && FxArgWordFits(kFxArgAddress) &&
              FxArgWordFits(kFxArgPathAddress),
              "every argument word lies in handlerArgs");

// The block of the plug-in system; never null (a zeroed block until the
// plug-ins load).
extern FxHostBlock* FxHost;
// An argument word of the request being made, by its role.
inline int32_t& FxArg(FxArgWord word) { return FxHost->handlerArgs[(word - kFxArgFirst) / 4]; }

// ---------------------------------------------------------------------------
// The plug-in list: native plug-ins of the list file first, then DirectX
// filters, then VST plug-ins; parallel arrays indexed by FxPlugInNumber.

constexpr int32_t kFxNameBytes = 128;
constexpr int32_t kFxGroupCount = 31;        // group 0 "All PlugIns"
constexpr char kFxAllPlugInsGroupName[] = "All PlugIns";   // group 0's name, in memory and in the group file
constexpr int32_t kFxGroupNameBytes = 48;

typedef void(WINAPI* FxInitProc)(FxHostBlock* block);
typedef int32_t(WINAPI* FxMainHandlerProc)(int32_t code);
typedef void(WINAPI* FxProcessBufferProc)(int32_t instance, void* block);
typedef void(WINAPI* FxChangePositionProc)();

struct FxPlugInListRecord {
  int32_t count;                                 // filled entries
  int32_t kind[kFxMaxPlugIns];                   // FxPlugInKind
  char name[kFxMaxPlugIns][kFxNameBytes];        // display name
  char dllName[kFxMaxPlugIns][kFxNameBytes];     // native: list-file line; VST: DLL path
  HMODULE module[kFxMaxPlugIns];                 // loaded DLL, native and VST; in memory only
  FxInitProc fxInit[kFxMaxPlugIns];
  FxMainHandlerProc fxMainHandler[kFxMaxPlugIns];
  FxProcessBufferProc fxProcessBuffer[kFxMaxPlugIns];
  FxChangePositionProc fxChangePosition[kFxMaxPlugIns];
  uint32_t groupMask[kFxMaxPlugIns];             // bit n-1 for FX Choices group n
  char groupNames[kFxGroupCount][kFxGroupNameBytes];
  int32_t shownGroup;                            // FX Choices group shown, 0 all
  int32_t defaultGroup;                          // the group shown when the plug-ins load; in the group file
  uint32_t usedGroupsMask;                       // OR of every group mask
};
extern FxPlugInListRecord FxPlugInList;
// The 32-bit identifier of each installed plug-in, beside its name
// (parallel to FxPlugInList, indexed by FxPlugInNumber).
extern int32_t FxPlugInIdentifiers[kFxMaxPlugIns];
// The active plug-in list: the plug-ins in use in order of first use, -1 after the last.
extern FxPlugInNumber FxActiveList[kFxMaxPlugIns + 1];
extern int32_t FxActiveListLength;

// Names of plug-ins a session names but that are not installed (index k of
// 0x80000 + k), and the saved -> present plug-in number map of the readers.
extern char MissingFxPlugInNames[kFxMaxPlugIns][kFxNameBytes];
extern int32_t FxPlugInRemap[kFxMaxPlugIns];
// The saved data of a missing plug-in k, kept as the session gave it so that
// a save writes it back unchanged; emptied with the names.
void KeepMissingFxPlugInData(int k, const void* data, int bytes);
const uint8_t* MissingFxPlugInData(int k, int* bytes);

// ---------------------------------------------------------------------------
// FX patches (FxPatchSlot): 38 Pre and 38 Post patches (one per mixer channel) and 8 F-Res
// patches (output channel 30 + n owns patch n), 64 slots each, kept as
// parallel arrays indexed patch * 64 + slot. Plug-in -1 ends a patch.

constexpr int32_t kFxSlotsPerPatch = 64;

struct FxPatchSlotArrays {       // Pre and Post patches
  FxPlugInNumber plugIn[kMixerChannelCount * kFxSlotsPerPatch];   // -1 ends the patch
  int32_t instance[kMixerChannelCount * kFxSlotsPerPatch];        // -1 in an empty slot
  int32_t sideChainSource[kMixerChannelCount * kFxSlotsPerPatch]; // channel, -1 none (low byte 255)
  int32_t* sideChainBuffer[kMixerChannelCount * kFxSlotsPerPatch];// filled by the engine per block
  int32_t started[kMixerChannelCount * kFxSlotsPerPatch];         // 1 once started for this run
};
struct FxFResSlotArrays {        // F-Res patches (no side chain)
  FxPlugInNumber plugIn[kOutputTracks * kFxSlotsPerPatch];
  int32_t instance[kOutputTracks * kFxSlotsPerPatch];
  int32_t started[kOutputTracks * kFxSlotsPerPatch];
};
extern FxPatchSlotArrays FxPrePatchSlots;
extern FxPatchSlotArrays FxPostPatchSlots;
extern FxFResSlotArrays FxFResPatchSlots;

// Per-patch flags of a run, set at run start by StartFxProcessing and read
// by the FX patch runner; fresLengthChanged is set by the engine.
struct FxPatchRunFlagsRecord {
  int32_t preRun[kMixerChannelCount];      // the patch has a started slot
  int32_t preBypass[kMixerChannelCount];   // its switch stood at 2 (bypassed) at run start
  int32_t postRun[kMixerChannelCount];
  int32_t postBypass[kMixerChannelCount];
  int32_t fresRun[kOutputTracks];
  int32_t fresBypass[kOutputTracks];
  int32_t fresLengthChanged[kOutputTracks];
};
extern FxPatchRunFlagsRecord FxPatchRunFlags;

// The plug-in slot whose processing changed the block length in this run,
// or -1; read by the main title bar.
extern int32_t BufferLengthPlugIn;
// Frames the play-cursor follower adds to the transport position for the
// plug-ins' display; set by a host function, cleared when a run ends.
extern int32_t FxDisplayOffset;

// Soft-synth multi-outs: per input track the synth output channel that feeds
// it (0 none; the main output, channel 0, feeds the synth's own track) and
// whether it is a stereo pair (that channel and the next); per synth output
// (0-31) 1 while the synth is bypassed and its copy is not fresh. Read by
// the engine.
constexpr int32_t kMultiOutChannels = 32;
struct MultiOutRouteRecord {
  int32_t output[24];
  int32_t stereo[24];
};
extern MultiOutRouteRecord MultiOutRoute;
extern int32_t MultiOutIdle[kMultiOutChannels];

// ---------------------------------------------------------------------------
// Loading and unloading (start-up, shut-down, screen-resolution change)

int LoadFxPlugIns();          // loads the list, the native plug-ins and the MIDI module; 0, 3 or 5 (StartupErrorId)
void UnloadFxPlugIns();       // unloads every plug-in and the MIDI module, frees the host block

// ---------------------------------------------------------------------------
// Processing runs and dispatch

// Run start: gives the block the run's format and positions and starts every
// slot of every patch (mode FxProcessingMode); sets the run flags.
void StartFxProcessing(int mode, SamplePosition start, SamplePosition end);
// Starts one slot added during a run (patch 0 Pre, 1 Post, 2 F-Res).
void StartFxProcessingForSlot(FxPlugInNumber plugIn, int instance, int channel, int slot, int patch);
void StopFxProcessing();      // run end: stops every started slot, tells the MIDI module
// Engine thread: runs one block in place through the plug-in (FxHost
// blockBytes, bytesPerSample and blockPosition written by the caller, and
// FxBlockRoomBytes: how far the block may grow).
void ProcessFxBuffer(FxPlugInNumber plugIn, int instance, void* block);
// Engine thread: the instance's patch does not run this block (bypassed by
// its switch). A soft synth in it leaves the tracks its multi-outs feed to
// their own blocks instead of its last output.
void SkipFxBuffer(FxPlugInNumber plugIn, int instance);
// The bytes the block handed to ProcessFxBuffer can hold. A host that gives
// back more than the block's length (a latent VST bypassed, a DirectX filter
// with longer output) writes no further. Written by the patch runner before
// each patch: kFxLargestBlockBytes for a channel's Pre or Post patch, whose
// stage blocks are that long; the block's own length for an F-Res patch,
// whose device block keeps its size.
extern int32_t FxBlockRoomBytes;
// Hands saved plug-in data to the plug-in (instance -1 all); 0 accepted, non-zero rejected.
int ReadFxPlugInData(FxPlugInNumber plugIn, const void* data, int byteCount, int instance);
// Writes the plug-in's data for a session into buffer (instance -1 all); the byte count.
int WriteFxPlugInData(FxPlugInNumber plugIn, void* buffer, int instance, const char* filePath);
// Handler of the registered "VekFxExecuteFunction" message: performs a host function.
void ExecuteFxFunction(WPARAM code, LPARAM arg);

// ---------------------------------------------------------------------------
// The active plug-in list and notifications (FxActiveListLock)

void AddFxPlugInReference(FxPlugInNumber plugIn);   // one use more; the first use lists it
void ClearAllFxPatches();                            // destroys every instance, empties all patches
void FlagBufferLengthPlugIn(FxPlugInNumber plugIn, int channel);  // engine thread: first block-length change
int ClearBufferLengthPlugInFlag();                   // forgets it; -1 when nothing was remembered
void ShowBufferLengthPlugInPopup();                  // timed popup naming the remembered plug-in
void NotifyFxHotTrackChanged(int channel);           // code 15 to every active plug-in
void NotifyFxBitResolutionChanged(int bits);         // code 14
void NotifyFxSampleRateChanged(int rate);            // code 13, and the MIDI module
// Transport clock thread: stores the position and its SMPTE form in the block
// and calls every active plug-in's FxChangePosition.
void NotifyFxPositionChange(SamplePosition position);
void UpdateFxPositionFields(SamplePosition position);  // states 2 and 10: refreshes the fields for the MIDI module
void NotifyFxSyncSettingsChanged();                  // SMPTE offset, rate code, sync mode; code 17
void NotifyFxTempoChanged(int onlyIfChanged);        // current tempo into the block; code 18
void NotifyFxTempoMapChanged();                      // the tempo map to the plug-ins; code 19
void NotifyFxHostWindowsDisabled();                  // code 50 to every native plug-in and the MIDI module
void NotifyFxHostWindowsEnabled();                   // code 51

// ---------------------------------------------------------------------------
// FX windows

// The four FX windows, made with the other views at start-up.
int CreateFxChoicesWindow();       // 0, or 2 when the window cannot be made (its View item greyed)
int CreateFxPrePatchesWindow();
int CreateFxPostPatchesWindow();
int CreateFxFResPatchesWindow();
void DestroyFxChoicesWindow();
void DestroyFxPrePatchesWindow();
void DestroyFxPostPatchesWindow();
void DestroyFxFResPatchesWindow();
void ShowFxChoicesWindow();        // shows and raises it, checks menu 40109
void ShowFxPrePatchesWindow();     // checks 40110; from a mixer view makes its strip the HotTrack
void ShowFxPostPatchesWindow();    // 40111
void ShowFxFResPatchesWindow();    // 40112
void DrawFxChoicesTitle(int repaintFrame);      // "FX Choices - %u"
void DrawFxPrePatchesTitle(int repaintFrame);   // "FX Pre Patches"
void DrawFxPostPatchesTitle(int repaintFrame);  // "FX Post Patches"
void DrawFxFResPatchesTitle(int repaintFrame);  // "FX F-Res Patches"
void LayoutFxChoicesCaption();     // caption drag and close rectangles
void LayoutFxPrePatchesCaption();
void LayoutFxPostPatchesCaption();
void LayoutFxFResPatchesCaption();
void RefreshFxPatchLists(int channel);   // refills the three patch lists for the channel
void RedrawFxPatchWindowHeaders();       // after a label change: the channel name boxes
void UpdateUsedFxChoicesGroupsMask();    // OR of all group masks

LRESULT CALLBACK FxChoicesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FxPrePatchesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FxPostPatchesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FxFResPatchesWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DirectXPropertyWndProc(HWND, UINT, WPARAM, LPARAM);  // Ulbrim_DirXPropertyPage
LRESULT CALLBACK VstEditorFrameWndProc(HWND, UINT, WPARAM, LPARAM);   // Ulbrim_VstPropertyPage

// ---------------------------------------------------------------------------
// MIDI editing module (every call does nothing, 0, while it is not loaded)

bool MidiModuleLoaded();                                   // the module is present
void ExtendEndByMidiModuleData(SamplePosition* position);  // raises the position to the module's data end
void GetMidiModuleFilePath(char* buffer);                  // 260 characters; empty without a module file
void HideMidiModuleWindows();                              // message 7
int LoadMidiModuleData(const void* data, int byteCount, const char* filePath);  // 0 accepted
// The module's data for a session into buffer, which holds room bytes: the
// byte count; -1 when the data did not fit (nothing is written past room
// where the host copies the data itself).
int SaveMidiModuleData(void* buffer, uint32_t room, const char* filePath);
void ResetMidiModuleSession();                             // session closed or undo restored
void NotifyMidiModuleFKey(int key, int alt, int shift, int ctrl);  // message 405
void NotifyMidiModuleRecordStart(SamplePosition position);          // message 402
void NotifyMidiModuleRecordStop(SamplePosition position);           // message 403
void NotifyMidiModuleZeroLocate(SamplePosition position);           // message 401
void OpenMidiModuleWindow();                               // message 6
// The loaded MIDI editing module's name (128 characters), empty when none.
void GetMidiModuleName(char* name);
bool MidiModuleLoaded();                                   // the module's DLL is loaded
void LoadMidiModule();                                     // last step of loading the plug-in system
void UnloadMidiModule();                                   // message 1, releases the DLL
void StartMidiModuleRun();                                 // message 2 (the caller has set +232)
void StopMidiModuleRun();                                  // message 3
void NotifyMidiModuleSampleRate(int rate);                 // message 13
void NotifyMidiModuleSync();                               // message 17
void NotifyMidiModuleTempo();                              // message 18
void NotifyMidiModuleTempoMap();                           // message 19 (the caller has filled +12 and +44)
void NotifyMidiModuleWindowsDisabled();                    // message 50
void NotifyMidiModuleWindowsEnabled();                     // message 51
void CallMidiModuleChangePosition();                       // its FxChangePosition (caller holds FxActiveListLock)

// ---------------------------------------------------------------------------
// Soft synths and plug-in editors

bool TrackSoftSynthFed(int track);   // its synth flag, or an active VST instrument feeds it
// The soft synths' multi-out copies, one block of floats per synth output
// channel (the VST host's third channel-buffer set), and the synth-only flag
// (host function 402).
constexpr int kSoftSynthOutputs = 32;
constexpr int kSoftSynthFrames = 16384;
extern float SoftSynthOutputBuffers[kSoftSynthOutputs][kSoftSynthFrames];
extern int32_t SynthTracksOnly;
// Opens the editor of the soft synth listening on a MIDI-in port, its
// top-left corner at the screen position x, y (the MIDI editing module's
// host function 404). Nothing when no synth listens there.
void OpenVstEditorForMidiPort(int port, int x, int y);
HWND DirectXEditorWindow(int index);       // 0-127, null when none
HWND VstEditorWindow(int index);           // 0-127, null when none
// The title-strip zone of a DirectX property window or a VST editor frame at
// p (the frame's client coordinates), as the frame's own clicks take it, and
// its rectangle there (inclusive); kFrameZoneNone when window is no such
// frame or p is on no zone. Context help frames these.
enum PlugInFrameZone : int {
  kFrameZoneNone, kFrameZoneDxClose, kFrameZoneDxBypass, kFrameZoneDxOptions, kFrameZoneDxPage,
  kFrameZoneVstClose, kFrameZoneVstBypass, kFrameZoneVstOptions,
};
int PlugInFrameZoneAt(HWND window, POINT p, RECT* zone);
int DirectXFrameZoneAt(HWND window, POINT p, RECT* zone);
int VstFrameZoneAt(HWND window, POINT p, RECT* zone);
bool VstEditorSkipsTopMost(int index);     // the VST host's per-editor flag
int PendingBufferLengthPlugIn();           // plug-in slot, -1 none
void InvalidatePlugInEditorFrames();       // every DirectX and VST editor frame, without erase
