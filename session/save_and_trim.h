// Save And Trim's re-open of the trimmed session (SaveAndTrimSession itself
// is declared in session_services.h). User-interface thread only.
#pragma once

// Opens the trimmed session once it is saved: OpenSessionFile. A test
// replaces it to make the re-open fail, which no file on the disk can be
// made to do between the save and the open.
extern int (*OpenTrimmedSession)(const char* path, int remember);
