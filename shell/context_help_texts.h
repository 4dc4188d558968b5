// The texts of roll-over context help: one entry per zone of the views (the
// zone's name and what its keys and clicks do), the help-file sections the
// entries point to, and the mixer's maps from a strip zone's parameter
// number to its entry for each channel type. Constant data; any thread.
#pragma once
#include <cstddef>

// A section of Ostrevan.chm: its path in the contents, one level a line
// ('\n' between levels), and the "::page.htm" topic H opens.
struct HelpSection {
  const char* path;
  const char* topic;
};

enum HelpSectionId : int {
  kHelpNoSection = -1,
  kSecFullMixer = 0, kSecRouting, kSecReturnModules, kSecOutputModules, kSecMixerMenu,
  kSecZoomMixer, kSecExplodedMixer, kSecWideMixer,
  kSecMtWindow, kSecMtTopArea, kSecMtWaveArea, kSecMtEditing, kSecMtSelectMode, kSecMtOffsetMode,
  kSecMtAutomationMode, kSecMtRecordSetup, kSecSmpteMidiMenu, kSecQuickReference,
  kSecRegionsOverview, kSecRegionsTopArea, kSecRegionsEditing,
  kSecRecordInMt,
  kSecSfTopArea, kSecSfLeftArea, kSecSfEditing, kSecSfRecordSetup,
  // FX Choices and the patch windows
  kSecFxOverview, kSecFxChoicesTopArea, kSecFxPatchTopArea, kSecFxEditing,
  kSecLibraryOverview, kSecLibraryTopArea, kSecLibraryEditing,
  kSecGalleryOverview, kSecGalleryTopArea, kSecGalleryEditing,
  kSecFileViewOverview, kSecFileViewEditing,
  kSecPlugInFrames,
  kSecCtOverview, kSecCtTopArea, kSecCtEditing,
  kHelpSectionCount,
};

enum HelpEntryId : int {
  kHelpNone = -1,
  // Full mixer
  kHelpFullClose = 0, kHelpFullTitle, kHelpFullNumber, kHelpFullJump, kHelpFullLabel, kHelpFullSolo,
  kHelpFullMute, kHelpFullFader, kHelpFullAuxMasterFader, kHelpFullMeters,
  // Zoom, Exploded and Wide mixers
  kHelpZoomClose, kHelpZoomTitle, kHelpZoomNumber,
  kHelpExplodedClose, kHelpExplodedTitle, kHelpExplodedNumber,
  kHelpWideClose, kHelpWideTitle, kHelpWideNumber,
  // The strip zones every mixer shares
  kHelpMixAuxMasterOut, kHelpMixAuxPopup, kHelpMixAuxIn, kHelpMixAuxLevel, kHelpMixAuxPan,
  kHelpMixAuxPostFader, kHelpMixAuxPostFx,
  kHelpMixCompAttack, kHelpMixCompOn, kHelpMixCompRatio, kHelpMixCompRelease, kHelpMixCompThreshold,
  kHelpMixDynEqHi, kHelpMixDynEqLo, kHelpMixDynGain,
  kHelpMixGateAttack, kHelpMixGateFloor, kHelpMixGateOn, kHelpMixGateRelease, kHelpMixGateReverse,
  kHelpMixGateThreshold, kHelpMixDynKey, kHelpMixDynKeyListen,
  kHelpMixEqFreq, kHelpMixEqGain, kHelpMixEqHiCut, kHelpMixEqHiCutSw, kHelpMixEqInOut, kHelpMixEqLoCut,
  kHelpMixEqLoCutSw, kHelpMixEqQ, kHelpMixEqReset,
  kHelpMixFader, kHelpMixFaderIncDec, kHelpMixFaderScroll, kHelpMixFaderTaper,
  kHelpMixFinalResFx, kHelpMixInputAttenuator, kHelpMixInputSource, kHelpMixLabel, kHelpMixMeters,
  kHelpMixMono, kHelpMixMute, kHelpMixOutAssign, kHelpMixOutputXYPan, kHelpMixPan, kHelpMixPhase,
  kHelpMixPostFx, kHelpMixPreFx, kHelpMixReturnSource, kHelpMixSolo, kHelpMixSwapLR,
  kHelpMixXYPan, kHelpMixXYPanCenter, kHelpMixXYPanIn, kHelpMixXYPanNode, kHelpMixXYPanSub,
  // MultiTrack
  kHelpMtClose, kHelpMtTitle, kHelpMtTrackLocator, kHelpMtMixerLinks,
  kHelpMtPlay, kHelpMtStop, kHelpMtPlayLoop, kHelpMtPlayMark, kHelpMtAutoRewind, kHelpMtRecord,
  kHelpMtWaveSwitch, kHelpMtZoom, kHelpMtSelectMode, kHelpMtOffsetMode, kHelpMtAutomationMode,
  kHelpMtSoloLight, kHelpMtLocatePoints, kHelpMtSyncLight, kHelpMtPosition, kHelpMtGrid,
  kHelpMtMarkedTime, kHelpMtMtLoad, kHelpMtSrcLoad, kHelpMtRuler, kHelpMtSectionJump,
  kHelpMtWaveDisplay, kHelpMtEntry, kHelpMtNumber, kHelpMtLabel, kHelpMtRtz,
  // Regions, Record, Record Remote, SoundFile and its sample-info plate
  kHelpRegionsClose, kHelpRegionsTitle, kHelpRegionsInsertToMt, kHelpRegionsGroup, kHelpRegionsListBox,
  kHelpRecordClose, kHelpRecordTitle, kHelpRecordTrack, kHelpRecordInput, kHelpRecordMeter,
  kHelpRemoteRecord, kHelpRemoteReady, kHelpRemoteStop, kHelpRemoteSrp, kHelpRemoteRetake, kHelpRemoteSetup,
  kHelpSfClose, kHelpSfTitle, kHelpSfLock, kHelpSfOut, kHelpSfRecord, kHelpSfMarkBegin, kHelpSfMarkEnd,
  kHelpSfZoomIn, kHelpSfZoomOut, kHelpSfZoomInFull, kHelpSfZoomOutFull, kHelpSfUp, kHelpSfDown, kHelpSf0db,
  kHelpSfRuler, kHelpSfWaveDisplay, kHelpSfSampleInfoView,
  kHelpSfInfoClose, kHelpSfInfoTitle,
  // FX Choices; the Pre, Post and F-Res patch windows, their entries in one order
  kHelpFxChoicesClose, kHelpFxChoicesTitle, kHelpFxChoicesGroup, kHelpFxChoicesListBox,
  kHelpFxPreClose, kHelpFxPreTitle, kHelpFxPreAdd, kHelpFxPreRemove, kHelpFxPreClear, kHelpFxPreFx, kHelpFxPreListBox,
  kHelpFxPostClose, kHelpFxPostTitle, kHelpFxPostAdd, kHelpFxPostRemove, kHelpFxPostClear, kHelpFxPostFx,
  kHelpFxPostListBox,
  kHelpFxFResClose, kHelpFxFResTitle, kHelpFxFResAdd, kHelpFxFResRemove, kHelpFxFResClear, kHelpFxFResFx,
  kHelpFxFResListBox,
  // Control Track view
  kHelpCtClose, kHelpCtTitle, kHelpCtAddCommand, kHelpCtCustomCommands, kHelpCtShowRow, kHelpCtOptions,
  kHelpCtListBox,
  // Library and Automation Gallery
  kHelpLibraryClose, kHelpLibraryTitle, kHelpLibraryFile, kHelpLibraryGroup, kHelpLibraryImport,
  kHelpLibraryLink, kHelpLibraryListBox,
  kHelpGalleryClose, kHelpGalleryTitle, kHelpGalleryFile, kHelpGalleryInsert, kHelpGalleryListBox,
  // File view
  kHelpFileViewClose, kHelpFileViewTitle, kHelpFileViewMenu, kHelpFileViewListBox,
  // The DirectX property windows' and VST editor frames' title strips
  kHelpDxClose, kHelpDxBypass, kHelpDxOptions, kHelpDxPage, kHelpVstClose, kHelpVstBypass, kHelpVstOptions,
  kHelpEntryCount,
};

// A patch window's entry: its Pre entry moved on by the kind (0 Pre, 1 Post, 2 F-Res).
constexpr int kHelpFxPatchEntries = kHelpFxPostClose - kHelpFxPreClose;
static_assert(kHelpFxFResClose == kHelpFxPostClose + kHelpFxPatchEntries, "the three patch windows' entries alike");
constexpr int FxPatchHelpEntry(int kind, int preEntry) { return preEntry + kind * kHelpFxPatchEntries; }

struct HelpEntry {
  const char* name;          // the zone's name as the popup heads it
  const char* description;   // its keys and clicks
  int section;               // HelpSectionId; the shared mixer entries take the channel type's
};

const HelpEntry& HelpEntryOf(int id);           // id in [0, kHelpEntryCount)
const HelpSection* HelpSectionOf(int id);       // null for kHelpNoSection or another number

// The popup's texts: the entry's heading, separator and description; the
// details suffix that names the section and the H key (empty without a section).
void FormatHelpEntryText(const HelpEntry& entry, char* out, size_t size);
void FormatHelpSuffix(const HelpSection* section, char* out, size_t size);

// Shown whenever no zone is pinned.
extern const char kContextHelpIntroText[];

// The mixers' strip zones. The shared mixer entry of a parameter number of a
// channel type (MixerChannelType); kHelpMixFader for the fader, which the
// zone shows as its click action says; kHelpNone for a number not listed.
int MixerParamHelpEntry(int type, int parameter);
// The section the shared mixer entries take for the channel type.
int MixerTypeHelpSection(int type);
// The Full mixer's own entries: by parameter number, or for a parameter of
// -1 by the jump zone's sub-code; *section gets the entry's section.
// kHelpNone for anything else.
int FullMixerParamHelpEntry(int type, int parameter, int subCode, int* section);
