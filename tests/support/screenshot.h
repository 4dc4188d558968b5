// A screenshot of the whole display under the tests' Xvfb, through
// ImageMagick's import, as screenshots/NAME.png in the build tree's test
// root. Test threads only.
#pragma once

void SaveScreenshot(const char* name);
