// What the kvdbf command-line tests share: a scratch folder per test and a runner of the built tool that
// captures its exit code, standard output and standard error.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvdbftest {

struct TRun {
  int code;
  std::string out, err;
};

class KvdbfCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvdbf.XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  // Single-quoted for the shell, so names and expressions with blanks, quotes or Korean pass unchanged.
  static std::string Q(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\'') out += "'\\''";
      else out.push_back(c);
    }
    return out + "'";
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Runs the built tool (or the copy of it at `program`).
  TRun Run(const std::vector<std::string>& args, const std::string& program = std::string(KV_BIN_DIR) + "/kvdbf") {
    std::string cmd = Q(program);
    for (const auto& a : args) cmd += " " + Q(a);
    cmd += " >" + Q(P("out.txt")) + " 2>" + Q(P("err.txt"));
    int st = std::system(cmd.c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, Slurp(P("out.txt")), Slurp(P("err.txt"))};
  }
  // The numeric columns of a table that hold blanks (missing values: empty, or the asterisks other writers
  // store) or zeros, as "NAME blanks/zeros " for each, from kvdbf dump (which shows stored numbers as
  // they are stored).
  std::string BlanksAndZeros(const std::string& table) {
    std::istringstream in(Run({"dump", table}).out);
    std::string line, out;
    std::getline(in, line);
    std::vector<std::string> names;
    for (std::istringstream h(line); std::getline(h, line, ',');) names.push_back(line);
    std::vector<int> blank(names.size()), zero(names.size());
    while (std::getline(in, line)) {
      size_t i = 0;
      for (std::istringstream r(line + ","); std::getline(r, line, ',') && i < names.size(); ++i) {
        if (line.empty() || line.find('*') != std::string::npos) ++blank[i];
        else if (line.find_first_not_of("0.-") == std::string::npos) ++zero[i];
      }
    }
    for (size_t i = 0; i < names.size(); ++i)
      if (blank[i] || zero[i]) out += names[i] + " " + std::to_string(blank[i]) + "/" + std::to_string(zero[i]) + " ";
    return out;
  }
  std::string dir_;
};

// The cells of kvdbf dump, by record then field: a number that holds no value (empty, or the asterisks
// other writers store) as "", another number by its value (an import may give a column other decimals: 1.50
// and 1.5 are one value), a text as it stands.
inline std::vector<std::vector<std::string>> DumpCells(const std::string& dump) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < dump.size(); ++i) {
    const char c = dump[i];
    if (c == '"' && quoted && i + 1 < dump.size() && dump[i + 1] == '"') rows.back().back() += dump[++i];
    else if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) rows.back().emplace_back();
    else if (c == '\n' && !quoted) rows.emplace_back(1);  // a line end inside quotes is a memo's
    else rows.back().back() += c;
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  for (auto& cells : rows)
    for (std::string& c : cells) {
      char* end = nullptr;
      const double v = std::strtod(c.c_str(), &end);
      if (c.find('*') != std::string::npos && c.find_first_not_of("* ") == std::string::npos) c.clear();
      else if (!c.empty() && end && *end == 0) c = "=" + std::to_string(v);
    }
  return rows;
}

}  // namespace kvdbftest
