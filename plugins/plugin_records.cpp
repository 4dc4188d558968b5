// Definitions of the plug-in host's shared records: the host block, the
// plug-in list and its identifiers, the remap, the three patch slot arrays
// and their run flags, the active list the session file keeps, the
// multi-out routing and the soft-synth outputs. The patches start empty
// (-1 in every slot) with the identity remap.
#include "plugins/plugin_services.h"
#include <cstring>
#include "session/edl_file_sections.h"

static FxHostBlock EmptyHostBlock;
FxHostBlock* FxHost = &EmptyHostBlock;
FxPlugInListRecord FxPlugInList;
char MissingFxPlugInNames[kFxMaxPlugIns][kFxNameBytes];
int32_t FxPlugInRemap[kFxMaxPlugIns];
FxPatchSlotArrays FxPrePatchSlots;
FxPatchSlotArrays FxPostPatchSlots;
FxFResSlotArrays FxFResPatchSlots;
FxPatchRunFlagsRecord FxPatchRunFlags;
int32_t BufferLengthPlugIn = -1;
int32_t FxDisplayOffset = 0;
MultiOutRouteRecord MultiOutRoute;
int32_t MultiOutIdle[kMultiOutChannels];

namespace {
// The patches start empty (-1 in every slot) with the identity remap.
bool ResetPatchRecords() {
  std::memset(FxPrePatchSlots.plugIn, 0xFF, sizeof FxPrePatchSlots.plugIn);
  std::memset(FxPrePatchSlots.instance, 0xFF, sizeof FxPrePatchSlots.instance);
  std::memset(FxPrePatchSlots.sideChainSource, 0xFF, sizeof FxPrePatchSlots.sideChainSource);
  std::memset(FxPostPatchSlots.plugIn, 0xFF, sizeof FxPostPatchSlots.plugIn);
  std::memset(FxPostPatchSlots.instance, 0xFF, sizeof FxPostPatchSlots.instance);
  std::memset(FxPostPatchSlots.sideChainSource, 0xFF, sizeof FxPostPatchSlots.sideChainSource);
  std::memset(FxFResPatchSlots.plugIn, 0xFF, sizeof FxFResPatchSlots.plugIn);
  std::memset(FxFResPatchSlots.instance, 0xFF, sizeof FxFResPatchSlots.instance);
  for (int i = 0; i < kFxMaxPlugIns; i++) FxPlugInRemap[i] = i;
  return true;
}
const bool kPatchRecordsReset = ResetPatchRecords();
}  // namespace

int32_t FxPlugInIdentifiers[kFxMaxPlugIns] = {};
FxPlugInNumber FxActiveList[kFxMaxPlugIns + 1] = {-1};
int32_t FxActiveListLength = 0;
float SoftSynthOutputBuffers[kSoftSynthOutputs][kSoftSynthFrames];
int32_t SynthTracksOnly = 0;

