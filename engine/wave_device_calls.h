// The few winmm wave calls and the message box that the wave device layer
// makes, in one table so that tests can fail or script them. The program's
// table, WaveCalls as it starts, holds the real winmm calls and the program's
// own message box; a test may replace any entry and put kWinmmWaveCalls back
// after. Read on every thread that drives the devices; written only while no
// device is open.
#pragma once
#include <windows.h>
#include <mmsystem.h>

struct WaveDeviceCalls {
  UINT (WINAPI *outGetNumDevs)();
  MMRESULT (WINAPI *outGetDevCaps)(UINT_PTR id, WAVEOUTCAPSA* caps, UINT size);
  MMRESULT (WINAPI *outOpen)(HWAVEOUT* handle, UINT id, const WAVEFORMATEX* format, DWORD_PTR callback,
                      DWORD_PTR instance, DWORD flags);
  MMRESULT (WINAPI *outClose)(HWAVEOUT handle);
  MMRESULT (WINAPI *outPrepare)(HWAVEOUT handle, WAVEHDR* header, UINT size);
  MMRESULT (WINAPI *outUnprepare)(HWAVEOUT handle, WAVEHDR* header, UINT size);
  MMRESULT (WINAPI *outWrite)(HWAVEOUT handle, WAVEHDR* header, UINT size);
  MMRESULT (WINAPI *outPause)(HWAVEOUT handle);
  MMRESULT (WINAPI *outRestart)(HWAVEOUT handle);
  MMRESULT (WINAPI *outReset)(HWAVEOUT handle);
  MMRESULT (WINAPI *outMessage)(HWAVEOUT handle, UINT message, DWORD_PTR p1, DWORD_PTR p2);

  UINT (WINAPI *inGetNumDevs)();
  MMRESULT (WINAPI *inGetDevCaps)(UINT_PTR id, WAVEINCAPSA* caps, UINT size);
  MMRESULT (WINAPI *inOpen)(HWAVEIN* handle, UINT id, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
  MMRESULT (WINAPI *inClose)(HWAVEIN handle);
  MMRESULT (WINAPI *inPrepare)(HWAVEIN handle, WAVEHDR* header, UINT size);
  MMRESULT (WINAPI *inUnprepare)(HWAVEIN handle, WAVEHDR* header, UINT size);
  MMRESULT (WINAPI *inAddBuffer)(HWAVEIN handle, WAVEHDR* header, UINT size);
  MMRESULT (WINAPI *inStart)(HWAVEIN handle);
  MMRESULT (WINAPI *inReset)(HWAVEIN handle);
  MMRESULT (WINAPI *inMessage)(HWAVEIN handle, UINT message, DWORD_PTR p1, DWORD_PTR p2);

  // The program's message box, a plain call (ShowMessageBox's signature).
  int (*messageBox)(HWND owner, const char* text, const char* caption, UINT icon, int type, int x, int y);
};

extern const WaveDeviceCalls kWinmmWaveCalls;   // the real calls
extern WaveDeviceCalls WaveCalls;               // what the layer calls
