// What korvex does with an error met while the user works, on a virtual X server the test starts itself: a
// damaged memo is a data error, said in the alert that names the memo file, and korvex goes on without
// opening the memo editor; a program error goes through the error handler: Error.txt in the current folder,
// the error window with its Mail button (the mail reaching the private mail server, .ci/services/smtp), and
// the exit with code 1. Pictures of each step stay beside the test's folder (testwork/korvex_error_x_test/error-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::MakeTable;
using kvx::Shell;
using kvx::WaitFor;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class KorvexErrorX : public kvx::KorvexDesk {
 protected:
  KorvexErrorX() : KorvexDesk("error-") {}
  // korvex has not ended.
  bool Running() { return korvex_ > 0 && waitpid(korvex_, &status_, WNOHANG) == 0; }
  int status_ = 0;
};

// A memo pointer past the end of the memo file: Enter and a double click on the memo cell each say that the
// memo file is damaged (naming it) and open no memo editor; korvex goes on and writes no error report.
TEST_F(KorvexErrorX, ADamagedMemoIsSaidWithItsFileAndKorvexGoesOn) {
  MakeTable(home_, "M.DBF", "NAME:C:6,NOTE:M", "NAME,NOTE\nkim,some text\nlee,more text\n");
  fs::path memo = home_ / "M.FPT";
  ASSERT_TRUE(fs::exists(memo)) << "kvdbf made no M.FPT";
  fs::resize_file(memo, 512);  // the header alone: every memo pointer lies past the end
  Start("M.DBF");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  // The grid may say it as it draws the memo column; that alert is closed first.
  if (Shown("^Alert$")) KeysTo("^Alert$", "Return");
  KeysTo("Korvex for Windows", "Right Return");
  WaitShown("File Access", "Enter on the damaged memo said nothing");
  Shot("1-damaged-memo-said");
  EXPECT_FALSE(Shown("Memo Field")) << "the memo editor opened on a memo it cannot read";
  KeysTo("File Access", "Return");
  ASSERT_TRUE(WaitFor([] { return !Shown("File Access"); }, kLong)) << "the alert stayed";
  ASSERT_TRUE(Running()) << "korvex ended on a damaged memo (status " << status_ << ")";
  // A double click on the same cell (the first record's NOTE, right of NAME under the headings): the same
  // alert, korvex still there.
  const kvx::TGeometry g = kvx::Geometry(WindowId("Korvex for Windows"));
  ASSERT_GE(g.x, 0);
  Shell("xdotool mousemove --sync " + std::to_string(g.x + 175) + " " + std::to_string(g.y + 173) +
        " click --repeat 2 --delay 60 1");
  WaitShown("File Access", "a double click on the damaged memo said nothing");
  Shot("2-double-click-said");
  KeysTo("File Access", "Return");
  EXPECT_FALSE(Shown("Memo Field"));
  ASSERT_TRUE(Running()) << "korvex ended on a double click on the damaged memo (status " << status_ << ")";
  // korvex goes on: the next record's memo says the same, and no error report is written.
  KeysTo("Korvex for Windows", "Down");
  KeysTo("Korvex for Windows", "Return");
  WaitShown("File Access", "Enter on the second damaged memo said nothing");
  KeysTo("File Access", "Return");
  EXPECT_TRUE(Running());
  EXPECT_FALSE(fs::exists(home_ / "Error.txt")) << "a damaged memo was taken for a program error";
}

// The settings of the private mail server (.ci/services/smtp start): host, port, dir, ca, user, password.
std::map<std::string, std::string> SmtpSettings() {
  std::map<std::string, std::string> m;
  const char* v = std::getenv("KV_TEST_SMTP");
  if (!v) return m;
  std::stringstream in(v);
  for (std::string kv; std::getline(in, kv, ';');)
    if (const auto eq = kv.find('='); eq != std::string::npos) m[kv.substr(0, eq)] = kv.substr(eq + 1);
  return m;
}

// The memo file's disk fails (a read error, no damage): Enter on the memo cell is a program error. Error.txt
// is written in korvex's current folder, the error window shows it, its Mail button sends it through the
// private mail server (when KV_TEST_SMTP names one) and says so, and closing the window ends korvex with
// exit code 1.
TEST_F(KorvexErrorX, AProgramErrorWritesErrorTxtShowsTheWindowMailsItAndEndsWithCode1) {
  MakeTable(home_, "M.DBF", "NAME:C:6,NOTE:M", "NAME,NOTE\nkim,some text\n");
  const std::map<std::string, std::string> smtp = SmtpSettings();
  if (!smtp.empty()) {
    std::ofstream(home_ / "korvex.ini") << "[Error Mail]\r\nFrom=korvex@korvex.test\r\nTo=support@korvex.test\r\nServer="
                                       << smtp.at("host") << "\r\nPort=" << smtp.at("port") << "\r\nAccount="
                                       << smtp.at("user") << "\r\nCA File=" << smtp.at("ca") << "\r\nTimeout=20\r\n";
    setenv("KORVEX_MAIL_PASSWORD", smtp.at("password").c_str(), 1);
  }
  const fs::path fault = fs::path(KV_BIN_DIR) / "libkv_read_fault.so";
  ASSERT_TRUE(fs::exists(fault));
  setenv("LD_PRELOAD", fault.c_str(), 1);
  setenv("KV_FAULT_READ", "M.FPT:512", 1);
  Start("M.DBF");
  unsetenv("LD_PRELOAD");
  unsetenv("KV_FAULT_READ");
  unsetenv("KORVEX_MAIL_PASSWORD");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  if (Shown("^Alert$")) KeysTo("^Alert$", "Return");
  KeysTo("Korvex for Windows", "Right Return");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(home_ / "Error.txt"); }, kLong)) << "no Error.txt was written";
  ASSERT_TRUE(WaitFor([&] { return kvx::Shell("xdotool search --onlyvisible --name '^Korvex for Windows$' | wc -l") != "1\n"; }, kLong))
      << "no error window came";
  Settle("the error window");
  Shot("3-error-window");
  const std::string report = Slurp(home_ / "Error.txt");
  EXPECT_EQ(report.rfind("Version   : Korvex for Windows Version 5.0\r\n\r\n", 0), 0u) << report;
  EXPECT_NE(report.find("   Error description: Error DBF/"), std::string::npos) << report;
  EXPECT_NE(report.find("M.FPT"), std::string::npos) << report;
  // The path that failed: the grid's key command (Enter) and the cell edit it ran, innermost first.
  EXPECT_TRUE(std::regex_search(report, std::regex("Stack Calls\r\n===========\r\n   Called from TDB2:EDITFLD\\(\\d+\\)\r\n"
                                                   "   Called from TDB2:ACCBRW\\(\\d+\\)")))
      << report;
  ASSERT_TRUE(Running()) << "korvex ended before the error window was closed";
  const std::string dialog = WindowId("^Korvex for Windows$");
  const kvx::TGeometry g = kvx::Geometry(dialog);
  ASSERT_GE(g.x, 0);
  if (!smtp.empty()) {
    // Mail: the button right of Close, at the foot of the window.
    std::size_t before = 0;
    for (const auto& e : fs::directory_iterator(smtp.at("dir"))) before += e.path().extension() == ".eml";
    Shell("xdotool mousemove --sync " + std::to_string(g.x + g.w * 264 / 300) + " " + std::to_string(g.y + g.h * 201 / 214) +
          " click 1");
    ASSERT_TRUE(WaitFor([] { return Shown("^Ok$"); }, kLong)) << "the mail said nothing";
    Settle("the mail");
    Shot("4-email-sent");
    KeysTo("^Ok$", "Return");
    std::string mail;
    ASSERT_TRUE(WaitFor([&] {
      std::size_t n = 0;
      fs::path last;
      for (const auto& e : fs::directory_iterator(smtp.at("dir")))
        if (e.path().extension() == ".eml") ++n, last = std::max(last, e.path());
      if (n > before) mail = Slurp(last);
      return n > before;
    }, kLong)) << "no mail reached the server";
    EXPECT_NE(mail.find("Subject: [Error] Error.txt\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("filename=\"Error.txt\""), std::string::npos) << mail;
    ASSERT_TRUE(Running()) << "the mail ended korvex";
  }
  // Close: korvex ends with exit code 1.
  Shell("xdotool windowfocus --sync " + dialog + " key Escape");
  ASSERT_TRUE(WaitFor([&] { return waitpid(korvex_, &status_, WNOHANG) == korvex_; }, kLong)) << "korvex did not end";
  korvex_ = -1;
  ASSERT_TRUE(WIFEXITED(status_)) << "korvex ended by a signal " << (WIFSIGNALED(status_) ? WTERMSIG(status_) : 0);
  EXPECT_EQ(WEXITSTATUS(status_), 1);
}

// The table's disk fails under a statistics procedure (its data pass reads past what the grid showed):
// Error.txt names the path that failed, innermost first: the procedure, the statistics dispatcher and the
// menu command that ran them; closing the error window ends korvex with exit code 1.
TEST_F(KorvexErrorX, AProcedureErrorNamesTheProcedureAndTheMenuCommandThatRanIt) {
  // 100,000 records of 8 bytes: the grid reads the first 256 KB block, the data pass the rest.
  std::string csv = "X\n";
  for (int i = 0; i < 100000; ++i) csv += std::to_string(i % 50) + "\n";
  MakeTable(home_, "T.DBF", "X:N:7:0", csv);
  ASSERT_GT(fs::file_size(home_ / "T.DBF"), 600000u) << "kvdbf did not load T.DBF";
  std::ofstream(home_ / "korvex.ini") << "[Language]\r\nLang Type=2\r\n";
  const fs::path fault = fs::path(KV_BIN_DIR) / "libkv_read_fault.so";
  ASSERT_TRUE(fs::exists(fault));
  setenv("LD_PRELOAD", fault.c_str(), 1);
  setenv("KV_FAULT_READ", "T.DBF:400000", 1);
  Start("T.DBF");
  unsetenv("LD_PRELOAD");
  unsetenv("KV_FAULT_READ");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  // Statistics (the sixth menu) > Descriptive > Means and SDs, all fields, OK.
  KeysTo("Korvex for Windows", "F10");
  Keys("Right Right Right Right Right d Right m");
  WaitShown("^Variables$", "Means and SDs asked for no variables");
  KeysTo("^Variables$", "alt+a Return");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(home_ / "Error.txt"); }, kLong)) << "no Error.txt was written";
  ASSERT_TRUE(WaitFor([&] { return kvx::Shell("xdotool search --onlyvisible --name '^Korvex for Windows$' | wc -l") != "1\n"; }, kLong))
      << "no error window came";
  Settle("the error window");
  Shot("5-procedure-error-window");
  const std::string report = Slurp(home_ / "Error.txt");
  EXPECT_NE(report.find("   Error description: Error DBF/"), std::string::npos) << report;
  EXPECT_NE(report.find("T.DBF"), std::string::npos) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex("Stack Calls\r\n===========\r\n   Called from DESC2\\(\\d+\\)\r\n"
                                                   "   Called from STAT\\(\\d+\\)\r\n"
                                                   "   Called from MENU:Means and SDs\\(\\d+\\)(\r\n|$)")))
      << report;
  ASSERT_TRUE(Running()) << "korvex ended before the error window was closed";
  Shell("xdotool windowfocus --sync " + WindowId("^Korvex for Windows$") + " key Escape");
  ASSERT_TRUE(WaitFor([&] { return waitpid(korvex_, &status_, WNOHANG) == korvex_; }, kLong)) << "korvex did not end";
  korvex_ = -1;
  ASSERT_TRUE(WIFEXITED(status_)) << "korvex ended by a signal " << (WIFSIGNALED(status_) ? WTERMSIG(status_) : 0);
  EXPECT_EQ(WEXITSTATUS(status_), 1);
}

}  // namespace
