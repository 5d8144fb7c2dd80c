// korvex: the desktop statistics program.
#include <iostream>

#include "shell/frame_seam.h"
#include "shell/wiring.h"

int main(int argc, char** argv) {
  if (!kv::shell::WIREKORVEX(std::cerr)) return 1;
  return kv::shell::KORVEXMAIN(argc, argv, std::cout, std::cerr);
}
