// The ten strip control painters. A paint pass (mixer/strip_zone_tables.h)
// hands each one the MixerPaintTarget it built: the view, slot, channel, type,
// own-pair flag and the paint record. A painter restores the record's area
// from the strip background (unless the view is composing a whole strip),
// draws its control into the view's strip image with the skin's sprites or
// the memory DC's text, and copies the area to the window (unless the view's
// rebuild counter is above 0). The value drawn is the live value of the
// strip's channel.
//
// Threads: whichever thread runs the pass, under MixerPaintLock.
#pragma once
#include "mixer/strip_zone_tables.h"

void PaintFaderControl(const MixerPaintTarget& target);
void PaintPercentMarkerControl(const MixerPaintTarget& target);   // Exploded mixer only
void PaintSliderKnobControl(const MixerPaintTarget& target);
void PaintXYPanPointerControl(const MixerPaintTarget& target);
void PaintValueTextControl(const MixerPaintTarget& target);
void PaintSliderValueTextControl(const MixerPaintTarget& target);
void PaintChannelLabelControl(const MixerPaintTarget& target);
void PaintChannelNameAreaControl(const MixerPaintTarget& target);
void PaintSwitchSpriteControl(const MixerPaintTarget& target);
void PaintEqBandControl(const MixerPaintTarget& target);
// Calls the painter named by target.record.painter.
void RunMixerPainter(const MixerPaintTarget& target);

// The pixel rules of the painters, for the painters and the tests.
// Fader knob y over the placement (y1 at and above the maximum).
int FaderKnobY(const MixerPaintTarget& target, int32_t value);
// Slider knob x (x2 at and above the maximum).
int SliderKnobX(const MixerPaintRecord& r, int32_t value);
// XY pointer position of a packed x << 16 | y value.
POINT XYPointerPosition(const MixerPaintRecord& r, int32_t value);
// Top row of the EQ bar for a gain value.
int EqBarTop(const MixerPaintRecord& r, int32_t value);
// The y offset below the area top at which the Full mixer's name-area text
// starts, for a text t pixels high (label position 0 Top, 1 Center, 2 Bottom).
int NameAreaTextOffset(int position, int areaTop, int areaBottom, int textHeight);
