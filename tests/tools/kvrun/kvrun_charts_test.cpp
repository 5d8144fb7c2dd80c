// The chart each procedure draws after its page, as a person with the spreadsheet sees it: kvrun runs the
// procedure with --charts, and the workbook it leaves is read back with openpyxl (an independent reader):
// the chart's kind, title and series with the cells they are bound to, a picture of every chart beside the
// workbook, and where the charted numbers are statistics, those numbers against R.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/image.h"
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
    // records, missing after them; the follow-up time T = (11 i mod 17) + 1 with the status S "0" (censored)
    // when i mod 4 = 0, else "1"; E p or q: q when floor(i / 2) is odd, flipped when i mod 5 = 0; the disease
    // D "y" when Y + (i mod 4) > 9, else "n"; F q when i mod 7 is 0, 3 or 5, else p.
    const std::string path = (dir_ / "T.DBF").string();
    std::vector<xb::TFieldDesc> f(11);
    f[0].name = "Y", f[0].type = 'N', f[0].len = 8, f[0].dec = 2;
    f[1].name = "Z", f[1].type = 'N', f[1].len = 8, f[1].dec = 2;
    f[2].name = "G", f[2].type = 'C', f[2].len = 4;
    f[3].name = "H", f[3].type = 'C', f[3].len = 4;
    f[4].name = "W", f[4].type = 'N', f[4].len = 8, f[4].dec = 2;
    f[5].name = "V", f[5].type = 'N', f[5].len = 8, f[5].dec = 2;
    f[6].name = "T", f[6].type = 'N', f[6].len = 8, f[6].dec = 2;
    for (int k = 7; k < 11; ++k) f[static_cast<size_t>(k)].name = std::string(1, "SEDF"[k - 7]), f[static_cast<size_t>(k)].type = 'C',
                                 f[static_cast<size_t>(k)].len = 4;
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
      const int y = (7 * i) % 13 + 2 * (i % 3) + 1;
      a.FieldPut(7, xb::Value::Num((11 * i) % 17 + 1, 2));
      a.FieldPut(8, xb::Value::Char(i % 4 == 0 ? "0" : "1"));
      a.FieldPut(9, xb::Value::Char(((i / 2) % 2 == 1) != (i % 5 == 0) ? "q" : "p"));
      a.FieldPut(10, xb::Value::Char(y + i % 4 > 9 ? "y" : "n"));
      a.FieldPut(11, xb::Value::Char(i % 7 == 0 || i % 7 == 3 || i % 7 == 5 ? "q" : "p"));
    }
    areas.CloseAll();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // What one run with --charts left: the exit and the messages, and its workbooks in the order they were made.
  struct TRun {
    std::string err;
    std::vector<std::string> books;
  };
  // Runs one key with --charts into its own folder.
  TRun Run(const std::string& key, const std::string& vars, const std::string& answer, const std::string& folder) {
    std::string cmd = "cd '" + dir_.string() + "' && KORVEX_HOME='" + (dir_ / "home").string() + "' '" +
                      std::string(KV_BIN_DIR) + "/kvrun' --table T.DBF --key '" + key + "' --vars '" + vars + "'";
    if (!answer.empty()) cmd += " --answer '" + answer + "'";
    cmd += " --lang 2 --charts '" + folder + "' </dev/null >/dev/null 2>'" + (dir_ / "err.txt").string() + "'";
    int code = -1;
    Capture(cmd, &code);
    std::ifstream e(dir_ / "err.txt");
    std::stringstream ss;
    ss << e.rdbuf();
    TRun r{"exit " + std::to_string(code) + ": " + ss.str(), {}};
    if (fs::exists(dir_ / folder)) {
      for (const auto& d : fs::directory_iterator(dir_ / folder)) {
        if (d.path().extension() == ".xlsx") r.books.push_back(d.path().string());
      }
    }
    std::sort(r.books.begin(), r.books.end());
    return r;
  }

  // The reader's lines per workbook, each series with the ranges it is bound to, in one run of the reader.
  static std::map<std::string, std::string> Read(const std::vector<std::string>& books) {
    std::map<std::string, std::string> by;
    if (books.empty()) return by;
    std::string read = std::string(kPython) + " '" + KV_SOURCE_DIR + "/tests/results/charts/read_charts.py' --refs";
    for (const std::string& b : books) read += " '" + b + "'";
    std::string* cur = &by[""];
    std::istringstream in(Capture(read + " 2>&1"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("== ", 0) == 0) cur = &by[line.substr(3)];
      else *cur += line + "\n";
    }
    return by;
  }

  // A run's workbooks read, in the order they were made ("" when none). Each chart's picture lies beside
  // its workbook (_tmp_001.xlsx -> _tmp_001-1.png, ...), 800 x 500 and not blank; what is wrong with the
  // pictures goes to *pPictures.
  static std::string Lines(const TRun& run, const std::map<std::string, std::string>& read, std::string* pPictures) {
    std::string out;
    for (const std::string& b : run.books) {
      const auto it = read.find(b);
      const std::string lines = it != read.end() ? it->second : read.count("") ? read.at("") : "";
      out += lines;
      int n = 0;
      for (size_t at = 0; (at = lines.find("chart ", at)) != std::string::npos; ++at)
        if (at == 0 || lines[at - 1] == '\n') ++n;
      const std::string stem = b.substr(0, b.size() - 5);
      for (int k = 1; k <= n; ++k) {
        const std::string png = stem + "-" + std::to_string(k) + ".png";
        const kv::gdi::Image img = kv::gdi::ReadPng(png);
        long ink = 0;
        for (std::uint32_t p : img.px) ink += (p & 0xFFFFFF) != 0xFFFFFF;
        if (img.width != 800 || img.height != 500 || ink == 0) *pPictures += "no picture, or a blank one: " + png + "\n";
      }
      if (fs::exists(stem + "-" + std::to_string(n + 1) + ".png")) *pPictures += "a picture without a chart: " + stem + "\n";
    }
    return out;
  }

  // Runs each key into a folder of its own (stem and its place), then reads all their workbooks in one
  // run of the reader: per key the reader's lines, the faults of its pictures and its messages.
  struct TKey {
    const char* key;
    const char* vars;
    const char* answer;
  };
  struct TRead {
    std::string lines, pictures, err;
  };
  std::vector<TRead> RunAll(const std::vector<TKey>& keys, const std::string& stem) {
    std::vector<TRun> runs;
    std::vector<std::string> books;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      runs.push_back(Run(keys[i].key, keys[i].vars, keys[i].answer, stem + std::to_string(i)));
      books.insert(books.end(), runs.back().books.begin(), runs.back().books.end());
    }
    const auto read = Read(books);
    std::vector<TRead> out;
    for (const TRun& r : runs) {
      TRead t;
      t.lines = Lines(r, read, &t.pictures);
      t.err = r.err;
      out.push_back(std::move(t));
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
  std::vector<TKey> keys;
  for (const Case& c : cases) keys.push_back({c.key, c.vars, c.answer});
  const std::vector<TRead> read = RunAll(keys, "charts");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Shape(read[i].lines), c.shape) << c.key << " " << c.vars << "\n" << read[i].lines << read[i].err;
    EXPECT_EQ(read[i].pictures, "") << c.key << " " << c.vars;
  }
}

// The reader's lines with each series' cells counted: "series name=NAME n=VALUES err=AMOUNTS refs=CAT VAL".
std::vector<std::string> Brief(const std::string& read) {
  const auto count = [](const std::string& s) { return s.empty() ? 0 : 1 + std::count(s.begin(), s.end(), '|'); };
  std::vector<std::string> out;
  std::istringstream in(read);
  for (std::string line; std::getline(in, line);) {
    const size_t cat = line.find(" cat="), val = line.find(" val=", cat), err = line.find(" err=", val),
                 refs = line.find(" refs=", err);
    if (line.rfind("series ", 0) != 0 || refs == std::string::npos) {
      out.push_back(line);
      continue;
    }
    out.push_back(line.substr(0, cat) + " n=" + std::to_string(count(line.substr(val + 5, err - val - 5))) +
                  " err=" + std::to_string(count(line.substr(err + 5, refs - err - 5))) + line.substr(refs));
  }
  return out;
}

// A box plot's five series over the units in cats (Q1, low, high, Q3, median as the rows give them), n units.
std::vector<std::string> Boxes(const std::string& cats, int n, const std::vector<int>& rows) {
  std::vector<std::string> v{"chart StockChart updown hilo title=Box Plot"};
  const std::string last = n == 1 ? "" : std::string(1, static_cast<char>('B' + n - 1));
  for (int r : rows) {
    v.push_back("series name= n=" + std::to_string(n) + " err=0 refs=" + cats + " B" + std::to_string(r) +
                (n == 1 ? "" : ":" + last + std::to_string(r)));
  }
  return v;
}
const std::vector<int> kBoxRows{26, 25, 29, 28, 27}, kBoxOutRows{27, 28, 30, 31, 29};

// Means with error bars, a series per group over two variables (rows 28 and 29); the title says what the
// bars are.
std::vector<std::string> GroupMeans(const std::vector<std::string>& groups, int rows,
                                    const std::string& head = "chart LineChart title=Mean with 95% CI") {
  std::vector<std::string> v{head};
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string col(1, static_cast<char>('B' + i)), end = std::to_string(27 + rows);
    v.push_back("series name=" + groups[i] + " n=" + std::to_string(rows) + " err=" + std::to_string(rows) + " refs=A28:A" +
                end + " " + col + "28:" + col + end);
  }
  return v;
}

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every other procedure that draws a chart after its page leaves its workbook and a picture of each chart:
// the chart's kind and title, each series' name, how many values and error amounts its ranges hold and the
// ranges themselves. Where the charted numbers are statistics, they are R's (R calls beside them, on the
// columns of the table above: i <- 0:59; y <- (7*i) %% 13 + 2*(i %% 3) + 1; z <- (5*i) %% 11 + 3;
// w <- (3*i) %% 7 + 2; g <- c("a","b","c")[i %% 3 + 1]; h <- c("p","q")[i %% 2 + 1]; tt <- (11*i) %% 17 + 1;
// s <- ifelse(i %% 4 == 0, "0", "1"); the others as the comment above builds them).
TEST_F(KvrunChartsTest, EveryChartingProcedureLeavesItsWorkbookAndPictures) {
  if (!fs::exists(kPython)) GTEST_SKIP() << "no python3";
  struct Case {
    const char* key;
    const char* vars;
    const char* answer;
    std::vector<std::string> brief;   // Brief() of the reader's lines
    std::vector<std::string> values;  // full reader texts that must be there (R's numbers)
  };
  std::vector<std::string> pairs{"chart LineChart title=Paired Observations"};
  for (int r = 28; r < 78; ++r) pairs.push_back("series name= n=2 err=0 refs=B26:C26 B" + std::to_string(r) + ":C" + std::to_string(r));
  const std::vector<std::string> byG = GroupMeans({"G = a", "G = b", "G = c"}, 2);
  const auto scatter = [](const std::string& title, const std::string& name, int n) {
    const std::string end = std::to_string(24 + n);
    return std::vector<std::string>{"chart ScatterChart title=" + title,
                                    "series name=" + name + " n=" + std::to_string(n) + " err=0 refs=B25:B" + end + " C25:C" + end};
  };
  const std::vector<std::string> roc{"chart ScatterChart title=Receiver Operating Characteristics",
                                     "series name=Y n=18 err=0 refs=A30:A47 B30:B47", "series name=Z n=12 err=0 refs=C30:C41 D30:D41"};
  const std::vector<std::string> curves{"series name=a n=28 err=0 refs=A30:A57 B30:B57", "series name=b n=30 err=0 refs=C30:C59 D30:D59",
                                        "series name=c n=32 err=0 refs=E30:E61 F30:F61"};
  const auto ebar = [](const std::string& title, const std::string& name, int n) {
    const std::string last(1, static_cast<char>('A' + n));
    return std::vector<std::string>{"chart LineChart title=" + title, "series name=" + name + " n=" + std::to_string(n) + " err=" +
                                                                          std::to_string(n) + " refs=B26:" + last + "26 B28:" + last + "28"};
  };
  const std::vector<std::string> risk{"series name=Case n=2 err=0 refs=A27:A28 B27:B28", "series name=Control n=2 err=0 refs=A27:A28 C27:C28"};
  const std::vector<std::string> freq3{"series name=G = a n=2 err=0 refs=A27:A28 B27:B28", "series name=G = b n=2 err=0 refs=A27:A28 C27:C28",
                                       "series name=G = c n=2 err=0 refs=A27:A28 D27:D28"};
  std::vector<std::string> mh;
  for (const char* g : {"a", "b", "c"}) {
    // The outcome's values stand right-aligned in 10 as series names.
    mh = Plus(mh, {std::string("chart BarChart title=G = ") + g, "series name=         p n=2 err=0 refs=A27:A28 B27:B28",
                   "series name=         q n=2 err=0 refs=A27:A28 C27:C28"});
  }
  const std::vector<Case> cases = {
      // eigenvalues of the correlation matrix: round(eigen(cor(cbind(y, z, w)))$values, 4) and with tt
      {"PCA", "Y,Z,W", "1", {"chart ScatterChart title=Principal Component Analysis", "series name=Eigenvalue n=3 err=0 refs=A30:A32 B30:B32"},
       {"val=1.2808|1.013|0.7062 "}},
      {"Factor", "Y,Z,W,T", "1 1 1", {"chart ScatterChart title=Factor Analysis", "series name=Eigenvalue n=4 err=0 refs=A30:A33 B30:B33"},
       {"val=1.3016|1.1376|0.8864|0.6744 "}},
      {"HCluster", "Y,Z,W", "1 3", {"chart ScatterChart title=Cluster Analysis", "series name=Distance n=59 err=0 refs=A30:A88 B30:B88"}, {}},
      {"Dscr", "Y,Z", "H",
       {"chart ScatterChart title=Discriminant Analysis", "series name=p n=30 err=0 refs=B25:B54 C25:C54",
        "series name=q n=30 err=0 refs=D25:D54 E25:E54"}, {}},
      // odds ratios and the distance to the upper Wald limit: m <- glm(s == "1" ~ y + z, family = binomial);
      // round(exp(coef(m)), 2); round(exp(confint.default(m))[, 2] - exp(coef(m)), 2)
      {"Logistic", "Y,Z", "S", ebar("Forest Plot", "Odds Ratio", 2), {"cat=Y|Z val=1.05|1.01 err=0.17|0.22"}},
      {"MLRDx", "Y,Z", "S", scatter("Normal Probability Plot", "Normal Score", 48), {}},
      {"Regr", "Y,Z", "", scatter("Regression", "Y", 60), {}},
      {"RegDx", "Y,Z", "", scatter("Residual Plot", "Residual", 60), {}},
      {"MRegr", "Z,W", "Y", scatter("Residual Plot", "Std. residual", 60), {}},
      {"MRegDx", "Z,W", "Y", scatter("Normal Probability Plot", "Normal Score", 60), {}},
      {"Pearson", "Y,Z", "", scatter("Correlation", "Y", 60), {}},
      {"SM", "Y,Z", "", scatter("Spearman Correlation", "Z", 60), {}},
      {"KD", "Y,Z", "", scatter("Kendall Correlation", "Z", 60), {}},
      {"ConCorr", "Y,Z", "", scatter("Correlation", "Z", 60), {}},
      {"IntCorr", "Y,Z", "", scatter("Correlation", "Z", 60), {}},
      // means and t(0.975, n - 1) x SE: round(sapply(list(y, z, w), mean), 2);
      // round(sapply(list(y, z, w), function(x) qt(0.975, 59) * sd(x) / sqrt(60)), 2)
      {"IntCorr", "Y,Z,W", "", ebar("Mean with 95% CI", "Mean", 3), {"cat=Y|Z|W val=8.87|8.05|4.98 err=1.08|0.84|0.52"}},
      {"RANOVA1", "Y,Z,W", "", ebar("Mean with 95% CI", "Mean", 3), {"cat=Y|Z|W val=8.87|8.05|4.98 err=1.08|0.84|0.52"}},
      {"Two Pair", "Y,Z", "", ebar("Mean with 95% CI", "Mean", 2), {"cat=Y|Z val=8.87|8.05 err=1.08|0.84"}},
      {"Two Ind", "Y,Z", "", ebar("Mean with 95% CI", "Mean", 2), {"cat=Y|Z val=8.87|8.05 err=1.08|0.84"}},
      {"Two Pair", "Y,V", "", pairs, {}},
      {"Corr_K", "Y,Z,W", "",
       {"chart ScatterChart title=Correlation Matrix", "series name=1 n=60 err=0 refs=B66:B125 C66:C125",
        "series name=2 n=60 err=0 refs=D66:D125 E66:E125", "series name=3 n=60 err=0 refs=F66:F125 G66:G125"}, {}},
      {"Corr_P", "Y,Z,W", "",
       {"chart ScatterChart title=Correlation", "series name=Z n=60 err=0 refs=C25:C84 D25:D84",
        "series name=W n=60 err=0 refs=C25:C84 B25:B84"}, {}},
      // the limits at the mean difference -/+ 2 SD: dd <- y - z; mean(dd) + c(-2, 0, 2) * sd(dd)
      {"BA Method", "Y,Z", "",
       {"chart ScatterChart title=Bland-Altman Plot", "series name=Difference n=60 err=0 refs=B25:B84 C25:C84",
        "series name=Lower n=2 err=0 refs=A90:A91 B90:B91", "series name=Upper n=2 err=0 refs=A90:A91 C90:C91",
        "series name=Mean n=2 err=0 refs=A90:A91 D90:D91"},
       {"name=Lower cat=0|14.5 val=-11.072605904", "name=Upper cat=0|14.5 val=12.705939237", "name=Mean cat=0|14.5 val=0.816666666"}},
      // the stairs of the product-limit estimate (the y list one longer than the x list):
      // library(survival); f <- survfit(Surv(tt, s == "1") ~ 1); f$time; round(100 * f$surv, 1)
      {"KM", "T,S", "0 1", {"chart ScatterChart title=Kaplan-Meier Method", "series name=Total n=36 err=0 refs=A30:A65 B30:B65"},
       {"cat=0|1|1|2|2|3|3|4|4|5|5|6|6|7|7|8|8|9|9|10|10|11|11|12|12|13|13|14|14|15|15|16|16|17|17| "
        "val=100|100|95|95|91.6|91.6|88.2|88.2|82.9|82.9|77.5|77.5|71.9|71.9|68.1|68.1|62.3|62.3|58.4|58.4|52.4|52.4|46.1|46.1|"
        "39.5|39.5|34.9|34.9|29.9|29.9|21.7|21.7|13.6|13.6|3.4|3.4 "}},
      // a time limit beyond the last time keeps its step, then ends at the limit
      {"KM", "T,S", "20 1", {"chart ScatterChart title=Kaplan-Meier Method", "series name=Total n=37 err=0 refs=A30:A66 B30:B66"},
       {"|15|15|16|16|17|17|20| val=", "|21.7|21.7|13.6|13.6|3.4|3.4|3.4 "}},
      {"KM", "T,S,G", "0 1", Plus({"chart ScatterChart title=Kaplan-Meier Method"}, curves), {}},
      {"Hazard", "T,S,G", "0 1", Plus({"chart ScatterChart title=Hazard Function"}, curves), {}},
      {"CoxDx", "T,S,G", "0 1",
       {"chart ScatterChart title=Log-Log Survival Function", "series name=a n=12 err=0 refs=A30:A41 B30:B41",
        "series name=b n=13 err=0 refs=C30:C42 D30:D42", "series name=c n=15 err=0 refs=E30:E44 F30:F44"}, {}},
      // the actuarial estimate, the lost counted half: S <- 1; for (a in seq(0, 16, 4)) { N <- sum(tt >= a);
      // d <- sum(tt >= a & tt < a + 4 & s == "1"); l <- sum(tt >= a & tt < a + 4 & s != "1");
      // S <- S * (1 - d / (N - l / 2)); print(round(100 * S, 2)) }
      {"Life", "T,S", "20 4 1", {"chart ScatterChart title=Life Table Method", "series name=Total n=11 err=0 refs=A30:A40 B30:B40"},
       {"cat=0|4|4|8|8|12|12|16|16|20|20 val=100|100|88.03|88.03|67.86|67.86|45.58|45.58|22.2|22.2|3.17 "}},
      {"Cox", "T,S,Y", "1",
       {"chart ScatterChart title=Survival Function at Mean of Covariates", "series name=Covariates n=35 err=0 refs=A30:A64 B30:B64"}, {}},
      // 1 - specificity and sensitivity at each value of y as the cut-off, then (0, 0):
      // pos <- y[d == "y"]; neg <- y[d == "n"]; cs <- sort(unique(y)); round(sapply(cs, function(c) mean(neg >= c)), 2);
      // round(sapply(cs, function(c) mean(pos >= c)), 2)
      {"ROC", "Y,Z,D", "y 1", roc,
       {"name=Y cat=1|0.92|0.85|0.73|0.62|0.46|0.27|0.12|0.04|0|0|0|0|0|0|0|0|0 "
        "val=1|1|1|1|1|1|1|0.97|0.91|0.79|0.65|0.53|0.38|0.26|0.18|0.09|0.06|0 "}},
      {"ROC2", "Y,Z,D", "y 1", roc, {}},
      {"ROC3", "Y,Z,E,H", "p p", roc, {}},
      // sensitivity 15/34 and specificity 11/26 with the distance to the upper Wilson limit:
      // ci <- prop.test(15, 34, correct = FALSE)$conf.int; round(ci[2] - 15/34, 2), and so for 11 of 26
      {"DX", "D,E", "y p", ebar("Diagnostic Test", "Value", 2), {"cat=Sensitivity|Specificity val=0.44|0.42 err=0.16|0.19"}},
      {"DXN", "D,Y", "y 1 8", ebar("Diagnostic Test", "Value", 2), {}},
      {"DXSS", "D,E,H", "", ebar("Diagnostic Test", "Sensitivity", 2), {}},
      {"PD", "D,E", "y p 0.1", ebar("Diagnostic Test", "Value", 2), {}},
      {"Odds", "", "12 5 8 20", Plus({"chart BarChart title=Odds Ratio"}, risk), {"name=Case cat=Exposed|Unexposed val=12|8 "}},
      {"RR", "", "12 5 8 20", Plus({"chart BarChart title=Relative Risk"}, risk), {}},
      // the successes of each field: sum(h == "p"), sum(e == "p"), sum(f == "p")
      {"Cochran", "H,E,F", "p",
       {"chart BarChartStacked title=Cumulative Bar", "series name=Yes n=3 err=0 refs=B26:D26 B27:D27",
        "series name=No n=3 err=0 refs=B26:D26 B28:D28"},
       {"name=Yes cat=H|E|F val=30|30|34 ", "name=No cat=H|E|F val=30|30|26 "}},
      {"Freq", "G", "", {"chart BarChart title=G", "series name=G n=3 err=0 refs=A42:A44 B42:B44"}, {"cat=a|b|c val=20|20|20 "}},
      // a cross table's chart has no title
      {"Freq2", "G,H", "5",
       {"chart BarChart title=", "series name=a n=2 err=0 refs=A27:A28 B27:B28", "series name=b n=2 err=0 refs=A27:A28 C27:C28",
        "series name=c n=2 err=0 refs=A27:A28 D27:D28"}, {}},
      {"Freq3", "G,H,E", "1", Plus(Plus({"chart BarChart title=E = p"}, freq3), Plus({"chart BarChart title=E = q"}, freq3)), {}},
      // classes of width 1 by their upper limits: table(cut(y, breaks = -1:18, right = FALSE))
      {"FreqClass", "Y", "", {"chart BarChart title=Histogram", "series name=Count n=19 err=0 refs=A32:A50 B32:B50"},
       {"val=0|0|2|2|3|3|4|5|5|4|5|5|4|5|4|3|3|1|2 "}},
      {"MH", "G,H,E", "p p", mh, {}},
      // quartiles as the percentile rule gives them (R's type 2), minimum and maximum:
      // quantile(y, c(.25, .5, .75), type = 2); range(y); the same per group and for z and w
      {"Symmetry", "Y", "", Boxes("B24", 1, kBoxRows), {"cat=Y val=6 ", "cat=Y val=1 ", "cat=Y val=17 ", "cat=Y val=12 ", "cat=Y val=9 "}},
      {"Outlier", "Y", "", Boxes("B26", 1, kBoxOutRows), {}},
      {"Normal2", "Y,G", "a b c", Boxes("B24:D24", 3, kBoxRows),
       {"val=3.5|5.5|7.5 ", "val=1|3|5 ", "val=13|15|17 ", "val=10|11.5|14.5 ", "val=7|8.5|11.5 "}},
      {"Outlier2", "Y,G", "a b c", Boxes("B26:D26", 3, kBoxOutRows), {}},
      {"KW 1", "Y,Z,W", "", Boxes("B24:D24", 3, kBoxRows),
       {"val=6|5|3 ", "val=1|3|2 ", "val=17|13|8 ", "val=12|11|7 ", "val=9|8|5 "}},
      {"JK 1", "Y,Z,W", "", Boxes("B24:D24", 3, kBoxRows), {}},
      {"JK 2", "Y,G", "a b c", Boxes("B24:D24", 3, kBoxRows), {}},
      {"FM", "Y,Z,W", "", Boxes("B24:D24", 3, kBoxRows), {}},
      {"KDW", "Y,Z,W", "", Boxes("B24:D24", 3, kBoxRows), {}},
      {"Normal", "Y", "", scatter("Normal Probability Plot", "Normal Score", 17), {}},
      // standard deviations: round(c(sd(y), sd(z)), 2); round(tapply(y, g, sd), 2)
      {"Variance", "Y,Z", "", ebar("Mean with SD", "SD", 2), {"cat=Y|Z val=4.18|3.23 "}},
      {"Variance2", "Y,G", "a b c", ebar("Mean with SD", "SD", 3), {"val=3.9|3.72|3.9 "}},
      // cell means and t(0.975, n - 1) x SE: hw <- function(x) qt(0.975, length(x) - 1) * sd(x) / sqrt(length(x));
      // round(tapply(y, list(g, h), mean), 2); round(tapply(y, list(g, h), hw), 2); and so for y and z by g
      {"Two Way 2", "Y,G,H", "", GroupMeans({"H = p", "H = q"}, 3),
       {"name=H = p cat=a|b|c val=6.7|8.1|10.4 err=3.02|2.71|2.9 ", "name=H = q cat=a|b|c val=6.9|9.2|11.9 err=2.71|2.69|2.71 "}},
      {"Two Way 1", "Y,Z,G", "", byG, {"name=G = a cat=Y|Z val=6.8|8 err=1.83|1.56 ", "name=G = c cat=Y|Z val=11.15|8.1 err=1.82|1.56 "}},
      {"RANOVA2", "Y,Z,G", "1", byG, {"name=G = b cat=Y|Z val=8.65|8.05 err=1.74|1.5 "}},
      {"NANOVA", "Y,Z,G", "", byG, {}},
      {"NANOVA2", "Y,G,H", "", byG, {"name=G = a cat=p|q val=6.7|6.9 err=3.02|2.71 "}},
      {"MANOVA", "Y,Z,G", "", GroupMeans({"Y", "Z"}, 3),
       {"name=Y cat=a|b|c val=6.8|8.65|11.15 err=1.83|1.74|1.82 ", "name=Z cat=a|b|c val=8|8.05|8.1 err=1.56|1.5|1.56 "}},
      // the group descriptions' bars are standard deviations: round(tapply(y, g, mean), 2);
      // round(tapply(y, g, sd), 2); the same for z; round(tapply(y, list(g, h), sd), 2)
      {"GroupDesc", "Y,Z", "G", GroupMeans({"Y", "Z"}, 3, "chart BarChart title=Mean with SD"),
       {"name=Y cat=a|b|c val=6.8|8.65|11.15 err=3.9|3.72|3.9 ", "name=Z cat=a|b|c val=8|8.05|8.1 err=3.34|3.2|3.32 "}},
      {"GroupDes2", "Y,G,H", "", GroupMeans({"G = a", "G = b", "G = c"}, 2, "chart BarChart title=Mean with SD"),
       {"name=G = a cat=p|q val=6.7|6.9 err=4.22|3.78 ", "name=G = c cat=p|q val=10.4|11.9 err=4.06|3.78 "}},
      // a chart per numeric field
      {"MANOVA2", "G,H,Y,Z", "", Plus(byG, byG), {"name=G = c cat=H = p|H = q val=10.4|11.9 err=2.9|2.71 "}},
      {"ANCOVA", "Z,Y,G", "",
       {"chart ScatterChart title=Analysis of Covariance", "series name=a n=20 err=0 refs=B25:B44 C25:C44",
        "series name=b n=20 err=0 refs=D25:D44 E25:E44", "series name=c n=20 err=0 refs=F25:F44 G25:G44"}, {}},
  };
  std::vector<TKey> keys;
  for (const Case& c : cases) keys.push_back({c.key, c.vars, c.answer});
  const std::vector<TRead> read = RunAll(keys, "every");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.key) + " " + c.vars);
    EXPECT_EQ(Brief(read[i].lines), c.brief) << read[i].lines << read[i].err;
    for (const std::string& v : c.values) EXPECT_NE(read[i].lines.find(v), std::string::npos) << v << "\n" << read[i].lines;
    EXPECT_EQ(read[i].pictures, "");
  }
}

// The one-way analysis of variance charts each group's mean with t(0.975, n - 1) x SE, both rounded to 2.
// R: i <- 0:59; g <- c("a","b","c")[i %% 3 + 1]; y <- (i*7) %% 13 + 2*(i %% 3) + 1; n <- tapply(y, g, length)
//    round(tapply(y, g, mean), 2)                                  -> 6.80 8.65 11.15
//    round(qt(0.975, n - 1) * tapply(y, g, sd) / sqrt(n), 2)       -> 1.83 1.74 1.82
TEST_F(KvrunChartsTest, OneWayAnovaChartsMeansWithTheirHalfWidths) {
  if (!fs::exists(kPython)) GTEST_SKIP() << "no python3";
  const TRead r = RunAll({{"One Way 2", "Y,G", "a b c"}}, "charts").front();
  EXPECT_EQ(r.pictures, "");
  EXPECT_NE(r.lines.find("cat=a|b|c val=6.8|8.65|11.15 err=1.83|1.74|1.82"), std::string::npos) << r.lines << r.err;
}

}  // namespace
