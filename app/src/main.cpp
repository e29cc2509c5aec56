// tonmera: the ear trainer in a window on the desktop.
#include "command_line.h"
#include "platform/live.h"
#include "tonquiz.h"

int main(int argc, char** argv) { return tonmera::main(argc, argv, platform::live::run, tonmera_main); }
