// The one window procedure of the four mixer views (Full, Zoom, Exploded,
// Wide). Each view describes itself in a MixerViewProcedure record: where
// its frame state lives, its strip layout (a row of strips, or one channel),
// its sizing, scroll and follow rules and its zone hit test. Every way in
// which one view answers a message differently from another is a field of
// the record, named for what the view does and commented with why.
//
// Threads: the user-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>
#include "mixer/mixer_view_frame.h"
#include "mixer/strip_zone_tables.h"

struct MixerViewProcedure {
  int view;                       // MixerViewKind
  MixerStripView* strips;
  RECT* client;
  RECT* closeBox;
  RECT* caption;
  MixerRightPress* right;
  // The right-button scroll drag; null in the Wide mixer, which does not
  // scroll (its right-button hold opens the channel menu).
  MixerScrollDrag* scroll;
  // The strip-area hold of the views that show a row of strips (Full,
  // Zoom): a press that no zone takes steps at the edge bands and holds the
  // strip area. Null in the one-channel views (Exploded, Wide), where a
  // strip-area press only clicks a zone.
  int32_t* holdFlag;
  // The Full mixer tells a double click by whether a zone took the first
  // click; the other views take no double clicks (null).
  int32_t* singleClick;
  // The Full mixer's user size loop: its refresh of the whole console waits
  // for the loop to end. Null where newly shown strips are composed at once.
  int32_t* userSizing;
  // Set by a layout change: the end of a size loop refreshes only then.
  // Null where the end of a size loop always composes the strips again.
  int32_t* rebuildFlag;
  // The view focused before this one, recorded when the focus comes from
  // another view (the Wide mixer, which gives it back when it hides); null
  // where the openers record it (Exploded) or nothing is given back.
  HWND* previousFocus;
  // The caption moves the window; the Exploded mixer stays where it opened.
  bool captionMoves;
  // A left press hides an Exploded mixer this view opened (the Full mixer,
  // whose double click opens it over its strips).
  bool hidesExplodedItOpened;
  // The left button's release erases a dynamics threshold overlay; the Full
  // strips have no threshold control that draws one.
  bool endsThresholdOverlay;
  // Tab locates to the entry edges (not in the Exploded mixer).
  bool tabKey;
  // Numpad 1-9 zoom the MultiTrack and Alt + numpad locates (Full and
  // Exploded mixers only).
  bool numpadKeys;
  // DeferredWorkThread's message that composes the strips at the end of a
  // size loop; 0 in the views of a fixed width (Exploded, Wide).
  int deferredRefresh;

  int (*header)();                         // client y where the strip area begins
  void (*hide)();
  void (*layout)(const RECT* sizing);
  void (*clamp)();                         // null: the view clamps when it builds (Wide)
  void (*paint)(HDC dc);                   // below the title bar, under MixerPaintLock
  void (*drawTitle)(int);
  bool (*trackLimits)(MINMAXINFO* mm);     // false: the default limits
  void (*fixWindowSize)(WINDOWPOS* pos);   // null: sized by the user
  int (*stripWidth)();                     // of a view sized in whole strips (WM_SIZING); else null
  void (*composeShown)();                  // composes strips newly on show after a resize; null none
  int (*clickZone)();                      // the strip area's zone table: true when a zone took the press
  void (*edgeStep)(int direction);         // a press or held move in an edge band (row views)
  // The name band's selection gesture at the view's edges (row views): the
  // Zoom mixer scrolls a strip; the Full mixer steps its current strip and
  // runs its follow-up, as its strip-area edge bands do.
  void (*bandEdgeStep)(int direction);
  int (*doubleClick)();                    // with singleClick
  // The current strip one on (page: a page of strips); the wheel's step.
  // The Wide mixer steps its channel, the Exploded mixer the HotTrack.
  void (*stepCurrent)(bool right, bool page);
  // The follow-up after a key release and a wheel step (and a left release
  // where followsLeftRelease): the other views follow the current strip.
  void (*follow)();
  // The Exploded mixer follows the HotTrack its keys and wheel moved, which
  // a left release does not move.
  bool followsLeftRelease;
  // The first visible strip of a row view (the scroll drag's channel menu).
  void (*scrollTo)(int slot);
  LRESULT (*keyDown)(WPARAM key);          // the view's own keys after the shared ones
  // The right button (see MixerRightButton); lockToggled null: no lock.
  void (*hold)(HWND window);
  void (*endScroll)();
  void (*lockToggled)();
  void (*rightClick)(HWND window, POINT p, WPARAM keys);
};

// The window procedure of a mixer view described by `r`.
LRESULT RunMixerViewProcedure(const MixerViewProcedure& r, HWND w, UINT m, WPARAM wp, LPARAM lp);

// The strips a width gives in a view sized in whole strips: 1..38.
int MixerStripsForWidth(int width, int stripWidth);
