// Strip order, the same-type list and solo accounting (see
// mixer/strip_order_and_solo.h).
#include "mixer/strip_order_and_solo.h"
#include "mixer/mixer_view_frame.h"
#include "mixer/full_mixer_view.h"
#include "mixer/wide_mixer_view.h"
#include <cstring>
#include <initializer_list>
#include "editing/editing_services.h"
#include "engine/mixer_control_to_engine.h"
#include "engine/strip_stages.h"
#include "mixer/mixer_setter.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "editing/multitrack_view.h"

// Keeps the strip selection, the solo counts, the current strip and the scroll positions of the
// mixer views in step with each other. MixerStripOrder turns a strip position into a channel and
// GetMixerStripOfChannel goes the other way; parameters, selection flags and solo counts are
// indexed by channel, so reordering strips leaves them valid. Solo on and off adjust counts per
// channel and totals, then let UpdateSoloIndicator compare the totals with what is shown. Solo off
// finds the channels to lower from the present routing, and RecomputeMixerSolos rebuilds
// everything from the live solo parameters. A selection drag needs BeginStripSelectionGesture
// before its first SelectStripsByDrag.
MixerSameTypeListRecord MixerSameTypeList = {{-1}, 0};

namespace {

constexpr int kIndicatorControl = 1020;

// Stops at zero, so an off without a matching on cannot leave a negative count, which would read
// as soloed.
void Down(int32_t& v) {
  if (v > 0) v--;
}

// Output o (0-7) feeds output i: o's device out assign i+1 is on.
bool OutputFeeds(int o, int i) {
  return MixerParams.live[kFirstOutputTrack + o][kOutDeviceAssign1 + i] != 0;
}

bool OutputTakesXyBus(int i) {
  for (int p = kOutXYDest1; p < kOutXYDest1 + 6; p++)
    if (MixerParams.live[kFirstOutputTrack + i][p]) return true;
  return false;
}

// The inputs and returns routed to output i, each by `delta` (+1 or -1),
// and again when output i takes an XY bus and their XY-Pan In is on.
void CountSourcesOfOutput(int i, int delta) {
  bool xy = OutputTakesXyBus(i);
  for (int c = 0; c < kFirstOutputTrack; c++) {
    bool rtn = c >= kFirstRtnTrack;
    int assign = rtn ? kRtnOutAssign1 + i : kInOutAssign1 + i;
    int xyIn = rtn ? kRtnXYPanIn : kInXYPanIn;
    if (!MixerParams.live[c][assign]) continue;
    // A source can count twice for one output, directly and through the XY bus. Lowering takes
    // both away again only while the routing is the same as when they were added.
    int times = 1 + (xy && MixerParams.live[c][xyIn] ? 1 : 0);
    for (int t = 0; t < times; t++) {
      if (delta > 0) MixerSolo.count[c]++;
      else Down(MixerSolo.count[c]);
    }
  }
}

// The solo-in-place propagation of output o, by delta.
void PropagateOutputSolo(int o, int delta) {
  for (int i = 0; i < kOutputTracks; i++) {
    int32_t& count = MixerSolo.count[kFirstOutputTrack + i];
    // The soloed output itself is skipped because its own count is changed by the caller.
    if (i != o) {
      if (OutputFeeds(o, i)) {
        if (delta > 0) count++;
        else Down(count);
      }
      // Sources are counted for the soloed output and for outputs that feed it, not for outputs it
      // merely feeds. If output 2 feeds output 0, a solo on 0 raises output 2 and the inputs and
      // returns routed to either. Outputs feeding output 2 are not followed further.
      if (!OutputFeeds(i, o)) continue;
      if (delta > 0) count++;
      else Down(count);
    }
    CountSourcesOfOutput(i, delta);
  }
}

}  // namespace

// Builds the group of strips that a change on this channel also moves. The list stays empty when
// Alt is held or the channel is not selected; otherwise it includes the channel's own strip.
// Entries are strip positions, not channels, and a -1 ends them, so the array needs room for one
// more than the count.
void CollectSelectedStripsOfSameType(int channel) {
  MixerSameTypeList.count = 0;
  MixerSameTypeList.strips[0] = -1;
  if (channel < 0 || channel >= kMixerChannelCount) return;
  if (IsKeyDown(VK_MENU) || !MixerSelection.selected[channel]) return;
  int type = MixerChannelTypeOfChannel(channel);
  int n = 0;
  for (int c = 0; c < kMixerChannelCount; c++) {
    if (!MixerSelection.selected[c] || MixerChannelTypeOfChannel(c) != type) continue;
    int strip = GetMixerStripOfChannel(c);
    if (strip >= 0) MixerSameTypeList.strips[n++] = strip;
  }
  MixerSameTypeList.strips[n] = -1;
  MixerSameTypeList.count = n;
}

void SoloOnMixerStrip(int strip) {
  // Strip -1 stands for no channel: it raises the total alone, and SoloOffMixerStrip with -1
  // lowers it again.
  if (strip == -1) {
    MixerSolo.muteTotal++;
    UpdateSoloIndicator();
    return;
  }
  if (strip < 0 || strip >= kMixerChannelCount) return;
  int c = MixerStripOrder[strip];
  int type = MixerChannelTypeOfChannel(c);
  // A count rather than a flag, because a channel can be held by its own solo and by several
  // soloed outputs at once.
  MixerSolo.count[c]++;
  if (type != kMixerOutput) {
    MixerSolo.muteTotal++;
    if (type == kMixerRtn) MixerSolo.rtnSolos++;
    // With Shift, each other return without a count gets 1, while its solo parameter and rtnSolos
    // stay untouched. The off path takes this back once the total reaches zero.
    if (IsKeyDown(VK_SHIFT))
      for (int r = kFirstRtnTrack; r < kFirstOutputTrack; r++)
        if (r != c && MixerSolo.count[r] == 0) MixerSolo.count[r] = 1;
  } else {
    MixerSolo.outputSolos++;
    if (Working.soloMode == 0) {
      MixerSolo.muteTotal++;
      PropagateOutputSolo(c - kFirstOutputTrack, +1);
    }
  }
  UpdateSoloIndicator();
}

void SoloOffMixerStrip(int strip, int fromFollow) {
  // A call from the HotTrack follower ignores Ctrl, so moving the HotTrack with Ctrl held does not
  // clear all solos.
  if (!fromFollow && IsKeyDown(VK_CONTROL)) {
    ClearAllMixerSolos(1);
    return;
  }
  if (strip == -1) {
    Down(MixerSolo.muteTotal);
    UpdateSoloIndicator();
    return;
  }
  if (strip < 0 || strip >= kMixerChannelCount) return;
  int c = MixerStripOrder[strip];
  int type = MixerChannelTypeOfChannel(c);
  Down(MixerSolo.count[c]);
  if (type != kMixerOutput) {
    Down(MixerSolo.muteTotal);
    if (type == kMixerRtn) Down(MixerSolo.rtnSolos);
    if (MixerSolo.muteTotal == 0)
      for (int r = kFirstRtnTrack; r < kFirstOutputTrack; r++) Down(MixerSolo.count[r]);
  } else {
    Down(MixerSolo.outputSolos);
    // In a solo-bus mode the output's solo did not raise the total: the
    // solos of inputs and returns keep theirs.
    if (Working.soloMode == 0) {
      Down(MixerSolo.muteTotal);
      PropagateOutputSolo(c - kFirstOutputTrack, -1);
    }
  }
  UpdateSoloIndicator();
}

void RecomputeMixerSolos() {
  MixerSolo.muteTotal = MixerSolo.rtnSolos = MixerSolo.outputSolos = 0;
  // Must be cleared before UpdateSoloIndicator, which returns at once while the follow mode is on.
  // With the totals at zero that call switches the indicator off, and the loop below switches it
  // on again if a solo is found.
  MixerSolo.followsHotTrack = 0;
  UpdateSoloIndicator();
  std::memset(MixerSolo.count, 0, sizeof MixerSolo.count);
  for (int c = 0; c < kMixerChannelCount; c++)
    if (MixerParams.live[c][MixerSoloParameter(c)]) SoloOnMixerStrip(GetMixerStripOfChannel(c));
}

void ClearAllMixerSolos(int redraw) {
  MixerSolo.muteTotal = MixerSolo.rtnSolos = MixerSolo.outputSolos = 0;
  if (MixerSolo.followsHotTrack) {
    // The mode drew the pressed button without the indicator's shown flag:
    // the mode ends, then the button bar is drawn without it.
    MixerSolo.followsHotTrack = 0;
    DrawMtSoloIndicator(0);
  }
  bool running = MixerTransportRunning();
  for (int c = 0; c < kMixerChannelCount; c++) {
    int p = MixerSoloParameter(c);
    // A channel may have a count without its own solo, raised by a soloed output, or a live solo
    // without a count; both are cleared.
    if (!MixerSolo.count[c] && !MixerParams.live[c][p]) continue;
    MixerSolo.count[c] = 0;
    MixerParams.live[c][p] = 0;
    MixerParams.staticMix[c][p] = 0;
    if (running) ApplyMixerControlToEngine(0, c, p, 0, 0, 1, -1);
    if (redraw) RepaintMixerControlInViews(c, p);
  }
  UpdateSoloIndicator();
  SendMixerBankToController(-1, -1);
}

void UpdateSoloIndicator() {
  if (MixerSolo.followsHotTrack) return;
  bool any = MixerSolo.outputSolos || MixerSolo.rtnSolos || MixerSolo.muteTotal;
  // Only two changes are made here: 0 to 1 when a solo appears and 2 to 3 when the last one goes.
  // Any other state is left as it is.
  if (Working.soloMode != 0) {
    int32_t state = SoloBusState.load();
    if (any && state == 0) SoloBusState.store(1);
    else if (!any && state == 2) SoloBusState.store(3);
  }
  if (MixerSolo.muteTotal || MixerSolo.outputSolos) {
    // The shown flag lets this run after every solo change while drawing, controller output and
    // blinking start only on a real transition.
    if (!MixerSolo.indicatorShown) {
      DrawMtSoloIndicator(1);
      MixerSolo.indicatorShown = 1;
      QueueControllerOut(0, -1, kIndicatorControl, 1);
      StartBlinkingIndicator();
    }
  } else if (MixerSolo.indicatorShown) {
    DrawMtSoloIndicator(0);
    MixerSolo.indicatorShown = 0;
    QueueControllerOut(0, -1, kIndicatorControl, 0);
    StopBlinkingIndicator();
  }
}

void RedrawSoloIndicator(int on) {
  // BlinkThread: the shown indicator blinks; solo follows HotTrack holds it pressed.
  if (MixerSolo.indicatorShown && !MixerSolo.followsHotTrack) DrawMtSoloIndicator(on);
}

void StartSoloFollowsHotTrack() {
  // Set first, so that the solo calls below leave the indicator alone and it stays pressed as
  // drawn here.
  MixerSolo.followsHotTrack = 1;
  if (Working.soloMode != 0 && SoloBusState.load() == 0) SoloBusState.store(1);
  DrawMtSoloIndicator(1);
  // With no followed strip, the first follow has nothing to release and cannot be taken for a
  // repeat of the same strip.
  MixerSolo.followedStrip = -1;
  SoloFollowHotTrack(HotTrackRow, 1);
}

// The index is a MultiTrack row when isTrack is set, else a strip position. An invalid index or
// the strip already followed changes nothing, so the old solo stays until a new strip can take
// over.
void SoloFollowHotTrack(int index, int isTrack) {
  int strip = index;
  if (isTrack) {
    if (index < 0 || index >= kMtRowCount) return;
    int track = MtTrackOrder[index];
    if (track < 0 || track >= kMixerChannelCount) return;
    strip = GetMixerStripOfChannel(track);
  }
  if (strip < 0 || strip >= kMixerChannelCount || strip == MixerSolo.followedStrip) return;
  // Stays set across both setter calls; every early return lies above, so it is always cleared at
  // the end.
  SoloWriteThrough = 1;
  if (MixerSolo.followedStrip >= 0) {
    int old = MixerStripOrder[MixerSolo.followedStrip];
    int p = MixerSoloParameter(old);
    SetMixerControl(0, old, p, 0, 0, 1, 0);
    SoloOffMixerStrip(MixerSolo.followedStrip, 1);
    RepaintMixerControlInViews(old, p);
    QueueControllerOut(0, old, p, 0);
  }
  int c = MixerStripOrder[strip];
  int p = MixerSoloParameter(c);
  SetMixerControl(0, c, p, 1, 0, 1, 0);
  SoloOnMixerStrip(strip);
  RepaintMixerControlInViews(c, p);
  QueueControllerOut(0, c, p, 1);
  SoloWriteThrough = 0;
  MixerSolo.followedStrip = strip;
}

void RedrawMixerStripViews(int kind) {
  RepaintOutdatedFullMixerControls(kind);
  BuildExplodedMixerStrip();
  // The Zoom and Wide mixers compose their strips too: they show the new values.
  RefreshZoomMixerStrips();
  BuildWideMixerStrip();
}

void SetCurrentMixerStrip(int strip) {
  if (strip < 0 || strip >= kMixerChannelCount || strip == CurrentMixerStrip) return;
  CurrentMixerStrip = strip;
  DrawFullMixerCurrentChannelMarker(strip);
  DrawZoomMixerCurrentChannelMarker(strip);
  // The offset must be in place before the bank is sent to the controller.
  if (Prefs.mixerFollowsController) ControllerSurface.bankOffset = strip;
  SendMixerBankToController(-1, -1);
}

namespace {

// A multi-strip view follows a strip: with force the strip becomes the
// first shown, otherwise the view scrolls just enough to show it.
void FollowStrip(MixerViewState& v, int strip, int force) {
  const int shown = v.visibleStrips > 0 ? v.visibleStrips : 1;
  if (force) v.firstVisibleStrip = strip;
  else if (strip < v.firstVisibleStrip) v.firstVisibleStrip = strip;
  else if (strip > v.firstVisibleStrip + shown - 1) v.firstVisibleStrip = strip - shown + 1;
  const int last = kMixerChannelCount - shown;
  if (v.firstVisibleStrip > last) v.firstVisibleStrip = last > 0 ? last : 0;
  if (v.firstVisibleStrip < 0) v.firstVisibleStrip = 0;
}

}  // namespace

void ScrollMixerToChannel(int channel, int force) {
  const int strip = GetMixerStripOfChannel(channel);
  if (strip < 0) return;
  bool moved = false;
  if (Prefs.navLinkFullMixerToMt && !FullMixerView.locked) {
    const int before = FullMixerView.firstVisibleStrip;
    FollowStrip(FullMixerView, strip, force);
    if (FullMixerView.firstVisibleStrip != before) RefreshFullMixerStrips(1, 1);
    moved = true;
  }
  if (Prefs.navLink2 && !ZoomMixerView.locked) {   // the Zoom mixer's follow flag has no menu item
    const int before = ZoomMixerView.firstVisibleStrip;
    FollowStrip(ZoomMixerView, strip, force);
    if (ZoomMixerView.firstVisibleStrip != before && Views.zoomMixer) InvalidateRect(Views.zoomMixer, nullptr, FALSE);
    moved = true;
  }
  // The current strip changes when an unlocked, linked view follows, even if that view had no need
  // to scroll. The Exploded mixer below follows whatever the links and locks say.
  if (moved) SetCurrentMixerStrip(strip);
  if (Views.explodedMixer && IsWindowVisible(Views.explodedMixer)) SelectExplodedMixerChannel(channel);
}

MixerSelectionGestureRecord MixerSelectionGesture = {-1, -1, 0};

void BeginStripSelectionGesture(int anchor) {
  MixerSelectionGesture.lastToggled = -1;
  MixerSelectionGesture.anchor = anchor;
  MixerSelectionGesture.steps = 0;
}

namespace {

void ToggleStripSelection(int strip, int redraw) {
  if (strip < 0 || strip >= kMixerChannelCount) return;
  const int c = MixerStripOrder[strip];
  if (c < 0 || c >= kMixerChannelCount) return;
  // The count changes together with the flag, so a second toggle of the same strip restores both.
  MixerSelection.selected[c] = !MixerSelection.selected[c];
  if (MixerSelection.selected[c]) MixerSelection.count++;
  else if (MixerSelection.count > 0) MixerSelection.count--;
  if (redraw) InvertStripHighlight(strip);
}

// Toggles every strip strictly between a and b.
void ToggleBetween(int a, int b, int redraw) {
  const int lo = a < b ? a : b, hi = a < b ? b : a;
  // The end strips are left out because the drag toggles them itself: 3 and 7 toggle 4, 5 and 6.
  for (int s = lo + 1; s < hi; s++) ToggleStripSelection(s, redraw);
}

}  // namespace

// Called for each move of a drag; staying on one strip toggles it once. A press on 5 toggles 5, a
// jump to 9 toggles 9 and then 6 to 8, and a jump back to 5 toggles 5 to 8 again while 9 keeps its
// state.
void SelectStripsByDrag(int redraw) {
  MixerSelectionGestureRecord& g = MixerSelectionGesture;
  const int current = CurrentMixerStrip;
  if (current < 0 || current >= kMixerChannelCount) return;
  if (current != g.lastToggled) {
    ToggleStripSelection(current, redraw);
    if (g.steps > 0 && g.lastToggled >= 0) {
      // A fast drag leaves no gap; with Alt the strips from the anchor.
      if (IsKeyDown(VK_MENU) && g.anchor >= 0 && g.anchor != current) ToggleBetween(g.anchor, current, redraw);
      else ToggleBetween(g.lastToggled, current, redraw);
    }
    g.lastToggled = current;
  }
  g.steps++;
}

void RedrawMixerControl(int strip, int parameter) {
  if (strip < 0 || strip >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return;
  // The Full and Zoom mixers are asked to paint only a strip inside their visible range; the other
  // two views get every call and are not tested here.
  auto onScreen = [strip](HWND w, const MixerViewState& v) {
    return w && IsWindowVisible(w) && strip >= v.firstVisibleStrip && strip < v.firstVisibleStrip + v.visibleStrips;
  };
  if (onScreen(Views.fullMixer, FullMixerView)) PaintFullMixerControl(strip, parameter);
  if (onScreen(Views.zoomMixer, ZoomMixerView)) PaintZoomMixerControl(strip, parameter);
  PaintExplodedMixerControl(strip, parameter);
  PaintWideMixerControl(strip, parameter);
}

void ClampMixerViewOffsets() {
  // Before start-up is complete neither the offsets nor the views are touched.
  if (!StartupComplete.load()) return;
  for (MixerViewState* v : {&FullMixerView, &ZoomMixerView}) {
    const int last = kMixerChannelCount - (v->visibleStrips > 0 ? v->visibleStrips : 1);
    if (v->firstVisibleStrip > last) v->firstVisibleStrip = last > 0 ? last : 0;
    if (v->firstVisibleStrip < 0) v->firstVisibleStrip = 0;
  }
  RefreshFullMixerStrips(1, 1);
  DrawFullMixerCurrentChannelMarker(CurrentMixerStrip);
  DrawZoomMixerCurrentChannelMarker(CurrentMixerStrip);
}

void ClearMixerStripSelection() {
  std::memset(MixerSelection.selected, 0, sizeof MixerSelection.selected);
  MixerSelection.count = 0;
  RedrawMixerLabelAreas();
  RedrawMixerViewHeaders();
}

void SetMixerOrderToMTTrackOrder() {
  if (!Prefs.mixerOrderFollowsTracks) return;
  int n = 0;
  // Rows without a valid mixer channel are skipped, so the strips close up: rows holding 4, -1, 7
  // give strips 0 and 1 the channels 4 and 7.
  for (int r = 0; r < kMtRowCount && n < kMixerChannelCount; r++) {
    int t = MtTrackOrder[r];
    if (t >= 0 && t < kMixerChannelCount) MixerStripOrder[n++] = t;
  }
  if (n != kMixerChannelCount) {
    ResetMixerChannelOrder();   // the track order is not a full order: keep every channel reachable
    return;
  }
  // The same scroll offset now stands for other channels, so the strips are composed again and the
  // controller gets its bank anew.
  ClampMixerViewOffsets();
  SendMixerBankToController(-1, -1);
}
