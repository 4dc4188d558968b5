// Strip order, the same-type list and solo accounting (see
// mixer/strip_order_and_solo.h).
#include "mixer/strip_order_and_solo.h"
#include "mixer/full_mixer_view.h"
#include <cstring>
#include "editing/editing_services.h"
#include "engine/mixer_control_to_engine.h"
#include "engine/strip_stages.h"
#include "mixer/mixer_setter.h"
#include "shell/popups.h"
#include "shell/preferences.h"

MixerSameTypeListRecord MixerSameTypeList = {{-1}, 0};

namespace {

constexpr int kIndicatorControl = 1020;

void Down(int32_t& v) {
  if (v > 0) v--;
}

// Output o (0-7) feeds output i: o's device out assign i+1 is on.
bool OutputFeeds(int o, int i) {
  return MixerParams.live[kMixerFirstOutputChannel + o][kOutDeviceAssign1 + i] != 0;
}

bool OutputTakesXyBus(int i) {
  for (int p = kOutXYDest1; p < kOutXYDest1 + 6; p++)
    if (MixerParams.live[kMixerFirstOutputChannel + i][p]) return true;
  return false;
}

// The inputs and returns routed to output i, each by `delta` (+1 or -1),
// and again when output i takes an XY bus and their XY-Pan In is on.
void CountSourcesOfOutput(int i, int delta) {
  bool xy = OutputTakesXyBus(i);
  for (int c = 0; c < kMixerFirstOutputChannel; c++) {
    bool rtn = c >= kMixerFirstRtnChannel;
    int assign = rtn ? kRtnOutAssign1 + i : kInOutAssign1 + i;
    int xyIn = rtn ? kRtnXYPanIn : kInXYPanIn;
    if (!MixerParams.live[c][assign]) continue;
    int times = 1 + (xy && MixerParams.live[c][xyIn] ? 1 : 0);
    for (int t = 0; t < times; t++) {
      if (delta > 0) MixerSolo.count[c]++;
      else Down(MixerSolo.count[c]);
    }
  }
}

// The solo-in-place propagation of output o, by delta.
void PropagateOutputSolo(int o, int delta) {
  for (int i = 0; i < kMixerOutputChannelCount; i++) {
    int32_t& count = MixerSolo.count[kMixerFirstOutputChannel + i];
    if (i != o) {
      if (OutputFeeds(o, i)) {
        if (delta > 0) count++;
        else Down(count);
      }
      if (!OutputFeeds(i, o)) continue;
      if (delta > 0) count++;
      else Down(count);
    }
    CountSourcesOfOutput(i, delta);
  }
}

}  // namespace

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
  if (strip == -1) {
    MixerSolo.muteTotal++;
    UpdateSoloIndicator();
    return;
  }
  if (strip < 0 || strip >= kMixerChannelCount) return;
  int c = MixerStripOrder[strip];
  int type = MixerChannelTypeOfChannel(c);
  MixerSolo.count[c]++;
  if (type != kMixerOutput) {
    MixerSolo.muteTotal++;
    if (type == kMixerRtn) MixerSolo.rtnSolos++;
    if (IsKeyDown(VK_SHIFT))
      for (int r = kMixerFirstRtnChannel; r < kMixerFirstOutputChannel; r++)
        if (r != c && MixerSolo.count[r] == 0) MixerSolo.count[r] = 1;
  } else {
    MixerSolo.outputSolos++;
    if (Working.soloMode == 0) {
      MixerSolo.muteTotal++;
      PropagateOutputSolo(c - kMixerFirstOutputChannel, +1);
    }
  }
  UpdateSoloIndicator();
}

void SoloOffMixerStrip(int strip, int fromFollow) {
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
  Down(MixerSolo.muteTotal);
  if (type != kMixerOutput) {
    if (type == kMixerRtn) Down(MixerSolo.rtnSolos);
    if (MixerSolo.muteTotal == 0)
      for (int r = kMixerFirstRtnChannel; r < kMixerFirstOutputChannel; r++) Down(MixerSolo.count[r]);
  } else {
    Down(MixerSolo.outputSolos);
    if (Working.soloMode == 0) PropagateOutputSolo(c - kMixerFirstOutputChannel, -1);
  }
  UpdateSoloIndicator();
}

void RecomputeMixerSolos() {
  MixerSolo.muteTotal = MixerSolo.rtnSolos = MixerSolo.outputSolos = 0;
  MixerSolo.followsHotTrack = 0;
  UpdateSoloIndicator();
  std::memset(MixerSolo.count, 0, sizeof MixerSolo.count);
  for (int c = 0; c < kMixerChannelCount; c++)
    if (MixerParams.live[c][MixerSoloParameter(c)]) SoloOnMixerStrip(GetMixerStripOfChannel(c));
}

void ClearAllMixerSolos(int redraw) {
  MixerSolo.muteTotal = MixerSolo.rtnSolos = MixerSolo.outputSolos = 0;
  if (MixerSolo.followsHotTrack) {
    RedrawSoloIndicator(0);
    MixerSolo.followsHotTrack = 0;
  }
  bool running = MixerTransportRunning();
  for (int c = 0; c < kMixerChannelCount; c++) {
    int p = MixerSoloParameter(c);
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
  if (Working.soloMode != 0) {
    int32_t state = SoloBusState.load();
    if (any && state == 0) SoloBusState.store(1);
    else if (!any && state == 2) SoloBusState.store(3);
  }
  if (MixerSolo.muteTotal || MixerSolo.outputSolos) {
    if (!MixerSolo.indicatorShown) {
      RedrawSoloIndicator(1);
      MixerSolo.indicatorShown = 1;
      QueueControllerOut(0, -1, kIndicatorControl, 1);
    }
  } else if (MixerSolo.indicatorShown) {
    RedrawSoloIndicator(0);
    MixerSolo.indicatorShown = 0;
    QueueControllerOut(0, -1, kIndicatorControl, 0);
  }
}

void StartSoloFollowsHotTrack() {
  MixerSolo.followsHotTrack = 1;
  if (Working.soloMode != 0 && SoloBusState.load() == 0) SoloBusState.store(1);
  RedrawSoloIndicator(1);
  MixerSolo.followedStrip = -1;
  SoloFollowHotTrack(HotTrackRow, 1);
}

void SoloFollowHotTrack(int index, int isTrack) {
  int strip = index;
  if (isTrack) {
    if (index < 0 || index >= kMtRowCount) return;
    int track = MtTrackOrder[index];
    if (track < 0 || track >= kMixerChannelCount) return;
    strip = GetMixerStripOfChannel(track);
  }
  if (strip < 0 || strip >= kMixerChannelCount || strip == MixerSolo.followedStrip) return;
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
}

void SetCurrentMixerStrip(int strip) {
  if (strip < 0 || strip >= kMixerChannelCount || strip == CurrentMixerStrip) return;
  CurrentMixerStrip = strip;
  DrawFullMixerCurrentChannelMarker(strip);
  DrawZoomMixerCurrentChannelMarker(strip);
  SendMixerBankToController(-1, -1);
}

void SetMixerOrderToMTTrackOrder() {
  if (!Prefs.mixerOrderFollowsTracks) return;
  int n = 0;
  for (int r = 0; r < kMtRowCount && n < kMixerChannelCount; r++) {
    int t = MtTrackOrder[r];
    if (t >= 0 && t < kMixerChannelCount) MixerStripOrder[n++] = t;
  }
  if (n != kMixerChannelCount) {
    ResetMixerChannelOrder();   // the track order is not a full order: keep every channel reachable
    return;
  }
  ClampMixerViewOffsets();
  SendMixerBankToController(-1, -1);
}
