#include "platform/session.h"
#include "tonquiz.h"

int main(int argc, char** argv) { return platform::main(argc, argv, tonmera_main); }
