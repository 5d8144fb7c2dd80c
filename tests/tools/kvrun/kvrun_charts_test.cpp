// The chart each procedure draws after its page, as a person with the spreadsheet sees it: kvrun runs the
// procedure with --charts, and the workbook it leaves is read back with openpyxl (an independent reader):
// the chart's kind and its series, and for the one-way analysis of variance the charted numbers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"

namespace {

namespace fs = std::filesystem;
namespace xb = kv::xbase;

const char* kPython = "/usr/bin/python3";

std::string Capture(const std::string& cmd, int* pCode = nullptr) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (pCode) *pCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class KvrunChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_kvrun_charts_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    // 60 records, i = 0..59 (none 0, the missing-value code): G the groups a, b, c in turn;
    // Y = (7 i mod 13) + 2 (i mod 3) + 1;
    // Z = (5 i mod 11) + 3; W = (3 i mod 7) + 2; H p, q in turn; V = (i mod 5) + 1 in the first 50
    // records, missing after them.
    const std::string path = (dir_ / "T.DBF").string();
    std::vector<xb::TFieldDesc> f(6);
    f[0].name = "Y", f[0].type = 'N', f[0].len = 8, f[0].dec = 2;
    f[1].name = "Z", f[1].type = 'N', f[1].len = 8, f[1].dec = 2;
    f[2].name = "G", f[2].type = 'C', f[2].len = 4;
    f[3].name = "H", f[3].type = 'C', f[3].len = 4;
    f[4].name = "W", f[4].type = 'N', f[4].len = 8, f[4].dec = 2;
    f[5].name = "V", f[5].type = 'N', f[5].len = 8, f[5].dec = 2;
    xb::TDbfTable::Create(path, f, xb::MemoKind::None);
    xb::TWorkAreas areas;
    areas.Use(path, "T", false, false);
    xb::TWorkArea& a = *areas.Current();
    const char* groups[] = {"a", "b", "c"};
    for (int i = 0; i < 60; ++i) {
      a.AppendBlank();
      a.FieldPut(1, xb::Value::Num((7 * i) % 13 + 2 * (i % 3) + 1, 2));
      a.FieldPut(2, xb::Value::Num((5 * i) % 11 + 3, 2));
      a.FieldPut(3, xb::Value::Char(groups[i % 3]));
      a.FieldPut(4, xb::Value::Char(i % 2 == 0 ? "p" : "q"));
      a.FieldPut(5, xb::Value::Num((3 * i) % 7 + 2, 2));
      a.FieldPut(6, xb::Value::Num(i < 50 ? i % 5 + 1 : 0, 2));
    }
    areas.CloseAll();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs one key with --charts into its own folder; answers the reader's lines for the workbooks left
  // there, in the order they were made ("" when none).
  std::string RunAndRead(const std::string& key, const std::string& vars, const std::string& answer,
                         const std::string& folder, std::string* pErr) {
    std::string cmd = "cd '" + dir_.string() + "' && KORVEX_HOME='" + (dir_ / "home").string() + "' '" +
                      std::string(KV_BIN_DIR) + "/kvrun' --table T.DBF --key '" + key + "' --vars '" + vars + "'";
    if (!answer.empty()) cmd += " --answer '" + answer + "'";
    cmd += " --lang 2 --charts '" + folder + "' </dev/null >/dev/null 2>'" + (dir_ / "err.txt").string() + "'";
    int code = -1;
    Capture(cmd, &code);
    std::ifstream e(dir_ / "err.txt");
    std::stringstream ss;
    ss << e.rdbuf();
    *pErr = "exit " + std::to_string(code) + ": " + ss.str();
    std::vector<std::string> books;
    if (fs::exists(dir_ / folder)) {
      for (const auto& d : fs::directory_iterator(dir_ / folder)) {
        if (d.path().extension() == ".xlsx") books.push_back(d.path().string());
      }
    }
    std::sort(books.begin(), books.end());
    if (books.empty()) return "";
    std::string read = std::string(kPython) + " '" + KV_SOURCE_DIR + "/tests/results/charts/read_charts.py'";
    for (const std::string& b : books) read += " '" + b + "'";
    std::string out;
    std::istringstream in(Capture(read + " 2>&1"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("== ", 0) != 0) out += line + "\n";
    }
    return out;
  }

  fs::path dir_;
};

// Each line's first words: "chart KIND" or "series".
std::vector<std::string> Shape(const std::string& read) {
  std::vector<std::string> out;
  std::istringstream in(read);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string a, b;
    words >> a >> b;
    out.push_back(a == "chart" ? a + " " + b : a);
  }
  return out;
}

std::vector<std::string> ChartOf(const std::string& kind, int nSeries) {
  std::vector<std::string> v{"chart " + kind};
  v.insert(v.end(), static_cast<size_t>(nSeries), "series");
  return v;
}

// Every procedure draws its chart after its page: the kind the builder's template holds, with a series
// for each thing the procedure charts.
TEST_F(KvrunChartsTest, EachProcedureLeavesItsChart) {
  if (!fs::exists(kPython)) GTEST_SKIP() << "no python3";
  struct Case {
    const char* key;
    const char* vars;
    const char* answer;
    std::vector<std::string> shape;  // the reader's lines, by their first words
  };
  const std::vector<Case> cases = {
      // error bars of each group's or variable's mean
      {"One Way 2", "Y,G", "a b c", ChartOf("LineChart", 1)},
      {"One Way 1", "Y,Z,W", "", ChartOf("LineChart", 1)},
      {"Two Way 0", "Y,Z,W", "", ChartOf("LineChart", 1)},
      {"One t", "Y", "5", ChartOf("LineChart", 1)},
      // more than 50 pairs: the means with their intervals; up to 50, a line per pair; the trend of the
      // values in record order
      {"Two WXS", "Y,Z", "", ChartOf("LineChart", 1)},
      {"Two WXS", "Y,V", "", ChartOf("LineChart", 50)},
      {"Cox Stuart", "Y", "", ChartOf("ScatterChart", 1)},
      // box plots of two samples and of each unit
      {"Two MW", "Y,H", "p q", ChartOf("StockChart", 5)},
      {"Desc-Num", "Y,Z", "", ChartOf("StockChart", 5)},
      {"Med-Group", "Y,G", "a b c", ChartOf("StockChart", 5)},
      // means with SDs or 95 % half-widths
      {"Desc2", "Y,Z", "", ChartOf("LineChart", 1)},
      {"CI-Num", "Y,Z", "", ChartOf("LineChart", 1)},
      {"GroupDesc", "Y", "G", ChartOf("LineChart", 1)},
      {"GroupDesc", "Y,Z", "G", ChartOf("BarChart", 2)},
      {"GroupDes2", "Y,G,H", "", ChartOf("BarChart", 3)},
      // the counts of a cross table
      {"Chi-Square", "G,H", "", ChartOf("BarChart", 3)},
      // already drawn before: a t test's error bars, a rank test's box plots
      {"Two t", "Y,H", "p q", ChartOf("LineChart", 1)},
      {"KW 2", "Y,G", "a b c", ChartOf("StockChart", 5)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::string err;
    const std::string read = RunAndRead(c.key, c.vars, c.answer, "charts" + std::to_string(i), &err);
    EXPECT_EQ(Shape(read), c.shape) << c.key << " " << c.vars << "\n" << read << err;
  }
}

// The one-way analysis of variance charts each group's mean with t(0.975, n - 1) x SE, both rounded to 2.
// R: i <- 0:59; g <- c("a","b","c")[i %% 3 + 1]; y <- (i*7) %% 13 + 2*(i %% 3) + 1; n <- tapply(y, g, length)
//    round(tapply(y, g, mean), 2)                                  -> 6.80 8.65 11.15
//    round(qt(0.975, n - 1) * tapply(y, g, sd) / sqrt(n), 2)       -> 1.83 1.74 1.82
TEST_F(KvrunChartsTest, OneWayAnovaChartsMeansWithTheirHalfWidths) {
  if (!fs::exists(kPython)) GTEST_SKIP() << "no python3";
  std::string err;
  const std::string read = RunAndRead("One Way 2", "Y,G", "a b c", "charts", &err);
  EXPECT_NE(read.find("cat=a|b|c val=6.8|8.65|11.15 err=1.83|1.74|1.82"), std::string::npos) << read << err;
}

}  // namespace
