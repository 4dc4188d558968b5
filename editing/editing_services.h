// MultiTrack and SoundFile editing as the shell, the session model and the
// engine see it: the MultiTrack's geometry, track order, cursor and HotTrack
// state, marks and locate points, the entry lookups and edit operations, the
// SoundFile view's state and its play and monitor steps, the Control Track's
// cues, triggers and serial port, and the windows of these views.
//
// Threads: the records are plain globals of the user-interface thread;
// drawing of the MultiTrack window and its cursor line takes MtDrawLock, the
// SoundFile feeder takes SourceRefillLock. Operations run on the
// user-interface thread unless their comment names another thread.
#pragma once
#include "session/sample_position.h"
#include "session/time_base.h"
#include "session/track_layout.h"
#include "shell/preferences.h"
#include <windows.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

struct MtEntry;                    // session records: one 84-byte sequence entry
struct ControlTrackEntry;          // session records: one 248-byte cue

// ---------------------------------------------------------------------------
// MultiTrack rows, geometry, cursor and HotTrack

constexpr int32_t kMtRowCount = kTrackRows;  // one display row per track of the track layout

// Display row -> TrackNumber; the identity after a reset.
extern int32_t MtTrackOrder[kMtRowCount];

struct MtViewGeometry {
  uint32_t samplesPerPixel;      // power of two 1..0x200000; 4096 after a reset
  SamplePosition leftSample;     // position at the left edge of the time area
  int32_t buttonColumnWidth;
  int32_t trackHeaderWidth;
  int32_t timeAreaX;             // first pixel column of the time area
  int32_t titleHeight;
  int32_t rowsTop;               // y of the first row
  int32_t rulerHeight;
  int32_t rulerTop;              // rows end here
  int32_t rowHeight;
  int32_t firstVisibleRow;       // 0..38
  int32_t visibleRows;           // 1..39
  int32_t rowY[kMtRowCount];     // y of the i-th visible row
  RECT body;
  RECT timeArea;
  RECT ruler;
  RECT caption;
  RECT closeButton;
  int32_t minimumWidth;
  int32_t minimumHeight;
  int32_t minimumRowHeight;
  int32_t maximumRowHeight;
  int32_t fullRepaintPending;
  int32_t deferredEntryDrawing;  // a resize ended while the engine ran
};
extern MtViewGeometry MtView;

extern SamplePosition MtCursor;              // the MT cursor
extern SamplePosition MtPendingCursor;       // last position set by mouse, key or page
extern int32_t MtCursorLineX;                // x of the drawn cursor line, -1 none
extern int32_t MtRememberedLineX;            // x used when no x is given
extern int32_t HotTrackRow;                  // display row of the HotTrack, 0..38
extern int32_t PreviousHotTrackRow;
extern int32_t MtHighlightedRow;             // visible-row index of the drawn highlight, -1 none
extern int32_t MtDirtyRows[kMtRowCount];     // 1 = redraw at the next "dirty rows" redraw
extern int32_t MtTrackTexture[kMtRowCount];  // per track: entry texture 0..20
extern int32_t MtAmplitudeZoom[kMtRowCount]; // per track: waveform scale 128..0x800000
extern int32_t MtWaveformMode;               // entries show waveforms
extern int32_t MtAutomationDisplay;          // automation lines over the entries
extern int32_t MtPlayButtonStates[3];        // Play, Play Marked, Loop Marked: 0 up, 2 held by a running start
extern SamplePosition MtPreviousCursor;
// Transport switch: a stopped run puts the cursor back at its start. The
// switch is the preference itself (saved with the preferences, read by the
// stops of play and record), not a copy of it.
inline int32_t& ReturnToStartFlag = Prefs.returnToStart;
// A drag move of selected entries runs (the readout then shows the drag's own times).
extern int32_t MtSelectedEntriesDragMoving;

// The marked area; mark-in = mark-out means nothing is marked.
struct MtMarkedAreaRecord {
  SamplePosition markIn;
  SamplePosition markOut;
  int32_t markDragMode;     // 0 none, 1 mark-in follows the cursor, 2 mark-out follows
  RECT drawn;               // part of the HotTrack row inverted in the back buffer; left = right none
  int32_t pageInProgress;
};
extern MtMarkedAreaRecord MtMarkedArea;

// 30 locate points (-1 unset) with 48-character names; 1-4 are the quick
// points named "Temp".
constexpr int32_t kLocatePointCount = 30;
constexpr int32_t kLocateNameBytes = 48;
struct LocatePointRecord {
  SamplePosition position[kLocatePointCount];
  char name[kLocatePointCount][kLocateNameBytes];
};
static_assert(sizeof(LocatePointRecord) == 30 * 4 + 30 * 48, "30 positions and 30 names");
static_assert(offsetof(LocatePointRecord, name) == 120, "");
extern LocatePointRecord LocatePointTable;

// The answer of the entry lookups (signed 32-bit fields, the entry a pointer
// into the track's list).
struct MtEntryInfo {
  int32_t index;             // entry index in the list
  MtEntry* entry;            // the entry, or the end record
  int32_t region;
  int32_t start;
  int32_t end;
  int32_t variSpeed;         // ratio x 100,000,000, -1 none
  int32_t beforeStart;       // the position lies before the entry's start
  int32_t atStart;           // the position equals its start
  int32_t endOfList;         // the record found is the end record
};
static_assert(sizeof(void*) != 4 || sizeof(MtEntryInfo) == 36, "nine 32-bit fields on the 32-bit build");

// Edit switches of the MultiTrack operations.
extern int32_t MtNoPromptFlag;               // delete, remove and split skip their questions
extern int32_t MtRedrawSuspendCount;         // non-zero: add and insert do not redraw
extern int32_t KeepAutomationOnRemoveFlag;   // a removed entry leaves its automation
extern int32_t InsertingFlag;                // a split gives its left part a Region of its own
extern int32_t MtSelectMode;

// The key entry of Select Mode, saved in the session header; all -1 when none.
struct MtKeyEntryRecord {
  SamplePosition start;
  SamplePosition end;
  int32_t offset;            // the entry's offset position relative to its start
  int32_t row;
};
extern MtKeyEntryRecord MtKeyEntry;

// Tracks selected as a group, and the second per-track flags.
struct TrackSelectRecord {
  int32_t flag[kMtRowCount];
  int32_t count;             // never below 0
};
extern TrackSelectRecord TrackSelectFlags;
extern int32_t TrackSecondaryFlags[kMtRowCount];
// Which input tracks a run takes while no Ctrl is held: when some input track
// is track-selected, or (withSecondary) carries its secondary mark, exactly
// those; otherwise all of them. True when the marks decide it.
bool TrackMarksChooseRunTracks(bool withSecondary);
// Input track t is so marked (track-selected, or secondarily with withSecondary).
bool TrackMarkedForRuns(int track, bool withSecondary);
// The marked input tracks as the MultiTrack title shows them ("1-3, 7"); empty
// when the marks choose none.
void FormatTracksMarkedForRuns(char* text, size_t size);

// Bit g (0-29) of an entry's select-group word: the entry is in group g + 1.
typedef uint32_t SelectGroupMask;
extern SelectGroupMask UsedSelectGroupsMask;

// ---------------------------------------------------------------------------
// SoundFile view

// The view's open file and its cursor, marks and zoom, in frames of that
// file. file holds the WaveFileInfo of the open file (session records, 304
// bytes); a read handle of 0 in it means no file is open.
constexpr int32_t kWaveFileInfoBytes = 304;
struct WaveFileInfo;
struct SoundFileViewState {
  alignas(4) unsigned char file[kWaveFileInfoBytes];
  uint32_t peakHandle;           // open PeakData file (32-bit handle), 0 none
  char peakPath[MAX_PATH];
  char path[MAX_PATH];           // open file's path, empty when none
  uint32_t rate;                 // 44100 before any file
  int32_t bits;                  // 16 before any file
  uint32_t length;               // frames: data bytes / bytes per frame
  uint32_t cursor;
  uint32_t playStart;
  uint32_t lastPlayPosition;
  uint32_t markBegin;            // equal values: nothing marked
  uint32_t markEnd;
  int32_t markDrag;              // 0 none, 1 begin follows the cursor, 2 end follows
  int32_t viewStart;             // frame at the left edge; -1 asks to recompute
  uint32_t samplesPerPixel;      // power of two 1..0x200000; at least 64 for cursor following
  int32_t pixelsPerSample;       // 0, or 8..128 while zoomed in
  int32_t verticalScale;         // 128..0x800000
  int32_t verticalOffset;        // -2048..2048
  int32_t timeAreaLeft;          // waveform area left and right x
  int32_t timeAreaRight;
  int32_t cursorLineX;
  int32_t drawnX;                // -1 none
  int32_t outputDevice;          // wave-out slot 0..7
  int32_t zoomLock;
  int32_t keepZoom;              // held during a quiet close
  int32_t pencil;
  int32_t pencilChannel;
  int32_t redrawPending;
  int32_t markFollowsPlay;
  int32_t pendingMark;           // cleared by CloseSoundFile
  RECT invertedArea;             // left = right when none
  uint32_t playFileEnd;          // SoundFile play (kEngineSfPlay..kEngineSfLoopMarked): file end, mark end, loop range
  uint32_t playMarkEnd;
  uint32_t loopBegin;
  uint32_t loopEnd;
};
static_assert(offsetof(SoundFileViewState, file) == 0 && alignof(SoundFileViewState) >= 4, "");
extern SoundFileViewState SoundFileView;
// The SoundFile view's times as the time displays read them.
struct SoundFileTimesRecord {
  bool hasFile;
  uint32_t fileRate, playRate;
  SamplePosition cursor, markBegin, markEnd, playPosition;
  SamplePosition fileEnd, playMarkEnd, loopStart, loopEnd;   // of SoundFile playback (kEngineSfPlay..kEngineSfLoopMarked)
  int samplesPerPixel;
  SamplePosition viewStart;                  // first sample of the waveform area
  int areaLeft, areaRight, cursorX;          // waveform area and the play cursor line's x (-1 none)
  bool pageRedrawPending;                    // a page turn of the play display waits for its redraw
};
extern SoundFileTimesRecord SoundFileTimes;
extern std::atomic<bool> SoundFileRedrawPending;
bool SoundFileMonitorOutputOn();             // input monitoring goes through the SoundFile output
// The open file's WaveFileInfo (complete type in the session records).
inline WaveFileInfo* SoundFileInfo() { return reinterpret_cast<WaveFileInfo*>(SoundFileView.file); }

// ---------------------------------------------------------------------------
// Control Track

enum ControlTrackCommand : int32_t {
  kCtStop = 0, kCtStopPreLoad = 1, kCtStopCueNext = 2, kCtStopCueNextPreLoad = 3,
  kCtCueLocation = 20, kCtCueLocationPreLoad = 21, kCtCueLocationPlay = 22, kCtCueBeginningPlay = 23,
  kCtMidiProgramChange = 100, kCtMidiNoteOn = 101, kCtMidiNoteOff = 102, kCtMidiNoteOnOff = 103,
  kCtMidiHexString = 104, kCtMidiDecString = 105, kCtMidiBankSelect = 106,
  kCtMidiBankSelectProgramChange = 107, kCtMidiAsciiString = 108,
};

// Kept in the session header (receive channel and notes) and for the
// program's life (the rest).
struct ControlTrackTriggerRecord {
  int32_t receiveActive;     // Midi Receive Trigger active
  int32_t receiveChannel;    // 0..15
  int32_t globalPlayNote;    // Global Play/SRP note, -1 none
  int32_t globalStopNote;    // -1 none
  int32_t lastNote;          // last note received on the channel
  int32_t outputBypass;      // due cues have no effect
  char cueBaseName[128];
};
extern ControlTrackTriggerRecord ControlTrackTriggerSettings;
// Note -> cue index (-1 none), and 1 for a note-off trigger (-1 otherwise).
struct ControlTrackTriggerMapRecord {
  int32_t cue[128];
  int32_t noteOff[128];
};
extern ControlTrackTriggerMapRecord ControlTrackTriggerMap;
// The preload prompt a trigger note's start asked for: a note-off cue's start
// awaits the note's release; a release that comes before the prompt shows
// leaves it released, and the prompt then confirms itself. Honoured by the
// preload prompt alone and cleared at the end of every start attempt.
enum ControlTrackConfirm : int32_t { kConfirmNone = 0, kConfirmAwaitingRelease = 1, kConfirmReleased = 2 };
extern std::atomic<int32_t> ControlTrackConfirmPending;

// ---------------------------------------------------------------------------
// Windows

int CreateMultiTrackWindow();        // 0, or 2 (menu item greyed)
void DestroyMultiTrackWindow();
int CreateSoundFileWindow();         // 0, or 2
void DestroySoundFileWindow();
int CreateSoundFileView();           // 0, or 2: the SoundFile view at start-up
int CreateControlTrackView();        // 0, or 2
void DestroyControlTrackView();
void DestroySampleInfoWindow();
void CloseControlTrackCmdPopup();
void CloseSmpteEntryPopup();
void ShowControlTrackView();         // shows and raises it, checks its menu item
void LayoutMultiTrackView(const RECT* sizing);       // null: the window rectangle
void LayoutSoundFileWindow(const RECT* proposed);    // null: the client rectangle
void LayoutControlTrackTitleZones();
void DrawMultiTrackTitle(int repaintFrame);
void DrawSoundFileTitle(int repaintFrame);
void DrawControlTrackTitle(int repaintFrame);        // "Control Track - <count>"
void PaintSampleInfoWindow(HDC dc);                  // the "SF Sample Info" plate
void ClickSampleInfoWindow();                        // close zone or title drag of the plate
// Modal SMPTE entry over the caller's preset fields (SmpteEntryFields, also
// its result); 0 confirmed, 1 cancelled or already open.
extern SmpteTime SmpteEntryFields;
int RunSmpteEntryPopup(HWND owner, int x, int y);
void DragSmpteEntryField();                          // drag-follower thread

LRESULT CALLBACK MultiTrackWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SoundFileWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ControlTrackViewWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ControlTrackCmdPopupWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SmpteEntryPopupWndProc(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------------------
// MultiTrack drawing (MtDrawLock for the window copies and the cursor line)

void BlitMtRect(const RECT* rect, int dx, int dy);   // back buffer -> window, shifted
void DrawAllMtRows(int full, int blit);
void DrawMtEntriesOfRows(int row, int blit);         // row, -1 all visible, -2 dirty rows
void DrawMtTimeRuler(int blit);
void DrawMtMarks(int blit);
void EraseMtMarks(int blit);
void RedrawMtMarks(int blit);
void DrawMtCursorLine(int x);                        // -1: the remembered x
void EraseMtCursorLine(int x = -1);                  // restores the strip under the drawn line
// Redraws the entry rows (row, -1 all, -2 dirty) within a redraw hold; what EndMtRedrawHold returns.
int RedrawMtEntries(int row, int keepRuler);
void RedrawMtView();
void ResetMtView();                                  // zoom 4096, cursor 0, track order reset
void CenterMtViewOnCursor();
void ShowMtCursorAndRedraw(int row = -1);
void UpdateMtCursorPosition();
void SetMtCursorFromMouse();
void SetMtCursorFromX(int x);   // the same for a client x kept from a click
void SetMtRowHeight(int height);
void ShowMtTrack(int track, int toTop);              // scrolls to the track's row and makes it the HotTrack
// The row showing the track becomes the HotTrack, drawn; the patch windows
// and plug-ins follow, the Record view and the mixers do not (the FX patch
// windows' choice from a mixer strip).
void SetMtHotTrack(int track);
int FindMtRowOfTrack(int track);                     // 39 when no row shows it
void RestoreMtTrackOrderForView();
void SetMtTrackOrderFromMixerOrder();
void SetAllTrackTexturesToDefault();
void SetMtTrackLabel(int track, const char* label);  // up to 23 characters
void StepMtHorizontalDragScroll();                   // drag-follower thread
void StepMtVerticalDragScroll();                     // drag-follower thread
void EndMtDragScroll();
void BeginMtDragDrop(int source, int library);       // -2 Regions list, -5 a Library list
void ClickTrackSelect(int row, int autoScroll = 0);
void ClearTrackSelection();
void ClearTrackSecondaryFlags();
void UpdateUsedSelectGroupsMask();
// Track selection marks, SoftEdge lines and the Control Track's cue strokes
// (called with the back-buffer guard held: EdlLock, then BackBufferDcLock).
void RedrawTrackSelectMarks();
void RedrawTrackSecondaryMarks();
void DrawSoftEdgeLines(int row, int blit);           // row, -1 all visible, -2 dirty rows
void DrawControlTrackRow(int blit);
// Snap-to-grid: how 0 next, 1-99 round with that threshold, 100 previous.
void SnapPositionToGrid(SamplePosition* position, int how);
// Places the Regions on every grid point of the marked area; the arguments of AddSelectedRegionsToMt. 0 or 1.
int AddMtEntriesToGrid(int layer, int row, SamplePosition position, int region, int selection, int reserved,
                       SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut);
// Erases the marked area (blit) and sets mark-in = mark-out; ask puts the Offset Mode question first.
void ClearMtMarks(int blit, int ask);
void ClearMarkedControlEntries();                    // the cues of the marked area (own undo state)
bool MtMouseDragActive();
// The MultiTrack toolbar's sync switch, drawn with one of its images; a
// repaint of the button bar draws it again as last drawn.
enum MtSyncImage : int { kMtSyncImageNormal = 0, kMtSyncImageLit = 1, kMtSyncImagePressed = 2 };
void DrawMtSyncIndicator(int image);

// ---------------------------------------------------------------------------
// MT entries (results 0 success, 1 refused, unless stated)

void FindMtEntryAt(int layer, int track, SamplePosition position, MtEntryInfo* info);
int GetMtEntryByIndex(int layer, int track, MtEntryInfo* info);   // 1 when the track has no entries
// Places an entry for the Region (-1 the single selected one) on the input
// track shown in row; SoftEdge -1 gives 0, vari-speed, offset, reverse -1 none.
int AddMtEntry(int layer, int row, SamplePosition position, int region, int selection, int reserved,
               SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut, int variSpeed, int offset,
               int reverse, int noPrompt);
// As AddMtEntry, clearing the destination range first (never pushes; noPrompt is not used).
int InsertMtEntry(int layer, int row, SamplePosition position, int region, int selection, int reserved,
                  SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut, int variSpeed, int offset,
                  int reverse, int noPrompt = 0);
int AddSelectedRegionsToMt(int layer, int row, SamplePosition position, int region, int selection, int reserved,
                           SelectGroupMask groupMask, int softEdgeIn, int softEdgeOut);
void AdjustMtEntriesAt(SamplePosition position, int noZeroCross);  // message 1040
void FinishAdjustMtEntryEdge(int fromMouse);
void ClearMtRange(int layer, int row, SamplePosition from, SamplePosition to, int deleteMode);
void DeleteMtEntriesOfRegion(int region, int deleteMode);   // 0 remove, 1 pull chain, 2 pull all
int SplitMtEntryAtPosition(int layer, int row, SamplePosition position, int mode, int mark);
void SplitKeepMtEntries(int noQuestion);
void SplitMarkMtEntries(int noQuestion);
void SplitRemoveMtEntries(int noQuestion);
void SplitDeleteMtEntries(int noQuestion);
void ReplaceMtEntry(int noQuestion);
int CheckRegionGrowthConflicts(int region, uint32_t addedSamples);   // 1 after the first conflict's warning
void ResizeMtEntriesOfRegion(int region, uint32_t samples, int shrink);
int IsRegionUsedByMtEntries(int region);
int IsRegionUsedForPreload(int region);              // 0 at once while a preload abort is asked
int IsRegionUsedOnCurrentLayer(int region);
int IsRegionUsedWithOtherEntryShape(int region, int softEdgeIn, int softEdgeOut, int variSpeed, int reverse);
// 1 when an entry plays the Region, with its largest SoftEdges scaled by vari-speed.
int GetRegionMaxSoftEdges(int region, int allTracks, int32_t* maxIn, int32_t* maxOut);
// 1 when an entry plays the Region, with the largest SoftEdge ramp (timeline
// frames, scaled by vari-speed) its entries read before the Region's start
// and after its end: a reversed entry reads its SoftEdge-in after the end
// and its SoftEdge-out before the start.
int GetRegionSoftEdgeReach(int region, int32_t* before, int32_t* after);
void ApplyAutoRecordSoftEdges(int row, SamplePosition position, int milliseconds);
void UpgradeLegacyVariSpeedFactors();

// ---------------------------------------------------------------------------
// Locate points, marks, transport buttons, options

void ClearLocatePoint(int index);                    // -1 all
int GotoLocatePoint(int index);                      // -1 for an unset point
// The same with the modifiers given: a click's own Shift and Ctrl, which the
// user may have let go of by the time a busy program handles the click.
int GotoLocatePointWithKeys(int index, bool shift, bool ctrl);
void SetZeroLocatePoint();
void ClearZeroLocatePoint();
void PressMtPlayButton();
void PressMtPlayMarkedAreaButton();
void PressMtLoopMarkedAreaButton();
void PressMtStopButton();
void ReleaseMtPlayButtons();
void ToggleDisableAutomation();                      // menu 40321
void ToggleAutomationWrite();                        // the Automation Mode switch, key A
void ToggleApplyOffsetToAutomation(int cancel);      // the Offset Mode switch, key O (Ctrl: cancel)
int ToggleMtSelectMode();                            // the new state
void SetEntryNamePosition(int type);
void SetDitherType(int type);                        // 0 off, 1-3
void SetSessionBits(int bits, int renameRecordFiles);
void SetSessionSampleRate(uint32_t rate, int redraw, int renameRecordFiles);
void AskCustomSampleRate();
void ShowCustomSampleRateMenuText();
void SetWheelMode(int mode);
void ToggleSnapToGrid();                      // Working.snapToGrid
void ToggleAutoSnapInSelectMode();
void ToggleAutoSnapWhenShifting();
void ToggleDblClkTransferToSf();
void ToggleEdgeVerticalScroll();
void ToggleMtSoftClipping();
void ToggleRecordMarkDisplay();
void ToggleRetakeAllDisabled();
void ToggleSoftEdgeDisplay();
void ToggleSoundFileFixedScroll();
void EditTimeGridSize();
void EditSmpteGridSize();
void EditSamplesGridSize();
void ChooseTempoGridNoteValue();
void EditAutoRecordSoftEdge();
void UpdateAutoRecordSoftEdgeMenu();

// ---------------------------------------------------------------------------
// SoundFile view operations and play steps

int OpenRegionInSoundFileView(int region, int offsetFrames, int outputDevice);   // 0, or 1 refused
int OpenLibraryItemInSoundFileView(int outputDevice, int library);
int PlaySelectedRegion();
int PlayLibraryItem(int library);
struct LibrarySelection;
// The same for an item already taken from Library list n.
int OpenLibrarySelectionInSoundFileView(int outputDevice, const LibrarySelection& item);
int PlayLibrarySelection(int library, const LibrarySelection& item);
int StartSoundFilePlayback(int state);               // 40, 41 or 42; 1 when refused
void StopSoundFilePlayback();
void SetupSoundFileDeviceBuffers(int outputFrames, int inputFrames);
void FeedSoundFilePlayback();                        // DiskIoThread, SourceRefillLock
int ReadSoundFileFramesToPlayRing(int frames);       // frames read, -1 on a read error
// Points the SoundFile feeder at the file (its handle, frame size, format and
// data offset) from frame firstFrame on, with an empty play ring.
void PointSoundFileFeeder(const WaveFileInfo* file, uint32_t firstFrame);
// The play ring the feeder reads into, from its start; null when none.
const struct AudioFrame* SoundFilePlayRingFrames();
void ServiceSoundFilePlaybackDevice();               // MixEngineThread, during SoundFile play
void ServiceInputMonitorOutput();                    // MixEngineThread, states 1 and 2
void MonitorInputToOutput();
void DrawSoundFileMeters();                          // MeterDisplayThread
void ResetSoundFileMeterDisplay();
void DrawSoundFileWaveform(int blit);                // waveform and ruler into the back buffer
// The ruler band; during play from the cursor with fixed-position scroll the
// fixed play cursor stands there instead of the time ruler.
void DrawSoundFileRuler(int blit);
// Play from the cursor in fixed-position scroll mode: set as such a run
// starts, cleared as it stops (before the stop draws the time ruler back).
extern std::atomic<bool> SoundFileFixedCursorRun;
void DrawSoundFileMarks(int blit);
void DrawSoundFilePlayCursor(int x);                 // -1: the remembered x; also PlayDisplayThread
void EraseSoundFilePlayCursor(int x = -1);           // also PlayDisplayThread
void RedrawSoundFileWaveform(int blit);
void RedrawSoundFileWaveformFull();
void ResetSoundFileZoom();
void ZoomSoundFileToFit();
void FollowSoundFileCursor();
void PageSoundFileToCursor();                        // the line to the cursor; a new page only when it is off screen
void ShowSoundFileCursor();
void ShowSoundFileCursorLevels();
void SetSoundFileCursorFromMouse();
// The same from a client x of the view (the x a click kept: the mouse may have moved since).
void SetSoundFileCursorFromX(int x);
void SoundFileCursorToEnd();
void RefreshSampleInfo();
// The SoundFile view hands its cursor back when it was opened from an MT entry.
void ReturnSoundFileCursorToMultiTrack();
// The MT entry under the MultiTrack cursor opened in the SoundFile view (key T); 0, or 1 when nothing opens.
int LocateSoundFileFromMultiTrack();
void PlaySoundFileFromList();                        // plays the selected Region's file
void OpenSoundFileInView(int soundFile, int position, int outputDevice);

// ---------------------------------------------------------------------------
// Control Track operations

void AddControlTrackEntry(int command, int noPopup);  // a cue at the MT cursor
void BuildControlTrackTriggerMap();
void FillControlTrackList(int index);                 // -1 the whole list
void SortControlTrackEntries();
// A blend's cues added to the table, which is then sorted by position, listed
// and mapped to its trigger notes; 1 when the table cannot grow.
int AppendControlTrackEntries(const ControlTrackEntry* cues, int count);
void SelectControlTrackEntriesAtPosition(SamplePosition position, int startIndex);
// The Control Track entries of the marked area moved (copied) to the cursor;
// 1 when it handled the key, 0 when there were none.
int MoveMarkedControlEntriesToCursor(int copy);
// The cues of the Control Track list's selected lines (Delete in the list; a surface command).
void DeleteSelectedControlTrackEntries();
void ResetControlTrackPlayCursor(SamplePosition position);
void ExecuteDueControlTrackEntries(SamplePosition position);   // TransportClockThread
// MidiControlInThread: 1 when the note was the Control Track's.
int HandleControlTrackMidiNoteOn(int channel, int note, int velocity = 0);
int HandleControlTrackMidiNoteOff(int channel, int note, int velocity = 0);
void OpenControlTrackComPort(int port);               // 1 or 2; toggles
void CloseControlTrackComPort();
void RunComPortSetupMenu();
void UpdateComPortSetupMenuText();
