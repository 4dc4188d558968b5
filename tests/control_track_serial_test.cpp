// The Control Track's serial output on real serial devices: the harness makes
// COM1 and COM9 (and COM2 and COM8) the two ends of one pty pair, so what the
// program writes to COM1 is read from COM9. The Options items open, close and
// switch the port; the MIDI cues that fall due in one clock tick reach the port in one write,
// and a line that takes no more bytes holds up neither the clock nor the close.
#include <gtest/gtest.h>
#include <windows.h>
#include <map>
#include <string>
#include "editing/control_track.h"
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "shell/preferences.h"
#include "tests/support/menu_items.h"
#include "tests/support/session_test_setup.h"

namespace {

HANDLE OpenPort(const char* name) {
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;   // a read returns what is there at once
    SetCommTimeouts(h, &t);
  }
  return h;
}

// What arrives on the port within the time, once want bytes are there.
std::string ReadPort(HANDLE h, size_t want, DWORD milliseconds) {
  std::string got;
  for (DWORD waited = 0; got.size() < want && waited < milliseconds; waited += 10) {
    char b[256];
    DWORD n = 0;
    if (ReadFile(h, b, sizeof b, &n, nullptr) && n) got.append(b, n);
    else Sleep(10);
  }
  return got;
}

std::string Hex(const std::string& s) {
  std::string h;
  char t[4];
  for (unsigned char c : s) snprintf(t, sizeof t, "%s%02X", h.empty() ? "" : " ", c), h += t;
  return h;
}

struct ControlTrackSerial : ::testing::Test {
  MenuMainWindow main;
  void SetUp() override {
    PrepareSessionProcess();
    ResetSessionTables();
    Working.comBaudRate = 9600;
    Working.comDataBits = 8;
    Working.comStopBits = 0;
    Working.comParity = 0;
  }
  void TearDown() override {
    CloseControlTrackComPort();
    FreeSessionTables();
  }
};

TEST_F(ControlTrackSerial, MenuItemsOpenCloseAndSwitchThePort) {
  HANDLE probe = OpenPort("COM1");
  ASSERT_NE(probe, INVALID_HANDLE_VALUE) << "the harness gives no COM1 (OSTREVAN_SERIAL_PAIR)";
  CloseHandle(probe);

  main.Choose(IDM_CTRL_TRACK_COM1);
  EXPECT_EQ(Working.controlTrackComPortOpen, 1);
  EXPECT_TRUE(main.Checked(IDM_CTRL_TRACK_COM1));

  // COM2 while COM1 is open: COM1 is closed first.
  main.Choose(IDM_CTRL_TRACK_COM2);
  EXPECT_EQ(Working.controlTrackComPortOpen, 2);
  EXPECT_FALSE(main.Checked(IDM_CTRL_TRACK_COM1));
  EXPECT_TRUE(main.Checked(IDM_CTRL_TRACK_COM2));
  probe = OpenPort("COM1");
  EXPECT_NE(probe, INVALID_HANDLE_VALUE) << "COM1 was not let go";
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);

  // The checked port's item again closes it.
  main.Choose(IDM_CTRL_TRACK_COM2);
  EXPECT_EQ(Working.controlTrackComPortOpen, 0);
  EXPECT_FALSE(main.Checked(IDM_CTRL_TRACK_COM2));
  probe = OpenPort("COM2");
  EXPECT_NE(probe, INVALID_HANDLE_VALUE);
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
}

TEST_F(ControlTrackSerial, DueMidiCuesReachThePortAndTheMenuShowsItsSettings) {
  HANDLE remote = OpenPort("COM9");
  ASSERT_NE(remote, INVALID_HANDLE_VALUE);
  ReadPort(remote, 1u << 20, 50);   // nothing left over
  Working.comBaudRate = 38400;
  Working.comStopBits = 2;
  Working.comParity = 2;
  UpdateComPortSetupMenuText();
  std::map<UINT, std::string> texts;
  CollectMenuItems(GetMenu(main.window), &texts, nullptr);
  EXPECT_EQ(texts[IDM_COM_PORT_SETUP], "Comm Port Setup\t38400, 8, 2, Even");

  main.Choose(IDM_CTRL_TRACK_COM1);
  ASSERT_EQ(Working.controlTrackComPortOpen, 1);
  for (auto [code, at] : {std::pair<int, SamplePosition>{kCtMidiNoteOn, 100}, {kCtMidiHexString, 100},
                          {kCtStop, 150}, {kCtMidiProgramChange, 200}}) {
    MtCursor = at;
    AddControlTrackEntry(code, 1);
  }
  ASSERT_EQ(EdlTables.cueCount, 4);
  // What the transport clock does at a play start from 0 and at its ticks.
  ResetControlTrackPlayCursor(0);
  ExecuteDueControlTrackEntries(50);
  EXPECT_EQ(ReadPort(remote, 1, 200), "") << "nothing is due before the first cue";
  ExecuteDueControlTrackEntries(120);
  EXPECT_EQ(Hex(ReadPort(remote, 5, 5000)), "90 40 7F F0 F7");
  // The stop cue ends the pass (no engine runs here: it stops nothing) and nothing after it fires.
  ExecuteDueControlTrackEntries(250);
  EXPECT_EQ(ReadPort(remote, 1, 300), "");
  CloseHandle(remote);
}

// What the transport clock does over passes of a play from 0: every cue due by
// each tick, 64 cues of 64 bytes a tick, 16 passes over the cues.
DWORD WINAPI RunClockPasses(void* cues) {
  const int n = *static_cast<int*>(cues);
  for (int pass = 0; pass < 16; ++pass) {
    ResetControlTrackPlayCursor(0);
    for (SamplePosition p = 640; p <= static_cast<SamplePosition>(n) * 10 + 640; p += 640) ExecuteDueControlTrackEntries(p);
  }
  return 0;
}

TEST_F(ControlTrackSerial, ALineThatTakesNoMoreBytesNeverHoldsUpTheClockNorTheClose) {
  HANDLE remote = OpenPort("COM9");
  ASSERT_NE(remote, INVALID_HANDLE_VALUE);
  ReadPort(remote, 1u << 20, 50);
  main.Choose(IDM_CTRL_TRACK_COM1);
  ASSERT_EQ(Working.controlTrackComPortOpen, 1);
  int cues = 512;
  for (int i = 0; i < cues; ++i) {
    MtCursor = static_cast<SamplePosition>(i) * 10 + 100;
    AddControlTrackEntry(kCtMidiHexString, 1);
  }
  ASSERT_EQ(EdlTables.cueCount, cues);
  for (int i = 0; i < cues; ++i) {
    EdlTables.cues[i].parameterCount = 64;
    for (int b = 0; b < 64; ++b) EdlTables.cues[i].parameters[b] = static_cast<uint8_t>(i);
  }

  // Nothing reads COM9: after some hundred kilobytes the line takes no more.
  HANDLE clock = CreateThread(nullptr, 0, RunClockPasses, &cues, 0, nullptr);
  ASSERT_TRUE(clock);
  const DWORD waited = WaitForSingleObject(clock, 20000);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the clock's ticks waited for the serial line";
  while (WaitForSingleObject(clock, 0) != WAIT_OBJECT_0) ReadPort(remote, 1u << 20, 100);   // let it go
  CloseHandle(clock);

  // What reaches the line comes in whole cues, in order: a few kilobytes of
  // it read, the line is still full.
  const std::string got = ReadPort(remote, 16384, 5000);
  ASSERT_GE(got.size(), 128u);
  for (size_t i = 64; i < got.size(); i += 64)
    ASSERT_EQ(static_cast<uint8_t>(got[i]), static_cast<uint8_t>(static_cast<uint8_t>(got[i - 64]) + 1)) << "a cue torn or lost at byte " << i;

  // The close gives up what is still queued or being written; the port is let go.
  main.Choose(IDM_CTRL_TRACK_COM1);
  EXPECT_EQ(Working.controlTrackComPortOpen, 0);
  HANDLE probe = OpenPort("COM1");
  EXPECT_NE(probe, INVALID_HANDLE_VALUE) << "COM1 was not let go";
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  CloseHandle(remote);
}

}  // namespace
