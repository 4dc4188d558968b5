// The real Ostrevan.exe playing a song whose entry is a file at another
// rate than the session's, reversed through the MT-Entry Properties menu:
// the play ends by itself at the song's end.
#include <gtest/gtest.h>
#include <windows.h>
#include <deque>
#include <string>
#include "editing/entry_properties_menu.h"
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "tests/support/entry_properties_choice.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

// A 16-bit and a 24-bit stereo file of a little over 5 s at 96 kHz, reversed
// on track 1 of a 44.1 kHz song, played from a cursor inside the entry.
TEST(ReversedEntryRateE2E, AReversed96kHzEntryInA44kHzSongEndsItsPlay) {
  for (int formatCode : {3, 7}) {
    SCOPED_TRACE(formatCode == 3 ? "16-bit" : "24-bit");
    const std::string folder = MakeProgramFolder(formatCode == 3 ? "reversed-96k-16" : "reversed-96k-24");
    ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
    WavFixture a;
    a.formatCode = formatCode;   // a ramp
    a.rate = 96000;
    a.frames = 5 * 96000 + 777;
    const WavFixture b = PatternFile(22050, 17);
    const std::string song = WritePlaySong(folder, a, b, 30000, [] {
      MtCursor = 2 * 44100;
      CurrentEngineState = kEngineIdle;
      ChooseMtEntryProperty(kMenuReverse, {});
    });
    ASSERT_FALSE(song.empty());
    const std::string file = AudioFilePath("out2.raw");
    DeleteFileA(file.c_str());
    DrivenProgram program;
    PlaySongToEnd(&program, folder, song, file, 2 * 2 * 3 * 44100);
  }
}
