// Each test runs with KORVEX_HOME (program folder, default data folder) and the current folder pointed
// at a fresh temporary folder, and with the settings reset.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "common/globals.h"

namespace kvtest {

class HomeTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in tmpl and creates the folder. The settings are reset only after
  // KORVEX_HOME and the current folder point at it.
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvshell.XXXXXX").string();
    home_ = mkdtemp(tmpl.data());
    oldCwd_ = std::filesystem::current_path().string();
    setenv("KORVEX_HOME", home_.c_str(), 1);
    std::filesystem::current_path(home_);
    kv::common::RESETGLOBALS();
  }
  // The old current folder is restored before removal. remove_all with an error_code reports a
  // failure instead of throwing.
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    unsetenv("KORVEX_HOME");
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  std::string Path(const std::string& name) const { return home_ + "/" + name; }
  // Parent folders are created first, so names such as "Chart/x" can be written directly.
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  std::string home_;
  std::string oldCwd_;
};

}  // namespace kvtest
