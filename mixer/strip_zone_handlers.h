// The strip zone handlers: what a click on a zone of a mixer strip does
// (fader, slider and XY-pad drags, knob steps and rate drags, step zones,
// value, channel, aux-mix and device menus, switches, solo, output assigns,
// label entry, meter-peak menu), the drag machinery the views drive from
// their mouse messages, and the right-click reset during a drag. Every
// handler reads its arguments from CurrentZone (mixer/strip_zone_tables.h)
// and applies values through the change protocol (mixer/mixer_setter.h).
//
// Values read from MixerParams may come from a damaged file: every handler
// holds them to the zone's range before it indexes a table or the taper.
//
// Threads: the user-interface thread; the knob rate drag's step runs on the
// drag-follower thread (PumpMixerDrag).
#pragma once
#include <windows.h>
#include <cstdint>
#include "mixer/strip_zone_tables.h"

// 0 none, 1 a one-value drag, 2 an XY-pad drag: the view passes every mouse
// move to MixerZoneMouseMove while it is not 0.
extern int32_t MixerDragMode;
// A knob rate drag is running (the drag-follower thread pumps it).
extern std::atomic<int32_t> ThreadDragActive;

// The handler family (the dispatch RunMixerZoneHandler calls them).
void BeginFaderDrag();
void BeginTaperPointDrag();
void BeginSliderDrag();
void BeginXYPanDrag();
void BeginXYPanClickOrDrag();
// BeginKnobDrag and StepControlValue are declared in mixer_services.h.
void ShowValueNameMenu();
void ShowValueNameMenuWide();
void ShowChannelChoiceMenu();
void ShowAuxMixMenu();
void ShowOutputDeviceMenu();
void ToggleSwitchZone();
void ApplyPresetZone();
void ToggleSoloLikeSwitch();
void ToggleOutputSwitch();
void EnterChannelLabel();
void ShowMeterPeakMenu();

// The views' side of a drag: a mouse move while MixerDragMode is not 0, the
// left button coming up (ends a drag or a knob rate drag), and a right press
// in the strip area (1 when a drag was running and was reset; 0 otherwise).
// EndMixerZoneDrag(view) and RightPressDuringMixerDrag(view) are declared
// in mixer/strip_zone_tables.h.
void MixerZoneMouseMove(POINT client);
void EndKnobRateDrag();
// The right-click resets of the current zone (also the popup fader's): the
// reset value with the common steps; for an XY value half 0 both halves,
// 2 the x half, 3 the y half.
void ResetZoneToDefault();
void ResetXYPanToDefault(int half);
// A dragged XY value (x and y halves) of the current zone through the change
// protocol, the other selected strips moved by each half's difference.
void ApplyXYPanPairValue(int32_t x, int32_t y);

// Seams of the timed parts: the rate drag's waits (50 or 150 ms a step) and
// the 200 ms wait for the left button after a knob or XY-text press (1
// when the button came up, 0 when it is held). Tests replace them.
extern void (*MixerDragWait)(DWORD milliseconds);
extern int (*MixerWaitForButtonUp)(DWORD milliseconds);
// The popup menus of the handlers and views at screen point (x, y), align
// TPM_LEFTALIGN or TPM_RIGHTALIGN: returns the chosen id, 0 for none. Tests
// replace it.
extern UINT (*MixerTrackPopupMenu)(HMENU menu, int x, int y, HWND owner, UINT align);

// The Full mixer's double-click section handler (the single-click one,
// ZoomToFullMixerSection, is in mixer/full_mixer_view.h).
void ExplodeFullMixerSection(MixerZoneContext& zone);
