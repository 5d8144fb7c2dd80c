// Reads the reference files that the R scripts beside them write: "case NAME" starts a case, every other
// line is a key and its numbers, "#" lines are comments (the R calls).
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kv::test {

struct ReferenceCase {
  std::string name;
  std::map<std::string, std::vector<double>> values;
  std::map<std::string, std::string> words;  // the first token of each line, as text

  const std::vector<double>& at(const std::string& key) const { return values.at(key); }
  double one(const std::string& key) const { return values.at(key).at(0); }
};

inline std::vector<ReferenceCase> ReadReferenceFile(const std::string& path) {
  std::vector<ReferenceCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "case") {
      cases.emplace_back();
      words >> cases.back().name;
      continue;
    }
    if (cases.empty()) continue;
    std::string token;
    std::vector<double> numbers;
    bool first = true;
    while (words >> token) {
      if (first) cases.back().words[key] = token;
      first = false;
      try {
        numbers.push_back(std::stod(token));
      } catch (...) {
      }
    }
    cases.back().values[key] = numbers;
  }
  return cases;
}

}  // namespace kv::test
