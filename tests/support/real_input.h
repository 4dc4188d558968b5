// The user's own input for the tests that drive the real program: pointer
// moves, clicks and keys made with SendInput, so that they reach the
// program as the hardware's would (through its keyboard hook, the focus and
// the pointer position its handlers read), and the MultiTrack window's
// measures computed from the program's skin as its layout computes them.
// Test threads only.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

// Moves the pointer to the client point of window w.
void MovePointerTo(HWND w, POINT client);
// A left click there: press, a short hold, release, with the modifiers
// (VK_SHIFT, VK_CONTROL, VK_MENU) held around it.
void ClickAt(HWND w, POINT client, std::initializer_list<WORD> modifiers = {});
void DoubleClickAt(HWND w, POINT client);
// A short right click there with the modifiers held down; they are let go
// once whileHeld (when given) returns, so a handler that reads them at the
// click, or opens a popup menu, still sees them held.
void RightClickAt(HWND w, POINT client, std::initializer_list<WORD> modifiers,
                  const std::function<void()>& whileHeld = {});
// A key pressed and released with the modifiers (VK_SHIFT, VK_CONTROL,
// VK_MENU) held around it.
void TypeKey(WORD key, std::initializer_list<WORD> modifiers = {});
// Brings w to the front and waits until it is the foreground window.
bool BringToFront(HWND w, DWORD milliseconds = 5000);

// The MultiTrack window's layout as LayoutMultiTrackView makes it from the
// skin (loaded into the test process with LoadTestSkin) and the client size.
struct MtLayout {
  int timeAreaX = 0;    // first pixel column of the time area
  int rowsTop = 0;      // y of the first row
  int rulerTop = 0;     // the ruler runs from here to the client bottom
  int clientRight = 0;
  int clientBottom = 0;
  int buttonBarLeft = 0, buttonBarTop = 0;   // origin of the button bar's rectangles
};
MtLayout MeasureMtLayout(HWND multiTrack);

// Where the user's pointer goes in the MultiTrack window of the running
// program, with the view at its start and the zoom a session opens with
// (4096 samples a pixel).
struct MtPointer {
  static constexpr uint32_t kSamplesPerPixel = 4096;
  HWND window = nullptr;
  MtLayout layout;
  POINT Ruler(double fraction) const;      // that far across the time area
  POINT FirstRow(double fraction) const;   // in the first row (track 1)
  POINT ButtonBar(int x, int y) const;     // a point of the button bar's rectangles
  uint32_t PositionAt(POINT p) const;      // the timeline position under p
  void Focus() const;                      // a click on the caption: the focused view, nothing moved
};

struct DrivenProgram;
// Whether the MultiTrack's Play button shows up, as the button bar's own
// image: the program holds it down while a MultiTrack run plays and lets it
// up once the run has stopped and closed its devices. The view must be on
// the screen, uncovered (what covers it is captured instead).
bool MtPlayButtonShowsUp(const MtPointer& mt);
// Answers the program's boxes until the Play button shows up in two looks in
// a row (a repaint of the view is never taken for the stop); false after the
// time.
bool WaitForMtPlayButtonUp(DrivenProgram& program, const MtPointer& mt, DWORD milliseconds);
// Starts a MultiTrack play as the user does (Space, or a click at `play` in
// the MultiTrack window) with the device file emptied, waits until it holds
// at least `bytes`, stops the play with Space (unless it ends by itself) and
// returns the device file once the Play button is up. Boxes that show
// meanwhile are answered (program.answeredBoxes says which); a test failure
// when the play does not start or does not stop.
std::string PlayThenStop(DrivenProgram& program, const MtPointer& mt, const std::string& device, int64_t bytes,
                         const POINT* play = nullptr, bool endsByItself = false);
