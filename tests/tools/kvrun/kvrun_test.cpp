// kvrun's command line: the page on standard output, the message boxes on standard error, and the exit
// codes (0 a page, 3 no page, 2 bad arguments). Each case runs the program on a table built here.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pdf_border.h"
#include "platform/sys/cp949.h"
#include "platform/sys/instances.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"
#include "tests/ordinary_user.h"
#include "tests/running_copy.h"

namespace {

namespace fs = std::filesystem;
namespace xb = kv::xbase;

struct TResult {
  int code = -1;
  std::string out, err;
};

class KvrunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where an ordinary user reaches it too: one case runs as that user.
    dir_ = fs::path(reach_.Path()) / "kvrun";
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    // X N(8,2): 1 2 0 4 8 (0 missing); G C(4): a a b b 한; Z N(8,2): 5 0 0 0 0 (one value)
    const std::string path = (dir_ / "T.DBF").string();
    std::vector<xb::TFieldDesc> f(3);
    f[0].name = "X", f[0].type = 'N', f[0].len = 8, f[0].dec = 2;
    f[1].name = "G", f[1].type = 'C', f[1].len = 4;
    f[2].name = "Z", f[2].type = 'N', f[2].len = 8, f[2].dec = 2;
    xb::TDbfTable::Create(path, f, xb::MemoKind::None);
    xb::TWorkAreas areas;
    areas.Use(path, "T", false, false);
    xb::TWorkArea& a = *areas.Current();
    const double x[] = {1, 2, 0, 4, 8};
    const char* g[] = {"a", "a", "b", "b", "한"};
    for (int i = 0; i < 5; ++i) {
      a.AppendBlank();
      a.FieldPut(1, xb::Value::Num(x[i], 2));
      a.FieldPut(2, xb::Value::Char(kv::sys::Utf8ToCp949(g[i])));
      a.FieldPut(3, xb::Value::Num(i == 0 ? 5 : 0, 2));
    }
    areas.CloseAll();
  }
  void TearDown() override { fs::remove_all(dir_); }

  TResult Run(const std::vector<std::string>& args, const std::string& program = std::string(KV_BIN_DIR) + "/kvrun") {
    std::string cmd = "cd '" + dir_.string() + "' && " + env_ + " KORVEX_HOME='" + (dir_ / "home").string() + "' '" +
                      program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " 2>'" + (dir_ / "err.txt").string() + "'";
    TResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(dir_ / "err.txt");
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
  }

  kv::test::TReachableFolder reach_;
  fs::path dir_;
  std::string env_;  // variables set for the run ("NAME='value' ...")
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The words of a text, blanks collapsed: pdftotext may space a line differently.
std::string Words(const std::string& s) {
  std::istringstream in(s);
  std::string w, out;
  while (in >> w) out += (out.empty() ? "" : " ") + w;
  return out;
}

// --print prints the page as the result window's Print does: each sheet carries the date and time, the
// title, the page's first line as the column title, and its page number at the foot; the page's other lines
// follow one another over the sheets in order; nothing is left in the spool.
TEST_F(KvrunTest, PrintPutsEveryLineOfThePageOnTheSheetsInOrder) {
  // C C(6): 140 distinct values, so the frequency page runs over more than one sheet.
  const std::string path = (dir_ / "F.DBF").string();
  std::vector<xb::TFieldDesc> f(1);
  f[0].name = "C", f[0].type = 'C', f[0].len = 6;
  xb::TDbfTable::Create(path, f, xb::MemoKind::None);
  {
    xb::TWorkAreas areas;
    areas.Use(path, "F", false, false);
    xb::TWorkArea& a = *areas.Current();
    for (int i = 0; i < 140; ++i) {
      a.AppendBlank();
      a.FieldPut(1, xb::Value::Char("v" + std::to_string(1000 + i)));
    }
    areas.CloseAll();
  }
  fs::create_directories(dir_ / "user");
  fs::create_directories(dir_ / "spool");
  env_ = "HOME='" + (dir_ / "user").string() + "' TEMP='" + (dir_ / "spool").string() + "'";
  const fs::path pdf = dir_ / "out" / "page.pdf";
  fs::create_directories(pdf.parent_path());
  const TResult r = Run({"--table", "F.DBF", "--key", "Freq", "--vars", "C", "--print", pdf.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(fs::exists(pdf)) << r.err;
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf.string() + "' '" + (dir_ / "page.txt").string() + "'").c_str()), 0);
  std::vector<std::string> sheets;
  {
    std::string text = Slurp(dir_ / "page.txt"), sheet;
    for (char c : text) {
      if (c == '\f') sheets.push_back(sheet), sheet.clear();
      else sheet += c;
    }
    if (!Words(sheet).empty()) sheets.push_back(sheet);
  }
  ASSERT_GT(sheets.size(), 1u) << "the page fits one sheet: no page break was tried";
  // Every word inside the PDF printer's 10 mm border.
  EXPECT_EQ(kvtest::WordsInBorder(pdf.string(), (dir_ / "page.html").string()), std::vector<std::string>{});

  std::vector<std::string> lines;
  {
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  ASSERT_GT(lines.size(), 2u);
  const std::string heading = Words(lines[0]);
  std::size_t next = 1;  // the page's next line to find
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1));
    std::istringstream in(sheets[s]);
    std::vector<std::string> got;
    for (std::string l; std::getline(in, l);)
      if (!Words(l).empty()) got.push_back(Words(l));
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0].rfind("Date: ", 0), 0u) << got[0];
    EXPECT_EQ(got[1].rfind("Time: ", 0), 0u) << got[1];
    EXPECT_EQ(got[2], "Statistical Result");
    EXPECT_EQ(got[3], heading);
    EXPECT_EQ(got.back(), "Page: " + std::to_string(s + 1));
    for (std::size_t i = 4; i + 1 < got.size(); ++i) {
      while (next < lines.size() && Words(lines[next]).empty()) ++next;
      ASSERT_LT(next, lines.size()) << "more on the sheet than on the page: " << got[i];
      EXPECT_EQ(got[i], Words(lines[next])) << "line " << next + 1;
      ++next;
    }
  }
  while (next < lines.size() && Words(lines[next]).empty()) ++next;
  EXPECT_EQ(next, lines.size()) << "not printed from line " << next + 1;
  EXPECT_TRUE(fs::is_empty(dir_ / "spool"));
  EXPECT_TRUE(fs::is_empty(dir_ / "user"));
}

// A print that cannot be made says why (in UTF-8 in either language), keeps the page on standard output and
// leaves no file anywhere else: no spool files, no PDF kept in the user's folders, and no word of one.
TEST_F(KvrunTest, PrintIntoAFolderThatCannotBeWrittenSaysSo) {
  fs::create_directories(dir_ / "user");
  fs::create_directories(dir_ / "spool");
  env_ = "HOME='" + (dir_ / "user").string() + "' TEMP='" + (dir_ / "spool").string() + "'";
  // No folder can be made beneath a file, nor under /proc (whoever runs this).
  for (const fs::path& target : {dir_ / "T.DBF" / "p.pdf", fs::path("/proc/kvrun-no-such-folder/p.pdf")})
    for (const char* lang : {"2", "1"}) {
      SCOPED_TRACE(target.string() + " --lang " + lang);
      const TResult r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--lang", lang, "--print", target.string()});
      EXPECT_EQ(r.code, 4) << r.err;
      EXPECT_NE(r.err.find("kvrun: the page was not printed into "), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("kept"), std::string::npos) << "nothing is kept: " << r.err;
      EXPECT_EQ(kv::sys::Cp949ToUtf8(kv::sys::Utf8ToCp949(r.err)), r.err) << "not UTF-8: " << r.err;
      EXPECT_TRUE(fs::is_empty(dir_ / "spool"));
      for (const auto& e : fs::recursive_directory_iterator(dir_ / "user"))
        EXPECT_FALSE(e.is_regular_file()) << "left behind: " << e.path();
    }
}

// A folder that is not there yet is made for the file, as --charts makes its own.
TEST_F(KvrunTest, PrintIntoAFolderNotYetMadeMakesIt) {
  fs::create_directories(dir_ / "user");
  fs::create_directories(dir_ / "spool");
  env_ = "HOME='" + (dir_ / "user").string() + "' TEMP='" + (dir_ / "spool").string() + "'";
  const TResult r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--print", "new/out/p.pdf"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "new" / "out" / "p.pdf")) << r.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "user"));
}

// A relative name is taken from the caller's folder, as the table's is.
TEST_F(KvrunTest, PrintIntoARelativeNameWritesInTheCallersFolder) {
  fs::create_directories(dir_ / "user");
  fs::create_directories(dir_ / "spool");
  fs::create_directories(dir_ / "out");
  env_ = "HOME='" + (dir_ / "user").string() + "' TEMP='" + (dir_ / "spool").string() + "'";
  const TResult r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--print", "out/p.pdf"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "p.pdf")) << r.err;
}

TEST_F(KvrunTest, PageOnStandardOutput) {
  const TResult r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "X"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("                          Descriptive Statistics\n"), std::string::npos);
  EXPECT_NE(r.out.find("Field : X                              Number                     4\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
  // Nothing is left behind but the run's cumulative result file.
  for (const auto& e : fs::directory_iterator(dir_ / "home")) EXPECT_EQ(e.path().filename(), "_tmp_prn.OUT");
  EXPECT_FALSE(fs::exists(dir_ / "_TMP____.$$$"));
}

// A table the user may only read (mode 444 in a folder of mode 555), run by an ordinary user (root reads and
// writes anyway, so the run gives up its groups, group and user first): its page comes as from any table.
TEST_F(KvrunTest, ATableTheUserMayOnlyReadIsAnalysed) {
  fs::create_directories(dir_ / "ro");
  fs::copy_file(dir_ / "T.DBF", dir_ / "ro" / "T.DBF");
  ::chmod((dir_ / "ro" / "T.DBF").c_str(), 0444);
  ::chmod((dir_ / "ro").c_str(), 0555);
  ::chmod(dir_.c_str(), 0777);
  ::chmod((dir_ / "home").c_str(), 0777);
  const std::string kvrun = reach_.Programs() + "/kvrun";
  const std::optional<std::string> said = kv::test::AsOrdinaryUser([&] {
    const TResult r = Run({"--table", (dir_ / "ro" / "T.DBF").string(), "--key", "Desc2", "--vars", "X"}, kvrun);
    return std::to_string(r.code) + "|" + r.err + "|" + r.out;
  });
  ::chmod((dir_ / "ro").c_str(), 0755);
  if (!said) GTEST_SKIP() << "could not become an ordinary user";
  EXPECT_EQ(said->substr(0, 3), "0||") << *said;
  EXPECT_NE(said->find("Field : X                              Number                     4\n"), std::string::npos) << *said;
}

// A test that asks the companion program for normality leaves none of its exchange files behind.
TEST_F(KvrunTest, CompanionExchangeFilesSwept) {
  // Y N(8,2): 1 2 3 5 | 4 8 7 9 in groups a | b: four values each, so each group's normality is tested.
  const std::string path = (dir_ / "N.DBF").string();
  std::vector<xb::TFieldDesc> f(2);
  f[0].name = "Y", f[0].type = 'N', f[0].len = 8, f[0].dec = 2;
  f[1].name = "G", f[1].type = 'C', f[1].len = 4;
  xb::TDbfTable::Create(path, f, xb::MemoKind::None);
  {
    xb::TWorkAreas areas;
    areas.Use(path, "N", false, false);
    xb::TWorkArea& a = *areas.Current();
    const double y[] = {1, 2, 3, 5, 4, 8, 7, 9};
    for (int i = 0; i < 8; ++i) {
      a.AppendBlank();
      a.FieldPut(1, xb::Value::Num(y[i], 2));
      a.FieldPut(2, xb::Value::Char(i < 4 ? "a" : "b"));
    }
    areas.CloseAll();
  }
  const TResult r = Run({"--table", "N.DBF", "--key", "Two t", "--vars", "Y,G", "--answer", "a b"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Shapiro-Wilk W = 0.9271"), std::string::npos) << r.out;  // R: shapiro.test(c(4,8,7,9))
  for (const auto& e : fs::directory_iterator(dir_ / "home")) ADD_FAILURE() << "left behind: " << e.path();
}

// A run beside a korvex working in the same program folder leaves that korvex's result log and work
// files alone; once that korvex has been killed, the next run's sweep takes them.
TEST_F(KvrunTest, RunBesideARunningKorvexKeepsItsWorkFiles) {
  const std::vector<std::string> work = {"_tmp_log.LOG", "_tmp_log.FPT", "_tmp_log.CDX", "_tmp_.txt"};
  for (const std::string& f : work) std::ofstream(dir_ / "home" / f) << "korvex's " << f;
  kvtest::TRunningCopy korvex([&] {
    return kv::sys::ClaimFolder((dir_ / "home").string());
  });
  ASSERT_TRUE(korvex.Started());
  const pid_t korvexPid = korvex.Pid();

  TResult r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "X"});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const std::string& f : work) {
    std::ifstream in(dir_ / "home" / f);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "korvex's " + f);
  }

  korvex.Kill();
  r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "X"});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const std::string& f : work) EXPECT_FALSE(fs::exists(dir_ / "home" / f)) << f;
  EXPECT_FALSE(fs::exists(dir_ / "home" / (".kvlive-" + std::to_string(korvexPid))));
}

TEST_F(KvrunTest, KoreanPageAndGroupAnswerInUtf8) {
  const TResult r = Run({"--table", "T.DBF", "--key", "CI-Group", "--vars", "X,G", "--answer", "a 한", "--lang", "1"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("신 뢰 구 간"), std::string::npos);
  EXPECT_NE(r.out.find("변 수 명: X,  G = a\n"), std::string::npos);
  // The group 한 has one value: refused in its own box, titled with the unit.
  EXPECT_EQ(r.err, "X,  G = 한: 표본크기가 너무 작습니다!\n");
}

// A table in a folder and under a name in Korean letters runs as any other (the command line is UTF-8).
TEST_F(KvrunTest, TableWithKoreanNameRuns) {
  fs::create_directories(dir_ / "자료");
  fs::copy_file(dir_ / "T.DBF", dir_ / "자료" / "표본.DBF");
  const TResult r = Run({"--table", "자료/표본.DBF", "--key", "Desc2", "--vars", "X"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("X"), std::string::npos);
}

// --charts keeps each chart workbook and a picture of each of its charts: a t test's error bars, labelled
// in Korean.
TEST_F(KvrunTest, ChartsFolderKeepsTheWorkbookAndItsPicture) {
  const std::string path = (dir_ / "C.DBF").string();
  std::vector<xb::TFieldDesc> f(2);
  f[0].name = "Y", f[0].type = 'N', f[0].len = 8, f[0].dec = 2;
  f[1].name = "G", f[1].type = 'C', f[1].len = 4;
  xb::TDbfTable::Create(path, f, xb::MemoKind::None);
  {
    xb::TWorkAreas areas;
    areas.Use(path, "C", false, false);
    xb::TWorkArea& a = *areas.Current();
    const double y[] = {1, 2, 3, 5, 4, 8, 7, 9};
    for (int i = 0; i < 8; ++i) {
      a.AppendBlank();
      a.FieldPut(1, xb::Value::Num(y[i], 2));
      a.FieldPut(2, xb::Value::Char(kv::sys::Utf8ToCp949(i < 4 ? "가" : "나")));
    }
    areas.CloseAll();
  }
  const TResult r = Run({"--table", "C.DBF", "--key", "Two t", "--vars", "Y,G", "--charts", "charts"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "charts" / "_tmp_001.xlsx"));
  ASSERT_TRUE(fs::exists(dir_ / "charts" / "_tmp_001-1.png"));
  EXPECT_GT(fs::file_size(dir_ / "charts" / "_tmp_001-1.png"), 2000u);
}

// The chart wizard's face: the data of the fields chosen (R: tapply(X, G, mean) with 0 missing gives
// a 1.5, b 4, 한 8), and with --charts each set's chart as the chart control keeps it; a choice that cannot
// be drawn ends with its message and no page.
TEST_F(KvrunTest, ChartWizardPrintsItsDataAndKeepsTheChart) {
  TResult r = Run({"--table", "T.DBF", "--key", "GRAPHICS", "--vars", "X,G", "--answer", "2", "--charts", "charts"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Korvex Chart: type 3\nlabels: a b 한\ndata: 1.50 4.00 8.00\n");
  const std::string gsp = Slurp(dir_ / "charts" / "graphics-1.gsp");
  EXPECT_EQ(gsp.rfind("[Graph]\r\n", 0), 0u);
  EXPECT_NE(gsp.find("\r\nGraphData=         1.50~         4.00~         8.00\r\n\r\n"), std::string::npos) << gsp;
  EXPECT_NE(gsp.find("\r\nLabelText=a~b~" + kv::sys::Utf8ToCp949("한") + "\r\n"), std::string::npos) << gsp;
  ASSERT_TRUE(fs::exists(dir_ / "charts" / "graphics-1.png"));
  EXPECT_GT(fs::file_size(dir_ / "charts" / "graphics-1.png"), 2000u);

  r = Run({"--table", "T.DBF", "--key", "GRAPHICS", "--vars", "Z,X"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Statistical Error: Sample number is too small!\n");
}

TEST_F(KvrunTest, RunWithoutPageEndsWithThree) {
  TResult r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "Z"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Z: Sample number is too small!\n");
  // A calculator after its zero alert shows nothing: no page.
  r = Run({"--table", "T.DBF", "--key", "Sample Corr", "--vars", "", "--answer", "2 0.05 0.2 0 0"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Statistical Error: Zero divided error occurred!\n");
}

// The calculators answer from --answer as their dialogs do: the tables and the three calculators that
// answer inside their dialog print their texts one a line, the comparison calculators their page.
TEST_F(KvrunTest, CalculatorsPrintWhatTheirDialogsShow) {
  const std::string end = "\n\n\n";  // every page closes with three blank lines
  struct Case {
    const char* key;
    const char* answer;  // nullptr: the dialog as it opens
    std::string out;     // the whole output, or a line it holds (lPart)
    bool lPart = false;
  };
  const Case cases[] = {
      {"N-Table", "1.96", "0.0500\n" + end},        // R: 2 * pnorm(-1.96) = 0.04999579
      {"T-Table", "2.5 10", "0.0314\n" + end},      // R: 2 * pt(-2.5, 10) = 0.03144684
      {"F-Table", "3.2 2 20", "0.0623\n" + end},    // R: pf(3.2, 2, 20, lower.tail = FALSE) = 0.06226739
      {"X-Table", "5.99 2", "0.0500\n" + end},      // R: pchisq(5.99, 2, lower.tail = FALSE) = 0.05003663
      {"N-Table", nullptr, "1.0000\n" + end},       // z = 0, as the dialog opens
      // R: z <- qnorm(.975) + qnorm(.8); (z / atanh(.3))^2 + 3 = 84.92781 -> 85
      {"Sample Corr", "2 0.05 0.2 0.3 0", "85.00\n" + end},
      // R: th <- log(.7) / log(.5); z^2 * ((1 + th) / (1 - th))^2 / (.5 + .3) = 95.5104 -> 96 a group
      {"Sample LogRank", "2 0.05 0.2 0.5 0.7 1 0", "96\n96\n192\n" + end},
      // R: (qnorm(.975) * sqrt(.8 * .2) + qnorm(.8) * sqrt(.9 * .1))^2 / .1^2 = 107.4274 -> 108; 108 / .1
      {"Sample Dx", "2 0.05 0.2 0.8 0.9 0.1 1", "108\n1080\n         0.100000\n" + end},
      // The sizes line: total, treatment, control, drop-out.
      // R: 2 * z^2 * 10^2 / 5^2 = 62.79104 -> 63 a group
      {"Sample Mean Two", "2 0.05 0.2 5 10 1 1 0 0", "\n    126               63             63           0.00\n", true},
      // R: z^2 * 10^2 / 5^2 = 31.39552 -> 32
      {"Sample Mean Pair", "2 0.05 0.2 5 10 1 0 0", "\n     32               32             32           0.00\n", true},
      // R: power.prop.test(p1 = .4, p2 = .6, power = .8)$n = 96.92364 -> 97 a group
      {"Sample Percent", "2 0.05 0.2 40 60 1 1 0 0", "\n    194               97             97           0.00\n", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--table", "T.DBF", "--key", c.key, "--vars", ""};
    if (c.answer) args.insert(args.end(), {"--answer", c.answer});
    const TResult r = Run(args);
    SCOPED_TRACE(std::string(c.key) + " " + (c.answer ? c.answer : "(as it opens)"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    if (c.lPart) EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    else EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(KvrunTest, MissingCodeOption) {
  // With code 8 the 0 counts and the 8 does not: 1 2 0 4.
  const TResult r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--mis", "8"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Maximum                    4.0000"), std::string::npos);
}

// A refused selection is a message box like any other and ends without a page; whatever ran, the table
// file is byte for byte what it was.
TEST_F(KvrunTest, RefusedSelectionAndUntouchedTable) {
  const auto bytes = [&] {
    std::ifstream in(dir_ / "T.DBF", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string before = bytes();
  TResult r = Run({"--table", "T.DBF", "--key", "Two t", "--vars", "G,G"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Statistical Variables: Select two different variables.\n");
  r = Run({"--table", "T.DBF", "--key", "Desc2", "--vars", "G", "--lang", "1"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "G: 필드 형태가 틀립니다.\n");
  r = Run({"--table", "T.DBF", "--key", "Med-Group", "--vars", "X,G", "--answer", "a b"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(bytes(), before);
}

TEST_F(KvrunTest, BadArgumentsEndWithTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {"--key", "Desc2", "--vars", "X"},
      {"--table", "NONE.DBF", "--key", "Desc2", "--vars", "X"},
      {"--table", "T.DBF", "--key", "desc2", "--vars", "X"},
      {"--table", "T.DBF", "--key", "Desc2", "--vars", "NOSUCH"},
      {"--table", "T.DBF", "--key", "Desc2"},
      {"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--lang", "3"},
      {"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--mis", "abc"},
      {"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--extra", "1"},
  };
  for (const auto& args : bad) {
    const TResult r = Run(args);
    EXPECT_EQ(r.code, 2) << args[1];
    EXPECT_NE(r.err.find("usage: kvrun"), std::string::npos);
  }
}

// The program runs a key without the window system and the drawing libraries; the chart wizard, --print and
// --charts come from its module, and without the module they say so, write nothing and end with 5.
TEST_F(KvrunTest, WithoutItsModuleAKeyRunsAndWhatDrawsSaysSoAndFails) {
  fs::create_directories(dir_ / "alone");
  const std::string alone = (dir_ / "alone" / "kvrun").string();
  fs::copy_file(std::string(KV_BIN_DIR) + "/kvrun", alone);
  const std::vector<std::string> desc = {"--table", "T.DBF", "--key", "Desc2", "--vars", "X"};
  const TResult page = Run(desc, alone);
  EXPECT_EQ(page.code, 0) << page.err;
  EXPECT_EQ(page.out, Run(desc).out);
  const std::vector<std::string> drawing[] = {
      {"--table", "T.DBF", "--key", "Desc2", "--vars", "X", "--print", "p.pdf"},
      {"--table", "T.DBF", "--key", "Two t", "--vars", "X,G", "--answer", "a b", "--charts", "charts"},
      {"--table", "T.DBF", "--key", "GRAPHICS", "--vars", "X,G"},
  };
  for (const std::vector<std::string>& args : drawing) {
    SCOPED_TRACE(args[3]);
    const TResult r = Run(args, alone);
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("kvrun: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("cannot run: its module " + (dir_ / "alone").string() + "/libkvrunmore.so did not load"),
              std::string::npos)
        << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "p.pdf"));
  EXPECT_FALSE(fs::exists(dir_ / "charts"));
}

// What keeps the program free of the window stack: none of its symbols are window, drawing or printing
// code, and it loads none of the drawing libraries.
TEST_F(KvrunTest, TheProgramLinksNoWindowCodeNorDrawingLibraries) {
  const std::string kvrun = std::string(KV_BIN_DIR) + "/kvrun";
  auto shell = [](const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return ::pclose(p) == 0;
  };
  std::string symbols, libraries;
  if (!shell("nm -C '" + kvrun + "' 2>/dev/null", symbols) || symbols.empty()) GTEST_SKIP() << "no nm";
  if (!shell("ldd '" + kvrun + "' 2>/dev/null", libraries)) GTEST_SKIP() << "no ldd";
  ASSERT_NE(symbols.find("kv::shell::STATON"), std::string::npos);  // nm did read the program
  for (const char* ns : {"kv::win::", "kv::gdi::", "kv::print::", "kv::classes::", "kv::controls::", "kv::results::"})
    EXPECT_EQ(symbols.find(ns), std::string::npos) << ns;
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* lib : {"pango", "cairo", "hangul", "gtk", "libX11", "cups"})
    EXPECT_EQ(libraries.find(lib), std::string::npos) << lib << "\n" << libraries;
}

TEST_F(KvrunTest, HelpExplainsTheOptionsAndEachKey) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // what the help holds
  } cases[] = {
      {{"--help"}, {"usage: kvrun --table FILE.DBF --key KEY", "  --answer  the dialog's other entries"}},
      {{"--help", "Two t"}, {"Two t\n", "  --vars    numeric field, group field\n", "  --answer  the two group values"}},
      {{"--help", "One z"}, {"  --answer  the hypothesised mean, the known standard deviation\n"}},
      {{"--help", "One Way 2"}, {"  --answer  the group values to use, three or more (the dialog starts with none chosen"}},
      {{"--help", "DXT"}, {"  --vars    \"\"\n", "  --answer  a b c d\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const TResult r = Run(c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const TResult bad = Run({"--help", "No Such Key"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("kvrun: unknown key No Such Key\n"), std::string::npos) << bad.err;
}

}  // namespace
