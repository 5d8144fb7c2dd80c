// The result windows on the headless screen: a fresh program and data folder, the build's resource file,
// and a script that plays a user's keys and clicks into whichever dialog is up.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/result_window.h"
#include "common/globals.h"
#include "common/lang.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/window.h"
#include "tests/user_script.h"

namespace kv::results::testing {

namespace fs = std::filesystem;
namespace win = kv::win;
using kv::win::HWND;

class ResultsFixture : public ::testing::Test, public kvscript::UserScript {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = fs::temp_directory_path() / ("kv_res_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv(kv::sys::kHomeVariable, dir_.c_str(), 1);
    kv::sys::ChangeFolder(dir_.string());
    kv::common::RESETGLOBALS();
    kv::common::NOW_DRIVE = dir_.string() + "/";
    Lang(2);
    OpenScreen();
    win::script::ResetMessageBoxes();
    win::script::ResetCommonDialogs();
    TAKENOTICES();
    TAKEPRINTJOBS();
    LASTFINDTEXT().clear();
  }
  void TearDown() override {
    for (auto& r : RESULTWINDOWS())
      if (r->oWnd && r->oWnd->hWnd) r->oWnd->End();
    CloseScreen();
    kv::sys::ChangeFolder(fs::temp_directory_path().string());
    fs::remove_all(dir_);
  }

  void Lang(int n) {
    kv::common::NOW_LANG = n;
    kv::common::AMSG_ = kv::common::MESSAGE(n);
  }

  // A page file of the given UTF-8 lines, written as the statistics write theirs (CP949, CR LF).
  std::string Page(const std::vector<std::string>& lines, const std::string& name = "_tmp_prn.OUT") {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << kv::sys::Utf8ToCp949(l) << "\r\n";
    return path;
  }
  // The first window below root (at any depth, pages of folders included) with the control id and, when
  // given, the window class (upper case).
  static HWND FindItem(HWND root, int id, const std::string& cls = {}) {
    for (HWND h = win::GetWindow(root, win::GW_CHILD); h; h = win::GetWindow(h, win::GW_HWNDNEXT)) {
      std::string name = win::GetClassName(h);
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (win::GetDlgCtrlID(h) == id && (cls.empty() || name == cls)) return h;
      if (HWND f = FindItem(h, id, cls)) return f;
    }
    return {};
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

}  // namespace kv::results::testing
