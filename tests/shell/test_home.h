// A program folder of the test's own under the temp folder: KORVEX_HOME names it, its "data" folder is the
// data directory and English the language; removed again, with nothing left open in it, at the end.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "common/globals.h"
#include "shell/frame.h"

namespace kvshell {

class TestHome {
 protected:
  // The folder is named by the prefix and the process, so test programs running at once stay apart.
  void MakeHome(const std::string& prefix) {
    home = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "data");
    ::setenv("KORVEX_HOME", home.c_str(), 1);
    kv::common::NOW_DRIVE = (home / "data").string() + "/";
    kv::common::NOW_LANG = kv::common::kLangEnglish;
  }
  // The frame's tables are not opened but recorded in `opened`.
  void RecordTableOpens() {
    kv::shell::SETDBFOPENER([this](const std::string& f) {
      opened.push_back(f);
      return std::make_shared<kv::data::TDBFOpen>();
    });
  }
  void RemoveHome() {
    kv::shell::SETDBFOPENER(nullptr);
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    ::unsetenv("KORVEX_HOME");
    kv::xbase::WorkAreas().CloseAll();
    std::filesystem::remove_all(home);
  }

  std::filesystem::path home;
  std::vector<std::string> opened;  // what an opener seam was handed, in order
};

}  // namespace kvshell
