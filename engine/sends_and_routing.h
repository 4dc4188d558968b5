// The operations with which a channel strip hands its block on: the six aux
// sends of input tracks into the aux send rings, the stereo routing of
// tracks and Rtn tracks into the output buses, the XY surround pan into the
// outputs that carry surround destinations, an aux master's output into its
// Rtn track or a device ring, and an output's feed into other outputs or the
// device rings. Each works on the stage context's block and does nothing
// while a stop reason is set or the block holds no frames. Pass thread only
// (inside TrackProcessLock for input tracks).
#pragma once
#include <cstdint>

void MixAuxSends(int track, int postFader, int postFx);
void MixTrackIntoOutputBuses(int track);
void MixReturnIntoOutputBuses(int rtn);
void MixXyPanIntoOutputs(int channel);
void RouteAuxMasterOutput(int aux);
void MixOutputIntoOutputBuses(int output);
void MixOutputIntoDeviceRings(int output);
