// Stand-ins for engine services the shell calls, until their code lands.
#include "engine/engine_services.h"

void ToggleLiveInputMode() {}
void PressRecordButton() {}
void PressRecordMonitorButton() {}
void PressRecordReadyButton() {}
void StopAsioDriver() {}
void StartAsioDriver() {}
LRESULT CALLBACK RecordViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK RecordRemoteTransportWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
