// The threshold overlay on the MultiTrack key lane and the SoundFile view
// (see mixer/threshold_overlay.h).
#include "mixer/threshold_overlay.h"
#include <windows.h>
#include "editing/editing_services.h"
#include "editing/mt_waveforms.h"
#include "editing/soundfile_view.h"
#include "engine/channel_dynamics.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "shell/critical_sections.h"
#include "shell/view_windows.h"

// Marks the selected strip's gate or compressor threshold as horizontal lines above and below the
// waveform's zero line, in the MultiTrack lane of its key track and in the SoundFile view. A draw
// turns the parameter into a level index, lets the channel dynamics compute the amplitude,
// measures both lanes if needed and inverts the lines. ThresholdOverlay keeps the measured lanes
// and the y of each line on screen, because inverting the same pixels again is what removes them.
// So lines must be erased before their lane is measured anew or forgotten. Drawing and erasing
// both do nothing while the transport runs.
int32_t ThresholdOverlayParameter = -1;
ThresholdOverlayRecord ThresholdOverlay = {};

namespace {

bool IsThresholdParameter(int p) { return p == kInGateFloor || p == kInGateThreshold || p == kInCompThreshold; }

// The key source counts from 1: a value of 3 gives channel index 2. Zero or a value out of range
// means the channel keys itself.
int KeyChannelOf(int channel) {
  const int source = MixerParams.live[channel][kInKeySource];
  return source >= 1 && source <= kInputTracks ? source - 1 : channel;
}

// Clears only the record, not the screen; -1 marks a line that is not drawn.
void Forget(ThresholdOverlayLane& lane) {
  lane.shown = 0;
  lane.lineY[0] = lane.lineY[1] = -1;
}

// The key track's lane as the MultiTrack draws its waveform there: the
// entry box inside the row, one lane or two for a stereo file under the cursor.
void TakeMultiTrackLane(int keyChannel, ThresholdOverlayLane& lane) {
  Forget(lane);
  // Rows of 8 pixels or less have nothing left after the 4-pixel inset at top and bottom.
  if (!MtWaveformMode || !Views.multiTrack || !IsWindowVisible(Views.multiTrack) || MtView.rowHeight <= 8) return;
  const int row = FindMtRowOfTrack(keyChannel);
  const int visible = row - MtView.firstVisibleRow;
  if (row < 0 || visible < 0 || visible >= MtView.visibleRows || visible >= kMtRowCount) return;
  bool stereo = false;
  // The lock is held until the entry found has been read through its pointer.
  EnterLock(EdlLock);
  MtEntryInfo info;
  FindMtEntryAt(0, keyChannel, MtCursor, &info);
  if (info.entry && !info.endOfList && !info.beforeStart) {
    MtEntryDrawInfo d;
    if (LoadMtEntryDrawInfo(*info.entry, &d)) stereo = d.channels == 2;
  }
  LeaveLock(EdlLock);
  const int top = MtView.rowY[visible] + 4, bottom = MtView.rowY[visible] + MtView.rowHeight - 4, h = bottom - top;
  int zoom = MtAmplitudeZoom[keyChannel];
  // A zoom out of range on either side becomes the upper limit, not the nearest one.
  if (zoom < 128 || zoom > 0x800000) zoom = 0x800000;
  lane.shown = 1;
  lane.centres = stereo ? 2 : 1;
  // With top 10 and h 100, mono has its centre at 60; stereo has centres at 35 and 85, so distance
  // is 50 and the first lane ends at 60.
  lane.centre = stereo ? top + h / 4 : top + h / 2;
  lane.distance = stereo ? (bottom - h / 4) - lane.centre : 0;
  lane.top = top;
  lane.bottom = stereo ? top + h / 2 : bottom;
  lane.left = MtView.timeArea.left;
  lane.right = MtView.timeArea.right;
  lane.origin = 0;
  // The zoom spans half a lane: at zoom 0x800000 and h 100, mono gives 83887 * 2 = 167774 per
  // pixel. Stereo lanes are half as high, hence the 4. The added 1 keeps the divisor above zero.
  lane.amplitudePerPixel = (zoom / (h > 0 ? h : 1) + 1) * (stereo ? 4 : 2);
}

void TakeSoundFileLane(ThresholdOverlayLane& lane) {
  Forget(lane);
  if (!Views.soundFile || !IsWindowVisible(Views.soundFile) || !SoundFileView.path[0]) return;
  const SoundFileLanes l = ComputeSoundFileLanes();
  lane.shown = 1;
  lane.centres = l.lanes;
  lane.centre = l.centre[0];
  lane.distance = l.lanes == 2 ? l.centre[1] - l.centre[0] : 0;
  lane.top = l.top[0];
  lane.bottom = l.bottom[0];
  lane.left = SoundFileGeometry.wave.left;
  lane.right = SoundFileGeometry.wave.right;
  // The view's vertical scroll moves the zero line, so it is added to the centre when drawing.
  lane.origin = SoundFileView.verticalOffset;
  lane.amplitudePerPixel = l.divisor > 0 ? l.divisor : 1;
}

// Inverts one line across the lane at y of the first centre and again at
// the second centre.
void InvertLine(HDC dc, const ThresholdOverlayLane& lane, int y) {
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));   // an own DC may hold a null pen
  for (int c = 0; c < lane.centres; c++) {
    const int at = y + c * lane.distance;
    MoveToEx(dc, lane.left, at, nullptr);
    LineTo(dc, lane.right, at);
  }
  SelectObject(dc, oldPen);
}

void EraseLines(HWND window, ThresholdOverlayLane& lane) {
  if (!window || (lane.lineY[0] < 0 && lane.lineY[1] < 0)) return;
  HDC dc = GetDC(window);
  const int oldRop = SetROP2(dc, R2_NOT);
  for (int k = 0; k < 2; k++)
    if (lane.lineY[k] >= 0) InvertLine(dc, lane, lane.lineY[k]);
  SetROP2(dc, oldRop);
  ReleaseDC(window, dc);
  // Without this a second erase would invert the lines back onto the screen.
  lane.lineY[0] = lane.lineY[1] = -1;
}

void DrawLines(HWND window, ThresholdOverlayLane& lane, int32_t amplitude) {
  if (!window || !lane.shown) return;
  // Removes the lines of the previous amplitude and resets both y values, so a line skipped below
  // stays recorded as not drawn.
  EraseLines(window, lane);
  const int offset = amplitude / (lane.amplitudePerPixel > 0 ? lane.amplitudePerPixel : 1);
  // At 167774 per pixel, an amplitude of 2000000 gives offset 11: with centre 60 and origin 0, the
  // lines lie at 49 and 71.
  const int ys[2] = {lane.centre + lane.origin - offset, lane.centre + lane.origin + offset};
  HDC dc = GetDC(window);
  const int oldRop = SetROP2(dc, R2_NOT);
  for (int k = 0; k < 2; k++) {
    if (ys[k] <= lane.top || ys[k] >= lane.bottom - 1) continue;   // strictly inside the lane
    // Inverting the same row twice would cancel out and show nothing.
    if (k == 1 && ys[1] == ys[0]) continue;   // a zero amplitude: one line
    InvertLine(dc, lane, ys[k]);
    lane.lineY[k] = ys[k];
  }
  SetROP2(dc, oldRop);
  ReleaseDC(window, dc);
}

}  // namespace

// The threshold is raised by as much as the key channel's attenuator lies below its maximum, then
// clamped to 0 and the parameter's maximum. A threshold of 50 with the attenuator 10 below its
// maximum gives 60. Invalid arguments also give 0.
int32_t ThresholdOverlayLevelIndex(int channel, int parameter) {
  if (channel < 0 || channel >= kInputTracks || !IsThresholdParameter(parameter)) return 0;
  const int key = KeyChannelOf(channel);
  const int32_t attenuatorMaximum = MixerParamRange.maximum[kMixerInput][kInAttenuator];
  const int32_t maximum = MixerParamRange.maximum[kMixerInput][parameter];
  int32_t index = MixerParams.live[channel][parameter] - MixerParams.live[key][kInAttenuator] + attenuatorMaximum;
  if (index > maximum) index = maximum;
  return index < 0 ? 0 : index;
}

void DrawThresholdOverlay() {
  const int parameter = ThresholdOverlayParameter;
  if (MixerTransportRunning() || !IsThresholdParameter(parameter)) return;
  const int channel = CurrentMixerStrip >= 0 && CurrentMixerStrip < kMixerChannelCount
                          ? MixerStripOrder[CurrentMixerStrip] : -1;
  if (channel < 0 || channel >= kInputTracks) return;
  // The engine's dynamics of the channel follow the effective index, and
  // the overlay shows the amplitude they compute from it.
  ChannelDynamicsState& d = ChannelDynamics[channel];
  const int32_t index = ThresholdOverlayLevelIndex(channel, parameter);
  int32_t amplitude;
  if (parameter == kInGateFloor) {
    d.gateFloorIndex = index;
    SetGateRange(channel);
    amplitude = d.gateFloorAmplitude;
  } else if (parameter == kInGateThreshold) {
    d.gateThresholdIndex = index;
    SetGateThreshold(channel);
    amplitude = d.gateThreshold;
  } else {
    d.compThresholdIndex = index;
    SetCompressorThresholdAndRatio(channel);
    amplitude = d.compThreshold;
  }
  // Lanes are measured on the first draw and on a change of channel only; later draws reuse them,
  // so each erase meets the pixels that were inverted.
  if (!ThresholdOverlay.up || ThresholdOverlay.channel != channel) {
    // Must come before the lanes are taken, since taking them discards the recorded y values.
    if (ThresholdOverlay.up) EraseThresholdOverlay();
    TakeMultiTrackLane(KeyChannelOf(channel), ThresholdOverlay.multiTrack);
    TakeSoundFileLane(ThresholdOverlay.soundFile);
    ThresholdOverlay.up = 1;
    ThresholdOverlay.channel = channel;
  }
  ThresholdOverlay.amplitude = amplitude;
  DrawLines(Views.multiTrack, ThresholdOverlay.multiTrack, amplitude);
  DrawLines(Views.soundFile, ThresholdOverlay.soundFile, amplitude);
}

void EraseThresholdOverlay() {
  if (MixerTransportRunning() || !ThresholdOverlay.up) return;
  EraseLines(Views.multiTrack, ThresholdOverlay.multiTrack);
  EraseLines(Views.soundFile, ThresholdOverlay.soundFile);
  Forget(ThresholdOverlay.multiTrack);
  Forget(ThresholdOverlay.soundFile);
  ThresholdOverlay.up = 0;
}

// Leaves the overlay up with its MultiTrack lines. The SoundFile lane stays hidden, and draws skip
// it, until the lanes are next measured.
void EraseSoundFileThresholdOverlay() {
  if (MixerTransportRunning() || !ThresholdOverlay.up) return;
  EraseLines(Views.soundFile, ThresholdOverlay.soundFile);
  Forget(ThresholdOverlay.soundFile);
}
