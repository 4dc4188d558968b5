// The SoundFile view's small tools: the sample info window, the record
// switch and pencil edit. User-interface thread, engine idle.
#include "editing/soundfile_view.h"
#include "editing/editing_services.h"

void ShowSampleInfoWindow() {}
void ToggleSoundFileRecordArm() {}
void BeginSoundFilePencil() {}
void WriteSoundFilePencilSample() {}
void EndSoundFilePencil() {}
