// The Preferences record and its .prf files. The record is the program's
// global settings; its first 4,072 bytes are written to a .prf file as they
// stand and read back the same way. Fields marked "W" below have a working
// copy in `Working` that the settings commands change while the program runs:
// loading copies the record into the working copies, saving copies them back.
// Every function here runs on the user-interface thread; other threads only
// read fields.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

constexpr int kPrefsVersion = 10;          // written on save; a file is read when above 9
constexpr uint32_t kPrefsRecordBytes = 4104;
constexpr uint32_t kPrefsFileBytes = 4072; // what a save writes: everything before the end marker
constexpr uint32_t kPrefsVersionEnd = 36;  // a shorter file has no version word
constexpr int kPrefsPathChars = 260;
constexpr int kPrefsNameChars = 32;
extern const char kPrefsMagic[32];         // "KELVARION PREFERENCES STRUCT   "
extern const char kPrefsEndMarker[32];     // "KELVARION END STRUCT           "
extern const char kDefaultPrefsFileName[]; // "Kelvarion.prf", in the program folder

// One record of 4,104 bytes, little-endian. D: used where it stands.
// W: has a working copy in `Working`. Texts are NUL-terminated and padded.
struct Preferences {
  char magic[32];                        // 0x000 rewritten on save, not compared on load
  int32_t version;                       // 0x020
  int32_t waveOutId[8];                  // 0x024 D wave-out device of output slots 1-8, -1 none
  char waveOutName[8][32];               // 0x044 D their names (a moved device is found by name)
  int32_t waveInId[8];                   // 0x144 D wave-in device of input slots 1-8, -1 none
  char waveInName[8][32];                // 0x164 D
  int32_t smpteOutId;                    // 0x264 D LTC wave-out device, -1 none
  char smpteOutName[32];                 // 0x268
  int32_t smpteInId;                     // 0x288 D LTC wave-in device
  char smpteInName[32];                  // 0x28c
  int32_t midiControlOutId;              // 0x2ac D -1: the MIDI mapper, unassigned
  char midiControlOutName[32];           // 0x2b0
  int32_t midiControlInId;               // 0x2d0 D
  char midiControlInName[32];            // 0x2d4
  int32_t mtcOutId;                      // 0x2f4 D
  char mtcOutName[32];                   // 0x2f8
  int32_t mtcInId;                       // 0x318 D
  char mtcInName[32];                    // 0x31c
  int32_t reserved33c;                   // 0x33c
  int32_t outputBufferSize;              // 0x340 D frames: 64, 128 ... 4096
  int32_t outputPreloadCount;            // 0x344 D 1-10
  int32_t inputBufferSize;               // 0x348 D frames
  int32_t inputPreloadCount;             // 0x34c D 1-10
  int32_t hiPerformanceDriver;           // 0x350 D driver model flags
  int32_t tavixDriver;                   // 0x354 D
  char soundFileFolder[260];             // 0x358 W start folder of the sound-file dialogs
  char newSoundFileFolder[260];          // 0x45c W folder of new sound files; empty: the SoundFile folder
  char altPeakDataFolder[260];           // 0x560 D
  char sessionFolder[260];               // 0x664 W
  char mixTemplateFolder[260];           // 0x768 W
  char edlUndoFolder[260];               // 0x86c D empty: beside the session
  char soundFileUndoFolder[260];         // 0x970 D
  int32_t navLinkFullMixerToMt;          // 0xa74 D navigation link 1
  int32_t navLink2;                      // 0xa78 D
  int32_t mixerOrderFollowsTracks;       // 0xa7c D
  int32_t arrowScrollStep;               // 0xa80 D also the edge-paging divisor, at least 1
  int32_t entryNamePosition;             // 0xa84 D 0-3, +10 auto stereo centre
  int32_t mtSoftClipping;                // 0xa88 D
  int32_t reservedA8c;                   // 0xa8c
  int32_t listsSorted;                   // 0xa90 D Regions and Library lists
  int32_t reservedA94;                   // 0xa94
  int32_t midiControlInActive;           // 0xa98 W
  int32_t midiControlOutActive;          // 0xa9c W
  int32_t sessionRate;                   // 0xaa0 W 3000-400000
  int32_t sessionBits;                   // 0xaa4 W 16, 20, 24
  int32_t ditherType;                    // 0xaa8 W 0-3
  int32_t navLink3;                      // 0xaac D
  int32_t softEdgeDisplay;               // 0xab0 D
  char shadesPath[260];                  // 0xab4 W empty: the default skin
  int32_t returnToStart;                 // 0xbb8 D
  int32_t muteSlope;                     // 0xbbc W sample frames 1-999999
  int32_t faderSlope;                    // 0xbc0 W
  int32_t fxListSorted;                  // 0xbc4 D
  int32_t peakDataInRam;                 // 0xbc8 W
  int32_t regionAudioInRam;              // 0xbcc W
  int32_t soundFileOutputSlot;           // 0xbd0 W output slot 0-7
  int32_t autoEdlUndo;                   // 0xbd4 D
  int32_t edlUndoLevels;                 // 0xbd8 W 1-99
  char midiControlTemplatePath[260];     // 0xbdc W opened at start-up when set
  int32_t midiControlInFilter[3];        // 0xce0 W faders, mutes, solos off
  uint8_t reservedCec[28];               // 0xcec zeroed on save
  int32_t midiControlOutFilter[3];       // 0xd08 W
  uint8_t reservedD14[28];               // 0xd14 zeroed on save
  int32_t mtWaveformDisplay;             // 0xd30 W
  int32_t fullMixerMeters;               // 0xd34 W
  int32_t explodedMixerMeters;           // 0xd38 W
  int32_t meterPeakHold;                 // 0xd3c W 1 off, 2 infinite, 50 slow, 20 fast
  int32_t peakHoldRunning;               // 0xd40 W 0 with "Off", else 2
  int32_t meterResponse;                 // 0xd44 W 1-3
  int32_t meterResponseStep;             // 0xd48 W 2, 4, 8
  int32_t meterResponseBlock;            // 0xd4c W 4, 8, 16
  int32_t reservedD50;                   // 0xd50
  int32_t fullMixerLabelPosition;        // 0xd54 D 0-2
  int32_t navLink4;                      // 0xd58 D
  int32_t tempo;                         // 0xd5c milli-BPM 20000-350000, the new-tempo-map default
  int32_t timeSigNumerator;              // 0xd60 1-16
  int32_t timeSigDenominator;            // 0xd64 2, 4, 8, 16
  int32_t ticksPerQuarter;               // 0xd68 ticks x 10, 480-9600
  int32_t timeMode;                      // 0xd6c 0-3, applied with SetTimeMode
  int32_t faderTaper;                    // 0xd70 W 0-4
  int32_t customTaper[12];               // 0xd74 W six level indexes, six fader percents
  int32_t mixerFollowsController;        // 0xda4 D navigation link 6
  int32_t panSlope;                      // 0xda8 W
  int32_t soundFileFixedScroll;          // 0xdac W
  int32_t syncAutoFormatDetect;          // 0xdb0 W
  int32_t syncTriggerRecordSrp;          // 0xdb4 W
  int32_t mtcTriggerDelayFrames;         // 0xdb8 W 0-100
  int32_t mtcTriggerLatencyAdjust;       // 0xdbc W 0-400
  int32_t mtcTriggerAdvanceSeconds;      // 0xdc0 W 0-10
  int32_t syncAutoStopDetect;            // 0xdc4 W
  int32_t audioMonitorSwitching;         // 0xdc8 D 0-3
  int16_t reservedDcc;                   // 0xdcc read and written back
  uint8_t paddingDce[2];                 // 0xdce
  char automationGalleryFolder[260];     // 0xdd0 W
  int32_t autoZeroCross;                 // 0xed4 D
  int32_t removeSilence[3];              // 0xed8 W gate attack 0-120, release 0-73, threshold 0-320 indexes
  int32_t snapToGrid;                    // 0xee4 W
  int32_t autoSnapInSelectMode;          // 0xee8 W
  int32_t samplesGrid;                   // 0xeec W 1-1000000 frames
  int32_t timeGridMs;                    // 0xef0 W 1-10000
  int32_t smpteGridFrames;               // 0xef4 W 1-1000
  int32_t tempoGridTicks;                // 0xef8 W 1-20000
  int32_t smpteRateCode;                 // 0xefc 1-6, applied with SetSmpteFrameRate
  int32_t includeOrphanAutomation;       // 0xf00 W
  int32_t popupPosition;                 // 0xf04 W 0-9
  int32_t monitorConfiguration;          // 0xf08 D 0-2
  int32_t wheelMode;                     // 0xf0c D 0-1
  int32_t dblClickToSoundFile;           // 0xf10 D
  char reservedText[68];                 // 0xf14 read and written back
  int32_t reservedF58;                   // 0xf58 read and written back
  int32_t wdm24BitMode;                  // 0xf5c D
  int32_t edgeVerticalScroll;            // 0xf60 D
  int32_t controlTrackComPort;           // 0xf64 D at start-up: 0 none, 1 COM1, 2 COM2
  int32_t comBaudRate;                   // 0xf68 W 1200-56000
  int32_t comDataBits;                   // 0xf6c W 7, 8
  int32_t comStopBits;                   // 0xf70 W code 0-2
  int32_t comParity;                     // 0xf74 W code 0-4
  int32_t asioDriver;                    // 0xf78 D
  char asioDriverName[32];               // 0xf7c D
  int32_t autoRecordSoftEdgeMs;          // 0xf9c D 0 off, at most 99999
  int32_t playRateConversionQuality;     // 0xfa0 W 0-4
  int32_t buildMixRateConversionQuality; // 0xfa4 W 0-4
  int32_t asioSkipFirstPreload;          // 0xfa8 D
  int32_t autoSnapWhenShifting;          // 0xfac W
  int32_t autoRecordSrpLatch;            // 0xfb0 D
  int32_t linkMixerVOffsetToFKeys;       // 0xfb4 D
  int32_t recordMarkDisplay;             // 0xfb8 D
  int32_t hotChannelColor;               // 0xfbc W red, green, blue bytes, then 0
  int32_t loopbackLatency;               // 0xfc0 D samples 0-999999
  int32_t retakeAllDisabled;             // 0xfc4 D
  int32_t regionRenameSuffixFormat;      // 0xfc8 D 0-1
  int32_t soloMode;                      // 0xfcc W 0-2
  int32_t soloBusDevice;                 // 0xfd0 W output slot 0-7
  int32_t soloBusLevel;                  // 0xfd4 W level index 0-400
  int32_t priorityClass;                 // 0xfd8 D 32, 128, 256
  int32_t resolutionOverride;            // 0xfdc D
  int32_t overrideWidth;                 // 0xfe0 D 1-9999
  int32_t overrideHeight;                // 0xfe4 D 1-9999
  char endMarker[32];                    // 0xfe8 in memory only
};
// The layout table above, checked field by field.
static_assert(offsetof(Preferences, magic) == 0x000, "");
static_assert(offsetof(Preferences, version) == 0x020, "");
static_assert(offsetof(Preferences, waveOutId) == 0x024, "");
static_assert(offsetof(Preferences, waveOutName) == 0x044, "");
static_assert(offsetof(Preferences, waveInId) == 0x144, "");
static_assert(offsetof(Preferences, waveInName) == 0x164, "");
static_assert(offsetof(Preferences, smpteOutId) == 0x264, "");
static_assert(offsetof(Preferences, smpteOutName) == 0x268, "");
static_assert(offsetof(Preferences, smpteInId) == 0x288, "");
static_assert(offsetof(Preferences, smpteInName) == 0x28c, "");
static_assert(offsetof(Preferences, midiControlOutId) == 0x2ac, "");
static_assert(offsetof(Preferences, midiControlOutName) == 0x2b0, "");
static_assert(offsetof(Preferences, midiControlInId) == 0x2d0, "");
static_assert(offsetof(Preferences, midiControlInName) == 0x2d4, "");
static_assert(offsetof(Preferences, mtcOutId) == 0x2f4, "");
static_assert(offsetof(Preferences, mtcOutName) == 0x2f8, "");
static_assert(offsetof(Preferences, mtcInId) == 0x318, "");
static_assert(offsetof(Preferences, mtcInName) == 0x31c, "");
static_assert(offsetof(Preferences, reserved33c) == 0x33c, "");
static_assert(offsetof(Preferences, outputBufferSize) == 0x340, "");
static_assert(offsetof(Preferences, outputPreloadCount) == 0x344, "");
static_assert(offsetof(Preferences, inputBufferSize) == 0x348, "");
static_assert(offsetof(Preferences, inputPreloadCount) == 0x34c, "");
static_assert(offsetof(Preferences, hiPerformanceDriver) == 0x350, "");
static_assert(offsetof(Preferences, tavixDriver) == 0x354, "");
static_assert(offsetof(Preferences, soundFileFolder) == 0x358, "");
static_assert(offsetof(Preferences, newSoundFileFolder) == 0x45c, "");
static_assert(offsetof(Preferences, altPeakDataFolder) == 0x560, "");
static_assert(offsetof(Preferences, sessionFolder) == 0x664, "");
static_assert(offsetof(Preferences, mixTemplateFolder) == 0x768, "");
static_assert(offsetof(Preferences, edlUndoFolder) == 0x86c, "");
static_assert(offsetof(Preferences, soundFileUndoFolder) == 0x970, "");
static_assert(offsetof(Preferences, navLinkFullMixerToMt) == 0xa74, "");
static_assert(offsetof(Preferences, navLink2) == 0xa78, "");
static_assert(offsetof(Preferences, mixerOrderFollowsTracks) == 0xa7c, "");
static_assert(offsetof(Preferences, arrowScrollStep) == 0xa80, "");
static_assert(offsetof(Preferences, entryNamePosition) == 0xa84, "");
static_assert(offsetof(Preferences, mtSoftClipping) == 0xa88, "");
static_assert(offsetof(Preferences, reservedA8c) == 0xa8c, "");
static_assert(offsetof(Preferences, listsSorted) == 0xa90, "");
static_assert(offsetof(Preferences, reservedA94) == 0xa94, "");
static_assert(offsetof(Preferences, midiControlInActive) == 0xa98, "");
static_assert(offsetof(Preferences, midiControlOutActive) == 0xa9c, "");
static_assert(offsetof(Preferences, sessionRate) == 0xaa0, "");
static_assert(offsetof(Preferences, sessionBits) == 0xaa4, "");
static_assert(offsetof(Preferences, ditherType) == 0xaa8, "");
static_assert(offsetof(Preferences, navLink3) == 0xaac, "");
static_assert(offsetof(Preferences, softEdgeDisplay) == 0xab0, "");
static_assert(offsetof(Preferences, shadesPath) == 0xab4, "");
static_assert(offsetof(Preferences, returnToStart) == 0xbb8, "");
static_assert(offsetof(Preferences, muteSlope) == 0xbbc, "");
static_assert(offsetof(Preferences, faderSlope) == 0xbc0, "");
static_assert(offsetof(Preferences, fxListSorted) == 0xbc4, "");
static_assert(offsetof(Preferences, peakDataInRam) == 0xbc8, "");
static_assert(offsetof(Preferences, regionAudioInRam) == 0xbcc, "");
static_assert(offsetof(Preferences, soundFileOutputSlot) == 0xbd0, "");
static_assert(offsetof(Preferences, autoEdlUndo) == 0xbd4, "");
static_assert(offsetof(Preferences, edlUndoLevels) == 0xbd8, "");
static_assert(offsetof(Preferences, midiControlTemplatePath) == 0xbdc, "");
static_assert(offsetof(Preferences, midiControlInFilter) == 0xce0, "");
static_assert(offsetof(Preferences, reservedCec) == 0xcec, "");
static_assert(offsetof(Preferences, midiControlOutFilter) == 0xd08, "");
static_assert(offsetof(Preferences, reservedD14) == 0xd14, "");
static_assert(offsetof(Preferences, mtWaveformDisplay) == 0xd30, "");
static_assert(offsetof(Preferences, fullMixerMeters) == 0xd34, "");
static_assert(offsetof(Preferences, explodedMixerMeters) == 0xd38, "");
static_assert(offsetof(Preferences, meterPeakHold) == 0xd3c, "");
static_assert(offsetof(Preferences, peakHoldRunning) == 0xd40, "");
static_assert(offsetof(Preferences, meterResponse) == 0xd44, "");
static_assert(offsetof(Preferences, meterResponseStep) == 0xd48, "");
static_assert(offsetof(Preferences, meterResponseBlock) == 0xd4c, "");
static_assert(offsetof(Preferences, reservedD50) == 0xd50, "");
static_assert(offsetof(Preferences, fullMixerLabelPosition) == 0xd54, "");
static_assert(offsetof(Preferences, navLink4) == 0xd58, "");
static_assert(offsetof(Preferences, tempo) == 0xd5c, "");
static_assert(offsetof(Preferences, timeSigNumerator) == 0xd60, "");
static_assert(offsetof(Preferences, timeSigDenominator) == 0xd64, "");
static_assert(offsetof(Preferences, ticksPerQuarter) == 0xd68, "");
static_assert(offsetof(Preferences, timeMode) == 0xd6c, "");
static_assert(offsetof(Preferences, faderTaper) == 0xd70, "");
static_assert(offsetof(Preferences, customTaper) == 0xd74, "");
static_assert(offsetof(Preferences, mixerFollowsController) == 0xda4, "");
static_assert(offsetof(Preferences, panSlope) == 0xda8, "");
static_assert(offsetof(Preferences, soundFileFixedScroll) == 0xdac, "");
static_assert(offsetof(Preferences, syncAutoFormatDetect) == 0xdb0, "");
static_assert(offsetof(Preferences, syncTriggerRecordSrp) == 0xdb4, "");
static_assert(offsetof(Preferences, mtcTriggerDelayFrames) == 0xdb8, "");
static_assert(offsetof(Preferences, mtcTriggerLatencyAdjust) == 0xdbc, "");
static_assert(offsetof(Preferences, mtcTriggerAdvanceSeconds) == 0xdc0, "");
static_assert(offsetof(Preferences, syncAutoStopDetect) == 0xdc4, "");
static_assert(offsetof(Preferences, audioMonitorSwitching) == 0xdc8, "");
static_assert(offsetof(Preferences, reservedDcc) == 0xdcc, "");
static_assert(offsetof(Preferences, paddingDce) == 0xdce, "");
static_assert(offsetof(Preferences, automationGalleryFolder) == 0xdd0, "");
static_assert(offsetof(Preferences, autoZeroCross) == 0xed4, "");
static_assert(offsetof(Preferences, removeSilence) == 0xed8, "");
static_assert(offsetof(Preferences, snapToGrid) == 0xee4, "");
static_assert(offsetof(Preferences, autoSnapInSelectMode) == 0xee8, "");
static_assert(offsetof(Preferences, samplesGrid) == 0xeec, "");
static_assert(offsetof(Preferences, timeGridMs) == 0xef0, "");
static_assert(offsetof(Preferences, smpteGridFrames) == 0xef4, "");
static_assert(offsetof(Preferences, tempoGridTicks) == 0xef8, "");
static_assert(offsetof(Preferences, smpteRateCode) == 0xefc, "");
static_assert(offsetof(Preferences, includeOrphanAutomation) == 0xf00, "");
static_assert(offsetof(Preferences, popupPosition) == 0xf04, "");
static_assert(offsetof(Preferences, monitorConfiguration) == 0xf08, "");
static_assert(offsetof(Preferences, wheelMode) == 0xf0c, "");
static_assert(offsetof(Preferences, dblClickToSoundFile) == 0xf10, "");
static_assert(offsetof(Preferences, reservedText) == 0xf14, "");
static_assert(offsetof(Preferences, reservedF58) == 0xf58, "");
static_assert(offsetof(Preferences, wdm24BitMode) == 0xf5c, "");
static_assert(offsetof(Preferences, edgeVerticalScroll) == 0xf60, "");
static_assert(offsetof(Preferences, controlTrackComPort) == 0xf64, "");
static_assert(offsetof(Preferences, comBaudRate) == 0xf68, "");
static_assert(offsetof(Preferences, comDataBits) == 0xf6c, "");
static_assert(offsetof(Preferences, comStopBits) == 0xf70, "");
static_assert(offsetof(Preferences, comParity) == 0xf74, "");
static_assert(offsetof(Preferences, asioDriver) == 0xf78, "");
static_assert(offsetof(Preferences, asioDriverName) == 0xf7c, "");
static_assert(offsetof(Preferences, autoRecordSoftEdgeMs) == 0xf9c, "");
static_assert(offsetof(Preferences, playRateConversionQuality) == 0xfa0, "");
static_assert(offsetof(Preferences, buildMixRateConversionQuality) == 0xfa4, "");
static_assert(offsetof(Preferences, asioSkipFirstPreload) == 0xfa8, "");
static_assert(offsetof(Preferences, autoSnapWhenShifting) == 0xfac, "");
static_assert(offsetof(Preferences, autoRecordSrpLatch) == 0xfb0, "");
static_assert(offsetof(Preferences, linkMixerVOffsetToFKeys) == 0xfb4, "");
static_assert(offsetof(Preferences, recordMarkDisplay) == 0xfb8, "");
static_assert(offsetof(Preferences, hotChannelColor) == 0xfbc, "");
static_assert(offsetof(Preferences, loopbackLatency) == 0xfc0, "");
static_assert(offsetof(Preferences, retakeAllDisabled) == 0xfc4, "");
static_assert(offsetof(Preferences, regionRenameSuffixFormat) == 0xfc8, "");
static_assert(offsetof(Preferences, soloMode) == 0xfcc, "");
static_assert(offsetof(Preferences, soloBusDevice) == 0xfd0, "");
static_assert(offsetof(Preferences, soloBusLevel) == 0xfd4, "");
static_assert(offsetof(Preferences, priorityClass) == 0xfd8, "");
static_assert(offsetof(Preferences, resolutionOverride) == 0xfdc, "");
static_assert(offsetof(Preferences, overrideWidth) == 0xfe0, "");
static_assert(offsetof(Preferences, overrideHeight) == 0xfe4, "");
static_assert(offsetof(Preferences, endMarker) == 0xfe8, "");
static_assert(sizeof(Preferences) == kPrefsRecordBytes, "Preferences is 4,104 bytes");
static_assert(offsetof(Preferences, endMarker) == kPrefsFileBytes, "the file ends before the end marker");

extern Preferences Prefs;

// The working copies of the W fields, and the few current values a save
// takes (time mode, frame rate, the serial port open now). Built-in values
// are those of the record's defaults. Held here until the code that owns
// each setting keeps its own; the settings commands change them directly.
struct WorkingSettings {
  char soundFileFolder[260];
  char newSoundFileFolder[260];
  char sessionFolder[260];
  char mixTemplateFolder[260];
  char shadesPath[260];                  // current Shades path, empty for the default skin
  char midiControlTemplatePath[260];     // empty: no template in use
  char automationGalleryFolder[260];
  int32_t midiControlInActive, midiControlOutActive;
  int32_t midiControlInFilter[3], midiControlOutFilter[3];
  int32_t sessionRate, sessionBits, ditherType;
  int32_t muteSlope, faderSlope, panSlope;
  int32_t peakDataInRam, regionAudioInRam;
  int32_t soundFileOutputSlot;
  int32_t edlUndoLevels;
  int32_t mtWaveformDisplay;
  int32_t fullMixerMeters, explodedMixerMeters;
  int32_t meterPeakHold, peakHoldRunning, meterResponse, meterResponseStep, meterResponseBlock;
  int32_t faderTaper, customTaper[12];
  int32_t soundFileFixedScroll;
  int32_t syncAutoFormatDetect, syncTriggerRecordSrp, mtcTriggerDelayFrames;
  int32_t mtcTriggerLatencyAdjust, mtcTriggerAdvanceSeconds, syncAutoStopDetect;
  int32_t removeSilence[3];
  int32_t snapToGrid, autoSnapInSelectMode, autoSnapWhenShifting;
  int32_t samplesGrid, timeGridMs, smpteGridFrames, tempoGridTicks;
  int32_t includeOrphanAutomation;
  int32_t popupPosition;
  int32_t comBaudRate, comDataBits, comStopBits, comParity;
  int32_t playRateConversionQuality, buildMixRateConversionQuality;
  int32_t hotChannelColor;
  int32_t soloMode, soloBusDevice, soloBusLevel;
  int32_t timeMode;                      // current time mode
  int32_t smpteRateCode;                 // current frame rate
  int32_t controlTrackComPortOpen;       // serial port open now: 0 none, 1, 2
};
extern WorkingSettings Working;

extern char PrefsFilePath[MAX_PATH];     // the current preferences file
extern char PrefsFolder[MAX_PATH];       // start folder of the preferences dialogs, empty until set
extern char PrefsDialogName[MAX_PATH];   // default name in the preferences dialogs

// The outside calls these procedures make, in one table so that tests can
// answer them; the program's table holds the real message box and dialogs.
struct PreferencesCalls {
  int (*messageBox)(HWND owner, const char* text, const char* caption, UINT icon, int type, int x, int y);
  int (*openFileDialog)(const char* name, const char* folder, const char* filters, int filterIndex,
                        const char* extension, bool multiSelect, HWND owner, bool modal);
  int (*saveFileDialog)(const char* name, const char* folder, const char* filters, int filterIndex,
                        const char* extension, bool askOverwrite, HWND owner, bool modal, int x, int y);
  BOOL(WINAPI* writeFile)(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPOVERLAPPED overlapped) = WriteFile;
};
extern PreferencesCalls PrefsCalls;

enum PrefsLoadResult : int {
  kPrefsLoaded = 0,      // the file's fields were copied over the defaults
  kPrefsDefaults = 1,    // missing, unreadable or outdated: defaults (warned unless missing)
  kPrefsCancelled = 2,   // the open dialog was cancelled: nothing changed
};

// Start-up: reads name inside the Configuration folder, or the default file
// when name is null or empty; defaults when neither can be read.
void LoadPreferences(const char* name);
// path: that file (its folder becomes the dialogs' folder); else useDefault:
// the default file; else the open dialog first. Returns a PrefsLoadResult.
int LoadPreferences(const char* path, bool useDefault);
// True when the default preferences file exists (not the first run).
bool DefaultPreferencesFileExists();
void DefaultPreferencesPath(char out[MAX_PATH]);   // program folder + "Kelvarion.prf"
// Writes the default file after a question, or a file chosen in the save
// dialog. 0 written, 1 cancelled, 2 failed after its warning.
int SavePreferences(bool asDefault);
// Deletes the default file after a question. 0 deleted or absent, 1 cancelled.
int ClearDefaultPreferences();
// Menu "Open": closes the session, loads a chosen file and applies it.
void OpenPreferencesFile();
// The record's defaults (W fields that are another subsystem's setting take
// their working value). Does not touch the file.
void SetPreferencesDefaults(Preferences* p);
// Makes a record read from a file safe to use: terminates its texts and
// gives each out-of-range value the value it has in defaults.
void SanitizePreferences(Preferences* p, const Preferences& defaults);
void CopyPreferencesToWorking();         // load step: record -> working copies
void CopyWorkingToPreferences();         // save step: working copies -> record

// The working copy of the Shades path ("" default skin); the skin sets it on
// every Shades change, saving the preferences writes it.
const char* PreferencesShadesPath();
void SetPreferencesShadesPath(const char* path);
