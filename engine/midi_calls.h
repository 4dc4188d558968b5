// The winmm MIDI calls the program makes, and the message box through which
// the MIDI and sync layers warn, in one table so that tests can put MIDI
// ports of their own behind them (this machine has none) and read the
// warnings. The program's table, MidiCalls as it starts, holds the real
// winmm calls and the program's own message box; a test may replace it and
// put kWinmmMidiCalls back after. Written only while no MIDI device is open.
#pragma once
#include <windows.h>
#include <mmsystem.h>

struct MidiDeviceCalls {
  UINT (WINAPI *inGetNumDevs)();
  MMRESULT (WINAPI *inGetDevCaps)(UINT_PTR id, MIDIINCAPSA* caps, UINT size);
  MMRESULT (WINAPI *inOpen)(HMIDIIN* handle, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
  MMRESULT (WINAPI *inClose)(HMIDIIN handle);
  MMRESULT (WINAPI *inStart)(HMIDIIN handle);
  MMRESULT (WINAPI *inReset)(HMIDIIN handle);

  UINT (WINAPI *outGetNumDevs)();
  MMRESULT (WINAPI *outGetDevCaps)(UINT_PTR id, MIDIOUTCAPSA* caps, UINT size);
  MMRESULT (WINAPI *outOpen)(HMIDIOUT* handle, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
  MMRESULT (WINAPI *outClose)(HMIDIOUT handle);
  MMRESULT (WINAPI *outReset)(HMIDIOUT handle);
  MMRESULT (WINAPI *outShortMsg)(HMIDIOUT handle, DWORD message);
  MMRESULT (WINAPI *outLongMsg)(HMIDIOUT handle, MIDIHDR* header, UINT size);
  MMRESULT (WINAPI *outPrepare)(HMIDIOUT handle, MIDIHDR* header, UINT size);
  MMRESULT (WINAPI *outUnprepare)(HMIDIOUT handle, MIDIHDR* header, UINT size);

  // The program's message box, a plain call (ShowMessageBox's signature).
  int (*messageBox)(HWND owner, const char* text, const char* caption, UINT icon, int type, int x, int y);
};

extern const MidiDeviceCalls kWinmmMidiCalls;   // the real calls
extern MidiDeviceCalls MidiCalls;               // what the program calls
