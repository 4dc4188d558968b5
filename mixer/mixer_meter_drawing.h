// The channel meters' drawing in the four mixer views: the bars of a meter
// row copied from the lit and unlit meter images of the channel's type, the
// 2-pixel peak-hold line, the clip light, and the gain-reduction bar. The
// engine side (engine/channel_meters.cpp) consumes the records and keeps the
// shown segments, peaks and clips per row; these draw what it keeps into
// every visible view that shows the row and has its meters active.
//
// Threads: the meter thread under MixerMeterLock, and the user-interface
// thread (resets, strip builds); each draw holds MixerPaintLock.
#pragma once

// Draws row 0-43 (38-43 the aux buses, shown in the Rtn strips' aux-master
// meters) in every view that shows it.
void DrawMixerMeterRow(int row);
// Draws the row's gain-reduction bar (input rows 0-23).
void DrawMixerGainReductionRow(int row);
// Draws the meters of one strip of one view into its strip image (strip
// builds: the window copy follows with the strip).
void DrawMixerStripMeters(int view, int slot);
