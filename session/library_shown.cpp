// What each Library view shows (an EDL or a folder), kept in the session file.
#include "session/edl_file_sections.h"

LibraryShownRecord LibraryShown[1];
