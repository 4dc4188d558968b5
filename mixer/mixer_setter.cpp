// SetMixerControl, the change protocol and the channel operations of the
// Mixer menu (see mixer/mixer_setter.h).
#include "mixer/mixer_setter.h"
#include <algorithm>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "engine/mixer_control_to_engine.h"
#include "engine/record_files.h"
#include "mixer/automation_entries.h"
#include "mixer/strip_order_and_solo.h"
#include "plugins/fx_patches.h"
#include "session/edl_undo.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/shell_state.h"

// Stores mixer values in the parallel arrays of MixerParams and passes them to the views, the
// control surface, automation and the running engine. A gesture step enters at
// ApplyMixerControlChange, which writes its own strip through ApplyMixerControlToStrip and then
// moves the group strips by the same difference. Both paths end in SetMixerControl. The channel
// operations loop over the parameters of the selected strips instead: the reset calls the setter
// itself, while the snapshot leaves the values alone and writes them out as automation entries.
// AutomationRedrawHold is raised around those loops so that one redraw at the end serves the
// batch.
int32_t SoloWriteThrough = 0;
int32_t AutomationRedrawHold = 0;

namespace {


// The routing parameters that cannot change in play (sources, key source
// and listen, out assigns, XY-in): the never-recorded ones but the solos.
bool IsPlayFixedRouting(int type, int p) {
  // Solo is taken out of the never-recorded set because it may change in play, so a reset still
  // returns it to its default while the transport runs.
  return IsNeverRecordedParameter(type, p) && p != MixerSoloParameterOfType(type);
}

// The channels an operation on `channel` acts on: the selected strips of its
// type, or the channel alone.
int ChannelsToActOn(int channel, int32_t* channels) {
  // The call leaves strip positions in the shared MixerSameTypeList; MixerStripOrder turns them
  // into channels. The caller's array needs room for kMixerChannelCount entries.
  CollectSelectedStripsOfSameType(channel);
  int n = 0;
  for (int i = 0; i < MixerSameTypeList.count; i++) channels[n++] = MixerStripOrder[MixerSameTypeList.strips[i]];
  if (n == 0) channels[n++] = channel;
  return n;
}

// The one redraw that follows a batch written under AutomationRedrawHold; callers lower the hold
// first.
void RedrawAfterChannelWrite() {
  if (MixerTransportRunning()) DrawTrackAutomationLines(-1, 1);
  else RedrawMtEntries(-1, 1);
}

// A relative move by `difference` on another channel, with its residue.
void MoveRelative(const MixerControlChange& c, int channel, int parameter, int difference) {
  // The copy keeps the range and flags of the original change, so the moved control is clamped to
  // the range of the control that started the move.
  MixerControlChange other = c;
  other.parameter = parameter;
  // The residue is the part of earlier moves that the clamp cut off, so strips keep their distance
  // after hitting a limit. At 398 with maximum 400, +5 gives target 403, value 400 and residue 3;
  // a following -5 gives 400 + 3 - 5 = 398 again.
  int32_t target = MixerParams.live[channel][parameter] + MixerParams.residue[channel][parameter] + difference;
  int32_t value = std::clamp(target, c.minimum, c.maximum);
  ApplyMixerControlToStrip(other, channel, value, target - value);
}

// With Shift held, moves the other end of the key EQ by the same difference. MoveRelative does not
// come back here, so the two ends cannot drive each other in a loop.
void KeyEqLink(const MixerControlChange& c, int channel, int difference) {
  if (MixerChannelTypeOfChannel(channel) != kMixerInput || difference == 0) return;
  if (c.parameter != kInKeyEqHi && c.parameter != kInKeyEqLo) return;
  if (!IsKeyDown(VK_SHIFT)) return;
  MoveRelative(c, channel, c.parameter == kInKeyEqHi ? kInKeyEqLo : kInKeyEqHi, difference);
}

}  // namespace

bool MixerTransportRunning() {
  // Loaded once, so that the comparisons all judge the same state even if another thread changes
  // it meanwhile.
  int s = CurrentEngineState.load();
  return s == kEngineRecord || s == kEngineRecordReady || s == kEngineSrp || s == kEngineLiveInput ||
         s == kEngineMtPlay || s == kEngineMtPlayMarked || s == kEngineMtLoopMarked;
}

int MixerSoloParameterOfType(int type) {
  return type == kMixerInput ? kInSolo : type == kMixerRtn ? kRtnSolo : kOutSolo;
}

int MixerSoloParameter(int channel) { return MixerSoloParameterOfType(MixerChannelTypeOfChannel(channel)); }

int MixerFaderParameter(int channel) {
  int type = MixerChannelTypeOfChannel(channel);
  return type == kMixerInput ? kInFader : type == kMixerRtn ? kRtnFader : kOutFader;
}

// The value is stored as given: the range is not applied here but only handed to the engine, so
// callers clamp first.
void SetMixerControl(int set, int channel, int parameter, int value, int minimum, int maximum, int residue) {
  if (channel < 0 || channel >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return;
  MixerParams.residue[channel][parameter] = residue;
  MixerParams.live[channel][parameter] = value;
  // In Offset Mode the value is a trim on top of the mix, so the static and shown values stay
  // untouched.
  if (OffsetMode) {
    MixerParams.trim[channel][parameter] = value;
    if (MixerTransportRunning()) {
      // The engine adds the trim itself: it gets the base value.
      int32_t a = MixerParams.automated[channel][parameter];
      // An automated value of -1 means that automation holds nothing for this control, and the
      // static value is the base.
      ApplyMixerControlToEngine(set, channel, parameter, a != -1 ? a : MixerParams.staticMix[channel][parameter],
                                minimum, maximum, -1);
    }
    return;
  }
  // The static value follows the control when writing is off and no automated value covers it.
  // While writing is on, the move belongs to automation and the static value stays, unless
  // SoloWriteThrough is set.
  if ((!AutomationWriteEnabled && MixerParams.automated[channel][parameter] == -1) ||
      (AutomationWriteEnabled && SoloWriteThrough))
    MixerParams.staticMix[channel][parameter] = value;
  MixerParams.shown[channel][parameter] = value;
  if (MixerTransportRunning()) ApplyMixerControlToEngine(set, channel, parameter, value, minimum, maximum, -1);
}

// Channel, value and residue come from the arguments, not from the change record, so one record
// serves the gesture's own strip and the strips moved with it.
void ApplyMixerControlToStrip(const MixerControlChange& c, int channel, int value, int residue) {
  SetMixerControl(0, channel, c.parameter, value, c.minimum, c.maximum, residue);
  RepaintMixerControlInViews(channel, c.parameter);
  for (int l : c.linked)
    if (l != -1) RepaintMixerControlInViews(channel, l);
  if (c.echo) QueueControllerOut(0, channel, c.parameter, value);
  // A drag's entries say whether the transport ran; a click's, step's,
  // menu's or switch's say 0.
  if (AutomationWriteEnabled)
    WriteAutomationEntry(-1, channel, MtCursor, c.drag && MixerTransportRunning() ? 1 : 0, c.parameter, value,
                         c.minimum, c.maximum);
}

void RepaintMixerControlInViews(int channel, int parameter) {
  int strip = GetMixerStripOfChannel(channel);
  if (strip < 0) return;
  PaintFullMixerControl(strip, parameter);
  PaintZoomMixerControl(strip, parameter);
  PaintExplodedMixerControl(strip, parameter);
  PaintWideMixerControl(strip, parameter);
}

int ApplyMixerControlChange(const MixerControlChange& c) {
  if (c.channel < 0 || c.channel >= kMixerChannelCount || c.parameter < 0 || c.parameter >= kMixerParamCount)
    return 0;
  // Read before the setter overwrites it: the difference drives the key-EQ link and the group
  // move.
  int old = MixerParams.live[c.channel][c.parameter];
  ApplyMixerControlToStrip(c, c.channel, c.value, 0);
  int difference = c.value - old;
  KeyEqLink(c, c.channel, difference);
  if (c.source == kChangeFromMouse) SessionModified = true;
  // Other strips move by the difference and do not take the value: a fader going from 300 to 310
  // adds 10 to each. The gesture's own channel may stand in the list and is skipped, as it is
  // already written.
  if (c.group && difference != 0) {
    for (const int32_t* s = c.group; *s != -1; s++) {
      int other = MixerStripOrder[*s];
      if (other == c.channel) continue;
      MoveRelative(c, other, c.parameter, difference);
      KeyEqLink(c, other, difference);
    }
  }
  // The meters recording these channels follow their mono mode.
  if (c.parameter == kInMonoMode && MixerChannelTypeOfChannel(c.channel) == kMixerInput && difference != 0)
    ReassignChannelMeterSources();
  return old;
}

void ResyncMixerWithAutomation(int refresh) {
  if (!OffsetMode) {
    std::memcpy(MixerParams.shown, MixerParams.live, sizeof MixerParams.shown);
    RefreshMixerFromAutomation(MtCursor, refresh);
    return;
  }
  if (!RelativeOffsetMode) {
    // Regular Offset Mode: the moves are taken against the mix as it stands now.
    std::memcpy(MixerParams.trimSnapshot, MixerParams.live, sizeof MixerParams.trimSnapshot);
    return;
  }
  // Relative Offset Mode: the controls show the trims, moved from their reset values.
  if (MixerSolo.muteTotal || MixerSolo.rtnSolos || MixerSolo.outputSolos) ClearAllMixerSolos(0);
  // The whole-table copy bypasses the repaint and feedback of single controls, so the views and
  // the control surface are refreshed in full after it.
  std::memcpy(MixerParams.live, MixerParams.trim, sizeof MixerParams.live);
  RedrawMixerStripViews(1);
  SendMixerBankToController(-1, -1);
}

void ResetMixerChannelToDefaults(int channel) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  // Raised and lowered, so that an outer suppression holds.
  UndoSuppressionCount++;
  int32_t channels[kMixerChannelCount];
  int n = ChannelsToActOn(channel, channels);
  bool writing = AutomationWriteEnabled != 0;
  if (writing) AutomationRedrawHold++;
  // Taken once, so that the entries of the batch share one position even if the cursor moves
  // during the loop.
  SamplePosition cursor = MtCursor;
  bool running = MixerTransportRunning();
  for (int i = 0; i < n; i++) {
    int c = channels[i];
    int type = MixerChannelTypeOfChannel(c);
    for (int p = 0; p < kMixerParamCount; p++) {
      if (running && IsPlayFixedRouting(type, p)) continue;
      int v = MixerDefaultTable[type][p];
      int lo = MixerParamRange.minimum[type][p], hi = MixerParamRange.maximum[type][p];
      SetMixerControl(0, c, p, v, lo, hi, 0);
      RepaintMixerControlInViews(c, p);
      QueueControllerOut(0, c, p, v);
      if (writing) WriteAutomationEntry(-1, c, cursor, 0, p, v, lo, hi);
    }
    EmptyFxPatch(kFxPrePatch, c);
    EmptyFxPatch(kFxPostPatch, c);
    // Outputs have one more patch, numbered from the first output and not by channel.
    if (type == kMixerOutput) EmptyFxPatch(kFxFResPatch, c - kFirstOutputTrack);
  }
  UndoSuppressionCount--;
  // The loop wrote the solo parameters straight through the setter, so the solo state derived from
  // them is worked out again.
  RecomputeMixerSolos();
  if (writing) {
    AutomationRedrawHold--;
    RedrawAfterChannelWrite();
  }
}

void SnapshotMixerChannelToAutomation(int channel) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  // Writing is forced on for the batch, and the earlier setting is put back at the end.
  int32_t wasWriting = AutomationWriteEnabled;
  AutomationWriteEnabled = 1;
  AutomationRedrawHold++;
  std::strcpy(EdlUndoLabel, "_Snapshot-Mixer-Chan-To-Automation");
  // The undo state is saved before suppression is raised, so the whole snapshot is one undo step.
  SaveEdlUndoState(0, 2);
  UndoSuppressionCount++;
  int32_t channels[kMixerChannelCount];
  int n = ChannelsToActOn(channel, channels);
  SamplePosition cursor = MtCursor;
  for (int i = 0; i < n; i++) {
    int c = channels[i];
    int type = MixerChannelTypeOfChannel(c);
    for (int p = 0; p < kMixerParamCount; p++) {
      // Unlike the reset, the snapshot leaves these out whether or not the transport runs.
      if (IsPlayFixedRouting(type, p)) continue;
      WriteAutomationEntry(-1, c, cursor, 0, p, MixerParams.live[c][p], MixerParamRange.minimum[type][p],
                           MixerParamRange.maximum[type][p]);
    }
  }
  UndoSuppressionCount--;
  AutomationRedrawHold--;
  AutomationWriteEnabled = wasWriting;
  if (wasWriting) RedrawAfterChannelWrite();
  PopupTitle[0] = 0;
  std::strcpy(PopupPrompt, "Writing Chan Settings To Automation");
  ShowMessagePopup(-1, -1, 300, 64, 1000, 0);
  SessionModified = true;
}
