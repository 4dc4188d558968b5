// The MultiTrack's mixer links (see mt_mixer_links.h).
#include "editing/mt_mixer_links.h"
#include <windows.h>
#include <algorithm>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

// Maps clicks in the button column to a vertical position in the HotTrack's channel strip and
// scrolls the mixer views there. A click passes from the hit test to ClickMtMixerLink, which looks
// up the offset for the channel's type and hands it to ScrollMixersToSection. That scrolls
// whichever mixers are visible, then waits briefly for a second click that sizes, places and
// activates the Exploded mixer.
constexpr int kLinkTops[kMtMixerLinkCount + 1] = {40, 60, 79, 101, 120, 139, 159, 178, 196};
// Section offsets into the Zoom strip image: input, Rtn, output (-1 none).
constexpr int kSectionOffsets[kMtMixerLinkCount][3] = {
    {240, -1, -1},     {1168, -1, -1},    {1898, -1, -1},    {2026, 3096, 3090},
    {3090, 2700, -1},  {3433, 3433, 3433}, {3945, 3945, 3945}, {4293, 4293, 4293},
};

bool Visible(HWND w) { return w && IsWindowVisible(w); }

int StripImageHeight() { return SkinBitmaps[SkinIndex("Mixer_Z_Module_Input")].height; }

// The vertical scroll that brings section y into a mixer of client height h.
int ScrollFor(int y, int clientHeight) {
  // Scrolls only when y lies below the visible part, and then just far enough to put y on the
  // bottom edge: with a header of 20, a client height of 500 and y 1168, the scroll is 688. The
  // cap stops at the end of the strip image, and the floor of 0 covers a strip shorter than the
  // window.
  const int t = SkinMetrics.zoomMixerHeader;
  int scroll = y > clientHeight - t ? t + y - clientHeight : 0;
  scroll = std::min(scroll, StripImageHeight() + t - clientHeight);
  return std::max(0, scroll);
}

int ClientHeightOf(HWND w) {
  RECT c = {};
  GetClientRect(w, &c);
  return c.bottom;
}

// An out-of-range HotTrackRow falls back to row 0, so the array index stays valid.
int HotTrackChannel() { return MtTrackOrder[HotTrackRow >= 0 && HotTrackRow < kMtRowCount ? HotTrackRow : 0]; }

}  // namespace

int MtMixerLinkAt(int columnY) {
  for (int i = 0; i < kMtMixerLinkCount; ++i)
    if (columnY >= kLinkTops[i] && columnY < kLinkTops[i + 1]) return i;
  return -1;
}

// The channel's type picks the column of kSectionOffsets, so the columns must keep the order of
// the type values.
int MtMixerLinkOffset(int link, int channel) {
  if (link < 0 || link >= kMtMixerLinkCount || channel < 0 || channel >= kMixerChannelCount) return -1;
  return kSectionOffsets[link][MixerChannelTypeOfChannel(channel)];
}

void ClickMtMixerLink(int link) {
  if (link < 0 || link >= kMtMixerLinkCount) return;
  const RECT r = {1, kLinkTops[link], 30, kLinkTops[link + 1]};
  FlashMtButtonColumnRect(r);
  const int y = MtMixerLinkOffset(link, HotTrackChannel());
  if (y >= 0) ScrollMixersToSection(y);
}

void ScrollMixersToSection(int y) {
  const int channel = HotTrackChannel();
  if (channel >= kMixerChannelCount) return;
  if (Visible(Views.zoomMixer)) {
    ScrollMixerToChannel(channel, 0);
    ZoomMixerView.verticalOffset = ScrollFor(y, ClientHeightOf(Views.zoomMixer));
    RedrawZoomMixerStripImage();
  }
  if (Visible(Views.explodedMixer)) {
    // The offset is set before the call, which with show 0 only selects the channel and leaves the
    // window where it is.
    ExplodedMixerView.verticalOffset = ScrollFor(y, ClientHeightOf(Views.explodedMixer));
    ShowExplodedMixerForChannel(channel, 0);
  }
  // A double click opens the Exploded mixer on the section.
  if (!WaitPumpingMessages(200, WM_LBUTTONDBLCLK) || !Views.explodedMixer) return;
  RECT main = {};
  if (Shell.mainWindow) GetClientRect(Shell.mainWindow, &main);
  const int minimum = SkinMetrics.zoomMixerHeader + 350;
  const int height = std::max<int>(minimum, main.bottom - SkinMetrics.mainTitleHeight - 4);
  SetExplodedMixerHeight(height);
  RECT outer = {}, client = {};
  GetWindowRect(Views.explodedMixer, &outer);
  GetClientRect(Views.explodedMixer, &client);
  // The frame's height is subtracted from the requested height, so the scroll fits the new size:
  // 600 requested with a 20 pixel frame gives 580.
  const int clientHeight = height - ((outer.bottom - outer.top) - client.bottom);
  ExplodedMixerView.verticalOffset = ScrollFor(y, clientHeight);
  ShowExplodedMixerForChannel(channel, 1);
  ActivateView(Views.explodedMixer);
}

void ShowExplodedMixerForChannel(int channel, int show) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  SelectExplodedMixerChannel(channel);
  HWND e = Views.explodedMixer;
  if (!show || !e) return;
  RECT er = {}, mt = {};
  GetWindowRect(e, &er);
  if (MtSurfaces.window) GetWindowRect(MtSurfaces.window, &mt);
  const int width = er.right - er.left;
  // Left of the MultiTrack with a one pixel gap if it fits (width 300, MultiTrack at 500: left is
  // 199), otherwise over the MultiTrack, just past its button column.
  int left = width < mt.left - 1 ? mt.left - width - 1 : mt.left + GetSystemMetrics(SM_CXDLGFRAME) + MtView.buttonColumnWidth;
  const int screenRight = Shell.screen.width ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN);
  if (left + width > screenRight) left = screenRight - width;
  POINT top = {0, SkinMetrics.mainTitleHeight};
  if (Shell.mainWindow) ClientToScreen(Shell.mainWindow, &top);
  const int height = ExplodedMixerHeight();
  SetWindowPos(e, nullptr, left, top.y, width, height > 0 ? height : er.bottom - er.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  LatchExplodedMixerToMultiTrack();
  LayoutExplodedMixer(nullptr);
  // Focus goes back to the MultiTrack, so a caller that wants the mixer active must activate it
  // after this call.
  if (MtSurfaces.window) SetFocus(MtSurfaces.window);
}
