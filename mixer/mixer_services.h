// The mixing console and automation as the shell, the session model and the
// engine see it: the mixer parameter model (MixerParams and the engine's copy
// of it, the per-type parameter numbers, ranges and defaults, labels, strip
// order), the automation cursors the engine cuts its blocks at, the view
// state the window layouts capture, and the mixer, automation and
// control-surface operations those subsystems call.
//
// Threads: the records are plain globals. MixerParams is written by the
// user-interface thread, the MIDI-control input thread and (engineCopy) the
// engine thread; ApplyMixerControlToEngine runs on the engine thread during
// automation playback and under TrackProcessLock on the user-interface
// thread. Every other operation runs on the user-interface thread unless its
// comment names another thread.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

typedef uint32_t SamplePosition;   // sample frames at the session rate

// ---------------------------------------------------------------------------
// Channels and parameters

constexpr int32_t kMixerChannelCount = 38;     // 24 input, 6 Rtn, 8 output
constexpr int32_t kMixerParamCount = 120;      // parameters per channel
constexpr int32_t kMixerFirstRtnChannel = 24;
constexpr int32_t kMixerFirstOutputChannel = 30;
constexpr int32_t kMixerInputChannelCount = 24;
constexpr int32_t kMixerTypeCount = 3;
constexpr int32_t kMixerLabelCount = 44;       // 38 channels, then the six aux masters
constexpr int32_t kMixerLabelBytes = 24;
constexpr int32_t kMixerLevelIndexCount = 401; // level indexes 0-400, 320 = 0 dB
constexpr int32_t kMixerValueNameBytes = 10;

enum MixerChannelType : int32_t { kMixerInput = 0, kMixerRtn = 1, kMixerOutput = 2 };
// Channel type of each channel 0-37.
extern const int32_t MixerChannelTypeOf[kMixerChannelCount];
inline MixerChannelType MixerChannelTypeOfChannel(int channel) {
  return channel < kMixerFirstRtnChannel ? kMixerInput
         : channel < kMixerFirstOutputChannel ? kMixerRtn : kMixerOutput;
}

// The number of a parameter within its channel's type.
typedef int32_t MixerParamNumber;
// Input channels (type 0).
constexpr MixerParamNumber kInSource = 0;          // 0 MultiTrack, n = wave-in device n
constexpr MixerParamNumber kInAttenuator = 1;
constexpr MixerParamNumber kInPhase = 2;
constexpr MixerParamNumber kInSwapLR = 3;
constexpr MixerParamNumber kInMonoMode = 4;        // 0 Off .. 6; 4 "R Only"
constexpr MixerParamNumber kInEq5Q = 5;            // bands 5..1 at 5, 8, 11, 14, 17: Q, freq, gain
constexpr MixerParamNumber kInEqHiCutFreq = 20;
constexpr MixerParamNumber kInEqLoCutFreq = 21;
constexpr MixerParamNumber kInEqHiCutSw = 22;
constexpr MixerParamNumber kInEqLoCutSw = 23;
constexpr MixerParamNumber kInEqResetSw = 24;
constexpr MixerParamNumber kInEqInSw = 25;
constexpr MixerParamNumber kInKeySource = 26;
constexpr MixerParamNumber kInKeyEqHi = 27;
constexpr MixerParamNumber kInKeyEqLo = 28;
constexpr MixerParamNumber kInKeyListen = 29;
constexpr MixerParamNumber kInGateAttack = 30;
constexpr MixerParamNumber kInGateRelease = 31;
constexpr MixerParamNumber kInGateFloor = 32;
constexpr MixerParamNumber kInGateThreshold = 33;
constexpr MixerParamNumber kInGateOn = 34;
constexpr MixerParamNumber kInCompAttack = 35;
constexpr MixerParamNumber kInCompRelease = 36;
constexpr MixerParamNumber kInCompRatio = 37;
constexpr MixerParamNumber kInCompThreshold = 38;
constexpr MixerParamNumber kInCompGain = 39;
constexpr MixerParamNumber kInCompOn = 41;
constexpr MixerParamNumber kInFxPreSw = 42;        // 0 off, 1 on, 2 bypassed
constexpr MixerParamNumber kInFxPostSw = 43;
constexpr MixerParamNumber kInAux1Pan = 44;        // aux a: 44 + 5(a-1) pan, +1 level, +2 in, +3 post fader, +4 post FX
constexpr MixerParamNumber kInOutAssign1 = 74;     // 74 + k: assign to output k+1
constexpr MixerParamNumber kInXYPan = 98;          // x << 16 | y
constexpr MixerParamNumber kInXYSub = 99;
constexpr MixerParamNumber kInXYCenter = 100;
constexpr MixerParamNumber kInXYPanIn = 101;
constexpr MixerParamNumber kInSolo = 102;
constexpr MixerParamNumber kInMute = 103;
constexpr MixerParamNumber kInPan = 104;
constexpr MixerParamNumber kInLabel = 105;
constexpr MixerParamNumber kInFader = 106;
constexpr MixerParamNumber kInGateReverse = 109;
constexpr MixerParamNumber kInXYNode1 = 110;       // 110-117 node switches, 1 = node off
constexpr MixerParamNumber kInTerminator = 118;
// Rtn channels (type 1).
constexpr MixerParamNumber kRtnAuxMasterOut = 0;   // 0 to the Rtn, n = device n
constexpr MixerParamNumber kRtnAuxMasterPan = 3;
constexpr MixerParamNumber kRtnAuxMasterLabel = 4;
constexpr MixerParamNumber kRtnAuxMasterFader = 5;
constexpr MixerParamNumber kRtnReturnInput = 8;    // 0 none, n = wave-in device n
constexpr MixerParamNumber kRtnAttenuator = 9;
constexpr MixerParamNumber kRtnPhase = 10;
constexpr MixerParamNumber kRtnSwapLR = 11;
constexpr MixerParamNumber kRtnMonoMode = 12;
constexpr MixerParamNumber kRtnFxPreSw = 13;
constexpr MixerParamNumber kRtnFxPostSw = 14;
constexpr MixerParamNumber kRtnOutAssign1 = 15;    // 15 + k
constexpr MixerParamNumber kRtnXYPan = 39;
constexpr MixerParamNumber kRtnXYSub = 40;
constexpr MixerParamNumber kRtnXYCenter = 41;
constexpr MixerParamNumber kRtnXYPanIn = 42;
constexpr MixerParamNumber kRtnSolo = 43;
constexpr MixerParamNumber kRtnMute = 44;
constexpr MixerParamNumber kRtnPan = 45;
constexpr MixerParamNumber kRtnLabel = 46;
constexpr MixerParamNumber kRtnFader = 47;
constexpr MixerParamNumber kRtnXYNode1 = 50;       // 50-57
constexpr MixerParamNumber kRtnTerminator = 58;
// Output channels (type 2).
constexpr MixerParamNumber kOutMonoMode = 0;
constexpr MixerParamNumber kOutFxPreSw = 1;
constexpr MixerParamNumber kOutFxPostSw = 2;
constexpr MixerParamNumber kOutFxFResSw = 3;
constexpr MixerParamNumber kOutDeviceAssign1 = 4;  // 4 + k; on its own output = device pair
constexpr MixerParamNumber kOutXYDest1 = 28;       // 28-33
constexpr MixerParamNumber kOutPan = 34;
constexpr MixerParamNumber kOutLabel = 35;
constexpr MixerParamNumber kOutFader = 36;
constexpr MixerParamNumber kOutSolo = 39;
constexpr MixerParamNumber kOutMute = 40;
constexpr MixerParamNumber kOutTerminator = 41;

// ---------------------------------------------------------------------------
// The mixer set: eight arrays of 38 x 120 signed 32-bit values [channel][parameter].

typedef int32_t MixerValueArray[kMixerChannelCount][kMixerParamCount];
struct MixerParamsRecord {
  MixerValueArray live;          // the console as shown
  MixerValueArray staticMix;     // the value where no automation governs; saved
  MixerValueArray automated;     // set by automation, -1 none
  MixerValueArray shown;         // display shadow of live
  MixerValueArray trim;          // Offset Mode trim, starts at the reset values
  MixerValueArray residue;       // clipped part of group moves
  MixerValueArray trimSnapshot;  // copy of live for the relative offset mode
  MixerValueArray engineCopy;    // the last value handed to the engine
};
static_assert(sizeof(MixerValueArray) == 38 * 120 * 4, "one mixer array is 38 x 120 int32");
static_assert(sizeof(MixerParamsRecord) == 8 * 38 * 120 * 4, "MixerParams is eight arrays");
static_assert(offsetof(MixerParamsRecord, staticMix) == 18240, "");
static_assert(offsetof(MixerParamsRecord, engineCopy) == 7 * 18240, "");
extern MixerParamsRecord MixerParams;
// The engine's copy that the strip steps and run-start loaders read
// (MixerParams.engineCopy).
extern MixerValueArray& EngineMixerParams;

// Per channel type and parameter: reset value, range and the continuous
// flag (1 = level-like), and the default of a new session. Each type ends
// with an all -1 record (input 118, Rtn 58, output 41).
struct MixerParamRangeTables {
  int32_t reset[kMixerTypeCount][kMixerParamCount];
  int32_t minimum[kMixerTypeCount][kMixerParamCount];
  int32_t maximum[kMixerTypeCount][kMixerParamCount];
  int32_t continuous[kMixerTypeCount][kMixerParamCount];
  int32_t defaults[kMixerTypeCount][kMixerParamCount];
};
extern MixerParamRangeTables MixerParamRange;
constexpr int32_t MixerParamTerminator(int type) {
  return type == kMixerInput ? kInTerminator : type == kMixerRtn ? kRtnTerminator : kOutTerminator;
}

// Labels: channels 0-37, then the six aux masters; 23 characters and a NUL.
typedef char MixerLabelTable[kMixerLabelCount][kMixerLabelBytes];
static_assert(sizeof(MixerLabelTable) == 1056, "MixerLabels is 1056 bytes");
extern MixerLabelTable MixerLabels;
// Strip position -> channel; identity by default.
extern int32_t MixerStripOrder[kMixerChannelCount];
// Level value names for indexes 0-400: "-inf", "-79.75" .. " 00.00" .. "+20.00".
extern char MixerLevelNames[kMixerLevelIndexCount][kMixerValueNameBytes];
// Flag n: output channel 30+n has its own device out assign on in the static mix.
extern int32_t ReservedOutputFlags[8];

// Solo state; the solo parameter is input 102, Rtn 43, output 39.
struct MixerSoloRecord {
  int32_t count[kMixerChannelCount];  // solo count per channel
  int32_t muteTotal;                  // solos that mute other channels
  int32_t rtnSolos;                   // soloed Rtn channels
  int32_t outputSolos;                // soloed output channels
  int32_t followsHotTrack;            // solo follows the HotTrack
  int32_t followedStrip;              // -1 none
  int32_t indicatorShown;
};
extern MixerSoloRecord MixerSolo;

// ---------------------------------------------------------------------------
// Automation

// Mode flags (not saved with the session).
extern int32_t AutomationMode;
extern int32_t AutomationWriteEnabled;
extern int32_t ViewFilterMode;
extern int32_t DisableAutomation;     // no chase, refresh or playback
extern int32_t OffsetMode;
extern int32_t RelativeOffsetMode;

// Per channel the position of the first entry not yet applied (0xFFFFFFFF
// when nothing more is due) and its list index.
struct AutomationCursorRecord {
  SamplePosition nextPosition[kMixerChannelCount];
  int32_t nextIndex[kMixerChannelCount];
};
struct RtnSwitchCursorRecord {       // Rtn aux-master data types 0-7, channels 24-29
  SamplePosition nextPosition[6];
  int32_t nextIndex[6];
};
extern AutomationCursorRecord EngineAutomationCursor;    // engine thread
extern AutomationCursorRecord DisplayAutomationCursor;   // meter thread, AutomationDisplayLock
extern RtnSwitchCursorRecord RtnSwitchAutomationCursor;  // aux-bus stage

// ---------------------------------------------------------------------------
// Views and control surface state read by the layouts, title bars and meters

struct MixerViewState {
  int32_t verticalOffset;      // y of the strip image at the top of the strip area
  int32_t firstVisibleStrip;   // multi-strip views
  int32_t visibleStrips;
  int32_t shownSlot;           // one-channel views (Exploded, Wide)
  int32_t locked;              // title bar shows the lock image; view does not follow
};
extern MixerViewState FullMixerView;
extern MixerViewState ZoomMixerView;
extern MixerViewState ExplodedMixerView;
extern MixerViewState WideMixerView;
extern int32_t CurrentMixerStrip;     // strip position of the current strip
extern int32_t MixerDragActive;       // a mixer drag is in progress (layouts are not recalled)

struct ControllerSurfaceRecord {
  int32_t bankOffset;          // strip position of the bank's first strip
  int32_t bankWidth;
  int32_t metersToController;  // a controller-out record with control 1019 exists
  int32_t timeFeatures[4];     // records with controls 1010-1013 exist
  int32_t outputSuppressed;    // controller output is held back
};
extern ControllerSurfaceRecord ControllerSurface;

// ---------------------------------------------------------------------------
// Start-up, model and channel operations

void InitMixer();                         // start-up: tables, defaults, then the four mixer views
void ClearUnsetMixerValues();             // every -1 in staticMix becomes 0
void ClearAllMixerLabels(int confirm);    // empties the 44 labels (asks first when confirm)
void ClearSelectedMixerLabels(int confirm);
void ClearAllMixerSolos(int redraw);      // every solo parameter and count cleared
void ClearMixerStripSelection();
void ConvertLegacyEqValues(int withEntries);  // older-scale EQ values of the 24 inputs
// Blend: carries a channel's 120 values from the source array into the
// destination's static mix (mode 100 all but the FX switches; 103 appends
// the differences as automation entries at position instead).
void CopyMixerChannelSettings(int channel, SamplePosition position, int destination, int source, int mode);
int GetMixerStripOfChannel(int channel);  // strip position 0-37, or -1
void RecomputeMixerSolos();
void ReserveOutputChannel(int output);    // output 30+n carries LTC: its own pair only
void ResetAllMixerChannels();             // every channel's staticMix to its type's defaults, labels cleared
void ResetMixerChannelOrder();            // strip order 0-37
void ResetMixerChannelToDefaults(int channel);
void ResyncMixerWithAutomation(int refresh);  // live and views from staticMix and automation at the cursor
void SetMixerOrderToMTTrackOrder();       // strip order follows the MultiTrack order when that option is on
void SnapshotMixerChannelToAutomation(int channel);
void UpdateReservedOutputFlags();
void ScrollMixerToChannel(int channel, int force);
void StartSoloFollowsHotTrack();
// Engine thread, or the interface thread under TrackProcessLock: hands a
// value to the engine (engineCopy, gain ramps, EQ and dynamics coefficients).
void ApplyMixerControlToEngine(int set, int channel, int parameter, int value, int minimum, int maximum, int slope);

// ---------------------------------------------------------------------------
// Automation operations

// Appends one entry at the end of the channel's list; 0, or 1 after "Max Automation Entry Limit Reached!".
int AppendAutomationEntry(int layer, int channel, SamplePosition position, int live, int dataType, int value,
                          int minimum, int maximum, int slope);
void ChangeSlopeOfMarkedAutomation();
void ChaseAutomationForRender(SamplePosition position);
void ChaseAutomationToPosition(SamplePosition position);
void ChaseTrackAutomation(int channel, SamplePosition position);
void ClearAllAutomation(int hotTrackRow);
void FadeToNextAutomationEntry(int forcedUp);
void OffsetAutomationType(int channel, int dataType, int delta);
// Engine thread: applies the channel's due entries, moves its cursor; the next data type or -1.
int PlayAutomationForTrack(int channel);
int PlayReturnStripSwitchAutomation(int rtnChannel);   // engine thread, Rtn channels 24-29
void RefreshMixerFromAutomation(SamplePosition position, int redraw);
void RemapPlugInAutomationSlots();
void SortAllAutomationLists();
void UpdateAutomationDisplayDuringPlay();   // meter thread step
void SetDefaultSlopeMs(int which);          // 0 mute, 1 fader, 2 pan
void UpdateDefaultSlopeMenuText(int which);
void OpenAutomationGalleryFolder(const char* path);  // null asks; lists the folder's *.aut files

// ---------------------------------------------------------------------------
// Views

int CreateFullMixerWindow();      // 0, or 2 on failure
int CreateZoomMixerWindow();
int CreateExplodedMixerWindow();
int CreateWideMixerWindow();
void DestroyFullMixerWindow();
void DestroyZoomMixerWindow();
void DestroyExplodedMixerWindow();
void DestroyWideMixerWindow();
int CreateAutomationGalleryWindow();
void DestroyAutomationGalleryWindow();
int CreatePopupFader();
void DestroyPopupFader();
void DrawFullMixerTitle(int repaintFrame);
void DrawZoomMixerTitle(int repaintFrame);
void DrawExplodedMixerTitle(int repaintFrame);
void DrawWideMixerTitle(int repaintFrame);
void DrawAutomationGalleryTitle(int repaintFrame);
void LayoutFullMixer(const RECT* rect);       // null: the client rectangle
void LayoutZoomMixer(const RECT* rect);
void LayoutExplodedMixer(const RECT* rect);
void LayoutWideMixer(const RECT* rect);
void LayoutAutomationGalleryTitle();
void BuildFullMixerStrips();
void BuildExplodedMixerStrip();
void RefreshFullMixerStrips(int repaintAll, int invalidate);  // also DeferredWorkThread on 1031
void ClampMixerViewOffsets();
void DrawFullMixerCurrentChannelMarker(int slot);
void EraseFullMixerCurrentChannelMarker();
void DrawZoomMixerCurrentChannelMarker(int slot);
void EraseZoomMixerCurrentChannelMarker();
void EndFullMixerScroll();
void EndZoomMixerScroll();
void EndExplodedMixerScroll();
void DetectFullMixerHorizontalDrag();    // drag-follower thread
void DetectZoomMixerHorizontalDrag();
void TrackFullMixerVerticalScroll();     // drag-follower thread
void TrackZoomMixerVerticalScroll();
void TrackExplodedMixerVerticalScroll();
void PumpMixerDrag();                    // drag-follower thread, every 30 ms
void RedrawMixerControl(int strip, int parameter);  // message 1030
void RedrawSoloIndicator(int on);
void SelectExplodedMixerChannel(int channel);     // shows the channel's strip in the Exploded mixer
void ShowExplodedMixerAtCursor();
void SetFullMixerStripAlignment(int alignment);   // 0 top, 1 centre, 2 bottom
void SetMeterPeakHold(int kind);                  // 1 Off, 2 Infinite, 50 Slow, 20 Fast
void SetMeterResponse(int kind);                  // 1 Slow, 2 Med, 3 Fast
void SetChanFaderTaper(int taper, int refresh);   // 0-4
void ShowPreFxRoutingMenu();
void ShowDynRoutingMenu();
void ToggleLinkMixerVOffsetToFKeys();
void ToggleMixerMeterActive(int exploded);
void ToggleMixerOption(int option);               // 1-6
void ToggleRecordTapBeforeEqDyn();
void SetRecordTapBeforeEqDyn(int on);
void BeginKnobDrag();                             // zone handler; compared by context help
void StepControlValue();                          // zone handler; compared by context help

LRESULT CALLBACK FullMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ZoomMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ExplodedMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK WideMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK AutomationGalleryWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PopupFaderWndProc(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------------------
// MIDI control surface

// Queues a change to the control surface (posts 1045 to DeferredWorkThread);
// any thread; always 0.
int QueueControllerOut(int set, int channel, int control, int value);
void ExecuteControllerOut(WPARAM channelWord, LPARAM controlWord);  // DeferredWorkThread, ControllerOutLock
void ProcessMidiControlIn();               // MidiControlInThread: matches the input ring
void MidiRunTransportCommand();            // MidiControlInThread action
void MidiStepCurrentTrack();               // MidiControlInThread action
void RunRemoteCommand(WPARAM command, LPARAM argument);  // main window, message 1044
void ScanControllerOutFeatures();
void ScanControllerOutTimeFeature();
void SendMixerBankToController(int firstStrip, int endStrip);   // -1: the bank
void SendTransportStateToController();
void OpenMidiControlTemplate(const char* path);   // null asks; reads and checks a .mct, reopens the ports
void SaveMidiControlTemplate(const char* path);   // null asks; writes the .mct
void ClearMidiControlTemplate();
