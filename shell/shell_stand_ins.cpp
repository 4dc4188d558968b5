// Stand-in bodies of the shell's operations that are not built yet, with
// their final signatures (declared in shell_services.h). None at present.
#include "shell/shell_services.h"
