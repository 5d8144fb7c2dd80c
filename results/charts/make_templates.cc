// kvcharttpl FOLDER: writes every chart template into FOLDER.
#include <iostream>
#include <string>

#include "results/charts/chart_templates.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kvcharttpl FOLDER\n";
    return 2;
  }
  std::string why;
  if (!kv::charts::MAKECHARTTEMPLATES(argv[1], why)) {
    std::cerr << "kvcharttpl: " << why << "\n";
    return 1;
  }
  return 0;
}
