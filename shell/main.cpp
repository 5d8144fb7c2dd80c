// korvex: the desktop statistics program.
#include <iostream>

#include "shell/frame_seam.h"

int main(int argc, char** argv) { return kv::shell::KORVEXMAIN(argc, argv, std::cout, std::cerr); }
