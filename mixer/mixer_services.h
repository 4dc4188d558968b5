// The mixing console and automation as the shell, the session model and the
// engine see it: the parameter model (mixer/mixer_params.h, with the value
// names and labels beside it), the strip order, selection and solo state,
// the automation cursors the engine cuts its blocks at, the view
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
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_value_names.h"

// ---------------------------------------------------------------------------
// Strip order, selection and solo

// Strip position -> channel; identity by default.
extern int32_t MixerStripOrder[kMixerChannelCount];
// Selected flags by channel and their count; group moves and "Clear Selected
// Mixer Labels" act on the selected channels.
struct MixerSelectionRecord {
  int32_t selected[kMixerChannelCount];
  int32_t count;
};
extern MixerSelectionRecord MixerSelection;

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
bool SoloBusOn();                         // a solo bus mode with something soloed
// Solo counts and totals to 0 (start-up).
void ClearSoloCounts();

// ---------------------------------------------------------------------------
// Automation

// Mode flags (not saved with the session).
extern int32_t AutomationMode;
extern int32_t AutomationWriteEnabled;
extern int32_t ViewFilterMode;
extern int32_t DisableAutomation;     // no chase, refresh or playback
extern int32_t OffsetMode;
extern int32_t RelativeOffsetMode;

// Per channel the position of the first entry not yet applied (kNoPosition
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
  // The output is closing: the id of the thread sending its final state,
  // whose reports go out at once; set under ControllerOutLock by
  // SendFinalStateToController, cleared by CloseMidiControlOut.
  int32_t directMode;
};
extern ControllerSurfaceRecord ControllerSurface;
// The output is closing on a thread other than the caller's: what the caller
// would send now would follow the surface's reset, and is dropped
// (ControllerOutLock).
bool ControllerOutClosingElsewhere();
// A control surface's pending states that the MultiTrack shows in its cursor
// line (red, green) and that hold Select Mode (interface thread).
bool SurfaceEdgeAdjustPending();   // an entry-edge adjustment runs until the next 1137 or the end step
bool SurfaceHoldsSelectMode();     // Select Mode entered for a move to the cursor

// ---------------------------------------------------------------------------
// Start-up, model and channel operations

void ClearAllMixerSolos(int redraw);      // every solo parameter and count cleared
void ClearMixerStripSelection();
void ConvertLegacyEqValues(int withEntries);  // older-scale EQ values of the 24 inputs
int GetMixerStripOfChannel(int channel);  // strip position 0-37, or -1
void RecomputeMixerSolos();
void ResetMixerChannelOrder();            // strip order 0-37
void ResetMixerChannelToDefaults(int channel);
void ResyncMixerWithAutomation(int refresh);  // live and views from staticMix and automation at the cursor
void SetMixerOrderToMTTrackOrder();       // strip order follows the MultiTrack order when that option is on
void SnapshotMixerChannelToAutomation(int channel);
void ScrollMixerToChannel(int channel, int force);
void StartSoloFollowsHotTrack();
// Engine thread, or the interface thread under TrackProcessLock: hands a
// value to the engine (engineCopy, gain ramps, EQ and dynamics coefficients).
void ApplyMixerControlToEngine(int set, int channel, int parameter, int value, int minimum, int maximum, int slope);
// The one setter of mixer values (set 0; value clamped by the caller to
// min..max; residue the clipped part of a group move, 0 for a direct change).
// User-interface, drag-follower or MIDI-control input thread.
void SetMixerControl(int set, int channel, int parameter, int value, int minimum, int maximum, int residue);

// ---------------------------------------------------------------------------
// Automation operations

// Appends one entry at the end of the channel's list; 0, or 1 after "Max Automation Entry Limit Reached!".
int AppendAutomationEntry(int layer, int channel, SamplePosition position, int live, int dataType, int value,
                          int minimum, int maximum, int slope);
void ChangeSlopeOfMarkedAutomation();
void ChaseAutomationForRender(SamplePosition position);
void ChaseAutomationToPosition(SamplePosition position);
void ChaseTrackAutomation(int channel, SamplePosition position);
// While the engine runs: every automated channel re-chased at its own play position.
void ChaseAllTracksAtPlayPosition();
// Ctrl+Tab / Shift+Ctrl+Tab: the cursor to the HotTrack's next or previous entry.
void LocateToAdjacentAutomationEntry();
// A plug-in parameter change (host request, editor bypass) at the cursor
// while writing is on; over the marked area for a DirectX or VST bypass.
// 0 when written or when writing is off.
int WritePlugInAutomationEntry(int plugIn, int instance, int channel, int parameter, int value, int minimum,
                               int maximum);
int WritePlugInAutomationOverMarkedRange(int plugIn, int instance, int channel, int parameter, int value,
                                         int minimum, int maximum);
void ClearAllAutomation(int hotTrackRow);
void FadeToNextAutomationEntry(int forcedUp);
void OffsetAutomationType(int channel, int dataType, int delta);
// Engine thread: applies the channel's due entries, moves its cursor; the next data type or -1.
int PlayAutomationForTrack(int channel);
int PlayReturnStripSwitchAutomation(int rtnChannel);   // engine thread, Rtn channels 24-29
void RefreshMixerFromAutomation(SamplePosition position, int redraw);
void ResetAutomationCursors();            // every cursor to "no entry"
// "Max Automation Entry Limit Reached!" on the user-interface thread (main-window message 1047).
void ReportAutomationEntryLimit();
// Automation edits of the MultiTrack. A filter value of -1 means no filter
// (every entry takes part). 0 when something was deleted or moved, 1 nothing.
int DeleteAutomationInRange(int row, int layer, int filterDataType, int filterChannelType, SamplePosition start,
                            SamplePosition end);
int MoveCopyAutomationRange(int destinationRow, int destinationLayer, int filterDataType, int filterChannelType,
                            SamplePosition start, SamplePosition end, int sourceRow, int sourceLayer, uint32_t amount,
                            int earlier, int copy);
// Automation lines over the MultiTrack rows: a display row, -1 or above 37 all visible, -2 dirty; 0.
int DrawTrackAutomationLines(int row, int blit);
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
int CreateAutomationGalleryWindow();   // 0, or 2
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
// The Zoom mixer's strips composed again (after a resize; DeferredWorkThread on 1032).
void RefreshZoomMixerStrips();
// F-key layout recalls of the Zoom mixer (the window at r, its width snapped
// to whole strips) and the Wide mixer (r's position and height, as wide as
// its module), shown or hidden; with restoreOffsets the vertical offset (and
// the Zoom mixer's first visible strip) too.
void RecallZoomMixerLayout(const RECT& r, bool shown, int verticalOffset, int firstStrip, bool restoreOffsets);
void RecallWideMixerLayout(const RECT& r, bool shown, int verticalOffset, bool restoreOffsets);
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
// Repaint the controls of one parameter at a strip position in one view.
void PaintFullMixerControl(int strip, int parameter);
void PaintZoomMixerControl(int strip, int parameter);
void PaintExplodedMixerControl(int strip, int parameter);
void PaintWideMixerControl(int strip, int parameter);
void RedrawMixerLabelAreas();            // the label areas and name bands of the four mixer views
void RedrawSoloIndicator(int on);
// The selection highlight: an inverted rectangle over a strip's header in
// the Full and Zoom mixers and over the shown strip of the Exploded and Wide
// mixers; all highlights of one view window.
void InvertStripHighlight(int strip);
void DrawSelectionHighlights(HWND window);
// The threshold overlay while a dynamics threshold of the current input
// channel is dragged with the transport stopped: the handler names the
// parameter (32 gate floor, 33 gate threshold, 38 compressor threshold, -1
// none) and draws on each step; the drag's end or a view change erases it.
extern int32_t ThresholdOverlayParameter;
void DrawThresholdOverlay();
void EraseThresholdOverlay();
void EraseSoundFileThresholdOverlay();   // the SoundFile view only
// The Zoom and Exploded mixers, when they show the channel's strip, scroll
// to the control of a data type (the data-type filter's choice).
void ScrollMixersToParameter(int dataType, int channelType, int channel);
void SelectExplodedMixerChannel(int channel);     // shows the channel's strip in the Exploded mixer
// The strip image copied to the Zoom / Exploded mixer at its verticalOffset, overlays redrawn.
void RedrawZoomMixerStripImage();
// The height the Exploded mixer opens with, and its latch to the MultiTrack
// (it was placed beside the MultiTrack by ShowExplodedMixerForChannel).
int ExplodedMixerHeight();
void SetExplodedMixerHeight(int height);
void LatchExplodedMixerToMultiTrack();
void ShowExplodedMixerAtCursor();
void SetFullMixerStripAlignment(int alignment);   // 0 top, 1 centre, 2 bottom
void SetMeterPeakHold(int kind);                  // 1 Off, 2 Infinite, 50 Slow, 20 Fast
void SetMeterResponse(int kind);                  // 1 Slow, 2 Med, 3 Fast
void SetChanFaderTaper(int taper, int refresh);   // 0-4
void ShowPreFxRoutingMenu();
void ShowDynRoutingMenu();
// The signal flow of the input strips: one storage, set by the two routing
// popups, the record-tap option and the session readers, saved with the
// session, and read by the engine's strip steps (play, live input, monitored
// record, export).
struct MixerSignalFlowRecord {
  int32_t preFxBeforeEqDyn[kInputTracks];   // "Pre-Fx Patch Routed Before Eq / Dyn"
  int32_t dynBeforeEq[kInputTracks];        // "Dyn Routed Before Eq"
};
static_assert(sizeof(MixerSignalFlowRecord) == 24 * 2 * 4, "24 pairs of flags");
extern MixerSignalFlowRecord MixerSignalFlow;
extern int32_t RecordTapBeforeEqDyn;   // "Mixer Chan Record-Tap Routed Before Eq / Dyn"
// A closed session's or a reset mixer's: every flag cleared, the record-tap
// option off (with its menu check).
void ClearMixerSignalFlow();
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

// The program commands a surface button runs (input action 13, the
// parameter of its input record): the codes stored in a Midi-Control
// template and echoed back to the surface as pseudo-controls. Those
// MidiRunTransportCommand cannot run on the MIDI thread are posted to the
// main window (message 1044) and run by RunRemoteCommand.
enum SurfaceCommand : int {
  kSurfaceLocateZero = 1100,                 // when stopped
  kSurfaceLocateEndOfData = 1101,            // when stopped
  kSurfaceLocateEntryEdgeOn = 1102,          // when stopped: the next entry edge
  kSurfaceLocateEntryEdgeBack = 1103,        // when stopped: the previous entry edge
  kSurfaceLatchB = 1104,                     // toggled; echo the new state
  kSurfaceLatchA = 1105,
  kSurfaceZoomIn = 1106,
  kSurfaceZoomOut = 1107,
  kSurfaceHalveAmplitudeZoom = 1108,
  kSurfaceDoubleAmplitudeZoom = 1109,
  kSurfacePreviousTrack = 1110,              // the HotTrack one row up
  kSurfaceNextTrack = 1111,
  kSurfaceBankToCurrentStrip = 1112,
  kSurfaceTenSecondsBack = 1113,
  kSurfaceTenSecondsOn = 1114,
  kSurfaceModifier1 = 1115,                  // a one-shot Shift; 1116 Ctrl, 1117 Alt
  kSurfaceModifier2 = 1116,
  kSurfaceModifier3 = 1117,
  kSurfaceEscapeKey = 1118,
  kSurfaceEnterKey = 1119,
  kSurfaceDecimalKey = 1120,
  kSurfacePlay = 1121,                       // the Record view open: Record Ready (as 1122, 1123, 1127)
  kSurfacePlayMarked = 1122,
  kSurfaceLoopMarked = 1123,
  kSurfaceStop = 1124,
  kSurfaceMonitor = 1125,                    // the Record view's buttons
  kSurfaceRecord = 1126,
  kSurfaceRecordReady = 1127,
  kSurfaceMarkIn = 1128,
  kSurfaceMarkOut = 1129,
  kSurfaceMarkDrag = 1130,
  kSurfaceMarkEntry = 1131,
  kSurfaceClearMarks = 1132,
  kSurfaceSplitKeep = 1133,
  kSurfaceSplitDelete = 1134,
  kSurfaceSplitRemove = 1135,
  kSurfaceSplitMark = 1136,
  kSurfaceAdjustEntryEdge = 1137,
  kSurfaceSnapToZeroCross = 1138,
  kSurfaceSetSoftEdges = 1139,
  kSurfaceClearSoftEdges = 1140,
  kSurfaceSelectEntryAtPointer = 1141,       // 1141-1144 in select mode only
  kSurfaceSelectEntriesOn = 1142,
  kSurfaceDeselectEntryAtPointer = 1143,
  kSurfaceClearSelection = 1144,
  kSurfaceMoveOrCopyToCursor = 1145,
  kSurfaceStoreFKeyLayout = 1146,            // lParam the F-key slot
  kSurfaceRecallFKeyLayout = 1147,
  kSurfaceSelectChannelKind = 1148,          // the strip address names the kind
  kSurfaceDeleteKey = 1149,                  // 1149-1153 typed with the modifiers' keys
  kSurfaceLeftKey = 1150,
  kSurfaceRightKey = 1151,
  kSurfaceUpKey = 1152,
  kSurfaceDownKey = 1153,
  kSurfaceSwitchViewFocus = 1154,
  kSurfaceSelectMode = 1155,                 // 1155-1159 toggles; echo their state
  kSurfaceAutomationWrite = 1156,
  kSurfaceOffsetMode = 1157,
  kSurfaceReturnToStart = 1158,
  kSurfaceAutomationTypeFilter = 1159,
  kSurfaceAutomationFade = 1160,
  kSurfaceAutomationStretch = 1161,
  kSurfaceSaveSession = 1162,
  kSurfaceSnapshotSession = 1163,
  kSurfaceUndo = 1164,
  kSurfaceRedo = 1165,
  kSurfaceLocatePointsMenu = 1166,
  kSurfaceControlTrack = 1167,
  kSurfaceUpDownKey = 1168,                  // Down when bit 6 of the value is set, else Up
  kSurfaceLeftRightKey = 1169,               // Right when bit 6 is set, else Left
  kSurfaceRecordArm = 1170,                  // posted with the strip's channel
  kSurfaceBackspaceKey = 1171,
  kSurfaceFxPatchWindows = 1172,
  kSurfaceScrollZoomMixer = 1173,
  kSurfaceNextControlTrackEntry = 1174,
  kSurfacePreviousControlTrackEntry = 1175,
  kSurfaceDeleteControlTrackEntries = 1176,
  kSurfaceTrackEditLayer = 1177,             // one layer: nothing to do
  kSurfaceLoopRecord = 1178,
  kSurfaceLiveInput = 1179,
  kSurfaceShuttle = 1180,
  kSurfaceGotoLocatePoint1 = 1181,           // 1181-1184: locate points 1-4
  kSurfaceGotoLocatePoint2 = 1182,
  kSurfaceGotoLocatePoint3 = 1183,
  kSurfaceGotoLocatePoint4 = 1184,
};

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
bool ControllerOutHasTimeFeature(int control);   // 1010-1013 present on the surface
extern int QueueControllerOutCalls;              // how often QueueControllerOut was asked (read by tests)
// The last reports of a closing output, sent at once in direct mode: the
// transport state and the surface reset (1027). Before the port closes.
void SendFinalStateToController();

// ---------------------------------------------------------------------------
// Solo bus, colours and meters of the menu

bool ViewIsLocked(int viewNumber);                  // Full, Zoom, Wide mixers and the Record view
extern std::atomic<bool> FullMixerRefreshPending;
extern std::atomic<bool> ZoomMixerRefreshPending;
