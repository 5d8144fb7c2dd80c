// The virtual X server the result windows' desktop tests run on: started once per test program on a
// display number of its own, the desktop backend installed, the control and dialog classes registered and
// the build's resource file loaded; stopped at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/dlg.h"
#include "platform/win/res.h"
#include "tests/platform/win/desktop/x_session.h"

namespace kv::win::xsession {

class ResultsDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    pid_ = StartVirtualDisplay("1280x1024x24");
    ASSERT_GT(pid_, 0) << "Xvfb did not start (is the xvfb package installed?)";
    std::string why;
    ASSERT_TRUE(desktop::Install(&why)) << why;
    RegisterControlClasses();
    RegisterDialogClass();
    const std::filesystem::path file = std::filesystem::path(KV_BIN_DIR) / "korvex.res";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_NE(AddResourceModule(ParseResources(text.str(), file.string(), KV_BIN_DIR)), 0u);
  }
  void TearDown() override {
    FreeAllResources();
    headless::Install();
    Stop(pid_);
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace kv::win::xsession
