// The wave device layer: real playback through Wine's wave-out device into
// the ALSA file device, and the scripted call table for format fall-back,
// moved and missing devices, underruns and the callback ring.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "engine/wave_device_calls.h"
#include "session/session_services.h"
#include "engine/wave_devices.h"
#include "shell/preferences.h"
#include "tests/support/test_paths.h"

namespace {

std::vector<std::string> Messages;
int RecordMessage(HWND, const char* text, const char*, UINT, int, int, int) {
  Messages.push_back(text);
  return 1;
}

std::vector<uint8_t> OutRing[8], InRing[8];

class WaveDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    WaveCalls = kWinmmWaveCalls;
    WaveCalls.messageBox = RecordMessage;
    Messages.clear();
    SetPreferencesDefaults(&Prefs);
    Prefs.asioDriver = Prefs.tavixDriver = Prefs.hiPerformanceDriver = Prefs.wdm24BitMode = 0;
    for (int s = 0; s < 8; s++) {
      // Twice the eight buffers of the pattern plays and more: all of them
      // queue at once.
      OutRing[s].assign(128 * 1024, 0);
      InRing[s].assign(64 * 1024, 0);
      SetWaveSlotRing(false, s, OutRing[s].data(), (uint32_t)OutRing[s].size());
      SetWaveSlotRing(true, s, InRing[s].data(), (uint32_t)InRing[s].size());
      WaveOutSlots[s].active = WaveInSlots[s].active = 0;
    }
  }
  void TearDown() override {
    StopWaveDevices(-1);
    CloseAllWaveDevices();
    for (int s = 0; s < 8; s++) {
      EXPECT_EQ(WaveOutSlots[s].handle, nullptr) << s;
      EXPECT_EQ(WaveInSlots[s].handle, nullptr) << s;
    }
    EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
    WaveCalls = kWinmmWaveCalls;
  }
};

// Polls until done() holds; false after the time. The bounds are generous so
// that a loaded machine only makes a passing run slower.
template <typename Done>
bool WaitUntil(Done done, DWORD milliseconds) {
  for (DWORD start = GetTickCount(); !done();) {
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(2);
  }
  return true;
}

// Plays `buffers` buffers of a known pattern on output slot 1, device 0, and
// returns what reached the ALSA file during the run. Every buffer of the
// pattern is queued when the device is primed, so what reaches the file does
// not depend on how soon a finished buffer is queued again (a late re-queue
// lets the device play silence; the scripted tests below cover re-queueing).
std::string PlayPattern(int bits, int buffers, std::string* pattern) {
  const uint32_t frames = 512, frameBytes = bits > 16 ? 8 : 4, bytes = frames * frameBytes;
  Prefs.waveOutId[1] = 0;
  Prefs.outputPreloadCount = buffers;
  std::string before = ReadWholeFile(AudioFilePath("default.raw"));
  if (OpenWaveOutDevice(44100, bits, 1) != 0) return "open failed";
  InitStreamBuffers(frames, bytes, frames, bytes);
  WaveRun.masterOut = 1;
  WaveDeviceSlot& slot = WaveOutSlots[1];
  slot.active = 1;
  pattern->clear();
  // Every word numbered and marked with this run, so that the pattern is found
  // only where this run put it (24 and 20-bit samples leave the low byte 0).
  static uint32_t run = GetTickCount() & 0x7F;
  run++;
  for (uint32_t i = 0; i < bytes * buffers / 4; i++) {
    uint32_t word = bits > 16 ? ((run << 16) | (i + 1)) << 8 : (run << 24) | (i + 1);
    for (int k = 0; k < 4; k++) pattern->push_back((char)(word >> (8 * k)));
  }
  std::memcpy(slot.ring, pattern->data(), pattern->size());
  slot.writeOffset = bytes * buffers;
  std::atomic<bool> quit{false};
  std::thread service([&] {
    while (!quit) {
      if (!ServiceWaveEventRing()) Sleep(1);
    }
  });
  PrimeWaveDevices(-1);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 1);
  // A completion means the device took the buffer, not that the file has it:
  // keep playing silence until the pattern has reached the file.
  const std::string patternEnd = pattern->substr(pattern->size() - 64);
  WaitUntil([&] {
    std::string now = ReadWholeFile(AudioFilePath("default.raw"));
    return now.size() != before.size() && now.find(patternEnd) != std::string::npos && slot.emptyBuffers > 2;
  }, 60000);
  EXPECT_GE(slot.emptyBuffers.load(), 1u) << "the device did not finish the pattern";
  StopWaveDevices(-1);
  quit = true;
  service.join();
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
  EXPECT_EQ(CloseWaveOutDevice(1), 0);
  EXPECT_EQ(slot.handle, nullptr);
  // The file device may start the file again when the device opens: what
  // counts is that the pattern is there whole, from where it begins.
  std::string after = ReadWholeFile(AudioFilePath("default.raw"));
  size_t at = after.find(pattern->substr(0, 64));
  return at == std::string::npos ? std::string() : after.substr(at);
}

TEST_F(WaveDevices, PatternThroughTheRingLandsInTheDeviceFileExactly) {
  struct Case { int bits; int wdm; };
  for (Case c : {Case{16, 0}, Case{24, 0}, Case{20, 0}, Case{24, 1}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, WDM " << c.wdm);
    Prefs.wdm24BitMode = c.wdm;
    std::string pattern;
    std::string played = PlayPattern(c.bits, 8, &pattern);
    ASSERT_GE(played.size(), pattern.size());
    size_t diff = 0;
    while (diff < pattern.size() && played[diff] == pattern[diff]) diff++;
    EXPECT_EQ(diff, pattern.size()) << "the pattern did not land as written; file " << played.size()
                                    << " bytes, first difference at " << diff;
    // Then silence for the buffers that found the ring empty.
    EXPECT_EQ(played.find_first_not_of('\0', pattern.size()), std::string::npos);
    EXPECT_TRUE(Messages.empty());
  }
}

// ---- Scripted calls ----

struct ScriptedOut {
  std::vector<int> triedBits;
  std::vector<WORD> triedTags;
  WaveFormatExtensible lastExtensible;
  std::vector<int> refusedBits;
  int writes = 0, prepares = 0, unprepares = 0, resets = 0, restarts = 0, pauses = 0, closes = 0;
  int outstanding = 0;
} Script;

MMRESULT WINAPI FakeOpen(HWAVEOUT* h, UINT, const WAVEFORMATEX* f, DWORD_PTR, DWORD_PTR, DWORD flags) {
  EXPECT_EQ(flags, (DWORD)CALLBACK_FUNCTION);
  Script.triedBits.push_back(f->wBitsPerSample);
  Script.triedTags.push_back(f->wFormatTag);
  if (f->wFormatTag == 0xFFFE) std::memcpy(&Script.lastExtensible, f, sizeof Script.lastExtensible);
  for (int b : Script.refusedBits)
    if (b == f->wBitsPerSample) return WAVERR_BADFORMAT;
  *h = (HWAVEOUT)(uintptr_t)0x1234;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HWAVEOUT) { Script.closes++; return 0; }
MMRESULT WINAPI FakePrepare(HWAVEOUT, WAVEHDR* w, UINT) { Script.prepares++; w->dwFlags |= WHDR_PREPARED; return 0; }
MMRESULT WINAPI FakeUnprepare(HWAVEOUT, WAVEHDR* w, UINT) { Script.unprepares++; w->dwFlags &= ~WHDR_PREPARED; return 0; }
MMRESULT WINAPI FakeWrite(HWAVEOUT, WAVEHDR*, UINT) { Script.writes++; return 0; }
MMRESULT WINAPI FakePause(HWAVEOUT) { Script.pauses++; return 0; }
MMRESULT WINAPI FakeRestart(HWAVEOUT) { Script.restarts++; return 0; }
MMRESULT WINAPI FakeReset(HWAVEOUT) { Script.resets++; return 0; }

class ScriptedWave : public WaveDevices {
 protected:
  void SetUp() override {
    WaveDevices::SetUp();
    Script = ScriptedOut();
    WaveCalls.outOpen = FakeOpen;
    WaveCalls.outClose = FakeClose;
    WaveCalls.outPrepare = FakePrepare;
    WaveCalls.outUnprepare = FakeUnprepare;
    WaveCalls.outWrite = FakeWrite;
    WaveCalls.outPause = FakePause;
    WaveCalls.outRestart = FakeRestart;
    WaveCalls.outReset = FakeReset;
    Prefs.waveOutId[1] = 0;
  }
};

// Output slot 1 opened as a run's master, with two buffers of `bytes` (256
// frames) to queue.
bool OpenMasterSlotOfTwoBuffers(uint32_t bytes) {
  Prefs.outputPreloadCount = 2;
  if (OpenWaveOutDevice(44100, 16, 1) != 0) return false;
  InitStreamBuffers(256, bytes, 256, bytes);
  WaveRun.masterOut = 1;
  WaveOutSlots[1].active = 1;
  return true;
}

TEST_F(ScriptedWave, FormatFallBackNeverGoesBelowTheDepthAsked) {
  struct Case { int bits; std::vector<int> refused; std::vector<int> tries; int result; };
  const Case cases[] = {
      {24, {32}, {32, 24}, 0},
      {20, {32, 24}, {32, 24, 20}, 0},
      {24, {32, 24}, {32, 24}, 1},          // a 24-bit run never tries 20
      {16, {16}, {16}, 1},                  // 16 bits refused: fails at once
      {16, {}, {16}, 0},
      {20, {32, 24, 20}, {32, 24, 20}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits");
    Script.triedBits.clear();
    Script.refusedBits = c.refused;
    Messages.clear();
    EXPECT_EQ(OpenWaveOutDevice(48000, c.bits, 1), c.result);
    EXPECT_EQ(Script.triedBits, c.tries);
    if (c.result == 0) {
      const WAVEFORMATEX& f = WaveOutSlots[1].format;
      EXPECT_EQ(f.wBitsPerSample, c.tries.back());
      EXPECT_EQ(f.nBlockAlign, c.bits > 16 ? 8 : 4);     // the container stays 32 bits for 24 and 20
      EXPECT_EQ(f.nAvgBytesPerSec, 48000u * f.nBlockAlign);
      EXPECT_EQ(Script.pauses, 1);                       // paused at once so priming does not start it
      EXPECT_TRUE(Messages.empty());
      EXPECT_EQ(CloseWaveOutDevice(1), 0);
    } else {
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_EQ(Messages[0].rfind("Trouble Opening An Out Device!\nMake Certain", 0), 0u);
      EXPECT_EQ(WaveOutSlots[1].handle, nullptr);
    }
    Script.pauses = 0;
  }
}

TEST_F(ScriptedWave, WdmModeOpensOnceWithTheExtensibleFormat) {
  Prefs.wdm24BitMode = 1;
  ASSERT_EQ(OpenWaveOutDevice(96000, 24, 1), 0);
  ASSERT_EQ(Script.triedTags.size(), 1u);
  const WaveFormatExtensible& x = Script.lastExtensible;
  EXPECT_EQ(x.format.wFormatTag, 0xFFFE);
  EXPECT_EQ(x.format.nChannels, 2);
  EXPECT_EQ(x.format.wBitsPerSample, 32);
  EXPECT_EQ(x.format.nBlockAlign, 8);
  EXPECT_EQ(x.format.nAvgBytesPerSec, 96000u * 8);
  EXPECT_EQ(x.format.cbSize, 22);
  EXPECT_EQ(x.validBits, 24);
  EXPECT_EQ(x.channelMask, 3u);
  EXPECT_EQ(x.subFormat.Data1, 1u);
  EXPECT_EQ(x.subFormat.Data4[7], 0x71);
}

TEST_F(ScriptedWave, UnassignedSlotIsRefusedWithItsMessage) {
  Prefs.waveOutId[2] = -1;
  EXPECT_EQ(OpenWaveOutDevice(44100, 16, 2), 1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Attempt To Open An Un-Assigned Out Device!");
  EXPECT_TRUE(Script.triedBits.empty());
}

TEST_F(ScriptedWave, UnderrunPlaysSilenceAndCountsUntilDataComes) {
  const uint32_t bytes = 1024;
  ASSERT_TRUE(OpenMasterSlotOfTwoBuffers(bytes));
  WaveDeviceSlot& slot = WaveOutSlots[1];
  std::memset(slot.ring, 0x55, bytes);
  slot.writeOffset = bytes;                 // one buffer of data for two headers
  PrimeWaveDevices(-1);
  EXPECT_EQ(Script.writes, 2);
  EXPECT_EQ(Script.restarts, 1);
  EXPECT_EQ(slot.readOffset.load(), slot.writeOffset.load());   // set back to where the engine writes
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 1);
  EXPECT_NE(CloseWaveOutDevice(1), 0);      // a run holds the device
  EXPECT_NE(slot.handle, nullptr);

  WAVEHDR* h = slot.headers[0];
  std::memset(h->lpData, 0x77, bytes);
  HandleWaveBufferDone(slot.handle, WOM_DONE, 0, h, 0);
  EXPECT_EQ(slot.emptyBuffers.load(), 1u);
  EXPECT_EQ(slot.buffersDone.load(), 1u);
  EXPECT_EQ(Script.writes, 3);
  for (uint32_t i = 0; i < bytes; i++) ASSERT_EQ((uint8_t)h->lpData[i], 0) << i;
  EXPECT_EQ(WaveRun.devicePlayPosition.load(), 0u);   // silence does not move the device position

  std::memset(slot.ring + bytes, 0x66, bytes);        // the engine writes the next buffer
  slot.writeOffset = 2 * bytes;
  HandleWaveBufferDone(slot.handle, WOM_DONE, 0, slot.headers[1], 0);
  EXPECT_EQ(slot.emptyBuffers.load(), 0u);
  EXPECT_EQ(slot.readOffset.load(), 2 * bytes);
  EXPECT_EQ((uint8_t)slot.headers[1]->lpData[0], 0x66);
  EXPECT_EQ(WaveRun.devicePlayPosition.load(), 256u);
  EXPECT_GE(Script.prepares, 4);            // standard mode prepares at every re-queue
  EXPECT_EQ(Script.unprepares, Script.prepares - 2);

  StopWaveDevices(-1);
  EXPECT_EQ(Script.resets, 1);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
  HandleWaveBufferDone(slot.handle, WOM_DONE, 0, h, 0);   // late completion after the stop
  EXPECT_EQ(Script.writes, 4);
}

// A run with a return input starts the engine's writing a latency in, which
// need not be a whole number of buffers: when the engine falls behind, the
// ring holds part of a buffer. The device plays silence for it, counts it
// empty, and waits for the engine instead of reading past what it wrote.
TEST_F(ScriptedWave, ARingHoldingPartOfABufferIsEmptyToTheDevice) {
  const uint32_t bytes = 1024, part = bytes / 4;
  ASSERT_TRUE(OpenMasterSlotOfTwoBuffers(bytes));
  WaveDeviceSlot& slot = WaveOutSlots[1];
  std::memset(slot.ring, 0x55, part + 2 * bytes);   // the latency's part and two blocks
  std::memset(slot.ring + part + 2 * bytes, 0x99, bytes);   // what lies past the engine's writing
  slot.writeOffset = part + 2 * bytes;
  PrimeWaveDevices(-1);
  ASSERT_EQ(slot.readOffset.load(), 2 * bytes);

  WAVEHDR* h = slot.headers[0];
  HandleWaveBufferDone(slot.handle, WOM_DONE, 0, h, 0);
  EXPECT_EQ(slot.emptyBuffers.load(), 1u) << "a part of a buffer is no buffer to play";
  EXPECT_EQ(slot.readOffset.load(), 2 * bytes) << "the reader went past the engine's writing";
  for (uint32_t i = 0; i < bytes; i++) ASSERT_EQ((uint8_t)h->lpData[i], 0) << i;

  std::memset(slot.ring + slot.writeOffset, 0x66, bytes);   // the engine's next block
  slot.writeOffset = slot.writeOffset + bytes;
  HandleWaveBufferDone(slot.handle, WOM_DONE, 0, slot.headers[1], 0);
  EXPECT_EQ(slot.emptyBuffers.load(), 0u);
  EXPECT_EQ(slot.readOffset.load(), 3 * bytes);
  const uint8_t* played = (const uint8_t*)slot.headers[1]->lpData;
  EXPECT_EQ(played, slot.ring + 2 * bytes);
  for (uint32_t i = 0; i < bytes; i++) ASSERT_EQ(played[i], i < part ? 0x55 : 0x66) << i;
  StopWaveDevices(-1);
}

TEST_F(ScriptedWave, StopWithNothingPrimedDoesNothing) {
  ASSERT_EQ(OpenWaveOutDevice(44100, 16, 1), 0);
  StopWaveDevices(-1);
  EXPECT_EQ(Script.resets, 0);
}

UINT WINAPI FakeOutCount() { return 3; }
UINT WINAPI FakeInCount() { return 2; }
MMRESULT WINAPI FakeOutCaps(UINT_PTR id, WAVEOUTCAPSA* c, UINT) {
  static const char* names[] = {"Deck A", "Deck B", "Deck C"};
  if (id >= 3) return MMSYSERR_BADDEVICEID;
  std::strcpy(c->szPname, names[id]);
  return 0;
}
MMRESULT WINAPI FakeInCaps(UINT_PTR id, WAVEINCAPSA* c, UINT) {
  static const char* names[] = {"Line 1", "Line 2"};
  if (id >= 2) return MMSYSERR_BADDEVICEID;
  std::strcpy(c->szPname, names[id]);
  return 0;
}

TEST_F(ScriptedWave, MovedDevicesAreFoundByNameAndMissingOnesUnassigned) {
  WaveCalls.outGetNumDevs = FakeOutCount;
  WaveCalls.outGetDevCaps = FakeOutCaps;
  WaveCalls.inGetNumDevs = FakeInCount;
  WaveCalls.inGetDevCaps = FakeInCaps;
  Prefs.waveOutId[0] = 0; std::strcpy(Prefs.waveOutName[0], "Deck C");   // moved to 2
  Prefs.waveOutId[1] = 1; std::strcpy(Prefs.waveOutName[1], "Deck B");   // still there
  Prefs.waveInId[3] = 5; std::strcpy(Prefs.waveInName[3], "Line 2");     // id gone, name moved to 1
  Prefs.waveInId[4] = 0; std::strcpy(Prefs.waveInName[4], "Mic");        // gone
  CheckWaveDeviceNames();
  EXPECT_EQ(Prefs.waveOutId[0], 2);
  EXPECT_EQ(Prefs.waveOutId[1], 1);
  EXPECT_EQ(Prefs.waveInId[3], 1);
  EXPECT_EQ(Prefs.waveInId[4], -1);
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0], "Changed Audio Device!\nRe-Save Preferences!");
  EXPECT_EQ(Messages[1], "Missing Audio Device!\nCheck Audio Device Setup Options!");

  Messages.clear();
  CheckWaveDeviceNames();                   // now all in place: silent
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ScriptedWave, CombosListNotAssignedThenEveryDevice) {
  WaveCalls.outGetNumDevs = FakeOutCount;
  WaveCalls.outGetDevCaps = FakeOutCaps;
  HWND combos[4];
  for (HWND& c : combos)
    c = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST | WS_POPUP, 0, 0, 100, 200, nullptr, nullptr, nullptr, nullptr);
  const int32_t assignment[8] = {0, 1, 2, -1, 2, -1, 0, 7};
  FillAudioDeviceCombos(combos, false, 4, assignment);
  const int expected[4] = {3, 0, 1, 0};     // slots 5-8; 7 is no device
  for (int c = 0; c < 4; c++) {
    EXPECT_EQ(SendMessageA(combos[c], CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(combos[c], CB_GETCURSEL, 0, 0), expected[c]) << c;
    char text[64] = {};
    SendMessageA(combos[c], CB_GETLBTEXT, 0, (LPARAM)text);
    EXPECT_STREQ(text, "Not Assigned");
    SendMessageA(combos[c], CB_GETLBTEXT, 3, (LPARAM)text);
    EXPECT_STREQ(text, "Deck C");
    DestroyWindow(combos[c]);
  }
}

TEST_F(ScriptedWave, CallbackRingNeverBlocksAndSurvivesAFullRing) {
  InitStreamBuffers(256, 1024, 256, 1024);
  WAVEHDR headers[kWaveEventRingSize + 10] = {};
  WaveDeviceCallback(nullptr, WOM_DONE, 0, 0, 0);            // no header: dropped
  WaveRun.priming = 1;
  WaveDeviceCallback(nullptr, WOM_DONE, 0, (DWORD_PTR)&headers[0], 0);   // priming: dropped
  WaveRun.priming = 0;
  EXPECT_EQ(WaveEventWriteIndex.load(), 0);
  const uint32_t droppedBefore = WaveEventsDropped;
  std::thread t([&] {
    for (auto& h : headers) WaveDeviceCallback(nullptr, WOM_DONE, 0, (DWORD_PTR)&h, 0);
  });
  t.join();                                 // returned although nobody read
  EXPECT_EQ(WaveEventsDropped - droppedBefore, 11u);
  for (int i = 0; i < kWaveEventRingSize - 1; i++)
    ASSERT_EQ(WaveEventRing[i].param1, (DWORD_PTR)&headers[i]) << "an unread event was overwritten";
  EXPECT_EQ(ServiceWaveEventRing(), kWaveEventRingSize - 1);   // engine idle: read and ignored
  EXPECT_EQ(ServiceWaveEventRing(), 0);
  EXPECT_EQ(Script.writes, 0);
}

struct SentMessage { UINT message; DWORD_PTR p1; };
std::vector<SentMessage> OutMessages;
MMRESULT TavixAnswer = 0;
MMRESULT WINAPI FakeOutMessage(HWAVEOUT, UINT m, DWORD_PTR p1, DWORD_PTR p2) {
  EXPECT_EQ(p2, 0u);
  OutMessages.push_back({m, p1});
  return m == kTavixOutRegister ? TavixAnswer : 0;
}

TEST_F(ScriptedWave, TavixSlotRunsOnDriverMessagesAndTheStatusBlock) {
  WaveCalls.outMessage = FakeOutMessage;
  OutMessages.clear();
  Prefs.tavixDriver = 1;
  TavixAnswer = MMSYSERR_NOTSUPPORTED;      // no Tavix driver answers
  EXPECT_EQ(OpenWaveOutDevice(44100, 16, 1), 1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("Trouble Opening An Out Device!", 0), 0u);
  EXPECT_EQ(WaveOutSlots[1].handle, nullptr);

  TavixAnswer = 0;
  OutMessages.clear();
  ASSERT_EQ(OpenWaveOutDevice(44100, 16, 1), 0);
  WaveDeviceSlot& slot = WaveOutSlots[1];
  ASSERT_EQ(OutMessages.size(), 1u);
  EXPECT_EQ(OutMessages[0].message, (UINT)kTavixOutRegister);
  EXPECT_EQ(OutMessages[0].p1, (DWORD_PTR)slot.status);
  InitStreamBuffers(256, 1024, 256, 1024);
  EXPECT_EQ(WaveRun.tavixOutInUse, 1);
  EXPECT_EQ(slot.status->ringBase, (uint32_t)(uintptr_t)slot.ring);
  EXPECT_EQ(slot.status->ringBytes, slot.ringBytes);
  WaveRun.masterOut = 1;
  slot.active = 1;
  PrimeWaveDevices(-1);
  EXPECT_EQ(Script.writes, 0);              // no buffer passes through the callback path
  ASSERT_EQ(OutMessages.size(), 3u);
  EXPECT_EQ(OutMessages[1].message, (UINT)kTavixOutPrime);
  EXPECT_EQ(OutMessages[2].message, (UINT)kTavixOutStart);
  EXPECT_EQ(OutMessages[2].p1, 1u);         // the whole set, outputs only

  slot.status->underrunFlag = 1;
  slot.status->sampleCounter = 255;
  UpdateTavixPositionAndDrift();
  EXPECT_EQ(slot.status->underrunFlag, 0u);
  EXPECT_EQ(slot.emptyBuffers.load(), 1u);
  EXPECT_EQ(WaveRun.devicePlayPosition.load(), 0u);
  slot.status->sampleCounter = 256;
  UpdateTavixPositionAndDrift();
  EXPECT_EQ(WaveRun.devicePlayPosition.load(), 256u);
  EXPECT_EQ(slot.buffersDone.load(), 1u);
  EXPECT_EQ(WaveRun.nextTavixOutBoundary, 512u);

  StopWaveDevices(-1);
  EXPECT_EQ(OutMessages.back().message, (UINT)kTavixOutStop);
  EXPECT_EQ(Script.resets, 0);
  EXPECT_EQ(CloseWaveOutDevice(1), 0);
  EXPECT_EQ(Script.resets, 0);              // a Tavix slot is closed at once
  EXPECT_EQ(slot.tavix, 0);
}

TEST_F(WaveDevices, InputSlotFillsItsRingFromTheDevice) {
  Prefs.waveInId[2] = 0;
  Prefs.inputPreloadCount = 3;
  ASSERT_EQ(OpenWaveInDevice(44100, 16, 2), 0);
  const uint32_t bytes = 2048;
  InitStreamBuffers(512, bytes, 512, bytes);
  WaveDeviceSlot& slot = WaveInSlots[2];
  SetWaveSlotRing(true, 2, InRing[2].data(), 8 * bytes);    // wraps after eight buffers
  slot.active = 1;
  WaveRun.masterIn = 2;
  std::memset(slot.ring, 0x5A, 8 * bytes);
  // The service thread starts after the check: the device may finish its
  // first buffers at once, and the thread would move the offset on.
  PrimeWaveDevices(-1);
  EXPECT_EQ(slot.writeOffset.load(), 3 * bytes);
  std::atomic<bool> quit{false};
  std::thread service([&] {
    while (!quit) if (!ServiceWaveEventRing()) Sleep(1);
  });
  WaitUntil([&] { return slot.buffersDone >= 10; }, 60000);
  StopWaveDevices(-1);
  quit = true;
  service.join();
  EXPECT_GE(slot.buffersDone.load(), 10u);
  EXPECT_LT(slot.writeOffset.load(), 8 * bytes);
  EXPECT_EQ(slot.writeOffset.load() % bytes, 0u);
  EXPECT_GE(WaveRun.deviceRecordPosition.load(), 10u * 512);
  for (uint32_t i = 0; i < 8 * bytes; i++) ASSERT_EQ(slot.ring[i], 0) << i;   // the file device records silence
  EXPECT_EQ(CloseWaveInDevice(2), 0);
}

TEST(WaveDrift, StepMovesFiftyFramesTowardTheDevice) {
  struct Case { uint32_t device; uint32_t start; int32_t latency; int32_t adjust; uint32_t clock; int32_t after; };
  const Case cases[] = {
      {1000, 0, 0, 0, 900, 50},      // device ahead of the clock
      {1000, 0, 0, 0, 1100, -50},    // behind
      {1000, 0, 0, 0, 1000, 0},      // in step
      {1000, 500, 200, 10, 1310, 0}, // 1000 + 500 + 10 - 200 = 1310
      {100, 0, 200, 0, 5, 0},        // D negative (still inside the latency): no step
  };
  for (const Case& c : cases) {
    PlayClock.startPosition = c.start;
    PlayClock.latency = c.latency;
    std::atomic<int32_t> adjust{c.adjust};
    TransportPosition = c.clock;
    WaveDriftStep(c.device, adjust);
    EXPECT_EQ(adjust.load() - c.adjust, c.after) << c.device << " " << c.clock;
  }
  PlayClock.startPosition = 0;
  PlayClock.latency = 0;
  TransportPosition = 0;
}

TEST_F(ScriptedWave, StoppingOneSlotLeavesItsReturnedBuffersAlone) {
  Prefs.waveOutId[2] = 0;
  Prefs.outputPreloadCount = 2;
  ASSERT_EQ(OpenWaveOutDevice(44100, 16, 1), 0);
  ASSERT_EQ(OpenWaveOutDevice(44100, 16, 2), 0);
  InitStreamBuffers(256, 1024, 256, 1024);
  WaveOutSlots[1].active = WaveOutSlots[2].active = 1;
  WaveRun.masterOut = 2;
  PrimeWaveDevices(-1);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 2);
  StopWaveDevices(1);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 1);
  const int writes = Script.writes;
  HandleWaveBufferDone(WaveOutSlots[1].handle, WOM_DONE, 0, WaveOutSlots[1].headers[0], 0);   // from the reset
  EXPECT_EQ(Script.writes, writes);
  HandleWaveBufferDone(WaveOutSlots[2].handle, WOM_DONE, 0, WaveOutSlots[2].headers[0], 0);
  EXPECT_EQ(Script.writes, writes + 1);
  StopWaveDevices(1);                       // again: nothing more to stop
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 1);
  StopWaveDevices(-1);
  EXPECT_EQ(WaveRun.engineRunningCount.load(), 0);
}

}  // namespace
