// Remove Silence (see remove_silence.h).
#include "engine/remove_silence.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "engine/build_mix.h"
#include "engine/channel_dynamics.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/gain_loader.h"
#include "engine/track_chains.h"
#include "engine/multitrack_play.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_value_names.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/session_services.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Finds the quiet stretches of the chosen input tracks by an offline render and splits their MT
// entries there. RemoveSilenceOnTracks drives it: it gives each track a cleared state and a pair
// buffer, sets RemoveSilencePrescanActive and renders, while DetectSilence passes block after
// block to DetectSilenceInKey, which adds pairs to SilenceTracks. ApplySilenceSplits then turns
// the pairs into splits. The mode and the buffers must both last from before the render until the
// splits are done, as both steps read them. Two small functions at the end take the gate settings
// over from the HotTrack and word them for a menu.
int32_t RemoveSilencePrescanActive = kSilenceNone;
SilenceTrackState SilenceTracks[24];

namespace {

// 196608 / 8 = 24576 pairs fit; two are held back, so 24574 can be recorded and the end pair after
// the last one still lies inside the buffer.
constexpr int32_t kMaxPairs = (int32_t)(kSilenceBufferBytes / sizeof(SilencePair)) - 2;
constexpr int32_t kUnity = 0x100000;

// A pair and the end pair after it; the buffer is full once the write
// pointer reaches 16 bytes before its end.
void Record(SilenceTrackState& s, SamplePosition position, int32_t kind) {
  if (s.overflow) return;
  s.pairs[s.count] = SilencePair{(int32_t)position, kind};
  s.count++;
  s.pairs[s.count] = SilencePair{0, 0};
  s.lastRecorded = position;
  // The pair that reaches the limit is still stored; the flag only turns away the ones after it.
  if (s.count >= kMaxPairs) s.overflow = 1;
}

// Takes back the last pair when it is a silence start (there may be none:
// sound may start right at the analysis start).
void WithdrawSilenceStart(SilenceTrackState& s) {
  if (s.count <= 0 || s.pairs[s.count - 1].kind != 1) return;
  s.count--;
  s.pairs[s.count] = SilencePair{0, 0};
  // Falls back to the pair before, or to the analysis start, so that the next resume position is
  // compared with what is still in the list.
  s.lastRecorded = s.count > 0 ? (SamplePosition)s.pairs[s.count - 1].position : s.startPosition;
}

// Clearing the whole state also sets the gain to 0, so every analysis begins with the detector
// closed, and the null pairs pointer takes the track out of detection.
void FreeBuffers() {
  for (SilenceTrackState& s : SilenceTracks) {
    if (s.pairs) VirtualFree(s.pairs, 0, MEM_RELEASE);
    std::memset(&s, 0, sizeof s);
  }
}

// INT32_MIN has no positive counterpart in 32 bits, so it is taken as INT32_MAX instead of being
// negated.
int32_t Magnitude(int32_t x) { return x < 0 ? (x == INT32_MIN ? INT32_MAX : -x) : x; }

}  // namespace

bool SilenceDetectorReplacesGate(int track) {
  return RemoveSilencePrescanActive != kSilenceNone && track >= 0 && track < kInputTracks && SilenceTracks[track].pairs;
}

// Runs a gate's gain ramp without touching the audio and records where it closes and opens. Gain,
// hold and candidate stay in the track's state between calls, so a ramp may cross block borders;
// blocks must therefore come in timeline order.
void DetectSilenceInKey(int track, const AudioFrame* key, int32_t frames, SamplePosition position, int32_t threshold,
                        int32_t holdLength, int32_t attackStep, int32_t releaseStep) {
  if (!SilenceDetectorReplacesGate(track) || frames <= 0) return;
  SilenceTrackState& s = SilenceTracks[track];
  // With a threshold of 0 even a frame of pure zeros would count as loud and the detector could
  // not close.
  if (threshold < 1) threshold = 1;
  for (int32_t i = 0; i < frames; i++) {
    const SamplePosition now = position + (SamplePosition)i;
    if (s.opening) {
      // The key is not looked at while the gain rises, so one loud frame is enough to carry the
      // opening through to the end.
      s.gain += attackStep;
      if (s.gain > 0xFFFFF) {
        s.gain = kUnity;
        s.opening = 0;
        if (s.candidate) {
          // Sound resumes as far ahead of the candidate as the opening took after it, which leaves
          // room for the attack. With an attackStep of 4096 the gain needs 256 frames: candidate
          // 10000 is fully open at 10256, and resume is 10000 - 256 = 9744.
          const int64_t resume = (int64_t)s.candidate - ((int64_t)now - (int64_t)s.candidate);
          if (resume >= 0) {
            // The moved-back position reaches the last silence start or lies before it, so no
            // quiet piece would be left between them; the start is dropped and the sound runs on
            // unsplit.
            if ((SamplePosition)resume <= s.lastRecorded) WithdrawSilenceStart(s);
            else Record(s, (SamplePosition)resume, 0);
          }
          s.candidate = 0;
        }
      }
      continue;
    }
    if (Magnitude(key[i].left) >= threshold || Magnitude(key[i].right) >= threshold) {
      s.hold = holdLength;
      if (s.gain != kUnity) {
        s.opening = 1;
        // Only a fully closed detector has a silence start to answer. Sound that returns during
        // the release just raises the gain again and records nothing.
        if (s.gain == 0) s.candidate = now;
      }
    } else if (s.gain != 0) {
      // With holdLength 4 and the last loud frame at 5000, frames 5001 to 5003 count the hold down
      // to 1 and the release begins at 5004. A releaseStep of 0x40000 then takes four frames, so
      // silence is recorded at 5007 and the fading tail stays with the sound.
      if (s.hold > 1) {
        s.hold--;
      } else {
        s.hold = 1;
        // Closed once the gain reaches 0: a release step that divides the
        // range exactly lands on 0, which counts as closed too.
        s.gain -= releaseStep;
        if (s.gain <= 0) {
          s.gain = 0;
          Record(s, now, 1);
        }
      }
    }
  }
}

// The dynamics step's call for each block of a track during the analysis:
// the key it built and the track's gate as the dynamics set it up (its own
// gate, or the Remove Silence settings when the gate is off).
void DetectSilence(int track) {
  if (!SilenceDetectorReplacesGate(track) || Stage.frames <= 0) return;
  const ChannelDynamicsState& d = ChannelDynamics[track];
  DetectSilenceInKey(track, DynamicsKeyBlock(), Stage.frames, Stage.position, d.gateThreshold, d.gateHold,
                     d.gateAttackStep, d.gateReleaseStep);
}

// Reads RemoveSilencePrescanActive to tell the two modes apart. The first pair may be a resume, as
// the detector starts closed and records no start for silence at the very beginning.
void ApplySilenceSplits(int track, int row) {
  SilenceTrackState& s = SilenceTracks[track];
  if (!s.pairs) return;
  const bool mark = RemoveSilencePrescanActive == kSilenceSplitMark;
  // The call is a toggle, so it is made only when select mode is off.
  if (mark && !MtSelectMode) ToggleMtSelectMode();
  for (int32_t i = 0; i < s.count && s.pairs[i].position != 0; i++) {
    const SamplePosition at = (SamplePosition)s.pairs[i].position;
    // A silence start gets a plain split. The mode's flag goes with the resume split, because only
    // then is the quiet piece cut off at both ends.
    if (s.pairs[i].kind == 1) SplitMtEntryAtPosition(-1, row, at, 0, 0);
    else if (mark) SplitMtEntryAtPosition(-1, row, at, 0, 1);
    else SplitMtEntryAtPosition(-1, row, at, 1, 0);
  }
}

void RemoveSilenceOnTracks(int mode) {
  // 1.
  if (!EngineAtRest()) return;
  // 2. The HotTrack takes part when it is not group-selected.
  const int hotTrack = HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? MtTrackOrder[HotTrackRow] : -1;
  // Remembered so that the selection can be put back on each way out after this point.
  const bool hotAdded = hotTrack >= 0 && hotTrack < kInputTracks && !TrackSelectFlags.flag[hotTrack];
  bool analysed[24] = {};
  for (int t = 0; t < kInputTracks; t++) analysed[t] = TrackSelectFlags.flag[t] != 0;
  if (hotAdded) {
    ClickTrackSelect(HotTrackRow);
    analysed[hotTrack] = true;
  }
  // 3.
  const bool marked = MtMarkedArea.markIn != MtMarkedArea.markOut;
  const SamplePosition a = marked ? MtMarkedArea.markIn : 0;
  // 4. The buffers.
  FreeBuffers();
  for (int t = 0; t < kInputTracks; t++) {
    if (!analysed[t]) continue;
    SilenceTrackState& s = SilenceTracks[t];
    s.pairs = static_cast<SilencePair*>(VirtualAlloc(nullptr, kSilenceBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // Nothing but the selection and the buffers has changed yet, so undoing these two is enough;
    // neither the mode nor the undo step has been started.
    if (!s.pairs) {
      FreeBuffers();
      ShowMessageBox(Shell.mainWindow, "Memory Allocation Error!", "ERROR!", 0, kMbOk, -1, -1);
      if (hotAdded) ClickTrackSelect(HotTrackRow);
      ActivateView(Views.multiTrack);
      return;
    }
    s.pairs[0] = SilencePair{0, 0};
    s.startPosition = s.lastRecorded = a;
  }
  // 5. The analysis.
  RemoveSilencePrescanActive = mode == 0 ? kSilenceAutomatic : kSilenceSplitMark;
  // The mode is already set here because the run set-up reads it when it picks the tracks.
  RenderMultiTrackOffline(0, 0);
  // 6. One undo step for all the splits.
  BeginMtEditFrame("_Remove-Silence", 5, 1);
  // 7.
  for (int t = 0; t < kInputTracks; t++) {
    SilenceTrackState& s = SilenceTracks[t];
    if (!s.pairs) continue;
    // Tracks handled before this one keep their splits; leaving by break still reaches the steps
    // below that reset the mode and close the undo step.
    if (s.overflow) {
      ShowWarning("Max Limit Of Split Positions Reached!\nTry Marking A Smaller Section And Process Again.");
      break;
    }
    const int row = FindMtRowOfTrack(t) < kMtRowCount ? FindMtRowOfTrack(t) : t;
    // Gives silence at the start of the marked area a front edge, so that its piece does not reach
    // back before the mark.
    if (marked) SplitMtEntryAtPosition(-1, row, a, 0, 0);
    ApplySilenceSplits(t, row);
    MtDirtyRows[row] = 1;
  }
  // 8.
  RemoveSilencePrescanActive = kSilenceNone;
  FreeBuffers();
  EndMtEditFrame();
  if (hotAdded) ClickTrackSelect(HotTrackRow);
  RedrawMtEntries(-2, 0);
  SessionModified = true;
  ActivateView(Views.multiTrack);
}

// Each index is limited to the range that the menu text uses for its name tables, so a release of
// 90 is stored as 73. Without an input track as HotTrack the settings stay as they are.
void LoadRemoveSilenceSettings() {
  const int track = HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? MtTrackOrder[HotTrackRow] : -1;
  if (track < 0 || track >= kInputTracks) return;
  const int32_t* p = MixerParams.live[track];
  Working.removeSilence[0] = p[kInGateAttack] < 0 ? 0 : p[kInGateAttack] > 120 ? 120 : p[kInGateAttack];
  Working.removeSilence[1] = p[kInGateRelease] < 0 ? 0 : p[kInGateRelease] > 73 ? 73 : p[kInGateRelease];
  Working.removeSilence[2] = p[kInGateThreshold] < 0 ? 0 : p[kInGateThreshold] > 320 ? 320 : p[kInGateThreshold];
}

// Words the settings held now, not the HotTrack values that the menu item would load. The indexes
// are limited again because they go straight into the name tables.
void RemoveSilenceDefaultsMenuText(char* out, size_t size) {
  auto clampTo = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  std::snprintf(out, size, "Set Defaults From HotChan Gate [-%s sec Att, %s sec Rel, %s db Thrsh]",
                MixerAttackNames[clampTo(Working.removeSilence[0], 120)], MixerReleaseNames[clampTo(Working.removeSilence[1], 73)],
                MixerLevelNames[clampTo(Working.removeSilence[2], 320)]);
}
