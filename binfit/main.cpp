// binfit's process entry: control file on standard input, report on standard output.
#include <iostream>

#include "binfit/binfit.h"

int main() {
  std::ios::sync_with_stdio(false);
  try {
    return kv::binfit::Run(std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "binfit: " << e.what() << '\n';
    return 1;
  }
}
