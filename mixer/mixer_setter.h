// The one setter of mixer values and the change protocol its callers run
// (repaint in the four views, control-surface feedback, the automation
// write, the input key-EQ link, the session-modified flag and the relative
// move of the other selected strips with residue); the re-sync of live
// values after loads and mode changes; "Clear Current Channel" and
// "SnapShot Chan Settings To MT Automation".
//
// Threads: SetMixerControl and the protocol run on the user-interface, the
// drag-follower or the MIDI-control input thread without a lock (whole
// 32-bit words); the channel operations on the user-interface thread.
#pragma once
#include <cstdint>
#include "mixer/mixer_services.h"

// Set by the solo operations around their setter call: the static value is
// stored even while automation writing is on.
extern int32_t SoloWriteThrough;
// A nesting count: while above 0 the automation writer does not redraw the
// MultiTrack row of each new entry.
extern int32_t AutomationRedrawHold;

// The engine runs a transport (record, record-ready, SRP, Live Input,
// MultiTrack play): values also go to the engine.
bool MixerTransportRunning();
// The solo parameter of a channel (input 102, Rtn 43, output 39).
int MixerSoloParameter(int channel);
int MixerSoloParameterOfType(int type);
// The fader parameter of a channel (input 106, Rtn 47, output 36).
int MixerFaderParameter(int channel);

// What started a change.
enum MixerChangeSource : int {
  kChangeFromMouse = 1,        // mouse or popup fader: sets the session-modified flag
  kChangeFromController = 2,   // MIDI input action: no modified flag
};
struct MixerControlChange {
  int channel;
  int parameter;
  int value;            // the clamped new value
  int minimum, maximum; // the control's range
  int linked[2];        // linked parameters repainted with it, -1 none
  int source;           // MixerChangeSource
  int echo;             // queue the value to the control surface
  const int32_t* group; // same-type strips collected at the start of the gesture, -1 ended; null none
  int drag;             // a drag (its automation entries carry the transport-running flag), else 0
};
// The change protocol of one gesture step: the setter, repaint, feedback,
// automation write, the key-EQ link with Shift, the modified flag and the
// group move. Returns the old live value.
int ApplyMixerControlChange(const MixerControlChange& change);
// Steps 2-5 of the protocol on one strip: the setter with the residue, the
// repaint with the linked parameters, feedback and the automation write.
void ApplyMixerControlToStrip(const MixerControlChange& change, int channel, int value, int residue);
// Repaints one parameter of a channel in the four mixer views.
void RepaintMixerControlInViews(int channel, int parameter);
