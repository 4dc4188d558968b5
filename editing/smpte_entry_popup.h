// The SMPTE time entry popup: a small modal window over SmpteEntryFields
// (editing_services.h) with five fields (hours, minutes, seconds, frames,
// subframes) that are stepped, dragged, picked from a menu or typed, a lock
// per field, an auto-type switch, a clear button and OK. The switches last
// between openings. User-interface thread; the field drag is paced by the
// drag-follower thread, which only posts to the popup (the popup draws
// itself on its own thread).
#pragma once
#include <windows.h>
#include <cstdint>

enum SmpteEntryField : int {
  kSmpteFieldSubframes = 0,
  kSmpteFieldFrames,
  kSmpteFieldSeconds,
  kSmpteFieldMinutes,
  kSmpteFieldHours,
  kSmpteFieldCount
};

struct SmpteEntrySwitchesRecord {
  bool autoType = false;
  bool locked[kSmpteFieldCount] = {};
  bool subframeLockHeld = false;   // the start offset prompt keeps the subframe lock as it set it
};
extern SmpteEntrySwitchesRecord SmpteEntrySwitches;

// Zones of the popup's client area, for the window procedure and the tests.
enum SmpteEntryZone : int {
  kSmpteZoneNone = -1,
  kSmpteZoneClose = 100,
  kSmpteZoneOk,
  kSmpteZoneClear,
  kSmpteZoneAutoType,
  kSmpteZoneLockFirst = 200,   // + field
};
RECT SmpteFieldBox(int field);        // client coordinates
RECT SmpteZoneRect(int zone);         // close, OK, clear, auto-type, locks
int SmpteZoneAt(POINT client);        // a field 0-4, a zone above, or kSmpteZoneNone
HWND SmpteEntryPopupWindow();         // null when closed

void CloseSmpteEntryPopup();
void SmpteEntryClick();
void EditNumericField();
void DragSmpteFieldValue();
void EndSmpteFieldDrag();
void CancelSmpteFieldDrag();
void StoreSmpteField();
void DrawSmpteField(HDC dc, int field, int erase);
void DrawSmpteButtons();
void StartSmpteAutoType();
