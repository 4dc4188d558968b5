// The Preferences record and its .prf files: defaults, load, save, clearing
// the default file and the File menu's "Open". User-interface thread only.
//
// A .prf file is the raw image of the record's first 4,072 bytes:
//   offset  size   meaning
//   0x000   32     magic text, not compared on load
//   0x020   4      version word, int32 little-endian; the file is read when above 9
//   0x024   4,036  the fields, laid out as struct Preferences (preferences.h)
// Files of up to 4,104 bytes (with the in-memory end marker) are read; what
// a file does not cover keeps its default. A file is outside input: after the
// copy every text is terminated and every value that later code takes as an
// index, a divisor or a count is checked against its range and, when out of
// it, given its default.
#include "shell/preferences.h"
#include "shell/little_endian.h"
#include "shell/options_setters.h"
#include <cstdio>
#include <cstring>
#include "shell/popups.h"
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/rate_converter.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/session_services.h"
#include "shell/file_dialogs.h"
#include "session/tempo_map.h"
#include "session/views_and_buffers.h"
#include "shell/main_menu.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// Each literal has 31 characters, padded with spaces, so its terminating zero is the 32nd byte and
// the array serves both as a C string and as a fixed 32-byte field. Changing the wording means
// adjusting the spaces, or the assertion below fails.
const char kPrefsMagic[32] = "KELVARION PREFERENCES STRUCT   ";
const char kPrefsEndMarker[32] = "KELVARION END STRUCT           ";
const char kDefaultPrefsFileName[] = "Kelvarion.prf";
static_assert(sizeof("KELVARION PREFERENCES STRUCT   ") == 32 && sizeof("KELVARION END STRUCT           ") == 32,
              "magic and end marker fill their 32 characters");

// The record as last loaded or saved. The options in use live in Working, so a change made there
// reaches Prefs only through CopyWorkingToPreferences, which SavePreferences calls.
Preferences Prefs;
// Path of the last load that got as far as choosing a file. It is set before the file is read, so
// it also names a file that turned out missing or unreadable.
char PrefsFilePath[MAX_PATH];
// PrefsFolder and PrefsDialogName seed the file dialogs. While they are empty the dialogs start in
// the program folder with no suggested name.
char PrefsFolder[MAX_PATH];
char PrefsDialogName[MAX_PATH];

// Six rising level indexes, then the six percents that belong to them: index 176 pairs with 40,
// 272 with 58, and so on up to 400 with 100.
static const int32_t kDefaultCustomTaper[12] = {0, 176, 272, 320, 344, 400, 0, 40, 58, 80, 92, 100};

// Built-in values of the working settings: the record's defaults.
static WorkingSettings BuiltInWorkingSettings() {
  // Everything not assigned below starts as 0 or an empty string. SetPreferencesDefaults reads
  // many of its defaults back from Working, so for those fields this function is where the initial
  // value is decided; others, such as edlUndoLevels and popupPosition, are written in both places
  // and have to be kept equal.
  WorkingSettings w = {};
  w.sessionRate = 44100;
  w.sessionBits = 16;
  w.muteSlope = 200;
  w.faderSlope = 1000;
  w.panSlope = 1324;
  w.edlUndoLevels = 10;
  w.mtWaveformDisplay = 1;
  w.fullMixerMeters = 1;
  w.explodedMixerMeters = 1;
  w.meterPeakHold = 50;
  w.peakHoldRunning = 2;
  w.meterResponse = 2;
  w.meterResponseStep = 4;
  w.meterResponseBlock = 8;
  std::memcpy(w.customTaper, kDefaultCustomTaper, sizeof w.customTaper);
  w.syncAutoFormatDetect = 1;
  w.mtcTriggerDelayFrames = 10;
  w.mtcTriggerLatencyAdjust = 20;
  w.mtcTriggerAdvanceSeconds = 3;
  w.syncAutoStopDetect = 1;
  w.removeSilence[0] = 5;
  w.removeSilence[1] = 64;
  w.removeSilence[2] = 240;
  w.samplesGrid = 1000;
  w.timeGridMs = 1000;
  w.smpteGridFrames = 1;
  w.tempoGridTicks = 2400;
  w.popupPosition = 4;
  w.comBaudRate = 9600;
  w.comDataBits = 8;
  w.hotChannelColor = 0x0000FF;   // red
  w.soloBusLevel = 320;
  w.smpteRateCode = 1;
  return w;
}
// Filled during static initialisation, before any preferences are loaded, so that
// SetPreferencesDefaults finds usable values on the first load.
WorkingSettings Working = BuiltInWorkingSettings();

// The message boxes, file dialogs and record write of load, save and clear go through this table,
// including the box that ShowWarning is handed. Replacing an entry redirects those uses without
// touching the functions below.
PreferencesCalls PrefsCalls = {ShowMessageBox, OpenFileDialog, SaveFileDialog, WriteFile};

// Cuts a text that is too long, always terminates the result and takes null as an empty string.
// Callers for whom a shortened path would be wrong check the length first.
static void CopyText(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from ? from : "");
}

// Joins without adding a separator, so programFolder has to end in a backslash: "C:\App\" and
// "Audio" give "C:\App\Audio\".
static void ProgramSubFolder(char out[kPrefsPathChars], const char* name) {
  // Larger than the destination on purpose: even if snprintf cuts the text here, what remains is
  // still too long for kPrefsPathChars, so the length test below catches it.
  char path[kPrefsPathChars + 64];
  std::snprintf(path, sizeof path, "%s%s\\", Shell.programFolder, name);
  // A sub-folder path that does not fit stays empty rather than cut short.
  if (std::strlen(path) < kPrefsPathChars) CopyText(out, kPrefsPathChars, path);
  else out[0] = 0;
}

// An empty result means that the path does not fit in MAX_PATH. Callers test for it: the load
// reports a read failure, the save a creation failure, and the clear deletes nothing.
void DefaultPreferencesPath(char out[MAX_PATH]) {
  char path[MAX_PATH + 32];
  std::snprintf(path, sizeof path, "%s%s", Shell.programFolder, kDefaultPrefsFileName);
  if (std::strlen(path) < MAX_PATH) CopyText(out, MAX_PATH, path);
  else out[0] = 0;
}

bool DefaultPreferencesFileExists() {
  char path[MAX_PATH];
  DefaultPreferencesPath(path);
  if (!path[0]) return false;
  DWORD attributes = GetFileAttributesA(path);
  // A folder that happens to bear the file's name does not count as the file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The defaults of the table. The W fields that are another subsystem's setting
// (session rate, bits and dither, slopes, meters, sync, grid, serial, solo,
// hot channel, fader taper) take that setting's current working value.
void SetPreferencesDefaults(Preferences* p) {
  // Fields not named below default to 0 or an empty string. Clearing the whole record also gives
  // padding and reserved bytes a fixed value, which matters because the record is written to disk
  // as a raw image.
  std::memset(p, 0, sizeof *p);
  std::memcpy(p->magic, kPrefsMagic, sizeof p->magic);
  p->version = kPrefsVersion;
  // -1 is the lowest device id that SanitizePreferences lets through, and the default for the
  // wave, SMPTE, Midi-Control and MTC devices alike.
  for (int i = 0; i < 8; i++) p->waveOutId[i] = p->waveInId[i] = -1;
  p->smpteOutId = p->smpteInId = -1;
  p->midiControlOutId = p->midiControlInId = -1;
  p->mtcOutId = p->mtcInId = -1;
  p->outputBufferSize = 1024;
  p->outputPreloadCount = 4;
  p->inputBufferSize = 1024;
  p->inputPreloadCount = 6;
  ProgramSubFolder(p->soundFileFolder, "Audio");
  ProgramSubFolder(p->altPeakDataFolder, "AltPeakData");
  ProgramSubFolder(p->sessionFolder, "Audio");
  ProgramSubFolder(p->mixTemplateFolder, "Mix");
  p->navLinkFullMixerToMt = 1;
  p->navLink2 = 1;
  p->mixerOrderFollowsTracks = 1;
  p->arrowScrollStep = 8;
  p->entryNamePosition = 1;
  p->mtSoftClipping = 1;
  p->listsSorted = 1;
  p->reservedA94 = 1;
  p->navLink3 = 1;
  p->softEdgeDisplay = 1;
  p->fxListSorted = 1;
  p->autoEdlUndo = 1;
  p->edlUndoLevels = 10;
  p->mtWaveformDisplay = 1;
  p->reservedD50 = 1;
  p->navLink4 = 1;
  p->tempo = 120000;
  p->timeSigNumerator = 4;
  p->timeSigDenominator = 4;
  p->ticksPerQuarter = 4800;
  p->reservedDcc = 12;
  p->removeSilence[0] = 5;
  p->removeSilence[1] = 64;
  p->removeSilence[2] = 240;
  p->smpteRateCode = 1;
  p->popupPosition = 4;
  p->wheelMode = 1;
  p->dblClickToSoundFile = 1;
  p->edgeVerticalScroll = 1;
  p->linkMixerVOffsetToFKeys = 1;
  p->priorityClass = 32;
  p->overrideWidth = 1024;
  p->overrideHeight = 768;
  std::memcpy(p->endMarker, kPrefsEndMarker, sizeof p->endMarker);

  // From here on a default is whatever is in use now. If the session rate has been changed to
  // 48000, loading a missing file keeps 48000, whereas popupPosition, set to a constant above,
  // goes back to 4.
  const WorkingSettings& w = Working;
  p->sessionRate = w.sessionRate;
  p->sessionBits = w.sessionBits;
  p->ditherType = w.ditherType;
  p->muteSlope = w.muteSlope;
  p->faderSlope = w.faderSlope;
  p->panSlope = w.panSlope;
  p->fullMixerMeters = w.fullMixerMeters;
  p->explodedMixerMeters = w.explodedMixerMeters;
  p->meterPeakHold = w.meterPeakHold;
  p->peakHoldRunning = w.peakHoldRunning;
  p->meterResponse = w.meterResponse;
  p->meterResponseStep = w.meterResponseStep;
  p->meterResponseBlock = w.meterResponseBlock;
  p->faderTaper = w.faderTaper;
  std::memcpy(p->customTaper, w.customTaper, sizeof p->customTaper);
  p->syncAutoFormatDetect = w.syncAutoFormatDetect;
  p->syncTriggerRecordSrp = w.syncTriggerRecordSrp;
  p->mtcTriggerDelayFrames = w.mtcTriggerDelayFrames;
  p->mtcTriggerLatencyAdjust = w.mtcTriggerLatencyAdjust;
  p->mtcTriggerAdvanceSeconds = w.mtcTriggerAdvanceSeconds;
  p->syncAutoStopDetect = w.syncAutoStopDetect;
  p->snapToGrid = w.snapToGrid;
  p->autoSnapInSelectMode = w.autoSnapInSelectMode;
  p->autoSnapWhenShifting = w.autoSnapWhenShifting;
  p->samplesGrid = w.samplesGrid;
  p->timeGridMs = w.timeGridMs;
  p->smpteGridFrames = w.smpteGridFrames;
  p->tempoGridTicks = w.tempoGridTicks;
  p->comBaudRate = w.comBaudRate;
  p->comDataBits = w.comDataBits;
  p->comStopBits = w.comStopBits;
  p->comParity = w.comParity;
  p->hotChannelColor = w.hotChannelColor;
  p->soloMode = w.soloMode;
  p->soloBusDevice = w.soloBusDevice;
  p->soloBusLevel = w.soloBusLevel;
}

// ---- Checking a record read from a file ---------------------------------

#define PREFS_FIELD(name) static_cast<uint16_t>(offsetof(Preferences, name))

// Offset and full size of a text field, so that the last byte can be found without knowing the
// field's name. 16 bits are enough for offsets within a record of about 4 KB.
struct PrefsText { uint16_t offset, size; };
// A new text field in Preferences has to be entered here, or a file could leave it unterminated.
// The wave device names are missing because SanitizePreferences ends them in its loop over the
// eight devices.
static const PrefsText kTexts[] = {
    {PREFS_FIELD(magic), 32}, {PREFS_FIELD(smpteOutName), 32}, {PREFS_FIELD(smpteInName), 32},
    {PREFS_FIELD(midiControlOutName), 32}, {PREFS_FIELD(midiControlInName), 32},
    {PREFS_FIELD(mtcOutName), 32}, {PREFS_FIELD(mtcInName), 32},
    {PREFS_FIELD(soundFileFolder), 260}, {PREFS_FIELD(newSoundFileFolder), 260},
    {PREFS_FIELD(altPeakDataFolder), 260}, {PREFS_FIELD(sessionFolder), 260},
    {PREFS_FIELD(mixTemplateFolder), 260}, {PREFS_FIELD(edlUndoFolder), 260},
    {PREFS_FIELD(soundFileUndoFolder), 260}, {PREFS_FIELD(shadesPath), 260},
    {PREFS_FIELD(midiControlTemplatePath), 260}, {PREFS_FIELD(automationGalleryFolder), 260},
    {PREFS_FIELD(asioDriverName), 32}, {PREFS_FIELD(endMarker), 32},
};

// Values used as indexes, divisors, counts or buffer sizes: lo..hi.
struct PrefsRange { uint16_t offset; int32_t lo, hi; };
// Both bounds are inclusive, and each entry must name an int32 field because IntAt reads four
// bytes. INT32_MAX as the upper bound means that only the lower one is checked. The values that
// replace rejected ones come from the defaults, which are not themselves compared with these
// ranges.
static const PrefsRange kRanges[] = {
    {PREFS_FIELD(smpteOutId), -1, INT32_MAX}, {PREFS_FIELD(smpteInId), -1, INT32_MAX},
    {PREFS_FIELD(midiControlOutId), -1, INT32_MAX}, {PREFS_FIELD(midiControlInId), -1, INT32_MAX},
    {PREFS_FIELD(mtcOutId), -1, INT32_MAX}, {PREFS_FIELD(mtcInId), -1, INT32_MAX},
    {PREFS_FIELD(outputPreloadCount), 1, 10}, {PREFS_FIELD(inputPreloadCount), 1, 10},
    {PREFS_FIELD(arrowScrollStep), 1, INT32_MAX},
    {PREFS_FIELD(sessionRate), 3000, 400000}, {PREFS_FIELD(ditherType), 0, 3},
    {PREFS_FIELD(muteSlope), 1, 999999}, {PREFS_FIELD(faderSlope), 1, 999999},
    {PREFS_FIELD(panSlope), 1, 999999},
    {PREFS_FIELD(soundFileOutputSlot), 0, 7}, {PREFS_FIELD(edlUndoLevels), 1, 99},
    {PREFS_FIELD(meterResponse), 1, 3}, {PREFS_FIELD(fullMixerLabelPosition), 0, 2},
    {PREFS_FIELD(tempo), 20000, 350000}, {PREFS_FIELD(timeSigNumerator), 1, 16},
    {PREFS_FIELD(ticksPerQuarter), 480, 9600}, {PREFS_FIELD(timeMode), 0, 3},
    {PREFS_FIELD(faderTaper), 0, 4},
    {PREFS_FIELD(mtcTriggerDelayFrames), 0, 100}, {PREFS_FIELD(mtcTriggerLatencyAdjust), 0, 400},
    {PREFS_FIELD(mtcTriggerAdvanceSeconds), 0, 10}, {PREFS_FIELD(audioMonitorSwitching), 0, 3},
    {PREFS_FIELD(removeSilence[0]), 0, 120}, {PREFS_FIELD(removeSilence[1]), 0, 73},
    {PREFS_FIELD(removeSilence[2]), 0, 320},
    {PREFS_FIELD(samplesGrid), 1, 1000000}, {PREFS_FIELD(timeGridMs), 1, 10000},
    {PREFS_FIELD(smpteGridFrames), 1, 1000}, {PREFS_FIELD(tempoGridTicks), 1, 20000},
    {PREFS_FIELD(smpteRateCode), 1, 6}, {PREFS_FIELD(popupPosition), 0, 9},
    {PREFS_FIELD(monitorConfiguration), 0, 2}, {PREFS_FIELD(wheelMode), 0, 1},
    {PREFS_FIELD(controlTrackComPort), 0, 2}, {PREFS_FIELD(comBaudRate), 1200, 56000},
    {PREFS_FIELD(comStopBits), 0, 2}, {PREFS_FIELD(comParity), 0, 4},
    {PREFS_FIELD(autoRecordSoftEdgeMs), 0, 99999},
    {PREFS_FIELD(playRateConversionQuality), 0, 4}, {PREFS_FIELD(buildMixRateConversionQuality), 0, 4},
    {PREFS_FIELD(loopbackLatency), 0, 999999}, {PREFS_FIELD(regionRenameSuffixFormat), 0, 1},
    {PREFS_FIELD(soloMode), 0, 2}, {PREFS_FIELD(soloBusDevice), 0, 7}, {PREFS_FIELD(soloBusLevel), 0, 400},
    {PREFS_FIELD(overrideWidth), 1, 9999}, {PREFS_FIELD(overrideHeight), 1, 9999},
};

// Values that must be one of a few.
struct PrefsChoice { uint16_t offset; int count; int32_t values[8]; };
// Only the first count values are compared. The unused slots are zero, so a count that is too high
// would let 0 through: sessionBits with count 4 would accept 0 besides 16, 20 and 24.
static const PrefsChoice kChoices[] = {
    {PREFS_FIELD(outputBufferSize), 7, {64, 128, 256, 512, 1024, 2048, 4096}},
    {PREFS_FIELD(inputBufferSize), 7, {64, 128, 256, 512, 1024, 2048, 4096}},
    {PREFS_FIELD(entryNamePosition), 8, {0, 1, 2, 3, 10, 11, 12, 13}},
    {PREFS_FIELD(sessionBits), 3, {16, 20, 24}},
    {PREFS_FIELD(meterPeakHold), 4, {1, 2, 20, 50}},
    {PREFS_FIELD(peakHoldRunning), 2, {0, 2}},
    {PREFS_FIELD(meterResponseStep), 3, {2, 4, 8}},
    {PREFS_FIELD(meterResponseBlock), 3, {4, 8, 16}},
    {PREFS_FIELD(timeSigDenominator), 4, {2, 4, 8, 16}},
    {PREFS_FIELD(comDataBits), 2, {7, 8}},
    {PREFS_FIELD(priorityClass), 3, {32, 128, 256}},
};

// Gives write access to the field at offset, which must come from PREFS_FIELD on an int32 member.
// The overload below reads the same field from a constant record.
static int32_t* IntAt(Preferences* p, uint16_t offset) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(p) + offset);
}
static int32_t IntAt(const Preferences& p, uint16_t offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&p) + offset, sizeof v);
  return v;
}

// Six level indexes (0-400), then six fader percents (0-100), each row
// strictly rising: the taper interpolates between neighbouring points.
static bool CustomTaperValid(const int32_t* t) {
  for (int i = 0; i < 6; i++) {
    // t[i] is a level and t[6 + i] its percent, so one pass checks both rows of the table.
    if (t[i] < 0 || t[i] > 400 || t[6 + i] < 0 || t[6 + i] > 100) return false;
    // Equal neighbours are refused as well as falling ones: levels 0, 176, 176 fail at i = 2. The
    // first point has no predecessor and is only checked against its limits.
    if (i > 0 && (t[i] <= t[i - 1] || t[6 + i] <= t[6 + i - 1])) return false;
  }
  return true;
}

// Repairs field by field, so one bad value costs only that setting and not the whole file.
// defaults must be a separate, complete record: if it were p itself, a bad value would be replaced
// by itself.
void SanitizePreferences(Preferences* p, const Preferences& defaults) {
  char* base = reinterpret_cast<char*>(p);
  // The last byte of each field is cleared whatever it holds. A text that filled its field loses
  // one character, and a shorter one is unchanged.
  for (const PrefsText& t : kTexts) base[t.offset + t.size - 1] = 0;
  for (int i = 0; i < 8; i++) {
    p->waveOutName[i][31] = p->waveInName[i][31] = 0;
    // Ids from -1 upwards pass and -5 is replaced. There is no upper limit here, as with the other
    // device ids in kRanges.
    if (p->waveOutId[i] < -1) p->waveOutId[i] = defaults.waveOutId[i];
    if (p->waveInId[i] < -1) p->waveInId[i] = defaults.waveInId[i];
  }
  for (const PrefsRange& r : kRanges) {
    int32_t v = *IntAt(p, r.offset);
    // A stored tempo of 10 lies below 20000 and becomes the default 120000, while 350000 is just
    // accepted.
    if (v < r.lo || v > r.hi) *IntAt(p, r.offset) = IntAt(defaults, r.offset);
  }
  for (const PrefsChoice& c : kChoices) {
    int32_t v = *IntAt(p, c.offset);
    bool found = false;
    for (int i = 0; i < c.count; i++) found = found || v == c.values[i];
    if (!found) *IntAt(p, c.offset) = IntAt(defaults, c.offset);
  }
  // The taper is replaced as a whole, since mixing points from two tables could break the rising
  // order.
  if (!CustomTaperValid(p->customTaper)) {
    // defaults.customTaper was copied from Working and need not be valid either, so the built-in
    // table is the last resort.
    const int32_t* fallback = CustomTaperValid(defaults.customTaper) ? defaults.customTaper : kDefaultCustomTaper;
    std::memcpy(p->customTaper, fallback, sizeof p->customTaper);
  }
}

// ---- Working copies -------------------------------------------------------

// The settings the preferences record and the working copies both hold,
// under the same names: copied one way when the preferences are taken up,
// the other way when they are saved.
template <typename From, typename To> static void CopySharedSettings(const From& f, To& t) {
  // Texts are limited by the destination's size, but the memcpy calls below take the destination's
  // size for both sides, so those arrays must have the same length in Preferences and
  // WorkingSettings. A setting added to both structures has to be added here too, or it is neither
  // applied on load nor written on save.
  CopyText(t.soundFileFolder, sizeof t.soundFileFolder, f.soundFileFolder);
  CopyText(t.newSoundFileFolder, sizeof t.newSoundFileFolder, f.newSoundFileFolder);
  CopyText(t.sessionFolder, sizeof t.sessionFolder, f.sessionFolder);
  CopyText(t.mixTemplateFolder, sizeof t.mixTemplateFolder, f.mixTemplateFolder);
  CopyText(t.shadesPath, sizeof t.shadesPath, f.shadesPath);
  CopyText(t.midiControlTemplatePath, sizeof t.midiControlTemplatePath, f.midiControlTemplatePath);
  CopyText(t.automationGalleryFolder, sizeof t.automationGalleryFolder, f.automationGalleryFolder);
  t.midiControlInActive = f.midiControlInActive;
  t.midiControlOutActive = f.midiControlOutActive;
  std::memcpy(t.midiControlInFilter, f.midiControlInFilter, sizeof t.midiControlInFilter);
  std::memcpy(t.midiControlOutFilter, f.midiControlOutFilter, sizeof t.midiControlOutFilter);
  t.sessionRate = f.sessionRate;
  t.sessionBits = f.sessionBits;
  t.ditherType = f.ditherType;
  t.muteSlope = f.muteSlope;
  t.faderSlope = f.faderSlope;
  t.panSlope = f.panSlope;
  t.peakDataInRam = f.peakDataInRam;
  t.regionAudioInRam = f.regionAudioInRam;
  t.soundFileOutputSlot = f.soundFileOutputSlot;
  t.edlUndoLevels = f.edlUndoLevels;
  t.mtWaveformDisplay = f.mtWaveformDisplay;
  t.fullMixerMeters = f.fullMixerMeters;
  t.explodedMixerMeters = f.explodedMixerMeters;
  t.meterPeakHold = f.meterPeakHold;
  t.peakHoldRunning = f.peakHoldRunning;
  t.meterResponse = f.meterResponse;
  t.meterResponseStep = f.meterResponseStep;
  t.meterResponseBlock = f.meterResponseBlock;
  t.faderTaper = f.faderTaper;
  std::memcpy(t.customTaper, f.customTaper, sizeof t.customTaper);
  t.soundFileFixedScroll = f.soundFileFixedScroll;
  t.syncAutoFormatDetect = f.syncAutoFormatDetect;
  t.syncTriggerRecordSrp = f.syncTriggerRecordSrp;
  t.mtcTriggerDelayFrames = f.mtcTriggerDelayFrames;
  t.mtcTriggerLatencyAdjust = f.mtcTriggerLatencyAdjust;
  t.mtcTriggerAdvanceSeconds = f.mtcTriggerAdvanceSeconds;
  t.syncAutoStopDetect = f.syncAutoStopDetect;
  std::memcpy(t.removeSilence, f.removeSilence, sizeof t.removeSilence);
  t.snapToGrid = f.snapToGrid;
  t.autoSnapInSelectMode = f.autoSnapInSelectMode;
  t.autoSnapWhenShifting = f.autoSnapWhenShifting;
  t.samplesGrid = f.samplesGrid;
  t.timeGridMs = f.timeGridMs;
  t.smpteGridFrames = f.smpteGridFrames;
  t.tempoGridTicks = f.tempoGridTicks;
  t.includeOrphanAutomation = f.includeOrphanAutomation;
  t.popupPosition = f.popupPosition;
  t.comBaudRate = f.comBaudRate;
  t.comDataBits = f.comDataBits;
  t.comStopBits = f.comStopBits;
  t.comParity = f.comParity;
  t.hotChannelColor = f.hotChannelColor;
  t.soloMode = f.soloMode;
  t.soloBusDevice = f.soloBusDevice;
  t.soloBusLevel = f.soloBusLevel;
}

// smpteRateCode, timeMode and controlTrackComPort are not carried over here. OpenPreferencesFile
// takes them from Prefs and applies them through their setters.
void CopyPreferencesToWorking() {
  CopySharedSettings(Prefs, Working);
  // Index 0 is the playback quality and 1 the build-mix quality. They go through the setter rather
  // than being assigned to Working with the shared settings.
  SetRateConversionQuality(0, Prefs.playRateConversionQuality);
  SetRateConversionQuality(1, Prefs.buildMixRateConversionQuality);
}

// The current session's tempo, time signature and ticks, where a new tempo
// map starts from; values out of their ranges (no map yet) leave the
// record's own.
static void SaveSessionTempoDefaults(Preferences* p) {
  // A start of -1 in the first entry means that the map holds nothing to take over. Each of the
  // three values is then judged alone, so a bad denominator does not keep a good tempo from being
  // saved.
  if (TempoMap.start[0] != -1) {
    const int32_t tempo = TempoMap.tempo[0], num = TempoMap.numerator[0], den = TempoMap.denominator[0];
    if (tempo >= kTempoMin && tempo <= kTempoMax) p->tempo = tempo;
    if (num >= 1 && num <= 16) p->timeSigNumerator = num;
    if (den == 2 || den == 4 || den == 8 || den == 16) p->timeSigDenominator = den;
  }
  const uint32_t ticks = CurrentTempoCursor.ticksPerQuarterX10;
  // Compared as unsigned: a value too large for int32 fails the upper limit instead of turning
  // negative, and the cast that follows cannot change the number.
  if (ticks >= (uint32_t)kTicksX10Min && ticks <= (uint32_t)kTicksX10Max) p->ticksPerQuarter = (int32_t)ticks;
}

// Only the settings named here and in CopySharedSettings are refreshed. Other fields, such as
// altPeakDataFolder or monitorConfiguration, are saved as they stand in Prefs.
void CopyWorkingToPreferences() {
  Preferences& p = Prefs;
  const WorkingSettings& w = Working;
  CopySharedSettings(w, p);
  p.playRateConversionQuality = w.playRateConversionQuality;
  p.buildMixRateConversionQuality = w.buildMixRateConversionQuality;
  // Current values rather than working copies.
  SaveSessionTempoDefaults(&p);
  p.timeMode = w.timeMode;
  p.smpteRateCode = w.smpteRateCode;
  // What is saved is the port open at this moment, not the one the last file asked for.
  p.controlTrackComPort = w.controlTrackComPortOpen;
}

// ---- Load -----------------------------------------------------------------


// The folder part of path, with its trailing backslash, and the name part.
static void SplitPath(const char* path, char folder[MAX_PATH], char name[MAX_PATH]) {
  const char* slash = std::strrchr(path, '\\');
  const char* slash2 = std::strrchr(path, '/');
  // Whichever separator comes last wins, so paths that mix both kinds are split correctly.
  if (slash2 && (!slash || slash2 > slash)) slash = slash2;
  // The separator stays with the folder: in "C:\Mix\a.prf" it is at index 6, cut is 7, and the
  // parts are "C:\Mix\" and "a.prf". Without a separator the folder is empty and the whole path is
  // the name.
  size_t cut = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  if (cut >= MAX_PATH) cut = 0;
  std::memcpy(folder, path, cut);
  folder[cut] = 0;
  CopyText(name, MAX_PATH, path + cut);
}

// Step 4: 0 read (bytes in buffer), 1 missing, 2 read error.
static int ReadPreferencesFile(const char* path, uint8_t* buffer, DWORD* bytesRead) {
  *bytesRead = 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A missing file is told apart because the load then uses the defaults without a warning.
    // Other failures, such as a file locked by another program, are reported to the user.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 2;
  }
  bool ok = true;
  // ReadFile may deliver less than was asked for, so reading goes on until the record is full or
  // the file ends. Bytes beyond kPrefsRecordBytes are left unread and are no error.
  while (*bytesRead < kPrefsRecordBytes) {
    DWORD got = 0;
    if (!ReadFile(file, buffer + *bytesRead, kPrefsRecordBytes - *bytesRead, &got, nullptr)) { ok = false; break; }
    if (got == 0) break;
    *bytesRead += got;
  }
  CloseHandle(file);
  return ok ? 0 : 2;
}

// A given path comes first, then the default file, then the dialog. kPrefsCancelled leaves Prefs
// and Working as they were; on every other result both have been replaced, by the file's values or
// by the defaults.
int LoadPreferences(const char* path, bool useDefault) {
  char chosen[MAX_PATH] = {};
  if (path && path[0]) {
    if (std::strlen(path) >= MAX_PATH) {
      ShowWarning("Trouble Reading File!", PrefsCalls.messageBox);
      return kPrefsCancelled;
    }
    CopyText(chosen, sizeof chosen, path);
    // Only a path handed in by the caller moves the dialogs' starting folder and suggested name
    // here; the default file and the dialog's own choice leave them alone.
    SplitPath(chosen, PrefsFolder, PrefsDialogName);
  } else if (useDefault) {
    DefaultPreferencesPath(chosen);
  } else {
    CopyText(DialogTitleText, sizeof DialogTitleText, "Open Preferences File");
    const char* folder = PrefsFolder[0] ? PrefsFolder : Shell.programFolder;
    if (!PrefsCalls.openFileDialog(PrefsDialogName[0] ? PrefsDialogName : nullptr, folder, kDialogFilterList, 1,
                                   ".prf", false, Shell.mainWindow, true))
      return kPrefsCancelled;
    CopyText(chosen, sizeof chosen, DialogOpenFileName);
  }
  CopyText(PrefsFilePath, sizeof PrefsFilePath, chosen);

  // Kept apart from Prefs because SanitizePreferences needs the untouched values after the file
  // has been copied over Prefs.
  Preferences defaults;
  SetPreferencesDefaults(&defaults);
  Prefs = defaults;

  uint8_t local[kPrefsRecordBytes];
  // The first shared work buffer is overwritten when it exists, so it must not hold anything still
  // needed when preferences are loaded.
  uint8_t* buffer = Shell.largeWorkBuffers[0] ? static_cast<uint8_t*>(Shell.largeWorkBuffers[0]) : local;
  DWORD bytesRead = 0;
  // Stays in force when the file is missing, unreadable or too old; only an accepted file turns it
  // into kPrefsLoaded.
  int result = kPrefsDefaults;
  // An empty path, from a default path that did not fit, is handled like a read error so that the
  // user gets a warning.
  int read = chosen[0] ? ReadPreferencesFile(chosen, buffer, &bytesRead) : 2;
  if (read == 2) {
    ShowWarning("Trouble Reading File!", PrefsCalls.messageBox);
  } else if (read == 0) {
    // The length is tested first because in a file that ends before the version word those buffer
    // bytes were never read.
    if (bytesRead >= kPrefsVersionEnd && ReadLeInt32(buffer + offsetof(Preferences, version)) > 9) {
      // Only the bytes that were read are copied. With a file of 2,000 bytes, fields from offset
      // 2,000 onwards keep the defaults set above; a field cut in the middle gets bytes from both,
      // which is one more reason to check afterwards.
      std::memcpy(&Prefs, buffer, bytesRead);
      SanitizePreferences(&Prefs, defaults);
      result = kPrefsLoaded;
    } else {
      ShowWarning("Preferences File Is Outdated!\nPlease Reset Preferences and Re-Save.", PrefsCalls.messageBox);
    }
  }

  // Runs for failed reads too, so that Working matches the defaults now in Prefs.
  CopyPreferencesToWorking();
  // An override this machine cannot show (a file from another machine, or
  // edited) is not taken.
  if (Prefs.resolutionOverride && !ResolutionAcceptable(Prefs.overrideWidth, Prefs.overrideHeight))
    Prefs.resolutionOverride = 0;
  // Without an accepted override the screen size is not touched, so a size set by an earlier load
  // stays.
  if (Prefs.resolutionOverride) {
    Shell.screen.width = Prefs.overrideWidth;
    Shell.screen.height = Prefs.overrideHeight;
  }
  return result;
}

// Form for a bare file name, looked up in the configuration folder; null or empty means the
// default file. The outcome is not returned, and failures show up only as warnings.
void LoadPreferences(const char* name) {
  if (!name || !name[0]) {
    LoadPreferences(nullptr, true);
    return;
  }
  // Twice MAX_PATH, so that a joined path that is too long can be recognised by its length.
  char path[MAX_PATH * 2];
  std::snprintf(path, sizeof path, "%s%s", Shell.configurationFolder, name);
  if (std::strlen(path) >= MAX_PATH) {
    // A name that does not fit is not read cut short: defaults, with the warning.
    ShowWarning("Trouble Reading File!", PrefsCalls.messageBox);
    Preferences defaults;
    SetPreferencesDefaults(&defaults);
    Prefs = defaults;
    CopyPreferencesToWorking();
    return;
  }
  LoadPreferences(path, false);
}

// ---- Save -----------------------------------------------------------------

int SavePreferences(bool asDefault) {
  char path[MAX_PATH] = {};
  if (asDefault) {
    if (PrefsCalls.messageBox(Shell.mainWindow, "Save Current Preference Settings As The Default?", "NOTICE!",
                              MB_ICONQUESTION, kMbOkCancel, -1, -1) != kMbResultOk)
      return 1;
    DefaultPreferencesPath(path);
  } else {
    CopyText(DialogTitleText, sizeof DialogTitleText, "Save Preferences File");
    const char* folder = PrefsFolder[0] ? PrefsFolder : Shell.programFolder;
    if (!PrefsCalls.saveFileDialog(PrefsDialogName[0] ? PrefsDialogName : nullptr, folder, kDialogFilterList, 1,
                                   ".prf", true, Shell.mainWindow, true, -1, -1))
      return 1;
    CopyText(path, sizeof path, DialogSaveFileName);
    char name[MAX_PATH];
    SplitPath(path, PrefsFolder, name);
  }

  CopyWorkingToPreferences();
  // Clears these areas so that bytes taken over from a loaded file are not passed on to the new
  // one.
  std::memset(Prefs.reservedCec, 0, sizeof Prefs.reservedCec);
  std::memset(Prefs.reservedD14, 0, sizeof Prefs.reservedD14);
  std::memcpy(Prefs.magic, kPrefsMagic, sizeof Prefs.magic);
  Prefs.version = kPrefsVersion;
  std::memcpy(Prefs.endMarker, kPrefsEndMarker, sizeof Prefs.endMarker);

  // Written beside the old file and then moved over it: a failed write
  // leaves the user's previous preferences in place.
  char fresh[MAX_PATH + 8] = {};
  // The name is made in the target's own folder, for example "Kelvarion.prf.new". The 8 extra
  // bytes leave room for the suffix after the longest path. An empty path leaves fresh empty and
  // ends in the creation warning below.
  if (path[0]) std::snprintf(fresh, sizeof fresh, "%s.new", path);
  HANDLE file = fresh[0] ? CreateFileA(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr)
                         : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText, PrefsCalls.messageBox);
    return 2;
  }
  uint8_t local[kPrefsFileBytes];
  uint8_t* buffer = Shell.largeWorkBuffers[0] ? static_cast<uint8_t*>(Shell.largeWorkBuffers[0]) : local;
  std::memcpy(buffer, &Prefs, kPrefsFileBytes);
  DWORD written = 0;
  // A successful call that wrote fewer bytes also counts as a failure, or a cut-off file would
  // replace the good one.
  const bool wrote = PrefsCalls.writeFile(file, buffer, kPrefsFileBytes, &written, nullptr) && written == kPrefsFileBytes;
  // Must come before the replacement: the file was opened without sharing, so it could not be
  // moved while this handle is open. A failed close is treated like a failed write.
  const bool closed = CloseHandle(file) != 0;
  // The tests stop at the first failure, so the old file is only replaced by a completely written
  // one. In each failing case the new file is removed.
  if (!wrote || !closed || !ReplaceWithFreshFile(fresh, path)) {
    DeleteFileA(fresh);
    ShowWarning(wrote && closed ? kTroubleCreatingText : "Trouble Writing File!", PrefsCalls.messageBox);
    return 2;
  }
  return 0;
}

// Deletes only the file; the settings in memory stay in force. The next default load finds no file
// and takes the defaults silently. The result is 0 once the user agrees, even if there was nothing
// to delete.
int ClearDefaultPreferences() {
  if (PrefsCalls.messageBox(Shell.mainWindow, "Clear The Default Preference File?", "NOTICE!", MB_ICONQUESTION,
                            kMbOkCancel, -1, -1) != kMbResultOk)
    return 1;
  char path[MAX_PATH];
  DefaultPreferencesPath(path);
  if (path[0]) DeleteFileA(path);
  return 0;
}

// ---- Open (menu) ----------------------------------------------------------

void OpenPreferencesFile() {
  // Paused for the whole change of settings and devices. Each way out of this function has to
  // resume it, including the early return when the session is not closed.
  PauseRamPreloadThread();
  if (CloseSession(0, 1, 1) != 0) {
    ResumeRamPreloadThread();
    return;
  }
  // Midi-Control goes off while the devices are rebuilt; a cancelled dialog
  // keeps the current settings, so the active flags come back with them.
  int32_t wasInActive = Working.midiControlInActive, wasOutActive = Working.midiControlOutActive;
  Working.midiControlInActive = Working.midiControlOutActive = 0;
  CloseMidiDevices();
  ReleaseSyncDevices();
  StopAsioDriver();

  // After a cancel the following steps run with the current settings: the
  // frame rate, time mode and serial port in use, not the ones last loaded.
  int32_t rateCode, timeMode, port;
  // Only a cancel restores the flags. A file that cannot be read takes the other branch, because
  // the load has then already put the defaults into Prefs and Working.
  if (LoadPreferences(nullptr, false) == kPrefsCancelled) {
    Working.midiControlInActive = wasInActive;
    Working.midiControlOutActive = wasOutActive;
    rateCode = Working.smpteRateCode;
    timeMode = Working.timeMode;
    port = Working.controlTrackComPortOpen;
  } else {
    rateCode = Prefs.smpteRateCode;
    timeMode = Prefs.timeMode;
    port = Prefs.controlTrackComPort;
  }

  // By now the Midi-Control flags have their final values, from the file or restored, so the
  // devices closed above are reopened with the settings that will stay in force.
  SetSmpteFrameRate(rateCode);
  SetTimeMode(timeMode);
  CheckWaveDeviceNames();
  ReallocOutputWorkBuffers();
  OpenMidiDevices();
  InitSyncDevices();
  RefreshMenuChecks();
  ShowHotChannelColor();
  DrawMultiTrackTitle(0);
  StartAsioDriver();

  if (Working.midiControlTemplatePath[0]) OpenMidiControlTemplate(Working.midiControlTemplatePath);
  // Opening the serial port toggles it: only a port other than the one open
  // now is opened, so that the open port is not closed by its own setting.
  if ((port == 1 || port == 2) && port != Working.controlTrackComPortOpen) OpenControlTrackComPort(port);
  SetProcessPriorityClass(Prefs.priorityClass, true);
  ResumeRamPreloadThread();
}

// The working copy of the Shades path ("" default skin); the skin sets it on
// every Shades change, saving the preferences writes it.
const char* PreferencesShadesPath() { return Working.shadesPath; }
void SetPreferencesShadesPath(const char* path) {
  // strncpy writes no terminator when the path fills the space, hence the explicit zero on the
  // next line. Null is stored as an empty string.
  std::strncpy(Working.shadesPath, path ? path : "", sizeof Working.shadesPath - 1);
  Working.shadesPath[sizeof Working.shadesPath - 1] = 0;
}
