// The global error handler: each kind of error it is given, the report it writes, and the fatal path
// (report, dialog, exit procedure, exit code 1). Each case works in its own temporary current folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "common/error_handler.h"
#include "common/error_report.h"

namespace kv::common {
namespace {

namespace fs = std::filesystem;
using kv::xbase::KvError;
using kv::xbase::Value;

// Thrown by the test's terminate hook in place of ending the test program.
struct TTerminated {
  int nCode;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_errh_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    previous_ = kv::xbase::SetErrorHandler(nullptr);
    ERRORSYS();
    kv::xbase::WorkAreas().SetNetErr(false);
    ERRORHOOKS().showDialog = [this](const std::string& text) { shown_.push_back(text); };
    ERRORHOOKS().freeResources = [this] { ++freed_; };
    ERRORHOOKS().exitProcedure = [this] { ++exitRuns_; };
    ERRORHOOKS().terminate = [](int code) { throw TTerminated{code}; };
  }
  void TearDown() override {
    ERRORHOOKS() = {};
    kv::xbase::SetErrorHandler(previous_);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Throws e inside an operation run under the handler; the exit code when the handler ended the
  // program, else -1.
  int RaiseFatal(const KvError& e) {
    try {
      ERRORGUARD([&] { kv::xbase::ThrowError(e); });
    } catch (const TTerminated& t) {
      return t.nCode;
    }
    return -1;
  }
  fs::path dir_, old_;
  kv::xbase::ErrorHandler previous_;
  std::vector<std::string> shown_;
  int freed_ = 0, exitRuns_ = 0;
};

TEST_F(ErrorHandlerTest, DivisionByZeroYieldsZeroAndTheRunGoesOn) {
  EXPECT_EQ(kv::xbase::KvDiv(1, 0), 0.0);
  EXPECT_EQ(kv::xbase::KvLog(0), 0.0);
  EXPECT_EQ(kv::xbase::KvSqrt(-4), 0.0);
  const Value v = kv::xbase::RaiseError(kv::xbase::ZeroDivError(1));
  EXPECT_EQ(v.Num(), 0.0);
  EXPECT_FALSE(fs::exists("Error.txt"));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(exitRuns_, 0);
}

// A temporary error block built on ERRORHANDLER: with lBreak the error reaches the protected block's
// recovery branch unchanged (and never the global handler); without, the operation goes on with nothing.
TEST_F(ErrorHandlerTest, TemporaryErrorBlockBreaksOutOrAnswersNothing) {
  for (const bool lBreak : {true, false}) {
    SCOPED_TRACE(lBreak);
    std::optional<KvError> recovered;
    double answer = -1;
    try {
      kv::xbase::ScopedErrorHandler block([lBreak](const KvError& e) { return ERRORHANDLER(e, lBreak); });
      answer = kv::xbase::KvDiv(7, 0);
    } catch (const KvError& e) {
      recovered = e;
    }
    if (lBreak) {
      ASSERT_TRUE(recovered);
      EXPECT_EQ(recovered->genCode, kv::xbase::EG_ZERODIV);
      EXPECT_EQ(recovered->operation, "/");
      EXPECT_EQ(answer, -1);
    } else {
      EXPECT_FALSE(recovered);
      EXPECT_EQ(answer, 0.0);
    }
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(exitRuns_, 0);
  }
  // Outside the block the global handler answers again.
  EXPECT_EQ(kv::xbase::KvDiv(1, 0), 0.0);
}

TEST_F(ErrorHandlerTest, RefusedSharedOpenAndAppendLockAreSoftFailures) {
  struct Case {
    int genCode, osCode;
  };
  for (const Case c : {Case{kv::xbase::EG_OPEN, 32}, Case{kv::xbase::EG_OPEN, 5}, Case{kv::xbase::EG_APPENDLOCK, 0}}) {
    kv::xbase::WorkAreas().SetNetErr(false);
    KvError e(c.genCode, 1001, "Open error", "", "DBFCDX");
    e.osCode = c.osCode;
    e.canDefault = true;
    e.canSubstitute = true;
    e.fileName = "SALES.DBF";
    const Value v = kv::xbase::RaiseError(e);
    EXPECT_TRUE(v.IsLogical()) << c.genCode << "/" << c.osCode;
    EXPECT_FALSE(v.Bool());
    EXPECT_TRUE(kv::xbase::WorkAreas().NetErr());
  }
  // The same refusal thrown out of an operation: the operation answers false, nothing is written.
  kv::xbase::WorkAreas().SetNetErr(false);
  KvError thrown(kv::xbase::EG_OPEN, 1001, "Open error", "", "DBFCDX");
  thrown.osCode = 32;
  thrown.canDefault = true;
  EXPECT_FALSE(ERRORGUARD([&] { throw thrown; }));
  EXPECT_TRUE(kv::xbase::WorkAreas().NetErr());
  EXPECT_FALSE(fs::exists("Error.txt"));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(exitRuns_, 0);
}

TEST_F(ErrorHandlerTest, AGuardedOperationThatSucceedsOrDividesByZeroGoesOn) {
  double result = -1;
  EXPECT_TRUE(ERRORGUARD([&] { result = kv::xbase::KvDiv(7, 0) + 1; }));
  EXPECT_EQ(result, 1.0);
  EXPECT_FALSE(fs::exists("Error.txt"));
}

TEST_F(ErrorHandlerTest, AnOpenErrorThatCannotDefaultIsFatal) {
  KvError e(kv::xbase::EG_OPEN, 1001, "Open error", "", "DBFCDX");
  e.osCode = 32;
  e.canDefault = false;
  e.fileName = "SALES.DBF";
  EXPECT_EQ(RaiseFatal(e), 1);
  EXPECT_FALSE(kv::xbase::WorkAreas().NetErr());
  EXPECT_NE(Slurp("Error.txt").find("   Error description: Error DBFCDX/1001  Open error: SALES.DBF"),
            std::string::npos);
}

TEST_F(ErrorHandlerTest, OtherErrorsWriteTheReportShowItAndEndTheProgram) {
  KV_TRACE("FBROWSE");
  KV_TRACE("FILTERDLG");
  KvError e(kv::xbase::EG_NOFUNC, 1001, "Undefined function", "NOSUCHFUNC", "EXPR");
  EXPECT_EQ(RaiseFatal(e), 1);
  const std::string text = Slurp("Error.txt");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], text);
  EXPECT_EQ(text.rfind("Version   : Korvex for Windows Version 5.0\r\n\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\n   Error description: Error EXPR/1001  Undefined function: NOSUCHFUNC\r\n"), std::string::npos);
  EXPECT_NE(text.find("Stack Calls\r\n===========\r\n   Called from FILTERDLG("), std::string::npos);
  EXPECT_NE(text.find(")\r\n   Called from FBROWSE("), std::string::npos);
  EXPECT_EQ(freed_, 1);
  EXPECT_EQ(exitRuns_, 1);
}

// The handler meets an error after it has left the frames it arose in: the report still names them,
// innermost first, in front of the frames still open; an error met and settled on the way is not listed.
TEST_F(ErrorHandlerTest, TheReportNamesTheFramesTheErrorLeftOnItsWay) {
  KV_TRACE("MENU:Descriptive Statistics");
  int code = -1;
  try {
    ERRORGUARD([] {
      KV_TRACE("STAT");
      {
        KV_TRACE("SETTLED");
        try {
          KV_TRACE("INNER");
          kv::xbase::ThrowError(KvError(kv::xbase::EG_ARG, 1081, "Argument error", "+", "BASE"));
        } catch (const KvError&) {
        }
      }
      KV_TRACE("DESC");
      kv::xbase::ThrowError(KvError(kv::xbase::EG_NOFUNC, 1001, "Undefined function", "NOSUCHFUNC", "EXPR"));
    });
  } catch (const TTerminated& t) {
    code = t.nCode;
  }
  EXPECT_EQ(code, 1);
  const std::string text = Slurp("Error.txt");
  EXPECT_TRUE(std::regex_search(text, std::regex("Stack Calls\r\n===========\r\n   Called from DESC\\(\\d+\\)\r\n"
                                                 "   Called from STAT\\(\\d+\\)\r\n"
                                                 "   Called from MENU:Descriptive Statistics\\(\\d+\\)$")))
      << text;
  EXPECT_EQ(text.find("SETTLED"), std::string::npos) << text;
  EXPECT_EQ(text.find("INNER"), std::string::npos) << text;
  { KV_TRACE("NEXT"); }
  EXPECT_EQ(CALLTRACE().size(), 1u) << "the frames the error left are forgotten once the work goes on";
}

TEST_F(ErrorHandlerTest, AReportThatCannotBeWrittenIsNotReplacedByAnOldOne) {
  std::ofstream("Error.txt", std::ios::binary) << "an error of an earlier run";
  // Writing fails: no file may grow beyond 0 bytes (works for root too, unlike permissions).
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit none = saved;
  none.rlim_cur = 0;
  auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &none);
  const int code = RaiseFatal(KvError(kv::xbase::EG_ARG, 1086, "Argument error", "+", "BASE"));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(shown_.empty());  // the earlier run's report is not shown as if it were this one
  EXPECT_EQ(Slurp("Error.txt"), "an error of an earlier run");
  EXPECT_EQ(exitRuns_, 1);
  for (const auto& entry : fs::directory_iterator(dir_))  // no half-written temporary is left behind
    EXPECT_EQ(entry.path().filename(), "Error.txt");
}

TEST_F(ErrorHandlerTest, AnErrorDuringErrorHandlingStopsAtOnce) {
  // The exit procedure fails in a guarded step of its own, which hands the error to the handler again.
  ERRORHOOKS().exitProcedure = [this] {
    ++exitRuns_;
    ERRORGUARD([] { kv::xbase::ThrowError(KvError(kv::xbase::EG_WRITE, 1011, "Write error", "", "DBFCDX")); });
  };
  EXPECT_EQ(RaiseFatal(KvError(kv::xbase::EG_NOFUNC, 1001, "Undefined function", "X", "EXPR")), 1);
  EXPECT_EQ(exitRuns_, 1);  // the exit procedure is not run a second time
  EXPECT_EQ(freed_, 1);     // and the resource library is freed once
  EXPECT_NE(Slurp("Error.txt").find("Undefined function"), std::string::npos);  // the first error's report
  // The exit procedure lets an error escape: the same stop at once.
  ERRORHOOKS().exitProcedure = [this] {
    ++exitRuns_;
    kv::xbase::ThrowError(KvError(kv::xbase::EG_WRITE, 1011, "Write error", "", "DBFCDX"));
  };
  EXPECT_EQ(RaiseFatal(KvError(kv::xbase::EG_NOFUNC, 1001, "Undefined function", "Y", "EXPR")), 1);
  EXPECT_EQ(exitRuns_, 2);
  EXPECT_NE(Slurp("Error.txt").find("Undefined function: Y"), std::string::npos);
  // A division by zero inside the exit procedure is still answered with 0.
  ERRORHOOKS().exitProcedure = [this] {
    ++exitRuns_;
    EXPECT_EQ(kv::xbase::KvDiv(2, 0), 0.0);
  };
  EXPECT_EQ(RaiseFatal(KvError(kv::xbase::EG_NOFUNC, 1001, "Undefined function", "X", "EXPR")), 1);
  EXPECT_EQ(exitRuns_, 3);
}

TEST(ErrorReport, DescriptionLine) {
  struct Case {
    int severity, osCode;
    const char* subSystem;
    const char* description;
    const char* fileName;
    const char* operation;
    const char* want;
  };
  const Case cases[] = {
      {kv::xbase::ES_ERROR, 0, "EXPR", "Undefined function", "", "FOO", "Error EXPR/1001  Undefined function: FOO"},
      {kv::xbase::ES_ERROR, 32, "DBFCDX", "Open error", "A.DBF", "USE", "Error DBFCDX/1001  Open error: A.DBF"},
      {kv::xbase::ES_WARNING, 0, "BASE", "Low memory", "", "", "Warning BASE/1001  Low memory"},
      {kv::xbase::ES_WARNING, 2, "DBFNTX", "Create error", "B.NTX", "", "(DOS Error 2) DBFNTX/1001  Create error: B.NTX"},
      {kv::xbase::ES_ERROR, 0, "", "", "", "", "Error \?\?\?/1001"},
  };
  for (const Case& c : cases) {
    KvError e(kv::xbase::EG_OPEN, 1001, c.description, c.operation, c.subSystem);
    e.severity = c.severity;
    e.osCode = c.osCode;
    e.fileName = c.fileName;
    EXPECT_EQ(ERRORMESSAGE(e), c.want);
  }
}

TEST(ErrorReport, GoldenTextWithThreeArguments) {
  KvError e(kv::xbase::EG_ARG, 1081, "Argument error", "+", "BASE");
  e.args = {Value::Char("abc"), Value::Num(2.5, 1), Value::Logical(true)};
  TErrorReportInfo info;
  info.cProgramPath = "/opt/korvex/korvex";
  info.nProgramSize = 1234567;
  info.cAlias = "SALES";
  info.nHandles = 255;
  info.cDate = "12/14/2026";
  info.cTime = "15:30:07";
  info.aTrace = {{"STATONE", 120}, {"STAT", 40}, {"", 0}, {"MAIN", 12}};  // a level without a name is left out
  const std::string want =
      "Version   : Korvex for Windows Version 5.0\r\n"
      "\r\n"
      " ---------------------------------------------------- \r\n"
      "   Path and name: /opt/korvex/korvex\r\n"
      "   Size: 1,234,567 bytes\r\n"
      "Last Alias : SALES\r\n"
      "   Max files handles permited: ( SetHandleCount() ) 255\r\n"
      "   Error ocurred at: 12/14/2026, 15:30:07\r\n"
      "   Error description: Error BASE/1081  Argument error: +\r\n"
      "   Args:\r\n"
      "     [   1] = C   abc\r\n"
      "     [   2] = N   2.5\r\n"
      "     [   3] = L   .T.\r\n"
      "\r\n"
      "Stack Calls\r\n"
      "===========\r\n"
      "   Called from STATONE(120)\r\n"
      "   Called from STAT(40)\r\n"
      "   Called from MAIN(12)";
  EXPECT_EQ(ERRORREPORT(e, info), want);
  // A program of 10 MB or more prints in full; more than 999 file handles keep the line's three characters,
  // rounded with the unit's letter rather than cut or starred.
  info.nProgramSize = 23456789;
  const std::string big = ERRORREPORT(e, info);
  EXPECT_NE(big.find("   Size: 23,456,789 bytes\r\n"), std::string::npos);
  const std::pair<long long, const char*> handles[] = {
      {7, "  7"}, {999, "999"}, {1024, " 1K"}, {20000, "20K"}, {99400, "99K"}, {99600, ".1M"},
      {524288, ".5M"}, {1048576, " 1M"}, {1073741816, " 1G"}};
  for (const auto& [n, want] : handles) {
    info.nHandles = n;
    EXPECT_NE(ERRORREPORT(e, info).find(std::string("( SetHandleCount() ) ") + want + "\r\n"), std::string::npos) << n;
  }
}

// The real fatal path, in a child process: Error.txt in the current folder and exit code 1.
TEST(ErrorHandlerDeath, EndsTheProgramWithExitCodeOne) {
  const fs::path dir = fs::temp_directory_path() / ("kv_errh_death_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  EXPECT_EXIT(
      {
        ERRORHOOKS() = {};
        ERRORHOOKS().exitProcedure = [] {};  // the shell's own exit procedure is tested with the shell
        ERRORSYS();
        ERRORGUARD([] { kv::xbase::ThrowError(KvError(kv::xbase::EG_NOFUNC, 1001, "Undefined function", "FOO", "EXPR")); });
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Slurp(dir / "Error.txt").find("Error EXPR/1001  Undefined function: FOO"), std::string::npos);
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv::common
