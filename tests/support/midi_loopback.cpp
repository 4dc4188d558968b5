// The tests' loopback MIDI ports (see midi_loopback.h).
#include "tests/support/midi_loopback.h"
#include <cstring>
#include "engine/midi_calls.h"

// Puts a table of loopback functions into MidiCalls, so that what the program sends to an output
// port is recorded and comes back through an input port's callback. A short message goes from
// OutShort through Deliver; a long one goes from OutLong to DeliverLong, which sends its pieces
// through OutShort, or waits in held until CompleteLongMessages or OutReset takes it out. The
// ports, held and prepared are shared by the device calls and the tests' queries under one lock.
// Install comes first, as it also clears what an earlier test left.
bool MidiLoopback::failOpens = false;
bool MidiLoopback::holdLongMessages = false;
void (*MidiLoopback::onLongMessage)(const std::vector<uint8_t>& bytes) = nullptr;
void (*MidiLoopback::onInputClose)(int port) = nullptr;

namespace {

struct InPort {
  bool open = false, started = false;
  DWORD_PTR callback = 0, instance = 0;
  int opens = 0;
};
struct OutPort {
  bool open = false;
  std::vector<uint32_t> sent;
  std::vector<std::vector<uint8_t>> longSent;
  int opens = 0;
};
struct HeldHeader {
  HMIDIOUT handle;
  MIDIHDR* header;
};
// An entry points to the sender's header and copies nothing, so the header and its data have to
// live until a completion or a reset takes the entry out.
std::vector<HeldHeader> held;
int prepared = 0;
InPort ins[MidiLoopback::kPorts];
OutPort outs[MidiLoopback::kPorts];
// Recursive, because InClose calls onInputClose with it held and that hook can ask InputOpen or
// Sent on the same thread.
std::recursive_mutex lock;

// Handles are the port number + 1, so that none is null.
int PortOfIn(HMIDIIN h) { return (int)(INT_PTR)h - 1; }
// Output handles start at 0x100: output port 2 is 0x102. An input handle does not pass for one, as
// input port 2 is 3, and 3 - 0x100 is negative, which ValidOut refuses.
int PortOfOut(HMIDIOUT h) { return (int)(INT_PTR)h - 0x100; }
bool ValidIn(int p) { return p >= 0 && p < MidiLoopback::kPorts && ins[p].open; }
bool ValidOut(int p) { return p >= 0 && p < MidiLoopback::kPorts && outs[p].open; }

// Copies the callback and its instance under the lock and calls after letting go of it, so other
// threads can use the ports while the callback runs. A message for a port that is out of range,
// closed or not started is dropped, and the sender is not told.
void Deliver(int port, uint32_t message) {
  DWORD_PTR callback = 0, instance = 0;
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (port < 0 || port >= MidiLoopback::kPorts || !ins[port].open || !ins[port].started) return;
    callback = ins[port].callback;
    instance = ins[port].instance;
  }
  if (callback)
    ((void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR))callback)((HMIDIIN)(INT_PTR)(port + 1), MIM_DATA,
                                                                               instance, message, GetTickCount());
}

UINT WINAPI InCount() { return MidiLoopback::kPorts; }
UINT WINAPI OutCount() { return MidiLoopback::kPorts; }
MMRESULT WINAPI InCaps(UINT_PTR id, MIDIINCAPSA* caps, UINT size) {
  if (id >= (UINT_PTR)MidiLoopback::kPorts || size < sizeof *caps) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof *caps);
  wsprintfA(caps->szPname, "Loop In %d", (int)id + 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutCaps(UINT_PTR id, MIDIOUTCAPSA* caps, UINT size) {
  if (id >= (UINT_PTR)MidiLoopback::kPorts || size < sizeof *caps) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof *caps);
  wsprintfA(caps->szPname, "Loop Out %d", (int)id + 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI InOpen(HMIDIIN* h, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (id >= (UINT)MidiLoopback::kPorts) return MMSYSERR_BADDEVICEID;
  if (MidiLoopback::failOpens) return MMSYSERR_NOTENABLED;
  if (ins[id].open) return MMSYSERR_ALLOCATED;
  // The count is read from the old record before the assignment replaces it, so opens runs on over
  // closes. The port starts out not started and stays silent until InStart.
  ins[id] = InPort{true, false, callback, instance, ins[id].opens + 1};
  *h = (HMIDIIN)(INT_PTR)(id + 1);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI InClose(HMIDIIN h) {
  std::lock_guard<std::recursive_mutex> g(lock);
  int p = PortOfIn(h);
  if (!ValidIn(p)) return MMSYSERR_INVALHANDLE;
  // Comes before the flags change, so the hook still sees InputOpen answer true for this port.
  if (MidiLoopback::onInputClose) MidiLoopback::onInputClose(p);
  ins[p].open = ins[p].started = false;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI InStart(HMIDIIN h) {
  std::lock_guard<std::recursive_mutex> g(lock);
  int p = PortOfIn(h);
  if (!ValidIn(p)) return MMSYSERR_INVALHANDLE;
  ins[p].started = true;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI InReset(HMIDIIN h) {
  std::lock_guard<std::recursive_mutex> g(lock);
  int p = PortOfIn(h);
  if (!ValidIn(p)) return MMSYSERR_INVALHANDLE;
  ins[p].started = false;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutOpen(HMIDIOUT* h, UINT id, DWORD_PTR, DWORD_PTR, DWORD) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (id >= (UINT)MidiLoopback::kPorts) return MMSYSERR_BADDEVICEID;
  if (MidiLoopback::failOpens) return MMSYSERR_NOTENABLED;
  if (outs[id].open) return MMSYSERR_ALLOCATED;
  outs[id].open = true;
  outs[id].opens++;
  *h = (HMIDIOUT)(INT_PTR)(id + 0x100);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutClose(HMIDIOUT h) {
  std::lock_guard<std::recursive_mutex> g(lock);
  int p = PortOfOut(h);
  if (!ValidOut(p)) return MMSYSERR_INVALHANDLE;
  outs[p].open = false;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutReset(HMIDIOUT h) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!ValidOut(PortOfOut(h))) return MMSYSERR_INVALHANDLE;
  // After an erase the next entry slides into place i, so i moves on only past entries of other
  // handles. The headers go back marked done, and their bytes reach neither the records nor an
  // input port.
  for (size_t i = 0; i < held.size();) {
    if (held[i].handle != h) {
      i++;
      continue;
    }
    held[i].header->dwFlags = (held[i].header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    held.erase(held.begin() + (long)i);
  }
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutShort(HMIDIOUT h, DWORD message) {
  int p = PortOfOut(h);
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!ValidOut(p)) return MMSYSERR_INVALHANDLE;
    outs[p].sent.push_back(message);
  }
  Deliver(p, message);
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutPrepare(HMIDIOUT h, MIDIHDR* header, UINT) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!ValidOut(PortOfOut(h))) return MMSYSERR_INVALHANDLE;
  // Counting on the change of the flag keeps a second prepare of the same header from counting
  // twice; OutUnprepare takes one off by the same rule.
  if (!(header->dwFlags & MHDR_PREPARED)) prepared++;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}
MMRESULT WINAPI OutUnprepare(HMIDIOUT h, MIDIHDR* header, UINT) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!ValidOut(PortOfOut(h))) return MMSYSERR_INVALHANDLE;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  if (header->dwFlags & MHDR_PREPARED) prepared--;
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}
// Delivers a long message's bytes: kept whole, and split into its short messages.
void DeliverLong(HMIDIOUT h, const MIDIHDR* header) {
  const uint8_t* d = (const uint8_t*)header->lpData;
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    const int p = PortOfOut(h);
    if (ValidOut(p)) outs[p].longSent.emplace_back(d, d + header->dwBufferLength);
  }
  if (MidiLoopback::onLongMessage) MidiLoopback::onLongMessage(std::vector<uint8_t>(d, d + header->dwBufferLength));
  // Each message needs its own status byte, as running status is not followed. The bytes 90 3C 64
  // C0 05 give 0x643C90 (three bytes) and then 0x05C0 (two bytes); a last message that would run
  // past the buffer is dropped.
  for (DWORD i = 0; i < header->dwBufferLength;) {
    const uint8_t s = d[i];
    DWORD size = (s == 0xF1 || s == 0xF3 || (s >= 0xC0 && s < 0xE0)) ? 2 : (s >= 0xF4 ? 1 : 3);
    if (i + size > header->dwBufferLength) break;
    uint32_t m = s;
    if (size > 1) m |= (uint32_t)d[i + 1] << 8;
    if (size > 2) m |= (uint32_t)d[i + 2] << 16;
    OutShort(h, m);
    i += size;
  }
}
MMRESULT WINAPI OutLong(HMIDIOUT h, MIDIHDR* header, UINT) {
  if (!ValidOut(PortOfOut(h))) return MMSYSERR_INVALHANDLE;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_DONE;
  if (MidiLoopback::holdLongMessages) {
    std::lock_guard<std::recursive_mutex> g(lock);
    // This flag makes OutUnprepare and a second OutLong answer MIDIERR_STILLPLAYING until the
    // entry leaves held.
    header->dwFlags |= MHDR_INQUEUE;
    held.push_back(HeldHeader{h, header});
    return MMSYSERR_NOERROR;
  }
  DeliverLong(h, header);
  header->dwFlags |= MHDR_DONE;
  return MMSYSERR_NOERROR;
}

// Filled by position, so the order has to follow the fields of MidiDeviceCalls. Install replaces
// the closing nullptr after it has copied the table.
const MidiDeviceCalls kLoopCalls = {InCount, InCaps, InOpen,  InClose,    InStart,      InReset,
                                    OutCount, OutCaps, OutOpen, OutClose, OutReset, OutShort,
                                    OutLong, OutPrepare, OutUnprepare, nullptr};

}  // namespace

void MidiLoopback::Install() {
  std::lock_guard<std::recursive_mutex> g(lock);
  for (InPort& p : ins) p = InPort{};
  for (OutPort& p : outs) p = OutPort{};
  held.clear();
  prepared = 0;
  failOpens = false;
  holdLongMessages = false;
  onLongMessage = nullptr;
  onInputClose = nullptr;
  MidiCalls = kLoopCalls;
  MidiCalls.messageBox = kWinmmMidiCalls.messageBox;   // the program's own box
}

// Changes the call table alone: the recorded messages and counts stay readable until the next
// Install.
void MidiLoopback::Remove() { MidiCalls = kWinmmMidiCalls; }

void MidiLoopback::Feed(int port, uint32_t message) { Deliver(port, message); }

std::vector<uint32_t> MidiLoopback::Sent(int port) {
  std::lock_guard<std::recursive_mutex> g(lock);
  return port >= 0 && port < kPorts ? outs[port].sent : std::vector<uint32_t>();
}

void MidiLoopback::ClearSent() {
  std::lock_guard<std::recursive_mutex> g(lock);
  for (OutPort& p : outs) p.sent.clear(), p.longSent.clear();
}

std::vector<std::vector<uint8_t>> MidiLoopback::LongSent(int port) {
  std::lock_guard<std::recursive_mutex> g(lock);
  return port >= 0 && port < kPorts ? outs[port].longSent : std::vector<std::vector<uint8_t>>();
}

int MidiLoopback::CompleteLongMessages() {
  std::vector<HeldHeader> done;
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    // Taking the whole list first lets a callback or hook send another long message during
    // delivery: that one goes into the emptied held, waits for the next call and is not in the
    // count returned.
    done.swap(held);
  }
  for (const HeldHeader& x : done) {
    // The header keeps its in-queue flag while its bytes are delivered, so an unprepare from
    // inside a callback is still refused.
    DeliverLong(x.handle, x.header);
    std::lock_guard<std::recursive_mutex> g(lock);
    x.header->dwFlags = (x.header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
  }
  return (int)done.size();
}

int MidiLoopback::HeldLongMessages() {
  std::lock_guard<std::recursive_mutex> g(lock);
  return (int)held.size();
}

int MidiLoopback::PreparedHeaders() {
  std::lock_guard<std::recursive_mutex> g(lock);
  return prepared;
}

bool MidiLoopback::InputOpen(int port) {
  std::lock_guard<std::recursive_mutex> g(lock);
  return port >= 0 && port < kPorts && ins[port].open;
}

int MidiLoopback::OpenCount(bool input, int port) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (port < 0 || port >= kPorts) return 0;
  return input ? ins[port].opens : outs[port].opens;
}
