// The control surface's output side: QueueControllerOut, through which every
// part of the program reports a change (mixer set, channel, control, value);
// the executor that walks the output table for a report and builds the
// feedback bytes of the matching records (values and 14-bit pairs, LED
// rings, lamps, names, pan, level and time texts); the scans of the table's
// features; and the bulk sends of the bank and the transport state.
//
// Threads: QueueControllerOut from any thread only posts (message 1045 to
// DeferredWorkThread); on the thread that closes the output, while it sends
// the final state, it runs the executor at once (every other thread still
// posts). ExecuteControllerOut holds
// ControllerOutLock for the whole walk and its sends, so the assembly
// buffer and the port are used by one thread at a time (the Control
// Track's MIDI output takes the same lock).
#include "mixer/control_surface.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/midi_devices.h"
#include "engine/record_multitake.h"
#include "mixer/fader_taper.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "mixer/mixer_value_names.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

int QueueControllerOutCalls = 0;

namespace {

// The bytes of one report's records, sent as one long message; send modes 3
// and 4 keep them pending for the next record's. ControllerOutLock.
struct SurfaceOutBufferRecord {
  uint8_t bytes[kMidiLongBufferBytes];
  uint32_t length;
  bool overflow;                  // a byte did not fit: the record's message is not sent cut
};
SurfaceOutBufferRecord OutBytes;

// The reports of the thread sending the final state while the output
// closes go out at once; ControllerSurface.directMode holds its thread id.
bool DirectOnThisThread() {
  return ControllerSurface.directMode != 0 && (DWORD)ControllerSurface.directMode == GetCurrentThreadId();
}

}  // namespace

bool ControllerOutClosingElsewhere() { return ControllerSurface.directMode != 0 && !DirectOnThisThread(); }

namespace {

// The record being run, with the report it answers.
struct SurfaceOutWork {
  MidiCtrlOutRecord record;
  int32_t set, channel, control, value;
  int32_t type;                   // the channel's MixerChannelType
  char timeText[24];              // the time readout as the report found it
};

void Append(uint8_t byte) {
  if (OutBytes.length < sizeof OutBytes.bytes) OutBytes.bytes[OutBytes.length++] = byte;
  else OutBytes.overflow = true;
}

// One long message through the output's pool of headers (one header per
// message in flight, never reused while queued; nothing past the buffer).
void SendBytes(const uint8_t* bytes, uint32_t count) {
  if (count) SendMidiControlLongMessage(bytes, (int)count);
}

// The end of every action: pending for modes 3 and 4, else sent; bytes
// that overflowed the buffer are left to RunRecordWhole.
void FinishAction(const SurfaceOutWork& w) {
  if (OutBytes.overflow || w.record.sendMode == 3 || w.record.sendMode == 4) return;
  SendBytes(OutBytes.bytes, OutBytes.length);
  OutBytes.length = 0;
}

void AppendSelector(const MidiCtrlOutRecord& r) {
  if (r.selectorValue == -1) return;
  Append(0xB0);
  Append(98);
  Append((uint8_t)r.selectorValue);
}

int CodeCount(const MidiCtrlOutRecord& r) { return std::clamp<int32_t>(r.templateLength, 0, kSurfaceOutCodes); }

bool IsFaderControl(int channel, int control) { return control == MixerFaderParameter(channel); }

// The report's value converted to the controller's, plus add, clamped to its range.
int32_t ControllerValue(const SurfaceOutWork& w, int32_t add = 0) {
  const MidiCtrlOutRecord& r = w.record;
  const ControllerMapping m = {w.type, w.control, r.minimum, r.maximum, r.controllerMinimum, r.controllerMaximum};
  const int32_t lo = r.controllerMinimum, hi = std::max(lo, ControllerRangeMaximum(r.controllerMaximum));
  return std::clamp(ParameterToControllerValue(m, w.value) + add, lo, hi);
}

// Actions 0 and 3 send no fader while "Faders Off" is set.
bool FadersOff(const SurfaceOutWork& w) { return Working.midiControlOutFilter[0] && IsFaderControl(w.channel, w.control); }

// text centred in width characters (leading blanks (width - length) / 2),
// padded with blanks; cut at width.
void CentreText(const char* text, int width, char* out, int outBytes) {
  width = std::clamp(width, 0, outBytes - 1);
  const int length = std::min((int)std::strlen(text), width);
  const int lead = (width - length) / 2;
  std::memset(out, ' ', (size_t)width);
  std::memcpy(out + lead, text, (size_t)length);
  out[width] = 0;
}

// Each -2 takes the next character of text (a blank as "_" with
// underscores); the other codes are literal bytes.
void AppendText(const MidiCtrlOutRecord& r, const char* text, bool underscores) {
  const char* c = text;
  for (int i = 0; i < CodeCount(r); i++) {
    if (r.codes[i] == -2) {
      if (!*c) continue;
      Append(underscores && *c == ' ' ? '_' : (uint8_t)*c);
      c++;
    } else {
      Append((uint8_t)r.codes[i]);
    }
  }
}

constexpr int kTextWidthBytes = 64;

// A text action's message: the selector, then the text centred in width
// characters through the record's codes.
void SendCentredText(const SurfaceOutWork& w, const char* text, int width, bool underscores) {
  char centred[kTextWidthBytes + 1];
  CentreText(text, width, centred, sizeof centred);
  AppendSelector(w.record);
  AppendText(w.record, centred, underscores);
  FinishAction(w);
}

// Actions 0 and 9: the report's value as the controller's, -2 its low and
// -3 its high seven bits (action 0), or -0x3000 its value with the record's
// strip field as the high nibble (action 9); other codes are literal bytes.
void SendControllerValue(const SurfaceOutWork& w, bool nibble) {
  const MidiCtrlOutRecord& r = w.record;
  if (!nibble && FadersOff(w)) return;
  AppendSelector(r);
  const int32_t c = ControllerValue(w);
  for (int i = 0; i < CodeCount(r); i++) {
    const int32_t code = r.codes[i];
    if (nibble) Append(code == -0x3000 ? (uint8_t)(c | (r.stripAddress << 4)) : (uint8_t)code);
    else Append(code == -2 ? (uint8_t)(c & 0x7F) : code == -3 ? (uint8_t)((c >> 7) & 0x7F) : (uint8_t)code);
  }
  FinishAction(w);
}

void SendParameterMapped(const SurfaceOutWork& w) {
  const MidiCtrlOutRecord& r = w.record;
  const bool mute = (w.type == kMixerInput && w.control == kInMute) || (w.type == kMixerRtn && w.control == kRtnMute);
  const bool solo = (w.type == kMixerInput && w.control == kInSolo) || (w.type == kMixerRtn && w.control == kRtnSolo);
  if ((Working.midiControlOutFilter[1] && mute) || (Working.midiControlOutFilter[2] && solo)) return;
  AppendSelector(r);
  const uint8_t off = (uint8_t)r.controllerMinimum, on = (uint8_t)r.controllerMaximum;
  for (int i = 0; i < CodeCount(r); i++) {
    switch (r.codes[i]) {
      case -2: Append(w.value == r.minimum ? off : on); break;
      case -8192: Append(Shell.focusedView && Shell.focusedView == Views.controlTrack ? on : off); break;
      case -4096: Append(Shell.focusedView && Shell.focusedView == Views.multiTrack ? on : off); break;
      case -3840: Append(w.channel < kInputTracks && TrackArmedForRecord(w.channel) ? on : off); break;
      case -3584: Append(CurrentMixerStrip - ControllerSurface.bankOffset == r.minimum ? on : off); break;
      default: Append((uint8_t)r.codes[i]); break;
    }
  }
  FinishAction(w);
}

void SendStateMessage(const SurfaceOutWork& w) {
  AppendSelector(w.record);
  for (int i = 0; i < CodeCount(w.record); i++) Append((uint8_t)w.record.codes[i]);
  FinishAction(w);
}

void SendParameterWithDefault(const SurfaceOutWork& w) {
  const MidiCtrlOutRecord& r = w.record;
  if (FadersOff(w)) return;
  AppendSelector(r);
  // Plus one, clamped once, so that a minimum above 0 stays the bottom.
  int32_t p = ControllerValue(w, 1);
  const uint8_t onoff = (uint8_t)(w.value == r.minimum ? r.controllerMinimum : r.controllerMaximum);
  const bool d = w.control >= 0 && w.control < kMixerParamCount && w.value == MixerDefaultTable[w.type][w.control];
  for (int i = 0; i < CodeCount(r); i++) {
    const int32_t code = r.codes[i];
    switch (code) {
      case -2: case -1280: Append((uint8_t)p); break;
      case -256: case -512: case -768: case -1024:
        Append((uint8_t)(p + (-256 - code) / 256 * 0x10 + (d ? 0x40 : 0)));
        break;
      case -1536: Append((uint8_t)(p + 0x10)); break;
      case -1792: Append((uint8_t)(p + 0x20)); break;
      case -2048: Append((uint8_t)(p + 0x30)); break;
      case -2304: Append(onoff); break;
      case -2560: Append(onoff); p += 0x10; break;
      case -2816: Append(onoff); p += 0x20; break;
      case -3072: Append(onoff); p += 0x30; break;
      default: Append((uint8_t)code); break;
    }
  }
  FinishAction(w);
}

void SendTimeText(const SurfaceOutWork& w) {
  const MidiCtrlOutRecord& r = w.record;
  AppendSelector(r);
  const int length = (int)std::strlen(w.timeText);
  int at = std::clamp<int32_t>(r.addBank, 0, length);
  const bool digitsOnly = r.controllerMaximum != 0;
  for (int i = 0; i < CodeCount(r); i++) {
    const int32_t code = r.codes[i];
    if (code != -2 && code != -3328) {
      Append((uint8_t)code);
      continue;
    }
    if (digitsOnly)
      while (at < length && (w.timeText[at] < '0' || w.timeText[at] > '9')) at++;
    if (at >= length) break;   // the end of the text ends the message
    const uint8_t ch = (uint8_t)w.timeText[at++];
    Append(code == -3328 ? (uint8_t)(ch + 0x40) : ch);
  }
  FinishAction(w);
}

void SendChannelName(const SurfaceOutWork& w) {
  const MidiCtrlOutRecord& r = w.record;
  int strip;
  if (r.stripAddress == kSurfaceCurrentStrip) strip = CurrentMixerStrip;
  else if (SurfaceSpecialStrip(r.stripAddress) >= 0) strip = SurfaceSpecialStrip(r.stripAddress) + ControllerSurface.bankOffset;
  else strip = r.stripAddress + ControllerSurface.bankOffset;
  if (strip < 0 || strip >= kMixerChannelCount) return;
  const int channel = MixerStripOrder[strip];
  if (channel < 0 || channel >= kMixerChannelCount) return;
  const bool numbersOnly = r.controllerMaximum != 0;
  char name[kMixerLabelBytes + 1] = {};
  std::memcpy(name, MixerLabels[channel], kMixerLabelBytes);
  if (!name[0] || numbersOnly) {
    const int type = MixerChannelTypeOfChannel(channel);
    if (numbersOnly || type == kMixerInput) std::snprintf(name, sizeof name, "%02d", channel + 1);
    else if (type == kMixerRtn) std::snprintf(name, sizeof name, "r%02d", channel - kFirstRtnTrack + 1);
    else std::snprintf(name, sizeof name, "o%02d", channel - kFirstOutputTrack + 1);
  }
  SendCentredText(w, name, r.controllerMinimum, true);
}

void SendPanText(const SurfaceOutWork& w) {
  const MidiCtrlOutRecord& r = w.record;
  if (w.value < 0 || w.value > 320) return;
  const int width = std::clamp<int32_t>(r.controllerMinimum, 0, kTextWidthBytes);
  char name[kMixerValueNameBytes + 1] = {};
  if (w.value == 160) {
    std::strcpy(name, "0/0");
  } else if (w.value < 160) {
    std::memcpy(name, MixerPanNames[w.value] + 1, kMixerValueNameBytes - 1);
  } else {
    std::memcpy(name, MixerPanNames[w.value], kMixerValueNameBytes);
    const int k = width - 1, length = (int)std::strlen(name);
    if (k >= 0 && k < length) {
      if (k > 0 && name[k - 1] == '/') name[k] = 0;
      else name[k] = '/';
    }
  }
  SendCentredText(w, name, width, false);
}

void SendOnOffText(const SurfaceOutWork& w) {
  SendCentredText(w, w.value == w.record.minimum ? "Off" : "On", w.record.controllerMinimum, true);
}

// The value name of v in one of the mixer's value-name tables, cut at out;
// "" outside the table.
void ValueName(int table, int32_t v, char* out, int outBytes) {
  const int n = std::min<int>(MixerValueNames[table].entryBytes, outBytes - 1);
  std::strncpy(out, MixerValueName(table, v), (size_t)n);
  out[n] = 0;
}

void SendLevelText(const SurfaceOutWork& w) {
  const MidiCtrlOutRecord& r = w.record;
  const int32_t v = w.value;
  char name[kMixerLongNameBytes + 1] = {};
  switch (r.controllerMaximum) {
    case 0: ValueName(kNamesLevel, v, name, sizeof name); break;
    case 1: ValueName(kNamesAttenuator, v, name, sizeof name); break;
    case 2: ValueName(kNamesAttack, v, name, sizeof name); break;
    case 3: ValueName(kNamesRelease, v, name, sizeof name); break;
    case 4: ValueName(kNamesRatio, v, name, sizeof name); break;
    case 5:
      if (v == 0) std::strcpy(name, "Self");
      else if (v > 0 && v <= kInputTracks) std::snprintf(name, sizeof name, "Ch%02d", v);
      break;
    case 6: ValueName(kNamesEqFreq, v, name, sizeof name); break;
    case 7: ValueName(kNamesEqQ, v, name, sizeof name); break;
    case 8: ValueName(kNamesEqGain, v, name, sizeof name); break;
    case 9: {
      static const char* const kShortMono[7] = {"Off", "L+R -6", "L+R", "L Only", "R Only", "L-R -6", "L-R"};
      if (v >= 0 && v < 7) std::strcpy(name, kShortMono[v]);
      break;
    }
    case 10:
      if (v >= 0 && v < 255 - '1') name[0] = (char)('1' + v), name[1] = 0;
      break;
    case 11: ValueName(kNamesPhase, v, name, sizeof name); break;
    default: break;
  }
  SendCentredText(w, name, r.controllerMinimum, false);
}

void RunOutputAction(const SurfaceOutWork& w) {
  switch (w.record.action) {
    case 0: SendControllerValue(w, false); break;
    case 1: SendParameterMapped(w); break;
    case 2: SendStateMessage(w); break;
    case 3: SendParameterWithDefault(w); break;
    case 4: SendTimeText(w); break;
    case 5: SendChannelName(w); break;
    case 6: SendPanText(w); break;
    case 7: SendOnOffText(w); break;
    case 8: SendLevelText(w); break;
    case 9: SendControllerValue(w, true); break;
    case 10: break;   // the bank is sent after the walk: its reports use the buffer too
    default: break;   // a mapping fault: the record sends nothing
  }
}

// The record answers the report: its type, control, condition and strip.
bool OutRecordMatches(const MidiCtrlOutRecord& r, int type, int control, int strip) {
  if (r.channelType != -1 && r.channelType != type) return false;
  if (r.control != control) return false;
  if (!SurfaceConditionHolds(r.conditionVariable, r.compareValue, r.compareMaximum, true)) return false;
  if (r.stripAddress == -1) return true;
  const int special = SurfaceSpecialStrip(r.stripAddress);
  const int wanted = special >= 0 ? special : r.stripAddress + (r.addBank ? ControllerSurface.bankOffset : 0);
  return strip == wanted;
}

bool OutputActive() { return Working.midiControlOutActive && MidiDevices.controlOut; }

bool RunOutputRecords(SurfaceOutWork& w, int strip);

int BankWidth() { return std::clamp<int32_t>(ControllerSurface.bankWidth, 1, kMixerChannelCount); }

}  // namespace

int QueueControllerOut(int set, int channel, int control, int value) {
  ++QueueControllerOutCalls;
  if (!StartupComplete.load() || ControllerSurface.outputSuppressed || !OutputActive()) return 0;
  const WPARAM w = (WPARAM)(((uint32_t)set & 0xFFFF) << 16 | ((uint32_t)channel & 0xFFFF));
  const LPARAM l = (LPARAM)(((uint32_t)control & 0xFFFF) << 16 | ((uint32_t)value & 0xFFFF));
  // The output is closing: the report goes out now, on the caller's thread.
  // Otherwise it only posts (the engine and display threads never wait on
  // the port); a report the queue cannot take is dropped.
  if (DirectOnThisThread()) ExecuteControllerOut(w, l);
  else PostDeferredWorkMessage(kDeferredControllerOut, w, l);
  return 0;
}

void ExecuteControllerOut(WPARAM wParam, LPARAM lParam) {
  SurfaceOutWork w = {};
  w.set = (int32_t)((uint32_t)wParam >> 16 & 0xFFFF);
  int channel = (int)((uint32_t)wParam & 0xFFFF);
  if (channel == 0xFFFF)
    channel = CurrentMixerStrip >= 0 && CurrentMixerStrip < kMixerChannelCount ? MixerStripOrder[CurrentMixerStrip] : 0;
  if (channel < 0 || channel >= kMixerChannelCount) return;
  w.channel = channel;
  w.control = (int32_t)((uint32_t)lParam >> 16 & 0xFFFF);
  w.value = (int16_t)((uint32_t)lParam & 0xFFFF);
  w.type = MixerChannelTypeOfChannel(channel);
  const int strip = GetMixerStripOfChannel(channel);
  if (w.control >= 1010 && w.control <= 1013) {
    LockGuard readout(TimeReadoutLock);
    std::memcpy(w.timeText, TimeReadout.currentTime, sizeof w.timeText);
    w.timeText[sizeof w.timeText - 1] = 0;
  }
  bool refresh = false;
  {
    LockGuard guard(ControllerOutLock);
    // A report posted before the output began to close comes after its reset: dropped.
    if (!MidiDevices.controlOut || ControllerOutClosingElsewhere()) return;
    refresh = RunOutputRecords(w, strip);
  }
  // Not for a report the bank send itself makes (its parameters and
  // markers): a mapping that refreshes on those would send the bank for ever.
  const bool bankReport = w.control < 1000 || w.control == 1003 || w.control == 1009 || w.control == 1017 || w.control == 1030;
  if (refresh && !bankReport) SendMixerBankToController(-1, -1);
}

namespace {

// The walk of the output table for one report; true when a record asked
// for the whole bank again (action 10). ControllerOutLock.
// One record's bytes, never cut: when they do not fit behind the pending
// bytes of the records before it, those go out as they are and the record
// starts the next message; a record longer than the buffer sends nothing.
void RunRecordWhole(const SurfaceOutWork& w) {
  const uint32_t start = OutBytes.length;
  OutBytes.overflow = false;
  RunOutputAction(w);
  if (!OutBytes.overflow) return;
  OutBytes.length = 0;
  OutBytes.overflow = false;
  if (start == 0) return;
  SendBytes(OutBytes.bytes, start);
  RunOutputAction(w);
  if (OutBytes.overflow) OutBytes.length = 0, OutBytes.overflow = false;
}

bool RunOutputRecords(SurfaceOutWork& w, int strip) {
  bool refresh = false;
  OutBytes.length = 0;
  OutBytes.overflow = false;
  int i = 0;
  while (i < kSurfaceOutRecords && SurfaceOutTable[i].templateLength != -1) {
    if (!OutRecordMatches(SurfaceOutTable[i], w.type, w.control, strip)) {
      i++;
      continue;
    }
    // The record, and the records its send mode chains to without matching.
    int mode;
    do {
      w.record = SurfaceOutTable[i];
      RunRecordWhole(w);
      if (w.record.action == 10) refresh = true;
      mode = w.record.sendMode;
      i++;
    } while ((mode == 1 || mode == 3) && i < kSurfaceOutRecords && SurfaceOutTable[i].templateLength != -1);
    if (mode != 2 && mode != 4) break;
  }
  // Bytes a record kept for a next one that never came go out with their report.
  SendBytes(OutBytes.bytes, OutBytes.length);
  OutBytes.length = 0;
  return refresh;
}

}  // namespace

void ScanControllerOutFeatures() {
  std::memset(ControllerSurface.timeFeatures, 0, sizeof ControllerSurface.timeFeatures);
  for (int i = 0; i < kSurfaceOutRecords && SurfaceOutTable[i].templateLength != -1; i++) {
    const int32_t c = SurfaceOutTable[i].control;
    if (c >= 1010 && c <= 1013) ControllerSurface.timeFeatures[c - 1010] = 1;
  }
}

void ScanControllerOutTimeFeature() {
  ControllerSurface.bankWidth = SurfaceBankWidthOfTable();
  ControllerSurface.metersToController = 0;
  for (int i = 0; i < kSurfaceOutRecords && SurfaceOutTable[i].templateLength != -1; i++)
    if (SurfaceOutTable[i].control == 1019) ControllerSurface.metersToController = 1;
}

bool ControllerOutHasTimeFeature(int control) {
  return control >= 1010 && control <= 1013 && ControllerSurface.timeFeatures[control - 1010] != 0;
}

void SendMixerBankToController(int first, int end) {
  if (!StartupComplete.load() || !OutputActive()) return;
  ControllerSurfaceRecord& c = ControllerSurface;
  const int width = BankWidth();
  if (end == -1) {
    c.bankOffset = std::clamp<int32_t>(c.bankOffset, 0, kMixerChannelCount - width);
    end = c.bankOffset + width;
  }
  if (first == -1) first = c.bankOffset;
  first = std::max(first, 0);
  end = std::min(end, (int)kMixerChannelCount);
  QueueControllerOut(0, 0, 1009, 0);
  QueueControllerOut(0, -1, 1003, 0);
  for (int strip = first; strip < end; strip++) {
    const int channel = MixerStripOrder[strip];
    if (channel < 0 || channel >= kMixerChannelCount) continue;
    for (int p = 0; p < kMixerParamCount && MixerParams.live[channel][p] != -1; p++)
      QueueControllerOut(0, channel, p, MixerParams.live[channel][p]);
    QueueControllerOut(0, channel, 1017, 0);
    QueueControllerOut(0, channel, 1030, 0);   // one track edit layer
  }
  QueueControllerOut(0, kFirstOutputTrack, kOutFader, MixerParams.live[kFirstOutputTrack][kOutFader]);
}

void SendFinalStateToController() {
  {
    // Taken under the output's lock, so a send in progress ends first; from
    // here until CloseMidiControlOut only this thread sends, and the reset
    // stays the surface's last message.
    LockGuard guard(ControllerOutLock);
    ControllerSurface.directMode = (int32_t)GetCurrentThreadId();
  }
  SendTransportStateToController();
  QueueControllerOut(0, 0, 1027, 0);
}

void SendTransportStateToController() {
  if (!StartupComplete.load() || !OutputActive()) return;
  SurfaceStateRecord& s = SurfaceState;
  ControllerSurface.bankOffset = 0;
  s.page = 0;
  s.wholeBankStep = 0;
  s.latchA = s.latchB = 0;
  s.modifier[0] = s.modifier[1] = s.modifier[2] = 0;
  QueueControllerOut(0, 0, 1018, 0);
  QueueControllerOut(0, 0, 1002, s.wholeBankStep);
  QueueControllerOut(0, 0, kSurfaceLatchA, s.latchA);
  QueueControllerOut(0, 0, kSurfaceLatchB, s.latchB);
  for (int n = 0; n < 3; n++) QueueControllerOut(0, 0, kSurfaceModifier1 + n, 0);
  QueueControllerOut(0, 0, kSurfaceSelectMode, MtSelectMode);
  QueueControllerOut(0, 0, kSurfaceAutomationWrite, AutomationMode);
  QueueControllerOut(0, 0, kSurfaceOffsetMode, OffsetMode);
  QueueControllerOut(0, 0, kSurfaceReturnToStart, ReturnToStartFlag);
  QueueControllerOut(0, 0, kSurfaceLoopRecord, MultiTakeSettings.loopRecord);
  QueueControllerOut(0, 0, kSurfaceAutomationTypeFilter, ViewFilterMode);
  QueueControllerOut(0, 0, kSurfaceSwitchViewFocus, 0);
  QueueControllerOut(0, 0, kSurfaceControlTrack, 0);
  const int state = CurrentEngineState.load();
  if (state == kEngineIdle) QueueControllerOut(0, 0, 1008, 1);
  else if (state == kEngineMtPlay || state == kEngineMtPlayMarked || state == kEngineMtLoopMarked || state == kEngineSrp)
    QueueControllerOut(0, 0, 1005, 1);
  else if (state == kEngineLiveInput) QueueControllerOut(0, 0, 1031, LiveInputModeRunning() ? 1 : 0);
  SendMixerBankToController(-1, -1);
}
