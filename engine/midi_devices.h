// The program's MIDI ports other than the sync output: the Midi-Control input
// and output of the control surface and the MIDI record inputs (device ids
// 0-15) that the plug-in host's MIDI ports read.
//
// Threads: opens, closes and toggles on the user-interface thread. The midiIn
// callbacks run on the system's MIDI threads: they only copy messages into
// rings (one writer offset each) and wake MidiControlInThread, which drains
// the control ring (DrainMidiNoteTriggers, then the control-surface matcher).
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <atomic>
#include <cstdint>
#include "session/sample_position.h"

constexpr int kMidiRecordDevices = 16;
constexpr uint32_t kMidiControlRingBytes = 3072;   // 1,024 messages of 3 bytes
constexpr uint32_t kMidiRecordBufferBytes = 3072;  // 384 events of 8 bytes
constexpr uint32_t kMidiLongBufferBytes = 2048;   // one long message of the Midi-Control output
// Long messages the Midi-Control output may have queued at once; a header
// goes back to the pool only when the output has handed it back.
constexpr int kMidiLongHeaders = 16;

// One event of a record input's buffer.
#pragma pack(push, 1)
struct MidiRecordEvent {
  int32_t position;   // play-clock position when received
  uint8_t status, data1, data2, zero;
};
#pragma pack(pop)
static_assert(sizeof(MidiRecordEvent) == 8, "a MIDI record event is 8 bytes");

struct MidiRecordInput {
  HMIDIIN handle;
  uint8_t* buffer;                  // kMidiRecordBufferBytes
  std::atomic<uint32_t> write;      // byte offset, advanced by the callback
};

struct MidiDeviceSet {
  HMIDIIN controlIn;
  HMIDIOUT controlOut;
  uint8_t* controlRing;             // kMidiControlRingBytes of {status, data 1, data 2}
  std::atomic<uint32_t> ringWrite;  // advanced by MidiControlInProc
  std::atomic<uint32_t> ringRead;   // advanced by MidiControlInThread
  int32_t controller98[16];         // last value of controller 98 per channel, -1 none yet
  MIDIHDR* longHeaders;             // kMidiLongHeaders, header i over buffer i (SendMidiControlLongMessage)
  char* longBuffers;                // kMidiLongHeaders x kMidiLongBufferBytes
  int32_t nextLongHeader;           // where the search for a free header starts
  MidiRecordInput record[kMidiRecordDevices];
};
extern MidiDeviceSet MidiDevices;

void OpenMidiDevices();
void CloseMidiDevices();
int OpenMidiControlIn();     // 0 opened
void CloseMidiControlIn();
int OpenMidiControlOut();    // 0 opened
void CloseMidiControlOut();
// Test seam: called on the closing thread as CloseMidiControlOut begins,
// before it takes ControllerOutLock (null in the program).
extern void (*MidiControlOutClosingHook)();
// The one way a long (system-exclusive) message goes out on the Midi-Control
// output, for the Control Track's cues and the control surface (any thread;
// takes ControllerOutLock). The bytes go in pieces of at most
// kMidiLongBufferBytes, each copied into a header of the pool that the output
// has handed back; when all are still queued it waits a little
// (kMidiLongHeaderWaitMs) for one, then gives up on the rest. Returns the
// bytes handed to the output: count, or fewer when it gave up, 0 while the
// output is closed, or closing on another thread (after its reset).
constexpr DWORD kMidiLongHeaderWaitMs = 20;
int SendMidiControlLongMessage(const unsigned char* bytes, int count);
void ToggleMidiControlIn();
void ToggleMidiControlOut();
// direction 1 the out-filter, 0 the in-filter; kind 1 faders, 2 mutes, 3 solos.
void ToggleMidiControlFilter(int direction, int kind);

// A plug-in host port's use of a record input: the open sets the port's read
// offset to the device's write offset, so the port sees only new events.
// 0 success; 1 for no device (-1), a device id outside 0-15, or a failed open.
int OpenMidiRecordInput(int device, uint32_t* portReadOffset);
void CloseMidiRecordInput(int device, uint32_t* portReadOffset);
// The next event since the port's read offset; false when there is none.
bool ReadMidiRecordEvent(int device, uint32_t* portReadOffset, MidiRecordEvent* event);

void CALLBACK MidiControlInProc(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
void CALLBACK MidiRecordInProc(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);

// MidiControlInThread's first step: note triggers and controller 98 leave
// the ring; the first other message stays for the control-surface matcher.
void DrainMidiNoteTriggers();
void HandleMidiNoteTrigger(uint8_t status, uint8_t note, uint8_t velocity);
// The oldest message still in the control ring (for the matcher); false when empty.
bool PeekMidiControlMessage(uint8_t message[3]);
void ConsumeMidiControlMessage();

// "Not Assigned" and the device names, the id + 1 selected.
void FillDeviceCombo(HWND combo, UINT count, bool (*nameOf)(UINT id, char* name, int size), int selectedId);
void FillMidiInCombo(HWND combo, int selectedId);
void FillMidiOutCombo(HWND combo, int selectedId);
