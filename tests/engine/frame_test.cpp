// The frame shared by the eight exports: files that cannot be opened, and input that is empty, short,
// non-numeric or sized beyond reason. Every case answers a status and report text, never a crash.
#include <sys/stat.h>

#include "engine/engine.h"
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

// One export of libkvcalc.so: its dlsym symbol name and the exact text its report opens with.
struct Export {
  const char* name;
  // Empty for HCLUSTER, whose title is decided in the loop below from the input.
  const char* title;  // the report's opening text
};

// All eight exports. The two failure tests loop over them, and BadInputAnswersAStatusAndReportText
// looks titles up here by name.
const Export kExports[] = {
    {"COXREG", "Cox Proportional Hazards Regression\n"},
    {"PCA", "Principal Component Analysis\n\n"},
    {"FACTOR", "g03cac Example Program Results\n\n"},
    {"FACTOROT", "Factor Rotation Results\n\n"},
    {"HCLUSTER", ""},  // its title depends on the language read first
    {"KCLUSTER", "K-Means Cluster Analysis\n\n"},
    {"KENDALL", "Kendall Spearman Rank Correlation Coefficients\n"},
    {"LOGISTIC", "Logistic Regression Program Results\n"},
};

// A missing input must give status -1 and the message on stderr. The report file must not exist,
// so no export may create its output before the input has opened.
TEST(EngineFrame, UnreadableInputShowsTheMessageAndCreatesNoReport) {
  for (const auto& e : kExports) {
    ScratchDir dir;
    // The space in the name checks that the path is used whole.
    const std::string missing = dir.File("no such file.DAT");
    const auto r = CallExport(e.name, missing, dir.File("_TMP_01.OUT"));
    EXPECT_EQ(r.status, -1) << e.name;
    // CallExport captures stderr for the call; the message ends in a line break.
    EXPECT_EQ(r.stderrText, "Unable To Open Input File: " + missing + "\n") << e.name;
    EXPECT_FALSE(std::filesystem::exists(dir.File("_TMP_01.OUT"))) << e.name;
  }
}

// A folder opened as input must answer exactly as a missing file does: -1, the same message and no
// report.
TEST(EngineFrame, FolderAsInputIsUnreadable) {
  ScratchDir dir;
  const auto r = CallExport("KENDALL", dir.path(), dir.File("out.txt"));
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.stderrText, "Unable To Open Input File: " + dir.path() + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
}

// The input exists, so the failure can only come from the report path inside a folder that does
// not exist.
TEST(EngineFrame, UnwritableReportShowsTheMessage) {
  for (const auto& e : kExports) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), "1 1\n");
    const std::string out = dir.File("missing folder/_TMP_01.OUT");
    const auto r = CallExport(e.name, dir.File("in.dat"), out);
    EXPECT_EQ(r.status, -1) << e.name;
    EXPECT_EQ(r.stderrText, "Unable To Open Output File: " + out + "\n") << e.name;
  }
}

// The report still opens with the export's title, and the status separates the frame's own input
// errors (-1) from the library routines' codes.
TEST(EngineFrame, BadInputAnswersAStatusAndReportText) {
  const struct {
    const char* name;
    const char* input;
    // Any value other than 0 must match exactly, such as COXREG's 1. With 0, only a positive
    // status is required.
    int status;  // 0: any positive library code
    // The expected report is the title followed by this text, with nothing else after it.
    const char* text;  // what follows the title
  } cases[] = {
      // An empty file.
      {"COXREG", "", -1, "Input file error: the input ends where n was expected\n"},
      {"PCA", "", -1, "Input file error: the input ends where the matrix option was expected\n"},
      {"FACTOR", "", -1, "Input file error: the input ends where the matrix option was expected\n"},
      {"FACTOROT", "", -1, "Input file error: the input ends where nvar was expected\n"},
      {"HCLUSTER", "", -1, "Input file error: the input ends where lang was expected\n"},
      {"KCLUSTER", "", -1, "Input file error: the input ends where the weight option was expected\n"},
      {"KENDALL", "", -1, "Input file error: the input ends where m was expected\n"},
      {"LOGISTIC", "", -1, "Input file error: the input ends where n was expected\n"},
      // A header promising more than the file holds.
      {"COXREG", "5 1 0 20 0\n1 1 0\n", -1, "Input file error: the header promises 17 values for the observations, flags and ip but the input holds 3\n"},
      {"PCA", "C E U 5 2\n1 2\n", -1, "Input file error: the header promises 13 values for the observations, flags and nvar but the input holds 2\n"},
      {"FACTOR", "t\nD U 5 2 2 1\n1 2\n", -1, "Input file error: the header promises 12 values for the matrix or observations and the flags but the input holds 2\n"},
      {"FACTOROT", "3 2 1.0 S 0.00001 20\n0.5 0.5\n", -1, "Input file error: the header promises 6 values for the loadings but the input holds 2\n"},
      {"HCLUSTER", "2\n5 2\n1\nI S U\n1 2 1\n", -1, "Input file error: the header promises 25 values for the observations and options but the input holds 7\n"},
      {"KCLUSTER", "U 5 2 2 2 10\n1 2\n", -1, "Input file error: the header promises 16 values for the observations, centres and flags but the input holds 2\n"},
      {"KENDALL", "2 5\n1 2\n", -1, "Input file error: the header promises 10 values for the data but the input holds 2\n"},
      {"LOGISTIC", "G M U 5 1 0\n1 10 2\n", -1, "Input file error: the header promises 16 values for the observations and flags but the input holds 3\n"},
      // A word where a number belongs.
      {"KENDALL", "2 2\n1 x\n3 4\n", -1, "Input file error: \"x\" is not a number (a data value)\n"},
      {"PCA", "C E U 3 1\n1\n2\nthree\n1 1\n", -1, "Input file error: \"three\" is not a number (a data value)\n"},
      {"KCLUSTER", "U 2.5 1 1 2 10\n", -1, "Input file error: \"2.5\" is not an integer (n)\n"},
      {"PCA", "CE U 3 1\n", -1, "Input file error: \"CE\" is not a one-letter option (the matrix option)\n"},
      // Sizes far beyond any table: refused before anything is allocated.
      {"COXREG", "2000000000 2000000000 0 20 0\n", -1, "Allocation failure\n"},
      {"PCA", "C E U 100000 100000\n", -1, "Allocation failure\n"},
      {"FACTOR", "t\nD U 100000 100000 2 1\n", -1, "Allocation failure\n"},
      {"FACTOROT", "100000 100000 1.0 S 0.00001 20\n", -1, "Allocation failure\n"},
      {"HCLUSTER", "2\n100000 1\n", -1, "Allocation failure\n"},
      {"KCLUSTER", "U 100000 100000 2 2 10\n", -1, "Allocation failure\n"},
      {"KENDALL", "100000 100000\n", -1, "Allocation failure\n"},
      {"LOGISTIC", "G M U 100000 100000 0\n", -1, "Allocation failure\n"},
      // Counts below their minimum are the routines' own failures.
      {"COXREG", "-5 1 0 20 0\n", 1, "Error from CoxReg.\nNE_INT_ARG_LT: On entry, n must not be less than 2: n = -5.\n"},
      {"PCA", "C E U -5 2\n", 0, "NE_INT_ARG_LT: On entry, n must not be less than 1: n = -5.\n"},
      {"FACTOR", "t\nD U 5 2 2 0\n", 0, "NE_INT_ARG_LT: On entry, nfac must not be less than 1: nfac = 0.\n"},
      {"FACTOROT", "3 -2 1.0 S 0.00001 20\n", 0, "NE_INT_ARG_LT: On entry, k must not be less than 1: k = -2.\n"},
      {"KCLUSTER", "U 5 -1 2 2 10\n", 0, "NE_INT_ARG_LT: On entry, m must not be less than 1: m = -1.\n"},
      {"KENDALL", "-1 3\n", -1, "One or both of m and n are out of range: m = -1  while  n = 3  \n"},
      {"LOGISTIC", "G M U 0 1 0\n", -1, "NE_INT_ARG_LT: On entry, n must not be less than 1: n = 0.\n"},
  };
  // A fresh ScratchDir per case, so each report is read from a file this case wrote.
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    const auto r = CallExport(c.name, dir.File("in.dat"), dir.File("out.txt"));
    // A status of 0 in the table selects the looser positive check.
    if (c.status == 0) {
      EXPECT_GT(r.status, 0) << c.name << " " << c.input;
    } else {
      EXPECT_EQ(r.status, c.status) << c.name << " " << c.input;
    }
    std::string title;
    // The title is taken from kExports by name, so a name missing from that table would expect no
    // title at all.
    for (const auto& e : kExports) {
      if (std::string(e.name) == c.name) title = e.title;
    }
    // For HCLUSTER the title appears only once lang has been read. Every non-empty HCLUSTER input
    // here starts with lang 2, which gives the English title after 26 spaces. With empty input
    // lang is never read, so the report is the error text alone.
    if (std::string(c.name) == "HCLUSTER" && c.input[0] != '\0') title = std::string(26, ' ') + "Hierachial Cluster Analysis\n\n";
    // The whole report is compared, so no partial tables may precede the message.
    EXPECT_EQ(ReportLf(dir.File("out.txt")), title + c.text) << c.name << " " << c.input;
  }
}

// Calls run_pca in-process rather than through dlopen, so messages go to the handler the host sets
// instead of being checked on stderr.
TEST(EngineFrame, InProcessMessagesGoThroughTheHostHandlerAndAreRecorded) {
  // Static, so the captureless lambda below can reach it. It is cleared in case the test body runs
  // more than once.
  static std::vector<std::string> shown;
  shown.clear();
  // Earlier calls in the process may have recorded messages. Clearing them lets the count of one
  // below refer to this call alone.
  kv::engine::ClearRecordedMessages();
  kv::engine::SetMessageHandler([](const char* text) { shown.push_back(text); });
  ScratchDir dir;
  EXPECT_EQ(kv::engine::run_pca(dir.File("absent.DAT").c_str(), dir.File("out.txt").c_str()), -1);
  // The handler is removed before the checks so that later in-process calls do not push into
  // shown.
  kv::engine::SetMessageHandler(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  // In-process the message has no trailing line break, unlike the stderr text the dlopen tests
  // expect.
  EXPECT_EQ(shown[0], "Unable To Open Input File: " + dir.File("absent.DAT"));
  ASSERT_EQ(kv::engine::RecordedMessages().size(), 1u);
  // The record keeps the same text the handler was given.
  EXPECT_EQ(kv::engine::RecordedMessages()[0], shown[0]);
}

}  // namespace
