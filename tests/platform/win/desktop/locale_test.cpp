// The desktop backend on a desktop whose locale writes numbers with a decimal comma and speaks Korean: GTK
// takes the locale from the environment when the backend comes up, and the program's numbers and the
// system's reasons it passes on must not follow it. The locales are made for the run with localedef (package locales)
// into a scratch folder (LOCPATH); where they can not be made, the test is skipped.
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/sys/process.h"
#include "platform/win/desktop/x_session.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "tests/scratch_folder.h"

namespace kv::win {
namespace {

using namespace xsession;
namespace x = kv::xbase;

TEST(DesktopLocale, NumbersAndTheRuntimesReasonsKeepTheirFormUnderTheDesktopsLocale) {
  kv::test::ScratchFolder locales;
  for (const char* name : {"de_DE", "ko_KR"}) {
    const std::string cmd = "localedef -i " + std::string(name) + " -f UTF-8 " + (locales / (std::string(name) + ".UTF-8")) +
                            " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "the " << name << " locale could not be made (localedef)";
  }
  // Numbers as in Germany, messages in Korean: what a desktop's environment may say.
  setenv("LOCPATH", locales.path().c_str(), 1);
  unsetenv("LC_ALL");
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
  const pid_t xvfb = StartVirtualDisplay("800x600x24");
  ASSERT_GT(xvfb, 0) << "Xvfb did not start (is the xvfb package installed?)";
  std::string why;
  const bool up = desktop::Install(&why);
  const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
  if (up) {
    EXPECT_EQ(messages, "ko_KR.UTF-8") << "the desktop's locale was taken up";
    // A decimal literal of an expression (a Replace For value, a filter) is read with its decimals.
    EXPECT_EQ(x::CompileExpr("1 + 0.5", &x::WorkAreas()).Eval().Num(), 1.5);
    // The runtime's reason for a missing table stays in the English words the interface translates.
    std::string reason;
    try {
      x::WorkAreas().Use(locales / "MISSING.DBF", {}, true);
    } catch (const x::KvError& e) {
      reason = e.description;
    }
    EXPECT_EQ(reason, "No such file or directory");
    // So does the reason a program (the mail program, a viewer) could not be started for.
    std::string notStarted;
    EXPECT_FALSE(kv::sys::StartDetached(locales / "no-such-program", {}, &notStarted));
    EXPECT_EQ(notStarted, (locales / "no-such-program") + ": No such file or directory");
  }
  headless::Install();
  Stop(xvfb);
  ASSERT_TRUE(up) << why;
}

}  // namespace
}  // namespace kv::win
