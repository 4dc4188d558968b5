// The skin: loading the named bitmaps from the skin libraries, the derived
// metrics, Shades changes, and the fixed colours, pens and brushes (see
// skin.h). User-interface thread only.
#include "shell/skin.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "shell/popups.h"
#include "shell/shades_file.h"
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/file_dialogs.h"
#include "session/regions_view.h"
#include "shell/preferences.h"
#include "session/session_services.h"
#include "shell/shell_services.h"
#include "shell/view_windows.h"

// Turns the named bitmaps of a skin library into GDI bitmaps, derives the layout sizes from them,
// and owns the shared colours, pens and brushes. LoadSkinBitmaps picks the library, fills
// SkinBitmaps entry by entry and then has SkinMetrics computed from their sizes. The pattern
// brushes are made from those bitmaps, so they come after loading and are remade whenever the skin
// changes. ApplyShadesFile runs the whole chain on a live program: check the new file, free the
// old skin, load, remake brushes, lay out and repaint the views. The parsed libraries stay in
// memory after loading so that LoadSkinExtraBitmap can still take bitmaps from them.
SkinBitmap SkinBitmaps[kSkinBitmapCount];
SkinMetricsRecord SkinMetrics;
SkinColoursRecord SkinColours;
SkinPensRecord SkinPens;
SkinBrushesRecord SkinBrushes;

namespace {

// LoadSkinBitmaps keeps a library that is already loaded here when it is given an empty path, so
// going from a Shades file back to the default skin needs FreeSkinBitmaps first.
SkinLibrary CurrentLibrary;    // the Shades file, or the graphics library itself
SkinLibrary FallbackLibrary;   // the graphics library beside a Shades file
// Empty stands for the default skin. A path stays here even when LoadSkinBitmaps could not use the
// file and took the default library instead.
char ShadesPath[MAX_PATH] = "";
// Empty until the first OpenShadesFile, which fills it from Shell.shadesFolder; afterwards the
// folder of the last file chosen, with its trailing backslash.
char ShadesStartFolder[MAX_PATH] = "";

std::string DefaultLibraryPath() {
  std::string folder = Shell.programFolder;
  if (folder.empty()) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    folder = path;
    // Keeps the backslash: "C:\App\Prog.exe" becomes "C:\App\". With no backslash, npos + 1 wraps
    // to 0 and the whole string goes, leaving the bare library name.
    folder.erase(folder.find_last_of('\\') + 1);
  }
  return folder + kSkinLibraryName;
}

// Resetting the record matters as much as deleting the handle: the bits pointer of a DIB section
// dies with its handle, and a null handle makes a second call harmless.
void DeleteSkinBitmap(SkinBitmap* b) {
  if (b->handle) DeleteObject(b->handle);
  *b = SkinBitmap();
}

// Makes the bitmap from a checked packed DIB: a 24-bit bottom-up DIB section
// for DIB entries, a bitmap compatible with the screen for the others.
bool MakeSkinBitmap(const CheckedDib& dib, bool asDib, SkinBitmap* out) {
  // The header lies at whatever byte offset the resource has in the file, so it is copied into
  // 32-bit words before being read as a BITMAPINFO. The size rounds up to whole words: 41 bytes
  // take 11 words.
  std::vector<uint32_t> info((dib.headerBytes + 3) / 4);   // aligned copy of header and table
  std::memcpy(info.data(), dib.header, dib.headerBytes);
  const BITMAPINFO* source = reinterpret_cast<const BITMAPINFO*>(info.data());
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  HBITMAP handle = nullptr;
  uint8_t* bits = nullptr;
  // Bytes in one 24-bit row, padded to a multiple of 4 as GDI requires: a width of 5 gives 15
  // bytes, (15 + 3) & ~3 = 16.
  int stride = ((dib.width * 3) + 3) & ~3;
  bool ok = false;
  if (asDib) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = dib.width;
    // CheckedDib keeps the height positive, which makes this section bottom-up whatever the row
    // order of the source.
    bi.bmiHeader.biHeight = dib.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    handle = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (handle && pixels) {
      bits = static_cast<uint8_t*>(pixels);
      // A straight copy needs the source rows to have the same depth, padding and order as the
      // section. CheckPackedDib has already made sure that stride * height bytes are there. Other
      // forms go through SetDIBits, which converts the depth and turns top-down rows over using
      // the sign of the height in the source header.
      if (dib.bitCount == 24 && !dib.topDown && source->bmiHeader.biCompression == BI_RGB) {
        std::memcpy(bits, dib.pixels, size_t(stride) * dib.height);   // same layout: copy as it is
        ok = true;
      } else {
        // SetDIBits returns the number of rows it set, so a partial conversion counts as a failure
        // too.
        ok = SetDIBits(screen, handle, 0, dib.height, dib.pixels, source, DIB_RGB_COLORS) == dib.height;
      }
      // GDI may batch its calls; the flush makes sure the pixels are finished before anyone reads
      // them through the bits pointer.
      GdiFlush();
    }
  } else {
    handle = CreateCompatibleBitmap(screen, dib.width, dib.height);
    ok = handle && SetDIBits(screen, handle, 0, dib.height, dib.pixels, source, DIB_RGB_COLORS) == dib.height;
  }
  ReleaseDC(nullptr, screen);
  // On failure the half-made handle is deleted here and out is left as it was, so the caller has
  // nothing to free.
  if (!ok) {
    if (handle) DeleteObject(handle);
    return false;
  }
  out->handle = handle;
  out->width = dib.width;
  out->height = dib.height;
  // This is the depth of the bitmap in the library, not of the one just made: an 8-bit source made
  // as a DIB records 8, while bits and stride describe 24-bit rows.
  out->bitsPerPixel = dib.bitCount;
  out->isDib = asDib;
  out->bits = asDib ? bits : nullptr;
  out->stride = asDib ? stride : 0;
  return true;
}

int Height(int index) { return SkinBitmaps[index].height; }
int Width(int index) { return SkinBitmaps[index].width; }
// Unlike Height and Width, which index the table directly, the lookups by name give 0 when
// SkinIndex returns a negative number.
int HeightOf(const char* name) { int i = SkinIndex(name); return i >= 0 ? SkinBitmaps[i].height : 0; }
int WidthOf(const char* name) { int i = SkinIndex(name); return i >= 0 ? SkinBitmaps[i].width : 0; }

// Reads the sizes of the loaded bitmaps, so it runs only after the whole table has been filled.
void ComputeSkinMetrics() {
  SkinMetricsRecord& m = SkinMetrics;
  const ScreenMetrics& s = Shell.screen;
  // The sizes measured at start-up win; the system metric is used while they are still 0.
  // SM_CXSIZEFRAME is the thickness of one side, hence the doubling to match sizeFrameX2.
  int frameX2 = s.sizeFrameX2 ? s.sizeFrameX2 : 2 * GetSystemMetrics(SM_CXSIZEFRAME);
  int frameY2 = s.sizeFrameY2 ? s.sizeFrameY2 : 2 * GetSystemMetrics(SM_CYSIZEFRAME);
  int menu = s.menuHeight ? s.menuHeight : GetSystemMetrics(SM_CYMENU);
  int screenHeight = s.height ? s.height : GetSystemMetrics(SM_CYSCREEN);
  m.mainTitleHeight = Height(kSkinMainBeg);
  m.viewTitleHeight = Height(kSkinTitleBeg);
  m.closeWidth = Width(kSkinTitleClose);
  m.okWidth = Width(kSkinTitleOk);
  m.titleTextLeft = Width(kSkinTitleBeg) / 2;
  m.minMainTrackHeight = frameY2 + menu + m.mainTitleHeight;
  int live = Width(kSkinMainLiveInput);
  // The region starts 2 pixels inside the second bitmap, which sits right of the live-input one:
  // widths 100 and 40 with a height of 20 give {102, 2, 140, 20}.
  m.bufferChangeRegion = {live + 2, 2, live + Width(kSkinMainNetModeView), Height(kSkinMainNetModeView)};
  int t = m.viewTitleHeight;
  // Each header is the title bar plus that view's button bar, the distance from the top of the
  // client area to its contents: a title of 20 and a bar of 28 give 48.
  m.regionsHeader = t + HeightOf("Audio_Reg_Btn_Bar_Y");
  m.libraryHeader = t + HeightOf("Audio_Library_Btn_Bar_Y");
  m.fxChoicesHeader = t + HeightOf("Audio_FXChoices_Btn_Bar_Y");
  m.fxPreHeader = t + HeightOf("Audio_FXPrePatches_Btn_Bar_Y");
  m.fxPostHeader = t + HeightOf("Audio_FXPstPatches_Btn_Bar_Y");
  m.fxFResHeader = t + HeightOf("Audio_FXFResPatches_Btn_Bar_Y");
  m.automationGalleryHeader = t + HeightOf("Audio_AutoGallery_Btn_Bar_Y");
  m.controlTrackHeader = t + HeightOf("Audio_CtrlTrack_Btn_Bar_Y");
  m.fileViewHeader = t + HeightOf("Audio_FileV_Btn_Bar_Y");
  m.fullMixerHeader = t + HeightOf("Mixer_F_Client_Y");
  m.zoomMixerHeader = t + HeightOf("Mixer_Z_Client_Y");
  // Minimum window height: header, both horizontal frame edges and 200 pixels of contents. A
  // header of 50 and edges totalling 16 give 266.
  m.fullMixerMinHeight = m.fullMixerHeader + frameY2 + 200;
  m.zoomMixerMinHeight = m.zoomMixerHeader + frameY2 + 350;
  m.multiTrackRowsTop = t + HeightOf("Audio_MT_Client_Y");
  m.multiTrackMinWidth = WidthOf("Audio_MT_Client_X") + WidthOf("Audio_MT_Btn_Bar_Y") + frameX2;
  m.recordViewHeight = t + HeightOf("Audio_Record_Meter") + frameY2;
  m.soundFileMinWidth = WidthOf("Audio_SF_Client_X") + WidthOf("Audio_SF_Btn_Bar_Y") + frameX2;
  m.soundFileMinHeight = 200;
  m.largestMtRowHeight = screenHeight - 200;
}

// Every required bitmap of a candidate Shades file is present and sound, and
// every optional one that it holds is sound too.
bool ShadesFileIsSound(const SkinLibrary& lib) {
  // Presence is looked up separately because FindSkinLibraryBitmap returns false both for an
  // absent bitmap and for a malformed one, and only absence can be forgiven.
  for (const SkinBitmapSpec& spec : kSkinBitmapTable) {
    bool present = false;
    for (const SkinLibraryEntry& e : lib.bitmaps) {
      std::string upper;
      for (const char* p = spec.name; *p; ++p) upper.push_back((*p >= 'a' && *p <= 'z') ? char(*p - 32) : *p);
      if (e.upperName == upper) { present = true; break; }
    }
    // A bitmap marked fallback may be missing, since LoadSkinBitmaps then takes it from the
    // default library.
    if (!present && !spec.fallback) return false;
    // The null dib asks for the check alone; nothing is returned.
    if (present && !FindSkinLibraryBitmap(lib, spec.name, nullptr)) return false;
  }
  return true;
}

void InvalidateAllViews() {
  const HWND views[] = {Views.fullMixer, Views.zoomMixer, Views.explodedMixer, Views.wideMixer, Views.multiTrack,
                        Views.regions, Views.fxChoices, Views.fxPre, Views.fxPost, Views.fxFRes, Views.progressBar,
                        Views.record, Views.recordRemote, Views.soundFile, Views.soundFileInfo, Views.undoHistory,
                        Views.library[0], Views.library[1], Views.library[2], Views.library[3], Views.library[4],
                        Views.library[5], Views.automationGallery, Views.controlTrack, Views.fileView,
                        Views.popupFader, Views.smpteEntryPopup, Views.controlTrackCmdPopup, Views.view16};
  // The test for null is needed: InvalidateRect with a null window would repaint every window on
  // the screen.
  for (HWND w : views) if (w) InvalidateRect(w, nullptr, FALSE);
}

}  // namespace

// The metrics are reset before the bitmaps are replaced and computed only after the last one is
// made, so a positive title height means that a load ran to its end.
bool SkinLoaded() { return SkinMetrics.viewTitleHeight > 0; }
// Points at the static buffer, whose text changes when another Shades file is applied; copy it to
// keep it.
const char* CurrentShadesPath() { return ShadesPath; }

// A null path means the one in the preferences, an empty path the default library, anything else a
// Shades file. Only a null path is recorded in ShadesPath here; ApplyShadesFile records its own.
// When this fails, the entries already made stay in SkinBitmaps until FreeSkinBitmaps or the next
// load.
StartupErrorId LoadSkinBitmaps(const char* path) {
  if (!path) {
    std::snprintf(ShadesPath, sizeof ShadesPath, "%s", PreferencesShadesPath());
    path = ShadesPath;
  }
  std::string wanted = path;   // path may be ShadesPath itself
  std::string defaultPath = DefaultLibraryPath();
  if (!wanted.empty()) {
    SkinLibrary shades;
    if (!LoadSkinLibraryFile(wanted.c_str(), &shades)) {
      // Not a usable library: the default skin, silently.
      FreeSkinLibrary(&FallbackLibrary);
      if (!LoadSkinLibraryFile(defaultPath.c_str(), &CurrentLibrary)) return kStartupGraphics;
    } else {
      CurrentLibrary = std::move(shades);
      // Bitmaps the Shades file leaves out come from this library, so it must load as well; one
      // loaded earlier is kept.
      if (!FallbackLibrary.loaded && !LoadSkinLibraryFile(defaultPath.c_str(), &FallbackLibrary)) return kStartupGraphics;
    }
  } else if (!CurrentLibrary.loaded) {
    if (!LoadSkinLibraryFile(defaultPath.c_str(), &CurrentLibrary)) return kStartupGraphics;
  }
  SkinMetrics = SkinMetricsRecord();
  for (int i = 0; i < kSkinBitmapCount; ++i) {
    const SkinBitmapSpec& spec = kSkinBitmapTable[i];
    DeleteSkinBitmap(&SkinBitmaps[i]);
    CheckedDib dib;
    bool found = FindSkinLibraryBitmap(CurrentLibrary, spec.name, &dib);
    if (!found && spec.fallback) found = FindSkinLibraryBitmap(FallbackLibrary, spec.name, &dib);
    if (!found || !MakeSkinBitmap(dib, spec.dib, &SkinBitmaps[i])) return kStartupGraphics;
  }
  ComputeSkinMetrics();
  return kStartupOk;
}

void FreeSkinBitmaps() {
  for (SkinBitmap& b : SkinBitmaps) DeleteSkinBitmap(&b);
  FreeSkinLibrary(&CurrentLibrary);
  FreeSkinLibrary(&FallbackLibrary);
  SkinMetrics = SkinMetricsRecord();
}

// The caller owns the returned bitmap and must delete it with DeleteObject. Both libraries are
// tried, whatever the table says about fallback. When null is returned, width and height are not
// written.
HBITMAP LoadSkinExtraBitmap(const char* name, int* width, int* height) {
  CheckedDib dib;
  bool found = FindSkinLibraryBitmap(CurrentLibrary, name, &dib) || FindSkinLibraryBitmap(FallbackLibrary, name, &dib);
  SkinBitmap b;
  if (!found || !MakeSkinBitmap(dib, false, &b)) return nullptr;
  if (width) *width = b.width;
  if (height) *height = b.height;
  return b.handle;
}

bool ApplyShadesFile(const char* path) {
  // Copied first, because path may be the pointer from CurrentShadesPath, whose buffer is
  // rewritten below.
  std::string chosen = path ? path : "";
  if (!chosen.empty()) {
    SkinLibrary candidate;
    // The file is checked in full before anything of the present skin is freed, so a refusal
    // leaves the screen as it was.
    if (!LoadSkinLibraryFile(chosen.c_str(), &candidate) || !ShadesFileIsSound(candidate)) {
      std::string text = "This Is Not A Usable Shades File:\n" + chosen + "\n\nThe Current Shades Are Kept.";
      ShowWarning(text.c_str());
      return false;
    }
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  (void)old;
  const int32_t mtFirstRow = MtView.firstVisibleRow;   // the MultiTrack keeps its vertical offset
  EraseMtMarks(0);
  DeleteSkinPatternBrushes();
  // This also drops the loaded libraries; without it an empty path would find CurrentLibrary still
  // loaded and bring the old Shades back.
  FreeSkinBitmaps();
  std::snprintf(ShadesPath, sizeof ShadesPath, "%s", chosen.c_str());
  if (LoadSkinBitmaps(ShadesPath) != kStartupOk) {
    // The file changed under us: go back to the default skin.
    FreeSkinBitmaps();
    ShadesPath[0] = 0;
    LoadSkinBitmaps(ShadesPath);
  }
  SetPreferencesShadesPath(ShadesPath);   // the working copy that saving the preferences writes
  CreateSkinPatternBrushes();
  // Bar and title sizes may differ between skins, so the views are laid out again from the new
  // SkinMetrics before they are repainted.
  LayoutFullMixer(nullptr);
  BuildFullMixerStrips();
  LayoutZoomMixer(nullptr);
  LayoutExplodedMixer(nullptr);
  BuildExplodedMixerStrip();
  LayoutWideMixer(nullptr);
  MtView.firstVisibleRow = mtFirstRow;
  LayoutMultiTrackView(nullptr);
  DrawAllMtRows(1, 0);
  LayoutSoundFileWindow(nullptr);
  RedrawSoundFileWaveform(1);
  LayoutRegionsView();
  LayoutFxChoicesCaption();
  LayoutFxPrePatchesCaption();
  LayoutFxPostPatchesCaption();
  LayoutFxFResPatchesCaption();
  LayoutAutomationGalleryTitle();
  LayoutControlTrackTitleZones();
  LayoutLibraryView(0);
  if (Shell.mainWindow) InvalidateRect(Shell.mainWindow, nullptr, TRUE);
  InvalidateAllViews();
  InvalidatePlugInEditorFrames();
  DrawMtMarks(1);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return true;
}

void OpenShadesFile(bool reset) {
  if (reset) {
    ApplyShadesFile("");
    return;
  }
  if (!ShadesStartFolder[0]) std::snprintf(ShadesStartFolder, sizeof ShadesStartFolder, "%s", Shell.shadesFolder);
  std::snprintf(DialogTitleText, sizeof DialogTitleText, "%s", "Open Shades File");
  // The filter is a list of pairs of strings ended by an empty one; the literal's own terminating
  // zero supplies that end.
  if (!OpenFileDialog(nullptr, ShadesStartFolder, "All Files  *.*\0*.*\0", 1, ".shd", false, Shell.mainWindow, true))
    return;
  std::string chosen = DialogOpenFileName;
  size_t cut = chosen.find_last_of('\\');
  if (cut != std::string::npos) {
    // Keeps the backslash: "C:\Shades\Blue.shd" gives "C:\Shades\". The folder is remembered even
    // if the file is then refused.
    std::string folder = chosen.substr(0, cut + 1);
    std::snprintf(ShadesStartFolder, sizeof ShadesStartFolder, "%s", folder.c_str());
  }
  ApplyShadesFile(chosen.c_str());
}

// ---- Colours, pens and brushes ----------------------------------------------

void CreatePensAndColours() {
  // Needs the preferences in Working and, for the pattern brushes made at the end, the loaded
  // bitmaps. Existing handles are overwritten without being deleted, so DeletePensAndBrushes must
  // come before a second call.
  SkinColoursRecord& c = SkinColours;
  c.titleText = RGB(255, 255, 0);
  c.recordReadoutText = RGB(255, 255, 0);
  c.secondaryTitleText = RGB(200, 200, 200);
  c.recordDisplayText = RGB(0, 0, 0);
  c.messageBoxText = RGB(255, 255, 255);
  c.panelText = RGB(128, 128, 128);
  c.controlTrackText = RGB(200, 200, 200);
  c.controlTrackTextDark = RGB(64, 64, 64);
  c.mtEntryFace = RGB(225, 225, 225);
  c.mtEntryFaceDark = RGB(165, 165, 165);
  c.regionsBack = RGB(255, 240, 212);
  c.libraryBack = RGB(255, 240, 212);
  c.undoHistoryBack = RGB(220, 255, 220);
  c.automationGalleryBack = RGB(234, 245, 255);
  c.controlTrackBack = RGB(255, 240, 230);
  c.fileViewBack = RGB(200, 255, 200);
  c.fxChoicesBack = RGB(30, 30, 30);
  c.fxPreBack = RGB(255, 255, 223);
  c.fxPostBack = RGB(255, 250, 210);
  c.fxFResBack = RGB(255, 225, 225);
  c.fxRowNative = RGB(190, 190, 255);
  c.fxRowDirectX = RGB(255, 190, 190);
  c.fxRowVst = RGB(190, 255, 190);
  c.fxRowDisabled = RGB(100, 100, 100);
  c.hotChannel = static_cast<COLORREF>(Working.hotChannelColor);   // the preference (red by default)

  SkinPensRecord& p = SkinPens;
  p.black2 = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  p.black1 = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  p.white1 = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  p.white2 = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
  p.grey160 = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
  p.grey128 = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  p.cursorRed = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
  p.cursorGreen = CreatePen(PS_SOLID, 1, RGB(0, 200, 0));
  p.cursorWhite = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  p.entryOutline = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  p.entryOutlineGrey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  p.waveformBlack = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  p.waveformRed = CreatePen(PS_SOLID, 1, RGB(128, 0, 0));
  static const COLORREF kAutomation[14] = {
    RGB(255, 255, 64), RGB(255, 64, 64), RGB(64, 255, 64), RGB(64, 64, 255), RGB(64, 255, 255),
    RGB(255, 64, 255), RGB(255, 160, 64), RGB(192, 192, 160), RGB(192, 160, 160), RGB(160, 192, 160),
    RGB(160, 160, 192), RGB(160, 192, 192), RGB(192, 160, 192), RGB(192, 160, 64)};
  for (int i = 0; i < 14; ++i) p.automation[i] = CreatePen(PS_SOLID, 1, kAutomation[i]);
  p.controlTrack[0] = CreatePen(PS_SOLID, 1, RGB(255, 64, 64));
  p.controlTrack[1] = CreatePen(PS_SOLID, 1, RGB(240, 240, 240));
  p.controlTrack[2] = CreatePen(PS_SOLID, 1, RGB(64, 255, 64));
  p.soundFileCursor = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  p.soundFile[0] = CreatePen(PS_SOLID, 1, RGB(255, 255, 160));
  p.soundFile[1] = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  p.soundFile[2] = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
  p.guideXor = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));

  SkinBrushesRecord& b = SkinBrushes;
  b.mainClass = CreateSolidBrush(RGB(20, 20, 20));
  b.automationGalleryClass = CreateSolidBrush(RGB(64, 64, 64));
  b.mixerClass = CreateSolidBrush(RGB(68, 68, 76));
  b.recordingProgress = CreateSolidBrush(RGB(64, 0, 0));
  // Takes the colour as it was when read above; a later change of the preference does not reach
  // this brush by itself.
  b.hotChannel = CreateSolidBrush(c.hotChannel);
  // Rows 0, 3 and 4 share a shade but still get a brush each, so that DeletePensAndBrushes can
  // delete every element exactly once.
  static const COLORREF kRows[5] = {RGB(60, 60, 60), RGB(90, 90, 90), RGB(75, 75, 75), RGB(60, 60, 60), RGB(60, 60, 60)};
  for (int i = 0; i < 5; ++i) b.mtRow[i] = CreateSolidBrush(kRows[i]);
  b.mtRowBackground = CreateSolidBrush(RGB(60, 60, 60));
  b.white = CreateSolidBrush(RGB(255, 255, 255));
  b.soundFileClass = CreateSolidBrush(RGB(60, 60, 60));
  b.regionsBack = CreateSolidBrush(c.regionsBack);
  b.libraryBack = CreateSolidBrush(c.libraryBack);
  b.undoHistoryBack = CreateSolidBrush(c.undoHistoryBack);
  b.automationGalleryBack = CreateSolidBrush(c.automationGalleryBack);
  b.controlTrackBack = CreateSolidBrush(c.controlTrackBack);
  b.fileViewBack = CreateSolidBrush(c.fileViewBack);
  b.fxChoicesBack = CreateSolidBrush(c.fxChoicesBack);
  b.fxPreBack = CreateSolidBrush(c.fxPreBack);
  b.fxPostBack = CreateSolidBrush(c.fxPostBack);
  b.fxFResBack = CreateSolidBrush(c.fxFResBack);
  CreateSkinPatternBrushes();
}

void DeleteSkinPatternBrushes() {
  HBRUSH* brushes[] = {&SkinBrushes.mainBackground, &SkinBrushes.popupBackground, &SkinBrushes.timeRuler,
                       &SkinBrushes.waveformArea};
  for (HBRUSH* h : brushes) {
    if (*h) DeleteObject(*h);
    *h = nullptr;
  }
}

void CreateSkinPatternBrushes() {
  // Drops the previous set, so that repeated calls do not leak brushes.
  DeleteSkinPatternBrushes();
  auto pattern = [](int index) -> HBRUSH {
    HBITMAP bm = SkinBitmaps[index].handle;
    // Without a bitmap a dark solid brush stands in, so painting still has a brush to use.
    return bm ? CreatePatternBrush(bm) : CreateSolidBrush(RGB(30, 32, 36));
  };
  SkinBrushes.mainBackground = pattern(kSkinMainBkgrnd);
  SkinBrushes.popupBackground = pattern(kSkinBkgrnd03);
  SkinBrushes.timeRuler = pattern(kSkinBkgrnd02);
  // Same bitmap as the time ruler but a brush of its own, since the two handles are deleted
  // separately.
  SkinBrushes.waveformArea = pattern(kSkinBkgrnd02);
  // The window class holds the brush by handle, and the former one has just been deleted, so the
  // class must be given the new one.
  if (Shell.mainWindow)
    SetClassLongPtrA(Shell.mainWindow, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(SkinBrushes.mainBackground));
}

void DeletePensAndBrushes() {
  DeleteSkinPatternBrushes();
  // Addresses rather than handles, so that the loop can clear each field. A pen or brush added to
  // CreatePensAndColours as a single field must be added here too; the array fields have their own
  // loops below.
  HGDIOBJ* objects[] = {
    reinterpret_cast<HGDIOBJ*>(&SkinPens.black2), reinterpret_cast<HGDIOBJ*>(&SkinPens.black1),
    reinterpret_cast<HGDIOBJ*>(&SkinPens.white1), reinterpret_cast<HGDIOBJ*>(&SkinPens.white2),
    reinterpret_cast<HGDIOBJ*>(&SkinPens.grey160), reinterpret_cast<HGDIOBJ*>(&SkinPens.grey128),
    reinterpret_cast<HGDIOBJ*>(&SkinPens.cursorRed), reinterpret_cast<HGDIOBJ*>(&SkinPens.cursorGreen),
    reinterpret_cast<HGDIOBJ*>(&SkinPens.cursorWhite), reinterpret_cast<HGDIOBJ*>(&SkinPens.entryOutline),
    reinterpret_cast<HGDIOBJ*>(&SkinPens.entryOutlineGrey), reinterpret_cast<HGDIOBJ*>(&SkinPens.waveformBlack),
    reinterpret_cast<HGDIOBJ*>(&SkinPens.waveformRed), reinterpret_cast<HGDIOBJ*>(&SkinPens.soundFileCursor),
    reinterpret_cast<HGDIOBJ*>(&SkinPens.guideXor),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.mainClass), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.automationGalleryClass),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.mixerClass), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.recordingProgress),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.hotChannel), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.mtRowBackground),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.white), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.soundFileClass),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.regionsBack), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.libraryBack),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.undoHistoryBack), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.automationGalleryBack),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.controlTrackBack), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.fileViewBack),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.fxChoicesBack), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.fxPreBack),
    reinterpret_cast<HGDIOBJ*>(&SkinBrushes.fxPostBack), reinterpret_cast<HGDIOBJ*>(&SkinBrushes.fxFResBack),
  };
  // Cleared handles are skipped, so a second call does nothing and CreatePensAndColours may run
  // again afterwards.
  for (HGDIOBJ* h : objects) {
    if (*h) DeleteObject(*h);
    *h = nullptr;
  }
  for (HPEN& h : SkinPens.automation) { if (h) DeleteObject(h); h = nullptr; }
  for (HPEN& h : SkinPens.controlTrack) { if (h) DeleteObject(h); h = nullptr; }
  for (HPEN& h : SkinPens.soundFile) { if (h) DeleteObject(h); h = nullptr; }
  for (HBRUSH& h : SkinBrushes.mtRow) { if (h) DeleteObject(h); h = nullptr; }
}
