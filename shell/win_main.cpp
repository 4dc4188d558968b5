// Program entry: the start-up sequence, the message loop, the shut-down.
#include <windows.h>
#include "shell/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  return RunOstrevan(instance, commandLine, showCommand);
}
