// A screenshot of the whole test display, saved as screenshots/NAME.png in
// the test's root folder (ImageMagick's import, run as a Unix child). Test
// threads only; adds a test failure when no picture was written.
#pragma once

void SaveScreenshot(const char* name);
