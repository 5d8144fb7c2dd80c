// korvex installed where its user cannot write: a workbook is imported, a chart drawn and a page printed,
// and the program folder holds afterwards exactly what it held before. The work files (the filled chart
// workbook) lie in the process's own work folder, the printout in the user's PDF folder.
// As root the run drops to the unprivileged user in a child of its own, as root may write anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "data/transfer/import.h"
#include "platform/ole/xl_server.h"
#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "results/charts/xl_builders.h"
#include "results/printer.h"
#include "results/result_print.h"
#include "stats/core/chart_seam.h"
#include "tests/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
namespace cs = kv::stats;

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(fs::relative(e.path(), dir).string());
  return out;
}

// The run in the child: a word on each failure to stderr, the exit code the number of failures.
int ImportChartAndPrint(const fs::path& user, const std::string& charts) {
  int failures = 0;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "read-only install: %s\n", what.c_str());
    ++failures;
  };
  const std::string work = kv::sys::WorkFolder();
  if (work.empty() || work.rfind(user.string(), 0) != 0) fail("work folder " + work + " is not the user's own");
  kv::ole::xl::RegisterSpreadsheetServer(true);
  kv::ole::xl::SetSpreadsheetViewer("none");
  kv::charts::SETCHARTFOLDERS(charts, "");
  std::string book;
  {
    kv::ole::TOleAuto excel = kv::charts::ISEXCEL();
    try {
      book = kv::charts::XLCHARTBUILD(excel, "XL_BAR1",
                                      {cs::CHARTTEXTS({"SEX"}), cs::CHARTLIST({cs::CHARTTEXTS({"M", "F"})}),
                                       cs::CHARTLIST({cs::CHARTNUMS({3, 5})})});
    } catch (const std::exception& e) {
      fail(std::string("chart: ") + e.what());
    }
  }
  if (book.empty() || fs::path(book).parent_path() != fs::path(work)) fail("chart workbook " + book + " not in " + work);
  // The chart's workbook is a workbook like any: imported into the user's data folder.
  const kv::data::TImportResult r = kv::data::EXCEL2DBF(book, (user / "data" / "IMP.DBF").string(), 1);
  if (!r.ok) fail("import: " + kv::sys::Cp949ToUtf8(r.cMessage) + " (" + r.cDetail + ")");
  // The sheet's rows reach the import without a text in between: none in the work folder either.
  if (fs::exists(fs::path(work) / "_tmp_.txt")) fail("the import wrote the sheet's text into the work folder");
  // A page printed to the PDF printer.
  kv::print::ResetPrintSetup();
  kv::print::PrintSetup().cPrinter = kv::print::kPdfPrinter;
  kv::results::PPrinter device = kv::results::PRINTBEGIN("Page", false, false, std::string(kv::print::kPdfPrinter));
  const std::string why = kv::results::PR_REPORT({"Statistical Result", "", "  mean  4.00"}, kv::results::kToPrinter, "", device);
  if (!why.empty() || device->lFailed) fail("print: " + why);
  device.reset();
  const std::string pdf = kv::print::LastPrintedFile();
  if (pdf.empty() || pdf.rfind((user / "pdf").string(), 0) != 0) fail("printout " + pdf + " not in the PDF folder");
  kv::sys::RemoveWorkFolder();
  return failures;
}

TEST(ReadOnlyInstall, ImportChartAndPrintWriteNothingIntoTheProgramFolder) {
  kv::test::TReachableFolder reach;
  const fs::path root = fs::path(reach.Path()) / "read-only-install";
  const fs::path prog = root / "prog", user = root / "user";
  const std::string charts = reach.Programs() + "/Chart";
  for (const fs::path& d : {prog, user / "data", user / "pdf", user / "tmp"}) fs::create_directories(d);
  std::ofstream(prog / "korvex.ini") << "[Printer]\r\nFolder=" << (user / "pdf").string() << "\r\n";
  const std::set<std::string> before = Listing(prog);
  const bool asRoot = ::geteuid() == 0;
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  if (asRoot) {
    for (const auto& e : fs::recursive_directory_iterator(user)) ASSERT_EQ(::chown(e.path().c_str(), kv::test::kNobody, kv::test::kNoGroup), 0);
    ASSERT_EQ(::chown(user.c_str(), kv::test::kNobody, kv::test::kNoGroup), 0);
  }
  // The program folder: readable, not writable (by anyone but root, who is left behind below).
  fs::permissions(prog / "korvex.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(prog, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!kv::test::DropRoot()) ::_exit(100);
    ::setenv(kv::sys::kHomeVariable, prog.c_str(), 1);
    ::setenv("HOME", user.c_str(), 1);
    ::setenv("TMPDIR", (user / "tmp").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    if (::chdir(user.c_str()) != 0) ::_exit(101);
    ::_exit(ImportChartAndPrint(user, charts));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::permissions(prog, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 100) << "the privileges could not be dropped";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the messages above";
  EXPECT_EQ(Listing(prog), before);
  EXPECT_EQ(Listing(user / "pdf").size(), 1u);
  EXPECT_TRUE(fs::exists(user / "data" / "IMP.DBF"));
  if (asRoot) fs::remove_all(root);
}

}  // namespace
