// Set-up of the tests that run the program's mixer windows in the test
// process: the skin, its pens and colours, the screen metrics and fonts the
// views measure with, and the four mixer window classes with their real
// window procedures; then the session process set-up (session_test_setup.h).
#pragma once

void PrepareMixerViewProcess();
