// The control surface's input side: the matcher that walks the Midi-Control
// input ring against the user's input table, and the input actions 0-12
// (mixer values, toggles, solos, relative encoders, jog, bank, page, strip
// and track steps, zoom); action 13 is the surface command of
// mixer/surface_commands.cpp. Also the surface state helpers both sides use.
//
// Threads: ProcessMidiControlIn and the actions run on MidiControlInThread.
// The mixer values go through the setter and its change protocol there (as
// the drag follower's do); what the surface asks of the MultiTrack and the
// mixer views (locates, the strip that follows the bank, zoom) is posted to
// the main window and run by RunRemoteCommand on the user-interface thread.
#include "mixer/control_surface.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/midi_devices.h"
#include "mixer/fader_taper.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "mixer/strip_order_and_solo.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

// ---------------------------------------------------------------------------
// Surface state helpers

int SurfaceBankWidthOfTable() {
  const MidiCtrlInRecord& first = SurfaceInTable[0];
  const int32_t w = first.byteCount == -1 ? 1 : first.addBank;
  return std::clamp<int32_t>(w, 1, kMixerChannelCount);
}

void ClearSurfaceTables() {
  std::memset(SurfaceInTable, 0, sizeof SurfaceInTable);
  SurfaceInTable[0].byteCount = -1;
  {
    LockGuard guard(ControllerOutLock);
    std::memset(SurfaceOutTable, 0, sizeof SurfaceOutTable);
    SurfaceOutTable[0].templateLength = -1;
  }
  ControllerSurface.bankWidth = SurfaceBankWidthOfTable();
}

int SurfaceSpecialStrip(int32_t address) {
  if (address == kSurfaceCurrentStrip) return CurrentMixerStrip;
  if (address == kSurfaceFirstRtnStrip) return GetMixerStripOfChannel(kFirstRtnTrack);
  if (address == kSurfaceFirstOutputStrip) return GetMixerStripOfChannel(kFirstOutputTrack);
  return -1;
}

int32_t SurfaceConditionValue(int index, bool forOutput) {
  const SurfaceStateRecord& s = SurfaceState;
  switch (index) {
    case 0: return MixerTransportRunning() ? 1 : 0;
    case 1: return s.page;
    case 2: return s.wholeBankStep;
    case 3: return SoloWriteThrough;
    case 4: return forOutput ? CurrentMixerStrip - ControllerSurface.bankOffset : CurrentMixerStrip;
    case 5: return s.latchA;
    case 6: return s.latchB;
    case 7: return Shell.popupMenuActive.load() ? 1 : 0;
    case 8: return s.selectModeFromSurface;
    case 9: return s.automationSourceRow;
    case 10: return Prefs.returnToStart;
    case 11: return SurfaceRecordViewOpen() ? 1 : 0;
    default: return 0;
  }
}

bool SurfaceConditionHolds(int32_t variable, int32_t compareValue, int32_t compareMaximum, bool forOutput) {
  if (variable == -1) return true;
  if (variable < 0 || variable > 11) return false;   // a mapping fault: the record never applies
  const int32_t v = SurfaceConditionValue(variable, forOutput);
  if (compareMaximum == -9) return v != compareValue;
  return (uint32_t)v >= (uint32_t)compareValue && (uint32_t)v <= (uint32_t)compareMaximum;
}

void SetSurfaceModifier(int n, int on) {
  if (n < 0 || n > 2) return;
  SurfaceState.modifier[n] = on ? 1 : 0;
  QueueControllerOut(0, 0, kSurfaceModifier1 + n, SurfaceState.modifier[n]);
}

void ClearSurfaceModifiers() {
  for (int n = 0; n < 3; n++) SetSurfaceModifier(n, 0);
}

bool SurfaceSelectorPasses(const MidiCtrlInRecord& r) {
  if (r.selectorValue == -1) return true;
  if (r.selectorChannel < 0 || r.selectorChannel > 15) return false;
  return MidiDevices.controller98[r.selectorChannel] == r.selectorValue;
}

bool SurfaceViewPasses(const MidiCtrlInRecord& r) {
  const HWND f = Shell.focusedView;
  switch (r.channelType) {
    case 100: return f && f == Views.multiTrack;
    case 101: return f && f == Views.fullMixer;
    case 102: return f && f == Views.zoomMixer;
    case 103: return f && f == Views.wideMixer;
    case 104: return f && (f == Views.fullMixer || f == Views.zoomMixer || f == Views.wideMixer);
    case 105: return f && f == Views.controlTrack;
    default: return true;
  }
}

int32_t SurfaceCapturedValue() {
  const SurfaceStateRecord& s = SurfaceState;
  if (s.capturedLow == -1) return -1;
  return s.capturedHigh == -1 ? s.capturedLow : s.capturedLow + 128 * s.capturedHigh;
}

bool SurfaceRecordViewOpen() { return Views.record && IsWindowVisible(Views.record); }

bool PostSurfaceCommand(int command, LPARAM argument, bool endStepAfter, WPARAM flags) {
  const WPARAM w = (WPARAM)command | (endStepAfter ? kSurfaceEndStepAfter : 0) | flags;
  return Shell.mainWindow && PostMessageA(Shell.mainWindow, kMsgRemoteCommand, w, argument);
}

namespace {

// ---------------------------------------------------------------------------
// The matcher

// Messages are three bytes in the ring: a pattern of n bytes takes the
// whole messages it starts.
constexpr uint32_t kMessageBytes = 3;

uint32_t RingUsed(uint32_t read, uint32_t write) {
  return write >= read ? write - read : write + kMidiControlRingBytes - read;
}

uint8_t RingByte(uint32_t read, int i) { return MidiDevices.controlRing[(read + (uint32_t)i) % kMidiControlRingBytes]; }

// The record's message bytes against the ring from read; captures and
// modifier codes as the record asks. keep: -19 leaves the bytes in the ring.
bool MatchRecord(const MidiCtrlInRecord& r, uint32_t read, bool* keep) {
  SurfaceStateRecord& s = SurfaceState;
  int32_t low = -1, high = -1;
  for (int b = 0; b < r.byteCount; b++) {
    const int32_t code = r.codes[b];
    const uint8_t byte = RingByte(read, b);
    if (code >= 0) {
      if (code != byte) return false;
    } else if (code == -2) {
      low = byte;
    } else if (code == -3) {
      high = byte;
    } else if (code == -4) {
      low = byte >= 64 ? byte - 64 : byte + 64;
    }
  }
  bool clearAfter = false, skipOnce = false;
  *keep = false;
  for (int k = r.byteCount; k < kSurfaceInCodes; k++) {
    const int32_t code = r.codes[k];
    if (code == -1) break;
    switch (code) {
      case -5: case -6: case -7:
        if (!s.modifier[-5 - code]) return false;
        break;
      case -15: case -16: case -17:
        if (s.modifier[-15 - code]) return false;
        break;
      case -11: case -12: case -13: SetSurfaceModifier(-11 - code, 1); break;
      case -8: clearAfter = true; break;
      case -10: skipOnce = true; break;
      case -14:
        if (!ModalPopupActive.load()) return false;
        break;
      case -18:
        if (MtMarkedArea.markIn == MtMarkedArea.markOut) return false;
        break;
      case -19: *keep = true; break;
      default: break;
    }
  }
  s.capturedLow = low;
  s.capturedHigh = high;
  s.clearAfter = clearAfter ? 1 : 0;
  s.skipOnce = skipOnce ? 1 : 0;
  return true;
}

void RunInputAction(int action);

}  // namespace

void ProcessMidiControlIn() {
  MidiDeviceSet& m = MidiDevices;
  if (!m.controlRing) return;
  SurfaceStateRecord& s = SurfaceState;
  for (;;) {
    // Note triggers and selector values that reach the head of the ring
    // between surface messages are the Control Track's and the selectors'.
    DrainMidiNoteTriggers();
    const uint32_t read = m.ringRead.load(), write = m.ringWrite.load();
    if (read == write) return;
    const uint32_t available = RingUsed(read, write);
    bool allFit = true, consumed = false;
    for (int i = 0; i < kSurfaceInRecords; i++) {
      const MidiCtrlInRecord& r = SurfaceInTable[i];
      if (r.byteCount == -1) break;
      if (r.byteCount <= 0 || r.byteCount > kSurfaceInCodes) continue;
      const uint32_t taken = (uint32_t)(r.byteCount + kMessageBytes - 1) / kMessageBytes * kMessageBytes;
      if (taken > available) {
        allFit = false;
        continue;
      }
      if (!SurfaceConditionHolds(r.conditionVariable, r.compareValue, r.compareMaximum, false)) continue;
      bool keep = false;
      if (!MatchRecord(r, read, &keep)) continue;
      s.current = r;
      s.actionRan = 0;
      RunInputAction(r.action);
      if (!keep && s.actionRan) {
        m.ringRead.store((read + taken) % kMidiControlRingBytes);
        consumed = true;
        break;
      }
    }
    if (consumed) continue;
    if (!allFit) return;   // a longer pattern may still arrive
    m.ringRead.store((read + kMessageBytes) % kMidiControlRingBytes);
  }
}

namespace {

// ---------------------------------------------------------------------------
// Input actions

// The addressed strip of actions 0-3 and 10, or -1.
int AddressedStrip(const MidiCtrlInRecord& r) {
  const int32_t a = r.stripAddress;
  if (a == kSurfaceCurrentStrip) return CurrentMixerStrip >= 0 && CurrentMixerStrip < kMixerChannelCount ? CurrentMixerStrip : -1;
  int strip;
  if (a == kSurfaceFirstRtnStrip || a == kSurfaceFirstOutputStrip) strip = SurfaceSpecialStrip(a);
  else if (a >= 0 && a < kMixerChannelCount) strip = a;
  else return -1;
  if (strip < 0) return -1;
  if (r.addBank) strip += ControllerSurface.bankOffset;
  return std::clamp(strip, 0, kMixerChannelCount - 1);
}

// The channel a parameter action acts on, or -1 when the record does not
// apply (an unknown strip or parameter, or a channel of another type).
int AddressedChannel(const MidiCtrlInRecord& r) {
  const int strip = AddressedStrip(r);
  if (strip < 0) return -1;
  const int channel = MixerStripOrder[strip];
  if (channel < 0 || channel >= kMixerChannelCount) return -1;
  if (MixerChannelTypeOfChannel(channel) != r.channelType) return -1;
  if (r.parameter < 0 || r.parameter >= kMixerParamCount) return -1;
  return channel;
}

// The record's range, kept within the parameter's own: a mapping never
// stores a value the console cannot hold.
void RecordRange(const MidiCtrlInRecord& r, int channel, int32_t* minimum, int32_t* maximum) {
  const int type = MixerChannelTypeOfChannel(channel);
  const int32_t lo = MixerParamRange.minimum[type][r.parameter], hi = MixerParamRange.maximum[type][r.parameter];
  *minimum = std::clamp(r.minimum, lo, hi);
  *maximum = std::clamp(ControllerRangeMaximum(r.maximum), *minimum, hi);
}

ControllerMapping MappingOf(const MidiCtrlInRecord& r, int channel) {
  return {MixerChannelTypeOfChannel(channel), r.parameter, r.minimum, r.maximum, r.controllerMinimum,
          r.controllerMaximum};
}

// The change protocol of a surface change: the setter, the repaint in the
// four views, the echo and the automation entry (live while the transport
// runs); no modified flag and no group move.
void ApplySurfaceChange(const MidiCtrlInRecord& r, int channel, int32_t value, int32_t minimum, int32_t maximum) {
  MixerControlChange c = {};
  c.channel = channel;
  c.parameter = r.parameter;
  c.value = value;
  c.minimum = minimum;
  c.maximum = maximum;
  c.linked[0] = c.linked[1] = -1;
  c.source = kChangeFromController;
  c.echo = r.echo ? 1 : 0;
  c.group = nullptr;
  c.drag = 1;
  ApplyMixerControlToStrip(c, channel, value, 0);
}

bool FaderFiltered(int channel, int parameter) {
  return Working.midiControlInFilter[0] && parameter == MixerFaderParameter(channel);
}

void MidiSetParameterAbsolute() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r)) return;
  const int channel = AddressedChannel(r);
  if (channel < 0 || FaderFiltered(channel, r.parameter)) return;
  const int32_t c = SurfaceCapturedValue();
  if (c == -1) return;
  int32_t lo, hi;
  RecordRange(r, channel, &lo, &hi);
  const int32_t v = std::clamp(ControllerValueToParameter(MappingOf(r, channel), c), lo, hi);
  ApplySurfaceChange(r, channel, v, lo, hi);
  SurfaceState.actionRan = 1;
}

void MidiSetSwitchParameter();

void MidiToggleParameter() {
  SurfaceStateRecord& s = SurfaceState;
  const MidiCtrlInRecord& r = s.current;
  if (!SurfaceSelectorPasses(r)) return;
  const int channel = AddressedChannel(r);
  if (channel < 0) return;
  const int type = MixerChannelTypeOfChannel(channel);
  if (Working.midiControlInFilter[1] && ((type == kMixerInput && r.parameter == kInMute) ||
                                         (type == kMixerRtn && r.parameter == kRtnMute)))
    return;
  s.currentType = type;
  int32_t lo, hi;
  RecordRange(r, channel, &lo, &hi);
  const int32_t old = MixerParams.live[channel][r.parameter];
  const int32_t c = SurfaceCapturedValue();
  const int32_t v = c == -1 ? (old == lo ? hi : lo) : (c == r.controllerMinimum ? lo : hi);
  ApplySurfaceChange(r, channel, v, lo, hi);
  s.actionRan = 1;
  if (type == kMixerInput && r.parameter == kInKeyListen) {
    // The key listen solos the channel: the solo toggles from the listen's old state.
    s.current.parameter = kInSolo;
    MixerParams.live[channel][kInSolo] = old;
    MidiSetSwitchParameter();
  }
  if (s.clearAfter) ClearSurfaceModifiers();
}

void MidiSetSwitchParameter() {
  SurfaceStateRecord& s = SurfaceState;
  const MidiCtrlInRecord& r = s.current;
  if (!SurfaceSelectorPasses(r) || MixerSolo.followsHotTrack) return;
  if (s.modifier[1]) {
    ClearAllMixerSolos(1);
    SetSurfaceModifier(1, 0);
    if (s.clearAfter) {
      SetSurfaceModifier(0, 0);
      SetSurfaceModifier(2, 0);
    }
    s.actionRan = 1;
    return;
  }
  const int channel = AddressedChannel(r);
  if (channel < 0) return;
  const int type = MixerChannelTypeOfChannel(channel);
  if (Working.midiControlInFilter[2] && ((type == kMixerInput && r.parameter == kInSolo) ||
                                         (type == kMixerRtn && r.parameter == kRtnSolo)))
    return;
  int32_t lo, hi;
  RecordRange(r, channel, &lo, &hi);
  const int32_t old = MixerParams.live[channel][r.parameter];
  const int32_t c = SurfaceCapturedValue();
  const int32_t v = c == -1 ? (old == lo ? hi : lo) : std::clamp(c, lo, hi);
  const int strip = GetMixerStripOfChannel(channel);
  SoloWriteThrough = 1;
  const int32_t suppressed = ControllerSurface.outputSuppressed;
  if (!r.echo) ControllerSurface.outputSuppressed = 1;
  SetMixerControl(0, channel, r.parameter, v, lo, hi, 0);
  // Counted once per change: a repeated press of a lit solo counts nothing.
  if (v != old) {
    if (v == 1) SoloOnMixerStrip(strip);
    else SoloOffMixerStrip(strip);
  }
  ControllerSurface.outputSuppressed = suppressed;
  SoloWriteThrough = 0;
  RepaintMixerControlInViews(channel, r.parameter);
  if (r.echo) QueueControllerOut(0, channel, r.parameter, v);
  s.actionRan = 1;
}

void MidiSetParameterRelative() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r)) return;
  const int channel = AddressedChannel(r);
  if (channel < 0 || FaderFiltered(channel, r.parameter)) return;
  const int32_t low = SurfaceState.capturedLow;
  if (low == -1) return;
  int32_t lo, hi;
  RecordRange(r, channel, &lo, &hi);
  const int32_t amount = ControllerValueToParameter(MappingOf(r, channel), low & 0x3F);
  const int32_t live = MixerParams.live[channel][r.parameter];
  const int32_t v = std::clamp(low & 0x40 ? live + amount : live - amount, lo, hi);
  ApplySurfaceChange(r, channel, v, lo, hi);
  SurfaceState.actionRan = 1;
}

void MidiJogCursor() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r) || !(EngineIdle() || EngineMonitoringInputOnly()) || !SurfaceViewPasses(r)) return;
  const int32_t low = SurfaceState.capturedLow;
  if (low == -1) return;
  const int64_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  int64_t step = spp * (low & 0x3F);
  if (spp > 255) step *= 4;
  const int64_t from = SurfaceStepBase();
  int64_t target = low & 0x40 ? from + step : from - step;
  if (target < (int64_t)r.minimum) target = r.minimum;          // signed: a step back past 0 stops here
  if ((uint64_t)target > (uint64_t)(uint32_t)r.maximum) target = (uint32_t)r.maximum;
  if (target < 0) target = 0;
  if (r.echo) QueueControllerOut(0, 0, r.parameter, 0);
  PostSurfaceJogLocate(target);
  SurfaceState.actionRan = 1;
}

// The bank moved (or a strip was addressed): the strip at the offset
// becomes the mixers' and the MultiTrack's on the interface thread.
void SelectStripAt(int strip) { PostSurfaceCommand(kSurfaceUiSelectStrip, (LPARAM)strip); }

int BankLimit() { return kMixerChannelCount - std::clamp<int32_t>(ControllerSurface.bankWidth, 1, kMixerChannelCount); }

void StepBank(bool right, int32_t step) {
  ControllerSurfaceRecord& c = ControllerSurface;
  const int32_t from = std::clamp<int32_t>(c.bankOffset, 0, BankLimit());
  c.bankOffset = right ? std::min(from + step, BankLimit()) : std::max(from - step, 0);
  SelectStripAt(c.bankOffset);
}

int32_t BankStep(const MidiCtrlInRecord& r) {
  return SurfaceState.wholeBankStep ? std::clamp<int32_t>(r.addBank, 1, kMixerChannelCount) : 1;
}

void MidiBankLeft() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r)) return;
  StepBank(false, BankStep(r));
  SurfaceState.actionRan = 1;
}

void MidiBankRight() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r)) return;
  StepBank(true, BankStep(r));
  SurfaceState.actionRan = 1;
}

void MidiToggleBankStepMode() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r)) return;
  SurfaceState.wholeBankStep = !SurfaceState.wholeBankStep;
  if (r.echo) QueueControllerOut(0, 0, r.parameter, SurfaceState.wholeBankStep);
  SurfaceState.actionRan = 1;
}

void MidiSelectSurfacePage() {
  SurfaceStateRecord& s = SurfaceState;
  const MidiCtrlInRecord& r = s.current;
  if (!SurfaceSelectorPasses(r)) return;
  int32_t page;
  if (s.capturedLow == -1) {
    page = r.controllerMinimum == kSurfacePreviousPage ? s.previousPage : r.controllerMinimum;
  } else {
    const int32_t amount = std::clamp<int32_t>(s.capturedLow & 0x3F, r.controllerMinimum, r.controllerMaximum);
    page = s.capturedLow & 0x40 ? s.page + amount : s.page - amount;
  }
  if (page < r.minimum || page > r.maximum) return;
  if (s.clearAfter) ClearSurfaceModifiers();
  s.previousPage = s.page;
  s.page = page;
  if (r.echo) QueueControllerOut(0, 0, r.parameter, 0);
  SendMixerBankToController(-1, -1);
  if (r.addBank >= 1 && r.addBank <= 5 && Views.zoomMixer && IsWindowVisible(Views.zoomMixer))
    PostSurfaceCommand(kSurfaceUiMixerLink, (LPARAM)r.addBank);
  s.actionRan = 1;
}

void MidiBankStep() {
  SurfaceStateRecord& s = SurfaceState;
  const MidiCtrlInRecord& r = s.current;
  if (!SurfaceSelectorPasses(r)) return;
  StepBank(r.maximum != 0, r.minimum != 0 ? std::clamp<int32_t>(r.addBank, 1, kMixerChannelCount) : 1);
  if (s.clearAfter) ClearSurfaceModifiers();
  s.actionRan = 1;
}

void MidiSelectAddressedStrip() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r)) return;
  const int strip = AddressedStrip(r);
  if (strip < 0) return;
  PostSurfaceCommand(kSurfaceUiSelectAddressedStrip, (LPARAM)strip);
  SurfaceState.actionRan = 1;
}

void MidiZoomMultiTrack() {
  const MidiCtrlInRecord& r = SurfaceState.current;
  if (!SurfaceSelectorPasses(r) || !SurfaceViewPasses(r)) return;
  PostSurfaceCommand(SurfaceState.capturedLow != -1 && (SurfaceState.capturedLow & 0x40) ? kSurfaceUiZoomIn
                                                                                         : kSurfaceUiZoomOut, 0);
  if (r.echo) QueueControllerOut(0, 0, r.parameter, 0);
  SurfaceState.actionRan = 1;
}

void RunInputAction(int action) {
  switch (action) {
    case 0: MidiSetParameterAbsolute(); break;
    case 1: MidiToggleParameter(); break;
    case 2: MidiSetSwitchParameter(); break;
    case 3: MidiSetParameterRelative(); break;
    case 4: MidiJogCursor(); break;
    case 5: MidiBankLeft(); break;
    case 6: MidiBankRight(); break;
    case 7: MidiToggleBankStepMode(); break;
    case 8: MidiSelectSurfacePage(); break;
    case 9: MidiBankStep(); break;
    case 10: MidiSelectAddressedStrip(); break;
    case 11: MidiStepCurrentTrack(); break;
    case 12: MidiZoomMultiTrack(); break;
    case 13: MidiRunTransportCommand(); break;
    default: break;   // a mapping fault: the record does nothing
  }
}

}  // namespace

void MidiStepCurrentTrack() {
  SurfaceStateRecord& s = SurfaceState;
  const MidiCtrlInRecord& r = s.current;
  if (!SurfaceSelectorPasses(r) || !SurfaceViewPasses(r) || s.trackStepRunning) return;
  // One step waits on the interface thread at a time: it clears the flag
  // when the step has run.
  int step = 0;
  if (s.capturedLow != -1 && (s.capturedLow & 0x40)) {
    if (CurrentMixerStrip != r.maximum) step = kSurfaceNextTrack;
  } else if (CurrentMixerStrip != r.minimum) {
    step = kSurfacePreviousTrack;
  }
  if (step) {
    s.trackStepRunning = 1;
    if (!PostSurfaceCommand(step, 0)) s.trackStepRunning = 0;
  }
  if (r.echo) QueueControllerOut(0, 0, r.parameter, 0);
  s.actionRan = 1;
}

// A jog's target waits on the interface thread: the next step starts from
// it, so that no step of a fast turn is lost.
namespace {
std::atomic<int64_t> PendingJogTarget{-1};
}  // namespace

int64_t SurfaceStepBase() {
  const int64_t pending = PendingJogTarget.load();
  return pending >= 0 ? pending : (int64_t)MtCursor;
}

void PostSurfaceJogLocate(int64_t target, bool shift) {
  PendingJogTarget.store(target);
  PostSurfaceCommand(kSurfaceUiJogLocate, (LPARAM)(uint32_t)target, false, shift ? kSurfaceShiftHeld : 0);
}

void ForgetPendingJogTarget(SamplePosition reached) {
  int64_t expected = reached;
  PendingJogTarget.compare_exchange_strong(expected, -1);
}
