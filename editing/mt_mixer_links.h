// The MultiTrack's links into the mixer views: the eight link buttons of the
// button column that scroll the Zoom and Exploded mixers to a section of the
// HotTrack's channel strip, and the placement of the Exploded mixer beside
// the MultiTrack. User-interface thread.
#pragma once

constexpr int kMtMixerLinkCount = 8;   // Input/Attenuator, Eq, Dynamics, Fx, Aux Sends, Out Assigns, Labels, Faders

// The link button under a y of the button column (relative to the column's
// origin), -1 when none.
int MtMixerLinkAt(int columnY);
// The section offset of link for a channel, -1 when the channel has no such
// section (the button only flashes).
int MtMixerLinkOffset(int link, int channel);
// A click on a link button: flashes it, then scrolls the mixers to its section.
void ClickMtMixerLink(int link);
void ScrollMixersToSection(int y);
void ShowExplodedMixerForChannel(int channel, int show);
