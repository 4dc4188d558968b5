// The DirectX property window: one top-most window per instance slot
// (class Ulbrim_DirXPropertyPage) with a title strip of skin bitmaps (bypass
// button, page title, page counter, channel strip name, options button,
// close button) above the plug-in's current COM property page, which draws
// itself as a child of the window; each page gets a property-page site of
// its own. User-interface thread; the bypass button is also drawn from the
// automation codes on the engine and display threads, through the window's
// kept device context (the drawing helpers take the screen blit lock).
#include <cstdio>
#include <cstring>
#include <new>
#include "plugins/dx_host.h"
#include "plugins/fx_dispatch.h"
#include "engine/engine_services.h"
#include "engine/engine_stop.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/window_helpers.h"

// The site a property page talks to.
class DirXPropertyPageSite : public IPropertyPageSite, public DxUnknown {
 public:
  DirXPropertyPageSite(const CLSID& classId, IBaseFilter* filter) : classId_(classId), filter_(filter) {}
  // Lets go of a page still held; after an earlier ReleasePage this does nothing.
  ~DirXPropertyPageSite() override { ReleasePage(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPropertyPageSite) {
      *out = static_cast<IPropertyPageSite*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }
  STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
  STDMETHODIMP GetLocaleID(LCID* locale) override {
    if (!locale) return E_POINTER;
    *locale = GetThreadLocale();
    return S_OK;
  }
  STDMETHODIMP GetPageContainer(IUnknown** container) override {
    if (container) *container = nullptr;
    return E_NOTIMPL;
  }
  // S_FALSE tells the page that the site did not handle the key.
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

  // Creates the page, gives it the site and the filter, reads its information.
  HRESULT Activate(DxPropertyPage* info) {
    void* p = nullptr;
    HRESULT hr = CoCreateInstance(classId_, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, &p);
    if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_FAIL;
    // The page is stored before the steps that can fail, so ReleasePage can still take it down
    // when Activate returns early.
    page_ = static_cast<IPropertyPage*>(p);
    // The page takes its own reference to the site here, which makes a cycle that only ReleasePage
    // breaks.
    if (FAILED(hr = page_->SetPageSite(this))) return hr;
    IUnknown* objects[1] = {filter_};
    if (FAILED(hr = page_->SetObjects(1, objects))) return hr;
    // Zeroed so that the string pointers are null, and the frees below skip them, where the page
    // fills nothing in.
    PROPPAGEINFO pi = {};
    pi.cb = sizeof pi;
    hr = page_->GetPageInfo(&pi);
    if (SUCCEEDED(hr)) {
      info->width = pi.size.cx;
      info->height = pi.size.cy;
      info->helpContext = (int32_t)pi.dwHelpContext;
      ToAnsi(pi.pszTitle, info->title);
      ToAnsi(pi.pszHelpFile, info->helpFile);
    }
    // The strings were allocated by the page and belong to the caller, so they are freed once the
    // ANSI copies are made.
    if (pi.pszTitle) CoTaskMemFree(pi.pszTitle);
    if (pi.pszDocString) CoTaskMemFree(pi.pszDocString);
    if (pi.pszHelpFile) CoTaskMemFree(pi.pszHelpFile);
    return hr;
  }
  // FALSE asks for a modeless page. The page makes its child window in the given window at r, in
  // client coordinates.
  void ActivatePage(HWND window, const RECT& r) {
    if (!page_) return;
    page_->Activate(window, &r, FALSE);
    active_ = true;
    UpdateWindow(window);
  }
  void DeactivatePage() {
    // The flag keeps Deactivate paired with Activate, so hiding, switching and releasing may each
    // call this without checking first.
    if (page_ && active_) page_->Deactivate();
    active_ = false;
  }
  void ShowPage(bool show) {
    if (page_) page_->Show(show ? SW_SHOW : SW_HIDE);
  }
  // Deactivates the page and lets it go: the page releases its hold on the
  // site, so that the site's last reference is its owner's.
  void ReleasePage() {
    if (!page_) return;
    // The order matters: the page's window goes first, then its hold on the filter, then its hold
    // on the site, and last the reference to the page itself.
    DeactivatePage();
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
    page_->Release();
    page_ = nullptr;
  }

 private:
  // At most 127 characters into out (128 bytes): a longer text is cut, as
  // short as a character of more than one byte needs.
  static void ToAnsi(const WCHAR* text, char* out) {
    out[0] = 0;
    if (!text) return;
    int n = 0;
    while (n < 127 && text[n]) n++;
    // Drops one character at a time until the conversion fits in 127 bytes. In a double-byte code
    // page, 127 two-byte characters need 254 bytes, so the loop ends at 63 characters and 126
    // bytes, with room left for the NUL.
    for (; n > 0; n--) {
      const int got = WideCharToMultiByte(CP_ACP, 0, text, n, out, 127, nullptr, nullptr);
      if (got > 0) {
        out[got] = 0;
        return;
      }
    }
    out[0] = 0;
  }

  CLSID classId_;
  IBaseFilter* filter_;   // the slot's, not referenced (it outlives the site)
  // An owned reference from CoCreateInstance; null before Activate and after ReleasePage.
  IPropertyPage* page_ = nullptr;
  bool active_ = false;
};

namespace {

// Title-strip zones in strip coordinates, moved right by the strip offset.
constexpr RECT kBypassZone = {4, 6, 20, 33};
constexpr RECT kPageTitleZone = {28, 12, 236, 30};
constexpr RECT kPageCounterZone = {241, 11, 275, 30};
constexpr RECT kStripNameZone = {284, 12, 326, 30};
constexpr RECT kOptionsZone = {342, 8, 374, 34};
constexpr RECT kCloseZone = {376, 4, 398, 16};

// Page i is sent as 17000 + i, and the window procedure subtracts the base again. The page range
// has to stay below the fixed commands from 17500 on.
constexpr UINT kPageMenuFirst = 17000;
constexpr UINT kLoadPresetCommand = 17500;
constexpr UINT kSavePresetCommand = 17510;
constexpr UINT kHelpCommand = 17520;
constexpr UINT kBuiltInPresetsCommand = 17530;
// With at most 200 presets these identifiers run from 16300 to 16499, clear of the page commands.
constexpr UINT kBuiltInPresetFirst = 16300;
constexpr int32_t kMaxBuiltInPresets = 200;

// A negative index means that the skin has no such bitmap; the drawing code tests for it.
const int kSkinClient = SkinIndex("Audio_DirX_PropPage_Client_Y");
const int kSkinStrip = SkinIndex("Audio_DirX_PropPage_Btn_Bar_Y");
const int kSkinBypass = SkinIndex("Audio_DirX_PropPage_Bypass");

bool SlotValid(int slot) { return slot >= 0 && slot < kDxSlots; }

// The fallback strip of 400 x 34 still holds the zones: the close zone ends at 398 and the options
// zone at 34.
int StripWidth() { return kSkinStrip >= 0 && Skin(kSkinStrip).width > 0 ? Skin(kSkinStrip).width : 400; }
int StripHeight() { return kSkinStrip >= 0 && Skin(kSkinStrip).height > 0 ? Skin(kSkinStrip).height : 34; }

int FrameX() { return Shell.screen.dlgFrameX > 0 ? Shell.screen.dlgFrameX : GetSystemMetrics(SM_CXDLGFRAME); }
int FrameY() { return Shell.screen.dlgFrameY > 0 ? Shell.screen.dlgFrameY : GetSystemMetrics(SM_CYDLGFRAME); }

// Walks every possible page and not just pageCount, so a half-finished opening is cleaned up too.
// ReleasePage comes first because it makes the page drop its reference to the site. Cleared
// entries make a second call harmless.
void ReleaseSites(DxInstance& d) {
  for (int i = 0; i < kDxMaxPages; i++) {
    DirXPropertyPageSite* site = d.pages[i].site;
    if (!site) continue;
    site->ReleasePage();
    site->Release();
    d.pages[i].site = nullptr;
  }
}

// Null while the window is hidden or was never opened, because sites exist only while pages are
// open.
DirXPropertyPageSite* CurrentSite(const DxInstance& d) {
  return d.page >= 0 && d.page < kDxMaxPages ? d.pages[d.page].site : nullptr;
}

// The page rectangle under the strip: centred when narrower than the strip.
RECT PageRect(const DxInstance& d, int p) {
  const DxPropertyPage& pg = d.pages[p];
  // A page 300 wide and 200 high under a 400 x 34 strip gets left 50, top 34, right 350, bottom
  // 234.
  const int left = pg.width < StripWidth() ? (StripWidth() - pg.width) / 2 : 0;
  return RECT{left, StripHeight(), left + pg.width, StripHeight() + pg.height};
}

// The window size and strip offset for page p.
void SizeForPage(DxInstance& d, int p, int* width, int* height) {
  const DxPropertyPage& pg = d.pages[p];
  const int w = pg.width > StripWidth() ? pg.width : StripWidth();
  // A page 500 wide over a 400 strip gives an offset of 50. The offset is stored in the instance
  // because painting, clicks and zone lookup all shift by it, so this has to run before the strip
  // is drawn for a new page.
  d.stripOffset = (w - StripWidth()) / 2;
  *width = w + 2 * FrameX();
  *height = pg.height + StripHeight() + 2 * FrameY();
}

// Moves a window of w x h at (x, y) left or up to end at the screen's edges
// (and not past its top-left corner).
void KeepOnScreen(int* x, int* y, int w, int h) {
  const int sw = Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  const int sh = Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
  // The right and bottom edges are handled before the left and top, so a window larger than the
  // screen ends at 0 and keeps its strip in reach: width 1100 at x 50 on a 1024 screen goes to
  // -76, then to 0.
  if (*x + w > sw) *x = sw - w;
  if (*y + h > sh) *y = sh - h;
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
}

// Numbers start at 1 within each group, so channel kFirstRtnTrack reads "Rtn 01". A channel
// outside the mixer gives an empty text.
void StripName(const DxInstance& d, char* out, size_t size) {
  const int c = d.channel;
  if (c >= 0 && c < kFirstRtnTrack) std::snprintf(out, size, "Trk %02u", (unsigned)(c + 1));
  else if (c >= kFirstRtnTrack && c < kFirstOutputTrack) std::snprintf(out, size, "Rtn %02u", (unsigned)(c - kFirstRtnTrack + 1));
  else if (c >= kFirstOutputTrack && c < kMixerChannelCount) std::snprintf(out, size, "Out %02u", (unsigned)(c - kFirstOutputTrack + 1));
  else out[0] = 0;
}

RECT Shifted(const RECT& r, int dx) { return RECT{r.left + dx, r.top, r.right + dx, r.bottom}; }

// Paints back to front: the client tile, the strip over it, the texts, and last the pressed bypass
// button.
void PaintDirectXTitleStrip(int slot, HDC dc) {
  DxInstance& d = DxInstances[slot];
  RECT client;
  GetClientRect(d.window, &client);
  if (kSkinClient >= 0 && Skin(kSkinClient).handle) {
    const SkinBitmap& tile = Skin(kSkinClient);
    // The width test in the condition keeps a zero-width tile from looping forever.
    for (int x = 0; x < client.right && tile.width > 0; x += tile.width)
      CopyFromBitmap(dc, x, 0, tile.width, tile.height, tile.handle, 0, 0);
  }
  if (kSkinStrip >= 0 && Skin(kSkinStrip).handle)
    CopyFromBitmap(dc, d.stripOffset, 0, Skin(kSkinStrip).width, Skin(kSkinStrip).height, Skin(kSkinStrip).handle, 0, 0);
  const int dx = d.stripOffset;
  const int p = d.page >= 0 && d.page < kDxMaxPages ? d.page : 0;
  RECT r = Shifted(kPageTitleZone, dx);
  DrawTextA(dc, d.pages[p].title, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  char text[32];
  // Pages count from 1 for the user: page 0 of 3 reads "[1:3]".
  std::snprintf(text, sizeof text, "[%u:%u]", (unsigned)(d.page + 1), (unsigned)d.pageCount);
  r = Shifted(kPageCounterZone, dx);
  DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  StripName(d, text, sizeof text);
  r = Shifted(kStripNameZone, dx);
  DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  // The strip bitmap just drawn shows the button released, so only the pressed state needs
  // drawing, and shownBypass again matches what is on screen.
  d.shownBypass = d.currentBypass;
  if (d.currentBypass && kSkinBypass >= 0)
    PressButton(&kBypassZone, Skin(kSkinStrip).handle, Skin(kSkinBypass).handle, dc, d.window, true, dx, 0);
}

void ActivateCurrentPage(DxInstance& d) {
  if (DirXPropertyPageSite* site = CurrentSite(d)) site->ActivatePage(d.window, PageRect(d, d.page));
}

// The click point in screen coordinates, 4 pixels to the right.
POINT MenuPoint(HWND window) {
  POINT p = LastClickPoint;
  ClientToScreen(window, &p);
  p.x += 4;
  return p;
}

// The pointer returned carries a reference that the caller has to release.
DxBuiltInPresets* BuiltInPresetsOf(const DxInstance& d) {
  void* p = nullptr;
  if (!d.plugInFilter || FAILED(d.plugInFilter->QueryInterface(kIidDxBuiltInPresets, &p)) || !p) return nullptr;
  return static_cast<DxBuiltInPresets*>(p);
}

// Tracks a popup menu 4 pixels right of the click with the popup-open flag
// set and destroys it; the choice when flags ask for it returned, else sent.
UINT TrackStripMenu(HMENU menu, HWND window, UINT flags) {
  const POINT p = MenuPoint(window);
  // TrackPopupMenu runs its own message loop until the menu closes, so other code can see the flag
  // during that time.
  Shell.popupMenuActive = 1;
  // With TPM_RETURNCMD the result is the identifier, or 0 when the menu was dismissed. Without it
  // the choice reaches DirectXPropertyWndProc as WM_COMMAND.
  const UINT chosen = (UINT)TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | flags, p.x, p.y, 0, window, nullptr);
  Shell.popupMenuActive = 0;
  DestroyMenu(menu);
  return chosen;
}

void ShowDirectXPageMenu(int slot) {
  DxInstance& d = DxInstances[slot];
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (int i = 0; i < d.pageCount && i < kDxMaxPages; i++)
    AppendMenuA(menu, MF_STRING | (i == d.page ? MF_CHECKED : 0), kPageMenuFirst + i, d.pages[i].title);
  TrackStripMenu(menu, d.window, TPM_RIGHTBUTTON);
}

void ShowDirectXOptionsMenu(int slot) {
  DxInstance& d = DxInstances[slot];
  int32_t presets = 0;
  if (DxBuiltInPresets* b = BuiltInPresetsOf(d)) {
    if (FAILED(b->GetPresetCount(&presets))) presets = 0;
    b->Release();
  }
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Loading, saving and help are greyed unless the engine is idle; the built-in presets entry
  // depends on the preset count alone.
  const UINT running = EngineIdle() ? 0 : MF_GRAYED;
  AppendMenuA(menu, MF_STRING | (presets > 0 ? 0 : MF_GRAYED), kBuiltInPresetsCommand, "Built-In Presets");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | running, kLoadPresetCommand, "Load Kelvarion Presets");
  AppendMenuA(menu, MF_STRING | running, kSavePresetCommand, "Save Kelvarion Presets");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | running, kHelpCommand, "Help");
  TrackStripMenu(menu, d.window, TPM_RIGHTBUTTON);
}

void RefreshDirectXPropertyPage(int slot) {
  DxInstance& d = DxInstances[slot];
  DirXPropertyPageSite* site = CurrentSite(d);
  if (!site) return;
  // While this is set, the window procedure swallows WM_ERASEBKGND, so the background is not wiped
  // between taking the page down and putting it up again.
  DxHost.pageRefresh = 1;
  site->ShowPage(false);
  // Deactivating destroys the page's window and activating creates a new one, which lets its
  // controls take up the filter's changed settings.
  site->DeactivatePage();
  site->ActivatePage(d.window, PageRect(d, d.page));
  // The strip has not changed, so paint still pending for the window is dropped.
  ValidateRect(d.window, nullptr);
  DxHost.pageRefresh = 0;
}

void ShowDirectXBuiltInPresets(int slot) {
  DxInstance& d = DxInstances[slot];
  DxBuiltInPresets* b = BuiltInPresetsOf(d);
  if (!b) return;
  int32_t count = 0;
  if (FAILED(b->GetPresetCount(&count)) || count <= 0) {
    b->Release();
    return;
  }
  if (count > kMaxBuiltInPresets) count = kMaxBuiltInPresets;
  HMENU menu = CreatePopupMenu();
  if (!menu) {
    b->Release();
    return;
  }
  for (int32_t i = 0; i < count; i++) {
    // The buffer is zeroed, one character longer than the interface promises to use, and ended by
    // force below, so a name without a NUL still ends.
    WCHAR wide[kDxPresetNameChars + 1] = {};
    if (FAILED(b->GetPresetName(i, wide))) wide[0] = 0;
    wide[kDxPresetNameChars] = 0;
    char name[kDxPresetNameChars + 1] = {};
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, name, kDxPresetNameChars, nullptr, nullptr)) name[0] = 0;
    char text[kDxPresetNameChars + 32];
    std::snprintf(text, sizeof text, "Preset# %02u - %s", (unsigned)(i + 1), name);
    // Every 32nd entry starts a new column: 200 presets fill six columns of 32 and one of 8.
    AppendMenuA(menu, MF_STRING | (i > 0 && i % 32 == 0 ? MF_MENUBARBREAK : 0), kBuiltInPresetFirst + i, text);
  }
  // The choice comes back as the result and no message is sent, so it can be used while b is still
  // held.
  const UINT chosen = TrackStripMenu(menu, d.window, TPM_RETURNCMD | TPM_NONOTIFY);
  FlushMouseMessages();
  // A dismissed menu gives 0, which falls below the range. Identifier 16302 selects preset 2.
  if (chosen >= kBuiltInPresetFirst && chosen < kBuiltInPresetFirst + (UINT)count) {
    b->SelectPreset((int32_t)(chosen - kBuiltInPresetFirst));
    b->Release();
    RefreshDirectXPropertyPage(slot);
    return;
  }
  b->Release();
}

void SelectDirectXPropertyPage(int slot, int n) {
  DxInstance& d = DxInstances[slot];
  if (d.pageCount <= 0) return;
  // The old page has to go before d.page changes, because CurrentSite finds it through d.page.
  if (DirXPropertyPageSite* site = CurrentSite(d)) site->DeactivatePage();
  if (n > d.pageCount - 1) n = d.pageCount - 1;
  if (n < 0) n = 0;
  d.page = n;
  InvalidateRect(d.window, nullptr, FALSE);
  int w, h;
  // Sets the new strip offset as well, before ActivateCurrentPage causes the strip to be painted.
  SizeForPage(d, n, &w, &h);
  RECT r;
  GetWindowRect(d.window, &r);
  int x = r.left, y = r.top;
  KeepOnScreen(&x, &y, w, h);
  MoveWindow(d.window, x, y, w, h, FALSE);
  ActivateCurrentPage(d);
  UpdateWindow(d.window);
}

void ShowHelp(const DxInstance& d) {
  const DxPropertyPage& pg = d.pages[d.page >= 0 && d.page < kDxMaxPages ? d.page : 0];
  if (pg.helpFile[0]) WinHelpA(d.window, pg.helpFile, HELP_CONTEXT, (ULONG_PTR)pg.helpContext);
}

void LeftClick(int slot) {
  DxInstance& d = DxInstances[slot];
  const int dx = d.stripOffset;
  if (HitTestLastClick(&kCloseZone, dx, 0)) {
    HideDirectXPropertyWindow(slot);
  } else if (HitTestLastClick(&kOptionsZone, dx, 0)) {
    ShowDirectXOptionsMenu(slot);
  } else if (HitTestLastClick(&kPageCounterZone, dx, 0)) {
    ShowDirectXPageMenu(slot);
  } else if (HitTestLastClick(&kBypassZone, dx, 0)) {
    ToggleDirectXBypass(slot);
  } else {
    // Any other point on the strip, the page title and channel name included, drags the window.
    // The position is read after the drag call returns.
    BeginCaptionDrag(d.window);
    RememberDirectXWindowPosition(slot);
    SetFocus(d.window);
  }
}

int SlotOfWindow(HWND w) {
  const int slot = (int)GetWindowLongA(w, 0);
  // The stored number counts only if that slot's window is this one. Messages during creation,
  // before d.window is set, therefore get default handling.
  return SlotValid(slot) && DxInstances[slot].window == w ? slot : -1;
}

}  // namespace

void DrawDirectXBypassButton(int slot, int pressed) {
  if (!SlotValid(slot)) return;
  DxInstance& d = DxInstances[slot];
  // Recorded even when there is no window to draw in; a later full paint sets it again from
  // currentBypass.
  d.shownBypass = pressed != 0;
  if (!d.window || !d.dc || kSkinStrip < 0 || kSkinBypass < 0) return;
  if (pressed) PressButton(&kBypassZone, Skin(kSkinStrip).handle, Skin(kSkinBypass).handle, d.dc, d.window, true, d.stripOffset, 0);
  else RedrawRectFromBitmap(&kBypassZone, Skin(kSkinStrip).handle, d.dc, d.stripOffset, 0);
}

void RememberDirectXWindowPosition(int slot) {
  if (!SlotValid(slot) || !DxInstances[slot].window) return;
  RECT r;
  if (!GetWindowRect(DxInstances[slot].window, &r)) return;
  DxInstances[slot].left = r.left;
  DxInstances[slot].top = r.top;
}

// Goes from the slot to the window, the page list, one site per page and then the placement. A
// failure after the window exists leaves it hidden, and the next call uses it again.
void OpenDirectXPropertyWindow(FxPlugInNumber plugIn, int slot, HWND owner) {
  if (!SlotValid(slot) || plugIn < 0 || plugIn >= FxPlugInList.count || FxPlugInList.kind[plugIn] != kFxDirectX) return;
  DxInstance& d = DxInstances[slot];
  if (d.plugIn != plugIn) {
    ShowWarning("Corrupted Data Settings For This Filter\nPlease Reset Parameters!");
    // A slot that another plug-in holds stays with it: taking it would leave
    // that instance's graph behind and give one slot to two patches.
    if (d.plugIn != -1) return;
    // Channel and width are filled in before the slot is taken, the same order as when a session
    // is loaded.
    d.channel = FxArg(kFxArgChannel) >= 0 && FxArg(kFxArgChannel) < kMixerChannelCount ? FxArg(kFxArgChannel) : 0;
    d.sampleWidth = 4;
    if (!TakeDirectXSlot(slot, plugIn)) return;
  }
  if (!d.window) {
    d.window = CreateWindowExA(WS_EX_TOPMOST, "Ulbrim_DirXPropertyPage", "", WS_POPUP | WS_DLGFRAME, 0, 0, 100, 100,
                               Shell.mainWindow, nullptr, Shell.instance ? Shell.instance : GetModuleHandleA(nullptr),
                               nullptr);
    if (!d.window) return;
    SetWindowLongA(d.window, 0, slot);
    // Kept until the window is destroyed, so the text settings and font made here last for every
    // later paint.
    d.dc = GetDC(d.window);
    SetBkMode(d.dc, TRANSPARENT);
    SetTextAlign(d.dc, TA_LEFT);
    SetTextColor(d.dc, kDxTitleTextColour);
    if (Shell.smallFont) SelectObject(d.dc, Shell.smallFont);
  } else if (IsWindowVisible(d.window)) {
    return;
  }
  void* p = nullptr;
  if (!d.plugInFilter || FAILED(d.plugInFilter->QueryInterface(IID_ISpecifyPropertyPages, &p)) || !p) {
    ShowWarning("This Filter Contains No Property Pages!");
    return;
  }
  auto* specify = static_cast<ISpecifyPropertyPages*>(p);
  CAUUID list = {};
  const HRESULT hr = specify->GetPages(&list);
  specify->Release();
  if (FAILED(hr) || list.cElems == 0 || !list.pElems) {
    if (list.pElems) CoTaskMemFree(list.pElems);
    ShowWarning("This Filter Contains No Property Pages!");
    return;
  }
  d.pageCount = list.cElems > (ULONG)kDxMaxPages ? kDxMaxPages : (int32_t)list.cElems;
  // The page may come from a session or preset state and be -1 or beyond what the plug-in now
  // offers; it then falls back to the first.
  if (d.page >= d.pageCount || d.page < 0) d.page = 0;
  for (int i = 0; i < d.pageCount; i++) {
    auto* site = new (std::nothrow) DirXPropertyPageSite(list.pElems[i], d.plugInFilter);
    if (!site) {
      ShowWarning("Trouble Creating PropertySite!");
      ReleaseSites(d);
      CoTaskMemFree(list.pElems);
      return;
    }
    // The slot's own reference, given back in ReleaseSites. The page's reference from SetPageSite
    // is separate.
    site->AddRef();
    d.pages[i].site = site;
    // Cleared first because Activate fills the texts only when the page information could be read.
    std::memset(d.pages[i].title, 0, sizeof d.pages[i].title);
    std::memset(d.pages[i].helpFile, 0, sizeof d.pages[i].helpFile);
    if (FAILED(site->Activate(&d.pages[i]))) {
      ShowWarning("Trouble Accessing PropertyPage!");
      // The failing site is already in d.pages, so this releases it along with the earlier ones:
      // one bad page closes them all.
      ReleaseSites(d);
      CoTaskMemFree(list.pElems);
      return;
    }
  }
  CoTaskMemFree(list.pElems);
  int w, h;
  SizeForPage(d, d.page, &w, &h);
  int x = d.left, y = d.top;
  // 0, 0 stands for never placed. With an owner the window opens 40 pixels right of and below the
  // owner's corner.
  if (x == 0 && y == 0) {
    RECT o;
    if (owner && GetWindowRect(owner, &o)) {
      x = o.left + 40;
      y = o.top + 40;
      ClampRectToMonitorHalf(nullptr, &x, &y, w, h);
    } else {
      // No owner and never placed: centred on the screen.
      const int sw = Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
      const int sh = Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
      // On a 1024 x 768 screen a 400 x 300 window lands at 312, 234.
      x = (sw - w) / 2;
      y = (sh - h) / 2;
    }
  }
  // A remembered position can come from a larger screen, so it is pulled back into view too.
  KeepOnScreen(&x, &y, w, h);
  MoveWindow(d.window, x, y, w, h, FALSE);
  ActivateCurrentPage(d);
  // Shown without being activated, so the keyboard focus stays where it was.
  ShowWindow(d.window, SW_SHOWNA);
  UpdateWindow(d.window);
}

void HideDirectXPropertyWindow(int slot) {
  if (!SlotValid(slot)) return;
  DxInstance& d = DxInstances[slot];
  if (!d.window || !IsWindowVisible(d.window)) return;
  const DxPropertyPage& pg = d.pages[d.page >= 0 && d.page < kDxMaxPages ? d.page : 0];
  if (pg.helpFile[0]) WinHelpA(d.window, pg.helpFile, HELP_QUIT, 0);
  if (DirXPropertyPageSite* site = CurrentSite(d)) site->DeactivatePage();
  // The pages are given up on every hide and built again on the next opening; the window and its
  // device context stay.
  ReleaseSites(d);
  // While the window is hidden, the session state takes its position from these remembered values.
  RememberDirectXWindowPosition(slot);
  ShowWindow(d.window, SW_HIDE);
}

void DestroyDirectXPropertyWindow(int slot) {
  if (!SlotValid(slot)) return;
  DxInstance& d = DxInstances[slot];
  // The pages' child windows go before their parent, and the device context is released while its
  // window still exists.
  ReleaseSites(d);
  if (d.window) {
    if (d.dc) ReleaseDC(d.window, d.dc);
    DestroyWindow(d.window);
  }
  d.window = nullptr;
  d.dc = nullptr;
}

void InvalidateDirectXPropertyWindows() {
  for (int s = 0; s < kDxSlots; s++)
    if (DxInstances[s].window) InvalidateRect(DxInstances[s].window, nullptr, FALSE);
}

LRESULT CALLBACK DirectXPropertyWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const int slot = SlotOfWindow(w);
  if (slot < 0) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      // The kept device context carries the font and text settings and is not clipped to the
      // update region. BeginPaint and EndPaint are still needed: they validate the window, and
      // without them WM_PAINT would keep coming.
      PaintDirectXTitleStrip(slot, DxInstances[slot].dc ? DxInstances[slot].dc : dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE: HideDirectXPropertyWindow(slot); return 0;
    case WM_ERASEBKGND:
      if (DxHost.pageRefresh) return 0;
      break;
    case WM_SETCURSOR:
      // Returning 1 ends cursor handling here, so the default procedure does not change the
      // cursor.
      if (RecordButtonDown()) return 1;
      break;
    case WM_COMMAND: {
      const UINT id = LOWORD(wp);
      if (id >= kPageMenuFirst && id < kPageMenuFirst + (UINT)kDxMaxPages) SelectDirectXPropertyPage(slot, (int)(id - kPageMenuFirst));
      else if (id == kLoadPresetCommand) LoadDirectXPreset(slot);
      else if (id == kSavePresetCommand) SaveDirectXPreset(slot);
      else if (id == kHelpCommand) ShowHelp(DxInstances[slot]);
      else if (id == kBuiltInPresetsCommand) ShowDirectXBuiltInPresets(slot);
      else break;
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The cast to short keeps the sign: -5 arrives as 65531 and becomes -5 again.
      LastClickPoint.x = (short)LOWORD(lp);
      LastClickPoint.y = (short)HIWORD(lp);
      LeftClick(slot);
      return 0;
    case WM_RBUTTONDOWN:
      LastClickPoint.x = (short)LOWORD(lp);
      LastClickPoint.y = (short)HIWORD(lp);
      ToggleMtPlay(0);
      return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Takes p in client coordinates and writes *zone only on a hit. With a strip offset of 50 the
// options zone spans 392 to 424.
int DirectXFrameZoneAt(HWND window, POINT p, RECT* zone) {
  for (int slot = 0; slot < kDxSlots && window; slot++) {
    const DxInstance& d = DxInstances[slot];
    if (d.window != window) continue;
    const struct { const RECT* rect; int zone; } zones[] = {
        {&kCloseZone, kFrameZoneDxClose}, {&kOptionsZone, kFrameZoneDxOptions},
        {&kPageCounterZone, kFrameZoneDxPage}, {&kBypassZone, kFrameZoneDxBypass}};
    for (const auto& z : zones) {
      const RECT r = {z.rect->left + d.stripOffset, z.rect->top, z.rect->right + d.stripOffset, z.rect->bottom};
      // All four edges count as inside, unlike PtInRect, which leaves out the right and bottom
      // ones.
      if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) {
        if (zone) *zone = r;
        return z.zone;
      }
    }
    return kFrameZoneNone;
  }
  return kFrameZoneNone;
}
