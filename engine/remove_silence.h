// Remove Silence: a MultiTrack PreScan of the selected input tracks during
// which each track's gate is replaced by the silence detector, which records
// where the track falls silent and where sound resumes; afterwards the
// track's MT entries are split there, the quiet pieces removed (Automatic)
// or only marked (Split/Mark).
//
// The detector is a stage of its own behind a narrow interface: while the
// analysis runs, the channel dynamics step builds each track's gate key and
// calls DetectSilence (declared with the dynamics) in place of the gate,
// which hands the key and that track's gate threshold, hold length and
// steps to DetectSilenceInKey.
//
// Threads: everything on the user-interface thread (the prescan's offline
// pass runs there too).
#pragma once
#include <cstddef>
#include <cstdint>
#include "engine/audio_block.h"
#include "session/sample_position.h"

constexpr uint32_t kSilenceBufferBytes = 196608;
enum SilenceAnalysisMode : int32_t { kSilenceNone = 0, kSilenceAutomatic = 1, kSilenceSplitMark = 2 };
// The analysis mode: while not 0 the run selection ignores the tracks'
// secondary flags, the dynamics step runs the detector in place of the
// gate, and a track whose gate is off takes the Remove Silence settings as
// its gate.
extern int32_t RemoveSilencePrescanActive;

// One recorded position: kind 1 silence begins, 0 sound resumes; a pair
// with position 0 ends the list.
struct SilencePair {
  int32_t position;
  int32_t kind;
};
static_assert(sizeof(SilencePair) == 8, "pairs of int32");

// The detector's state of one track.
struct SilenceTrackState {
  SilencePair* pairs;            // the split-position buffer (196608 bytes), null: not analysed
  int32_t count;                 // pairs recorded
  int32_t overflow;              // the buffer filled up: no further pairs
  SamplePosition startPosition;  // the analysis start (mark start or 0)
  SamplePosition lastRecorded;
  int32_t gain;                  // Q20, 0 closed .. 0x100000 open
  int32_t opening;
  int32_t hold;
  SamplePosition candidate;      // where sound came back while closed; 0 none
};
extern SilenceTrackState SilenceTracks[24];

bool SilenceDetectorReplacesGate(int track);
// Folds one block of the track's gate key into the detector; position is the
// block's timeline position.
void DetectSilenceInKey(int track, const AudioFrame* key, int32_t frames, SamplePosition position, int32_t threshold,
                        int32_t holdLength, int32_t attackStep, int32_t releaseStep);

void RemoveSilenceOnTracks(int mode);   // 0 Automatic, 1 Split/Mark
void ApplySilenceSplits(int track, int row);
// "Set Defaults From HotChan Gate": the HotTrack channel's gate attack,
// release and threshold indexes become the Remove Silence settings.
void LoadRemoveSilenceSettings();
// "Set Defaults From HotChan Gate [-.005 sec Att, .640 sec Rel, -20.00 db Thrsh]".
void RemoveSilenceDefaultsMenuText(char* out, size_t size);
