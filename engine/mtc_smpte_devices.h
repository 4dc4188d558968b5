// The four sync devices: the MTC output and input (MIDI ports, shared with the
// Midi-Control ports when the same device is chosen) and the SMPTE wave output
// and input (the output resolved to the wave-out slot that carries LTC). Also
// the collector that turns incoming MTC quarter frames into a time-code word,
// and the start and stop of listening in the two MTC trigger modes.
//
// Threads: everything on the user-interface thread except MtcSyncInProc, the
// midiIn callback (the system's MIDI thread), which writes only the collector
// and the word and resumes SyncInThread.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <atomic>
#include <cstdint>

constexpr uint32_t kMtcBurstBufferBytes = 512;

// Quarter frames gathered into the incoming time.
struct MtcCollector {
  uint8_t piece[8];
  int32_t expected;        // next piece 0-7
  int32_t complete;        // a whole cycle was taken
  int32_t rawRateBits;     // bits 3-1 of piece 7's nibble
  int32_t incomingRate;    // SmpteRateCode, 7 = not recognised
  int32_t hours, minutes, seconds, frames;
};

struct SyncDeviceSet {
  HMIDIOUT mtcOut;
  bool mtcOutShared;       // the Midi-Control output's handle
  MIDIHDR* mtcHeader;      // the quarter-frame bursts
  char* mtcBuffer;         // kMtcBurstBufferBytes
  HMIDIIN mtcIn;
  bool mtcInShared;        // the Midi-Control input's handle
  bool mtcInLetGo;         // given up while the Midi-Control input changes
  MtcCollector collector;
  // hours << 24 | minutes << 16 | seconds << 8 | frames, compared unsigned.
  std::atomic<uint32_t> incomingWord;
  int32_t ltcOutSlot;      // wave-out slot (and output track) carrying LTC, -1 none
};
extern SyncDeviceSet SyncDevices;

void InitSyncDevices();
void ReleaseSyncDevices();
void ResolveSmpteWaveSlots();
int LtcOutputSlot();

int OpenMtcOut();    // 0 opened
void CloseMtcOut();
int OpenMtcIn();     // 0 opened
void CloseMtcIn();
// The Midi-Control output is closing: an MTC output that shares it has none.
void ForgetSharedMtcOut(HMIDIOUT handle);
// True when quarter frames arriving on this input belong to the MTC input.
bool MtcInputUsesHandle(HMIDIIN handle);
// The Midi-Control input is about to open or close: an MTC input on its
// device (sharing its handle, or holding the device itself) lets go of it,
// and RetakeMtcInput takes it back once the Midi-Control input has changed:
// shared when that is open on the MTC device, else on a handle of its own.
// Only an input let go this way is taken back (and listening must still be on).
void LetGoOfMtcInput();
void RetakeMtcInput();

void CALLBACK MtcSyncInProc(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);

int StartMtcTrigger();        // 0 listening (or not this mode), 1 the input failed
int StartMtcChaseTrigger();
void StopMtcTrigger();
void StopMtcChaseTrigger();

// Popup lists: "Not Assigned" and the device names, the id + 1 selected.
// combos: Midi-Control in, out.
void FillMidiDeviceCombos(HWND controlIn, HWND controlOut, int inId, int outId);
// combos: MTC in, MTC out, SMPTE in, SMPTE out; ids likewise.
void FillSyncDeviceCombos(HWND combos[4], const int32_t ids[4]);
