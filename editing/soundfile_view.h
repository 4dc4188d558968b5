// The SoundFile view's window geometry and the helpers its drawing, its
// commands and its pencil share. User-interface thread, except where noted.
#pragma once
#include <windows.h>
#include <cstdint>

struct SoundFileGeometryRecord {
  int clientRight, clientBottom;
  int titleHeight, closeLeft;
  int meterWidth;
  int barLeft, barTop, barHeight;
  RECT wave;               // waveform area: left, top, right, bottom (= ruler top - 1)
  int rulerTop, rulerHeight;
  HDC windowDc, memoryDc;  // the window's own DC and the back buffer's
  HBITMAP backBuffer, oldBitmap;
};
extern SoundFileGeometryRecord SoundFileGeometry;

// The lanes of one drawing (from the waveform area and the channel count).
struct SoundFileLanes {
  int divisor;
  int top[2], bottom[2], centre[2];   // bottom is the last row of the lane + 1
  int separator;
  int lanes;                          // 1 mono, 2 stereo
};
SoundFileLanes ComputeSoundFileLanes();
int SoundFileLaneY(const SoundFileLanes& l, int lane, int32_t value, bool* clamped);

// The buttons of the button bar: rectangles relative to the bar origin
// (right and bottom outside), hit in this order, whether a press flashes the
// face, and the context-help entry of the zone. The clicks and the help
// zones both read this table.
enum SoundFileButton : int {
  kSfButtonZoomFullIn, kSfButtonZoomIn, kSfButtonZoomOut, kSfButtonZoomFit, kSfButtonZoomLock,
  kSfButtonVerticalIn, kSfButtonVerticalReset, kSfButtonVerticalOut, kSfButtonMarkBegin, kSfButtonMarkEnd,
  kSfButtonOutputDevice, kSfButtonRecord, kSfButtonCount,
};
struct SoundFileButtonRecord {
  RECT rect;
  bool flashes;
  int helpEntry;
};
extern const SoundFileButtonRecord kSoundFileButtons[kSfButtonCount];
// The button at (x, y) relative to the bar origin; -1 none.
int SoundFileButtonAt(int x, int y);

// Frame <-> x by the view's zoom (no clamping).
int SoundFileFrameToX(int64_t frame);
int64_t SoundFileXToFrame(int x);

// The title text: "SoundFile", with a file its path, rate, format and length in the time mode.
void FormatSoundFileTitle(char* text, size_t size);
// The back buffer's waveform-and-ruler rectangle to the window.
void BlitSoundFileArea();
// Keeps the play display's copy of the view's positions up to date.
void PublishSoundFileTimes();

// Pencil edit (Shift-press in the waveform while zoomed in).
void BeginSoundFilePencil();
void WriteSoundFilePencilSample();
void EndSoundFilePencil();
// Last mouse position in the view's client (set by the window procedure).
extern POINT SoundFileMouse;
void EraseSoundFileMarks(int blit);
void SetSoundFileMarkBegin();
void SetSoundFileMarkEnd();
void ZoomSoundFileIn();
void ZoomSoundFileOut();
void ZoomSoundFileFullIn();
void SetSoundFileZoom(uint32_t samplesPerPixel);
void ToggleSoundFilePlay();
void HideSoundFileView();
void ShowSampleInfoWindow();
void ToggleSoundFileRecordArm();
// Set while the view shows an MT entry opened from the MultiTrack; every mark change clears it.
extern int32_t SoundFileMtLinkFlag;
// The frame under the cursor (24-bit scale), as the sample info shows it.
extern int32_t SoundFileCursorSample[2];
// The four rows of the sample info for one value at a bit depth.
void FormatSampleInfo(int32_t value, int bits, char text[4][40]);
void DrawSampleInfoValues(int mode);   // 1 changed cells, 2 everything
// "SF Sample Info - [ N Bits ]" with the open file's bits; with repaintFrame the title bar first.
void DrawSampleInfoTitle(int repaintFrame);
