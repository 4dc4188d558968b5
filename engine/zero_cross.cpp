// Zero-cross snapping (see zero_cross.h).
#include "engine/zero_cross.h"
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/source_reading.h"
#include "engine/track_streams.h"
#include "mixer/mixer_services.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "session/session_records.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/shell_state.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"

namespace {

// Moves a cursor to the quietest frame near the place where it was put. The MultiTrack and
// SoundFile snaps go the same way: they point a reader up to 800 frames before the position, read
// a window cut at the audio's end, search it with FindNearestZeroCross and then set the cursor and
// refresh the displays. A step that fails returns before the cursor is written, so the cursor
// stays where it was.
uint32_t Level(const AudioFrame& f) {
  // Widened to 64 bits before the negation, so the most negative 32-bit sample gives 2^31 instead
  // of overflowing; the halved sum of two such samples still fits the result.
  const uint64_t l = f.left < 0 ? 0ull - (int64_t)f.left : (uint64_t)f.left;
  const uint64_t r = f.right < 0 ? 0ull - (int64_t)f.right : (uint64_t)f.right;
  return (uint32_t)((l + r) / 2);
}

}  // namespace

// Searches outward from c in both directions; the strict comparisons keep the nearest of equal
// levels. With levels 0, 40, 10, 50, 30, 10 and c = 3, back finds 10 at distance 1 and forward
// finds 10 at distance 2, so the result is -1. Bad arguments give 0, which means no move.
int32_t FindNearestZeroCross(const AudioFrame* frames, int32_t n, int32_t c) {
  if (!frames || n <= 0 || c < 0 || c >= n) return 0;
  uint32_t back = UINT32_MAX, forward = UINT32_MAX;
  int32_t db = 0, df = 0;
  for (int32_t i = c; i >= 1; i--) {
    uint32_t v = Level(frames[i]);
    if (v < back) back = v, db = c - i;
  }
  for (int32_t i = c; i <= n - 1; i++) {
    uint32_t v = Level(frames[i]);
    if (v < forward) forward = v, df = i - c;
  }
  if (forward < back) return df;
  if (forward > back) return -db;
  return df > db ? -db : df;
}

// Neither snap method reads this option: testing it is up to their caller.
void ToggleAutoZeroCross() {
  Prefs.autoZeroCross = !Prefs.autoZeroCross;
  CheckOptionsMarks();
}

void SnapMtCursorToZeroCross(SamplePosition p) {
  if (!EngineAtRest()) return;
  // 1. The HotTrack's entry under p.
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return;
  const int track = MtTrackOrder[HotTrackRow];
  if (track < 0 || track >= kInputTracks || EdlTables.mtCount[track] <= 0) return;
  MtEntryInfo info = {};
  FindMtEntryAt(-1, track, p, &info);
  // The end is exclusive: refusing p at or past it leaves at least frame p itself in the window.
  if (info.endOfList || info.beforeStart || !info.entry || (SamplePosition)info.end <= p) return;
  // 2. The stream back frames before p.
  const uint32_t offset = p - (SamplePosition)info.start;
  // With p 300 frames into the entry and 500 before its end, back is 300 and the window is 800
  // frames, with p at index 300.
  const uint32_t back = offset < (uint32_t)kZeroCrossWindowFrames ? offset : (uint32_t)kZeroCrossWindowFrames;
  AllocTrackSourceBuffer(0, track, 0);
  if (SetupTrackStreamAt(track, info.index, offset - back)) return;
  // 3. The window, cut at the entry's end.
  TrackStream& s = TrackStreams[track];
  // The read must land at the start of the ring, because the search takes the window from there.
  s.readOffset = 0;
  s.writeOffset = 0;
  const uint32_t after = (SamplePosition)info.end - p;
  const int32_t frames = (int32_t)(back + (after < (uint32_t)kZeroCrossWindowFrames ? after : (uint32_t)kZeroCrossWindowFrames));
  // A short read would leave frames in the window that do not belong to it.
  if (ReadSourceFrames(track, frames) < frames) return;
  const AudioFrame* window = reinterpret_cast<const AudioFrame*>(TrackSources[track].sourceRing);
  if (!window) return;
  // 4. The cursor.
  const int32_t d = FindNearestZeroCross(window, frames, (int32_t)back);
  // A negative d wraps in the unsigned sum and comes out as a step back; it never exceeds back, so
  // the cursor stays inside the entry.
  MtCursor = p + (SamplePosition)d;
  MtPendingCursor = MtCursor;
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}

void SnapSfCursorToZeroCross(SamplePosition p) {
  if (!EngineAtRest()) return;
  const WaveFileInfo* file = SoundFileInfo();
  if (!SoundFileView.path[0] || !IsOpenStoredHandle(file->handle) || file->bytesPerFrame <= 0) return;
  // Whole frames only. The test above keeps the divisor over zero, and the next one keeps p inside
  // the file.
  const uint32_t length = file->dataBytes / (uint32_t)file->bytesPerFrame;
  if (p >= length) return;
  // 1. The feeder at the file, back frames before p.
  const uint32_t back = p < (uint32_t)kZeroCrossWindowFrames ? p : (uint32_t)kZeroCrossWindowFrames;
  PointSoundFileFeeder(file, p - back);
  // 2. The window, cut at the file's last frame.
  const uint32_t after = length - p;
  const int32_t frames = (int32_t)(back + (after < (uint32_t)kZeroCrossWindowFrames ? after : (uint32_t)kZeroCrossWindowFrames));
  if (ReadSoundFileFramesToPlayRing(frames) < frames) return;
  const AudioFrame* window = SoundFilePlayRingFrames();
  if (!window) return;
  // 3. The cursor.
  const int32_t d = FindNearestZeroCross(window, frames, (int32_t)back);
  SoundFileView.cursor = p + (uint32_t)d;
  // Playback starts from the snapped frame too, not from where the user clicked.
  SoundFileView.playStart = SoundFileView.cursor;
  FollowSoundFileCursor();
  ShowSoundFileCursorLevels();
  ShowCurrentTime(SoundFileView.cursor, SoundFileView.rate, 1, 1, 0);
}
