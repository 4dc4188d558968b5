// The Record-Remote Transport: a small top-most window whose Stop, SRP, REC
// and REC/RDY buttons drive the record transport, with its keys (Enter REC,
// Space SRP, Q a Control Track cue) and the blink of REC while it waits for
// the automatic punch-in.
//
// Threads: user-interface thread; DrawRecordButtonState runs on BlinkThread
// and only asks for a repaint.
#include <windows.h>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_files.h"
#include "engine/record_transport.h"
#include "shell/critical_sections.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

namespace {

// Draws a skinned button face and turns clicks and keys on it into record transport calls. One set
// of rectangles in face pixels serves both the hit test and the placing of the pressed pictures,
// so the two stay aligned. A mouse press stores its point in LastClickPoint, and the click handler
// resolves that point to a zone and acts on it. Painting reads the shared record state instead, so
// apart from Stop a button's look follows the transport and not the mouse. The window is created
// hidden, shown on request and merely hidden by a close.
constexpr int kFace = SkinIndex("Audio_Record_Remote");
constexpr int kPressedStop = SkinIndex("Audio_Record_Remote_Sw_Stop");
constexpr int kPressedSrp = SkinIndex("Audio_Record_Remote_Sw_SRP");
constexpr int kPressedRec = SkinIndex("Audio_Record_Remote_Sw_Rec");
constexpr int kPressedRecRdy = SkinIndex("Audio_Record_Remote_Sw_RecRdy");

// Used both to create the window and to compute its outer size; if the two differed, the client
// area would no longer match the face bitmap.
constexpr DWORD kRemoteStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_DLGFRAME;

// Zones in the face bitmap's pixels.
constexpr RECT kSetupZone = {53, 8, 101, 28};
constexpr RECT kReTakeZone = {105, 11, 200, 25};
constexpr RECT kTitleZone = {10, 8, 49, 28};
constexpr RECT kStopZone = {15, 41, 78, 73};
constexpr RECT kSrpZone = {89, 41, 152, 73};
constexpr RECT kRecZone = {163, 41, 226, 73};
constexpr RECT kRecRdyZone = {237, 41, 300, 73};

HDC RemoteDc = nullptr;
// True only while a click on Stop is being carried out, so a paint during that time shows the
// button down.
bool StopDrawnPressed = false;


void Blit(HDC dc, int bitmap, int x, int y) {
  // A negative index or a skin entry without a handle draws nothing, which leaves the face visible
  // as it is.
  if (bitmap < 0 || !SkinBitmaps[bitmap].handle) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, SkinBitmaps[bitmap].handle);
  LockedBitBlt(dc, x, y, SkinBitmaps[bitmap].width, SkinBitmaps[bitmap].height, mem, 0, 0, SRCCOPY);
  // GDI lets a bitmap be selected into one DC at a time, so the skin bitmap is taken out before
  // the DC goes.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void StopMtcListening() {
  StopMtcTrigger();
  StopMtcChaseTrigger();
}

}  // namespace

// Lays the pressed pictures over the face, so the face has to be drawn first.
void DrawPressedRecordButtons(HDC dc) {
  if (StopDrawnPressed) Blit(dc, kPressedStop, kStopZone.left, kStopZone.top);
  if (RecordButtons.srp) Blit(dc, kPressedSrp, kSrpZone.left, kSrpZone.top);
  // REC while waiting blinks with the blink phase.
  if (RecordButtonState || RecordLatchSet() || (RecordWaitState && BlinkPhase.load()))
    Blit(dc, kPressedRec, kRecZone.left, kRecZone.top);
  if (RecordButtons.recReady) Blit(dc, kPressedRecRdy, kRecRdyZone.left, kRecRdyZone.top);
}

void DrawRecordButtonState(int) {
  // Only the REC rectangle is marked, so a blink does not redraw the whole face. The later paint
  // reads BlinkPhase itself.
  if (RecordWaitState && Views.recordRemote) InvalidateRect(Views.recordRemote, &kRecZone, FALSE);
}

// Returns the first zone that holds p and, when zone is not null, copies its rectangle there. All
// four edges count as inside, unlike PtInRect: x = 78 at y = 50 is still Stop, x = 79 is no zone.
// The zones do not overlap, so their order in the table does not matter.
int RecordRemoteZoneAt(POINT p, RECT* zone) {
  struct Z { const RECT* r; int zone; };
  const Z zones[] = {{&kStopZone, kRemoteStopZone},     {&kSrpZone, kRemoteSrpZone},
                     {&kRecZone, kRemoteRecZone},       {&kRecRdyZone, kRemoteRecRdyZone},
                     {&kTitleZone, kRemoteTitleZone},   {&kSetupZone, kRemoteSetupZone},
                     {&kReTakeZone, kRemoteReTakeZone}};
  for (const Z& z : zones) {
    if (p.x < z.r->left || p.x > z.r->right || p.y < z.r->top || p.y > z.r->bottom) continue;
    if (zone) *zone = *z.r;
    return z.zone;
  }
  return kRemoteNoZone;
}

void RecordRemoteTransportClick() {
  switch (RecordRemoteZoneAt(LastClickPoint, nullptr)) {
    case kRemoteStopZone:
      // While a punch-out is pending, a click on Stop is dropped.
      if (PunchOutPending) return;
      StopDrawnPressed = true;
      if (Views.recordRemote) UpdateWindow(Views.recordRemote);
      PressRecordStopButton();
      StopDrawnPressed = false;
      // Follows the clearing of the flag, so the repaint it causes removes the pressed picture.
      if (Views.recordRemote) InvalidateRect(Views.recordRemote, &kStopZone, FALSE);
      break;
    case kRemoteSrpZone:
      // The triggers are stopped only if srp is 0 before the press, so the test has to precede the
      // call that handles the button.
      if (RecordButtons.srp == 0) StopMtcListening();
      RecordPunchPosition = -1;   // a click punches out now
      PressRecordReadyButton();
      break;
    case kRemoteRecZone:
      if (RecordButtons.srp == 0) StopMtcListening();
      // State 1 is raised to 2 before the press, so PressRecordButton runs with the new value;
      // other states pass unchanged.
      if (RecordWaitState == 1) RecordWaitState = 2;
      PressRecordButton();
      break;
    case kRemoteRecRdyZone:
      StopMtcListening();
      PressRecordMonitorButton();
      break;
    case kRemoteTitleZone: break;
    case kRemoteSetupZone: OpenRecordSetup(); break;
    case kRemoteReTakeZone: ReTakeMenu(-1); break;
    // The window has no caption, so a press on the bare face moves it. The title zone has its own
    // case and does not drag.
    default:
      if (Views.recordRemote) BeginCaptionDrag(Views.recordRemote);
      break;
  }
}

LRESULT CALLBACK RecordRemoteTransportWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      Blit(dc, kFace, 0, 0);
      DrawPressedRecordButtons(dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE:
      // Hiding keeps the handle in Views.recordRemote valid, so ShowRecordRemoteTransport can
      // bring the same window back.
      ShowWindow(w, SW_HIDE);
      return 0;
    case WM_SETCURSOR:
      // TRUE ends cursor processing, so the current cursor stays while a punch-out is pending.
      if (PunchOutPending) return TRUE;
      break;
    case WM_LBUTTONDOWN:
      // The casts to short keep the sign: a low word of 0xFFFF becomes -1, not 65535.
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      RecordRemoteTransportClick();
      return 0;
    case WM_LBUTTONUP:
      ClipCursorDelayed(nullptr);
      // Gives the keyboard back to the view that had it before the click, provided that window
      // still exists.
      if (Shell.previousFocusedView && IsWindow(Shell.previousFocusedView)) SetFocus(Shell.previousFocusedView);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_BACK) {
        // Ctrl passes 2, Shift 1 and the plain key 0; Ctrl wins when both are held. Nothing
        // happens while the engine runs.
        if (!EngineRuns()) ReTakeMenu(GetKeyState(VK_CONTROL) < 0 ? 2 : GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
      } else if (wp == VK_RETURN) {
        HandleRecordKey(1);
      } else if (wp == VK_SPACE) {
        HandleRecordReadyKey(1);
      } else if (wp == 'Q') {
        // Shift gives 21, Ctrl 22 and the plain key 20. Here Shift wins when both are held, the
        // reverse of Backspace.
        AddControlTrackEntry(GetKeyState(VK_SHIFT) < 0 ? 21 : GetKeyState(VK_CONTROL) < 0 ? 22 : 20, 0);
        if (Views.multiTrack) ActivateView(Views.multiTrack);
      }
      // Keys without a branch above are swallowed too and do not reach DefWindowProcA.
      return 0;
    default:
      break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

SIZE RecordRemoteWindowSize() {
  // Without a usable face bitmap the client area falls back to 316 by 90, which still holds every
  // zone.
  const int width = kFace >= 0 && SkinBitmaps[kFace].width ? SkinBitmaps[kFace].width : 316;
  const int height = kFace >= 0 && SkinBitmaps[kFace].height ? SkinBitmaps[kFace].height : 90;
  RECT r = {0, 0, width, height};
  AdjustWindowRectEx(&r, kRemoteStyle, FALSE, WS_EX_TOPMOST);
  // AdjustWindowRectEx moves left and top below zero, so the outer size is a difference and not
  // simply right and bottom.
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int CreateRecordRemoteView() {
  // An existing window counts as success, so repeated calls do no harm; 2 reports a failed
  // creation.
  if (Views.recordRemote) return 0;
  const SIZE size = RecordRemoteWindowSize();
  Views.recordRemote = CreateWindowExA(WS_EX_TOPMOST, "KELVARION_RECORDREMOTE", "Record-Remote Transport", kRemoteStyle,
                                       0, 0, size.cx, size.cy, Shell.mainWindow, nullptr,
                                       Shell.instance ? Shell.instance : GetModuleHandleA(nullptr), nullptr);
  if (!Views.recordRemote) return 2;
  RemoteDc = GetDC(Views.recordRemote);
  SetBkMode(RemoteDc, TRANSPARENT);
  return 0;
}

void DestroyRecordRemoteTransport() {
  if (!Views.recordRemote) return;
  // ReleaseDC needs the window handle, so it comes before DestroyWindow.
  if (RemoteDc) ReleaseDC(Views.recordRemote, RemoteDc);
  RemoteDc = nullptr;
  DestroyWindow(Views.recordRemote);
  Views.recordRemote = nullptr;
}

void ShowRecordRemoteTransport() {
  if (!Views.recordRemote) return;
  // Shows the window without activating it, so the active view keeps the keyboard.
  ShowWindow(Views.recordRemote, SW_SHOWNOACTIVATE);
  UpdateWindow(Views.recordRemote);
}
