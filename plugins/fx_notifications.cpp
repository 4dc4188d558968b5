// Use counts and the active plug-in list (FxActiveListLock), the broadcasts
// of host changes to the plug-ins in use, the tempo-map hand-over and the
// block-length-change indicator of the main title bar.
#include <cstdio>
#include <cstring>
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/skin.h"
#include "shell/shell_state.h"
#include "session/tempo_map.h"
#include "engine/engine_services.h"

namespace {
// References held on each plug-in number, one for each AddFxPlugInReference not yet dropped. A
// plug-in stands in FxActiveList while its count is above zero; counts and list change together
// under FxActiveListLock.
int32_t UseCount[kFxMaxPlugIns];
// -1 means that no block-length change is pending. Otherwise this and LengthChangerChannel belong
// together and are set and cleared as a pair.
FxPlugInNumber LengthChanger = -1;
int32_t LengthChangerChannel = -1;

bool Listed(FxPlugInNumber p) { return p >= 0 && p < kFxMaxPlugIns; }

// Calls f for each active plug-in, in list order.
template <typename F> void ForEachActive(F f) {
  const int limit = FxPlugInList.count < kFxMaxPlugIns ? FxPlugInList.count : kFxMaxPlugIns;
  // The -1 entry ends the list; the limit only bounds the walk. A plug-in comes up once here
  // however many instances it has.
  for (int i = 0; i < limit && i < kFxMaxPlugIns && FxActiveList[i] != -1; i++) f(FxActiveList[i]);
}

// The channel automation broadcasts: every active plug-in (c = -1) or the
// plug-ins of the channel's patches, each with its slot's instance.
template <typename F> void ForChannelPlugIns(int c, F f) {
  // A broadcast to all names no instance or channel, so f gets -1 for both.
  if (c == -1) {
    ForEachActive([&](FxPlugInNumber p) { f(p, -1, -1); });
    return;
  }
  if (c < 0 || c > 37) return;
  auto walk = [&](int kind, int patch) {
    FxPatchView v = FxPatchOf(kind, patch);
    // The first -1 ends the patch, so plug-ins must fill its slots without gaps. A missing plug-in
    // is passed over but does not end the walk. A plug-in in two slots is called twice, once for
    // each instance.
    for (int i = 0; i < kFxSlotsPerPatch && v.plugIn[i] != -1; i++)
      if (!IsMissingFxPlugIn(v.plugIn[i])) f(v.plugIn[i], v.instance[i], c);
  };
  walk(kFxPrePatch, c);
  walk(kFxPostPatch, c);
  // Only output tracks have an F-Res patch, numbered from the first output: channel 30 has patch 0
  // and channel 37 has patch 7.
  if (c >= kFirstOutputTrack) walk(kFxFResPatch, c - kFirstOutputTrack);
}

void RepaintTitleBar() {
  if (Shell.mainWindow) InvalidateRect(Shell.mainWindow, nullptr, FALSE);
}

// The tempo map into the first work buffer, nine words per entry up to and
// including the end entry; +12 the count and +44 the address.
bool HandOverTempoMap() {
  auto* out = static_cast<int32_t*>(Shell.largeWorkBuffers[0]);
  if (!out || !FxBlockAddress(out)) return false;   // no code 19 with an address cut short
  int n = 0;
  while (n < kTempoMapSlots) {
    // Entry n starts at word 9n, so entry 2 fills words 18 to 26.
    int32_t* r = out + n * 9;
    r[0] = TempoMap.start[n]; r[1] = TempoMap.measure[n]; r[2] = TempoMap.beat[n];
    r[3] = TempoMap.tick[n]; r[4] = TempoMap.tempo[n]; r[5] = TempoMap.numerator[n];
    r[6] = TempoMap.denominator[n]; r[7] = TempoMap.measureOffset[n]; r[8] = TempoMap.renumber[n];
    n++;
    // The test comes after the copy and the count, so the end entry is included: two tempo entries
    // and the end entry give a count of 3.
    if (r[0] == -1) break;
  }
  FxArg(kFxArgCount) = n;
  FxArg(kFxArgAddress) = static_cast<int32_t>(FxBlockAddress(out));
  return true;
}
}  // namespace

// Forgets all references at once. ClearAllFxPatches relies on this, as it destroys the instances
// without dropping their references one by one.
void ResetFxActiveList() {
  EnterFxHostLock(&FxActiveListLock);
  std::memset(UseCount, 0, sizeof UseCount);
  FxActiveList[0] = -1;
  FxActiveListLength = 0;
  LeaveLock(FxActiveListLock);
}

// Lists the plug-ins in ascending number, while AddFxPlugInReference appends in order of first
// use. A list of 7, 2, 5 thus becomes 2, 7 when 5 goes out of use. DropFxPlugInReference calls
// this with the lock already held, so the lock must allow its owner to enter it again.
void RebuildFxActiveList() {
  EnterFxHostLock(&FxActiveListLock);
  int n = 0;
  for (int p = 0; p < kFxMaxPlugIns; p++)
    if (UseCount[p] > 0) FxActiveList[n++] = p;
  // With every plug-in in use n equals kFxMaxPlugIns, so the array needs one entry more than that
  // for the -1.
  FxActiveList[n] = -1;
  FxActiveListLength = n;
  LeaveLock(FxActiveListLock);
}

void AddFxPlugInReference(FxPlugInNumber p) {
  if (!Listed(p)) return;
  EnterFxHostLock(&FxActiveListLock);
  // Only the step from 0 to 1 appends; later references just raise the count, which keeps the list
  // free of duplicates.
  if (UseCount[p]++ == 0 && FxActiveListLength < kFxMaxPlugIns) {
    FxActiveList[FxActiveListLength++] = p;
    FxActiveList[FxActiveListLength] = -1;
  }
  LeaveLock(FxActiveListLock);
}

void DropFxPlugInReference(FxPlugInNumber p) {
  // The patch edits pass whatever number a slot held, so a missing plug-in's number arrives here
  // too and is ignored.
  if (!Listed(p)) return;
  EnterFxHostLock(&FxActiveListLock);
  // A drop at zero changes nothing, so the count cannot go negative. The list is rebuilt only when
  // the last reference goes.
  if (UseCount[p] > 0 && --UseCount[p] == 0) RebuildFxActiveList();
  LeaveLock(FxActiveListLock);
}

void NotifyFxHotTrackChanged(int channel) { ForEachActive([&](FxPlugInNumber p) { FxPlugInHotTrackChanged(p, channel); }); }
void NotifyFxSampleRateChanged(int rate) {
  // The host block is written before the calls, so a plug-in that reads it during the call finds
  // the new rate. Without a block the plug-ins are still told.
  if (FxHost->constant31 == 31) FxHost->sampleRate = rate;
  ForEachActive([&](FxPlugInNumber p) { FxPlugInSampleRateChanged(p, rate); });
  NotifyMidiModuleSampleRate(rate);
}
void NotifyFxBitResolutionChanged(int bits) {
  if (FxHost->constant31 == 31) FxHost->bitResolution = bits;
  ForEachActive([&](FxPlugInNumber p) { FxPlugInBitResolutionChanged(p, bits); });
}
void NotifyFxHostWindowsDisabled() {
  ForEachActive([](FxPlugInNumber p) { FxPlugInWindowsDisabled(p); });
  NotifyMidiModuleWindowsDisabled();
}
void NotifyFxHostWindowsEnabled() {
  ForEachActive([](FxPlugInNumber p) { FxPlugInWindowsEnabled(p); });
  NotifyMidiModuleWindowsEnabled();
}

void NotifyFxSyncSettingsChanged() {
  if (FxHost->constant31 != 31) return;   // before the block exists
  // Refreshed first, so that the plug-ins find the current settings in the block when they are
  // called.
  RefreshFxHostBlock(2);
  ForEachActive([](FxPlugInNumber p) { FxPlugInSyncChanged(p); });
  NotifyMidiModuleSync();
}

void NotifyFxTempoChanged(int onlyIfChanged) {
  if (FxHost->constant31 != 31 || TempoMapRebuild) return;
  const TempoCursor& t = CurrentTempoCursor;
  // The host block serves as the record of the last tempo announced: if all four values still
  // match it, nothing is sent. With onlyIfChanged zero the plug-ins are told regardless.
  if (onlyIfChanged && FxHost->tempo == (int32_t)t.tempo && FxHost->signatureNumerator == (int32_t)t.numerator &&
      FxHost->signatureDenominator == (int32_t)t.denominator && FxHost->ticksPerQuarterX10 == (int32_t)t.ticksPerQuarterX10)
    return;
  RefreshFxHostBlock(4);
  ForEachActive([](FxPlugInNumber p) { FxPlugInTempoChanged(p); });
  NotifyMidiModuleTempo();
}

void NotifyFxTempoMapChanged() {
  if (FxHost->constant31 != 31 || TempoMapRebuild) return;
  // Held from filling the buffer to the last call, because the work buffer and the argument words
  // are shared and must stay intact until each receiver has read them.
  EnterFxHostLock(&FxDispatchLock);
  if (HandOverTempoMap()) {
    // The plug-ins may reuse the argument words; each gets the map's words again.
    const int32_t count = FxArg(kFxArgCount), address = FxArg(kFxArgAddress);
    ForEachActive([&](FxPlugInNumber p) {
      FxArg(kFxArgCount) = count;
      FxArg(kFxArgAddress) = address;
      FxPlugInTempoMapChanged(p);
    });
    // The last plug-in called may have changed the words as well, so they are restored before the
    // MIDI module's turn.
    FxArg(kFxArgCount) = count;
    FxArg(kFxArgAddress) = address;
    NotifyMidiModuleTempoMap();
  }
  LeaveLock(FxDispatchLock);
}

// Gives the map to one plug-in, which need not be in the active list yet.
void SendFxTempoMap(FxPlugInNumber p) {
  if (FxHost->constant31 != 31 || !Listed(p)) return;
  EnterFxHostLock(&FxDispatchLock);
  if (HandOverTempoMap()) FxPlugInTempoMapChanged(p);
  LeaveLock(FxDispatchLock);
}

void NotifyFxChannelAutomationReset(int c) { ForChannelPlugIns(c, FxPlugInResetAutomation); }
void RedrawFxChannelAutomation(int c) { ForChannelPlugIns(c, FxPlugInRedrawChannelAutomation); }
void RedrawFxInstanceAutomation(int c) { ForChannelPlugIns(c, FxPlugInRedrawInstanceAutomation); }

void FlagBufferLengthPlugIn(FxPlugInNumber p, int channel) {
  // The first plug-in to report keeps the indicator; later reports are ignored until
  // ClearBufferLengthPlugInFlag runs.
  if (LengthChanger != -1) return;
  LengthChangerChannel = channel;
  LengthChanger = p;
  BufferLengthPlugIn = p;
  RepaintTitleBar();
}

int PendingBufferLengthPlugIn() { return LengthChanger; }

// Returns the plug-in that was flagged, or -1 without a repaint when none was.
int ClearBufferLengthPlugInFlag() {
  if (LengthChanger == -1) return -1;
  int was = LengthChanger;
  LengthChanger = LengthChangerChannel = -1;
  BufferLengthPlugIn = -1;
  RepaintTitleBar();
  return was;
}

void ShowBufferLengthPlugInPopup() {
  const FxPlugInNumber p = LengthChanger;
  if (!Listed(p)) return;
  const int c = LengthChangerChannel;
  // Each group of channels is numbered from 1: channel 0 reads Input Chan 01, channel 25 Return
  // Chan 02 and channel 31 Output Chan 02.
  if (c < kFirstRtnTrack) snprintf(PopupPrompt, sizeof PopupPrompt, "PlugIn - %s\nInput Chan %02u", FxPlugInList.name[p], (unsigned)(c + 1));
  else if (c < kFirstOutputTrack) snprintf(PopupPrompt, sizeof PopupPrompt, "PlugIn - %s\nReturn Chan %02u", FxPlugInList.name[p], (unsigned)(c - 24 + 1));
  else snprintf(PopupPrompt, sizeof PopupPrompt, "PlugIn - %s\nOutput Chan %02u", FxPlugInList.name[p], (unsigned)(c - 30 + 1));
  PopupTitle[0] = 0;
  RECT r = SkinMetrics.bufferChangeRegion;
  ShowMessagePopup(r.left + 20, r.top + 50, 300, 64, 1500, -1);
  FlushMouseMessages();
  FlushKeyboardMessages();
}
