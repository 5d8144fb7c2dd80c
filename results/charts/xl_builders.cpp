// The chart builders over the spreadsheet server's object model.
#include "results/charts/xl_builders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::charts {

namespace xb = kv::xbase;
using kv::ole::TOleAuto;
using kv::ole::TOleValue;

namespace {

// Folder overrides shared by the whole process, set by SETCHARTFOLDERS; an empty member means the
// default folder is used instead.
struct TFolders {
  std::string templates, copies;
};
// A function-local static, so every caller shares one instance, built on first use.
TFolders& Folders() {
  static TFolders f;
  return f;
}

// The message callback behind CHARTSTOP; while it is empty, CHARTSTOP does nothing.
std::function<void(const std::string&, const std::string&)>& StopSlot() {
  static std::function<void(const std::string&, const std::string&)> fn;
  return fn;
}

// ---- arguments -------------------------------------------------------------------------------------------

const xb::Value kNil;
// An index past the end yields kNil, a default Value, so builders read optional arguments without
// checking sizes; the reference stays valid because kNil lives as long as the program.
const xb::Value& ArgAt(const xb::ValueArray& a, size_t i) { return i < a.size() ? a[i] : kNil; }
// Anything that is not a list reads as an empty list, so loops over a missing or wrong argument
// run zero times.
const xb::ValueArray& Items(const xb::Value& v) {
  static const xb::ValueArray none;
  return v.IsArray() ? v.Items() : none;
}
// Entries that are not numbers become NaN, so positions stay lined up with the labels; TFit::Num
// skips NaN, so those positions leave their cells empty.
std::vector<double> Nums(const xb::Value& v) {
  std::vector<double> out;
  for (const xb::Value& x : Items(v)) out.push_back(x.IsNum() ? x.Num() : std::nan(""));
  return out;
}
// Numbers are turned into text by NSTR with 2 as its second argument; other kinds give "", which
// TFit::Txt does not write.
std::vector<std::string> Texts(const xb::Value& v) {
  std::vector<std::string> out;
  for (const xb::Value& x : Items(v)) out.push_back(x.IsText() ? x.Str() : x.IsNum() ? xb::NSTR(x.Num(), 2) : std::string());
  return out;
}
std::string Text(const xb::Value& v) { return v.IsText() ? v.Str() : std::string(); }
double Num(const xb::Value& v, double def) { return v.IsNum() ? v.Num() : def; }
// The cast truncates toward zero, so 2.7 selects kind 2.
int Kind(const xb::Value& v, int def) { return v.IsNum() ? static_cast<int>(v.Num()) : def; }
// The length of the longest inner list, or 0 when the value is not a list or all its lists are
// empty.
size_t Longest(const xb::Value& lists) {
  size_t m = 0;
  for (const xb::Value& l : Items(lists)) m = std::max(m, Items(l).size());
  return m;
}

std::string Digits(size_t n) { return std::to_string(n); }

// Bijective base 26: 1 gives A, 26 gives Z, 27 gives AA. For 28: (27 % 26) gives 'B', c becomes 27
// / 26 = 1, then 'A' goes in front, giving "AB". A value of 0 or less gives "".
std::string ColumnLetters(int c) {
  std::string s;
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// Row and column insertions beyond this many are made in one step instead of one copy at a time: the
// cells and the chart's ranges come out the same, and a block of thousands of rows stays quick.
constexpr int kStepwise = 20;

// ---- the sheet as the builders work it ------------------------------------------------------------------

class TFit {
 public:
  // The application object is held by reference, so it must outlive this TFit; the sheet is held
  // by value.
  TFit(TOleAuto& x, TOleAuto sh) : x_(x), sh_(std::move(sh)) {}

  // Copy, then Insert at another column: the new column takes the copied column's contents and
  // formats, and column `at` and everything to its right move one column right.
  void ColCopyInsert(int src, int at) {
    sh_.O("Columns", {src}).Invoke("Copy");
    sh_.O("Columns", {at}).Invoke("Insert");
  }
  // A single insertion of n blank columns; for example at = 6 and n = 3 inserts "F:H".
  void ColsInsert(int at, int n) {
    sh_.O("Columns", {ColumnLetters(at) + ":" + ColumnLetters(at + n - 1)}).Invoke("Insert");
  }
  void ColDelete(int c) { sh_.O("Columns", {c}).Invoke("Delete"); }
  void RowCopyInsert(int src, int at) {
    sh_.O("Rows", {src}).Invoke("Copy");
    sh_.O("Rows", {at}).Invoke("Insert");
  }
  // For example at = 38 and n = 25 inserts rows "38:62" in one step.
  void RowsInsert(int at, int n) { sh_.O("Rows", {Digits(at) + ":" + Digits(at + n - 1)}).Invoke("Insert"); }
  // An empty range (last < first) deletes nothing.
  void RowsDelete(int first, int last) {
    if (last >= first) sh_.O("Rows", {Digits(first) + ":" + Digits(last)}).Invoke("Delete");
  }
  void CellCopyInsert(int r, int c, int r2, int c2) {
    sh_.O("Cells", {r, c}).Invoke("Copy");
    sh_.O("Cells", {r2, c2}).Invoke("Insert");
  }
  void Select(int r, int c) { sh_.O("Cells", {r, c}).Invoke("Select"); }

  // A number (not a number or an infinity leaves the cell empty: no sheet holds such a value).
  void Num(int r, int c, double v, bool rounded = false) {
    // The NaN that Nums gives for a non-number ends here, so the cell keeps whatever the template
    // holds.
    if (!std::isfinite(v)) return;
    // With `rounded` set, the value is rounded to two places and 2 is passed as Value::Num's
    // second argument; otherwise the value is written unchanged with 8.
    sh_.O("Cells", {r, c}).Put("Value", xb::Value::Num(rounded ? xb::NumRound(v, 2) : v, rounded ? 2 : 8));
  }
  void Txt(int r, int c, const std::string& t) {
    // Empty text writes nothing, so a missing label leaves the template's cell as it is.
    if (!t.empty()) sh_.O("Cells", {r, c}).Put("Value", xb::Value::Char(t));
  }
  void Val(int r, int c, const xb::Value& v) {
    // Values that are neither numbers nor texts are skipped.
    if (v.IsNum()) Num(r, c, v.Num());
    else if (v.IsText()) Txt(r, c, v.Str());
  }

  // The five series columns B..F fitted to n series (names and values go in columns 2..n+1).
  void SeriesColumns(int n) {
    // For n = 8, three copies of column B go in at column F, giving eight series columns B..I. For
    // n = 30, 25 exceeds kStepwise, so columns F:AD go in as one blank block.
    if (n > 5) {
      if (n - 5 <= kStepwise) {
        for (int i = 0; i < n - 5; ++i) ColCopyInsert(2, 6);
      } else {
        ColsInsert(6, n - 5);
      }
    } else if (n < 5) {
      // For n = 3, this deletes columns 6 and then 5, going right to left so the later indexes are
      // still correct. It then inserts copies of cell B1 into row 1 at columns n+2..6, which are
      // E1 and F1.
      for (int i = 1; i <= 5 - n; ++i) ColDelete(7 - i);
      for (int i = 1; i <= 5 - n; ++i) CellCopyInsert(1, 2, 1, n + 1 + i);
    }
  }
  // A block of R template rows under heading H fitted to m rows; extra rows go in at row `at`, copied
  // from the block's rows H + 1, H + 2, ...; surplus rows go from the bottom of the block.
  void Rows(int h, int r, int m, int at) {
    // Example: h = 27, r = 10. For m = 4, rows 32..37 are deleted. For m = 13, copies of rows 28,
    // 29 and 30 are each inserted at row 38; each insertion pushes the earlier copies down.
    if (m < r) {
      RowsDelete(h + m + 1, h + r);
    } else if (m > r) {
      if (m - r <= kStepwise) {
        for (int i = 1; i <= m - r; ++i) RowCopyInsert(h + i, at);
      } else {
        RowsInsert(at, m - r);
      }
    }
  }
  // Rows first..last of a block fitted to m rows: surplus deleted from `last` upward, extras copied from
  // `first` and inserted at `last`.
  void RowsFrom(int first, int last, int m) {
    // Example: first = 32, last = 56, so r = 25. For m = 10, rows 42..56 are deleted. For m = 30,
    // five copies of row 32 are inserted at row 56, which stays the block's last row.
    const int r = last - first + 1;
    if (m < r) RowsDelete(first + m, last);
    else if (m > r) {
      if (m - r <= kStepwise) {
        for (int i = 0; i < m - r; ++i) RowCopyInsert(first, last);
      } else {
        RowsInsert(last, m - r);
      }
    }
  }
  // Each group beyond ten copies the last two template columns (hi, then lo) and inserts them at `at`.
  void GroupColumns(int groups, int hi, int lo, int at) {
    // With 12 groups, there are two rounds of two insertions each. Because lo is inserted at `at`
    // after hi, each lo copy ends up to the left of its hi copy. Ten groups or fewer add nothing.
    for (int g = 10; g < groups; ++g) {
      ColCopyInsert(hi, at);
      ColCopyInsert(lo, at);
    }
  }

  TOleAuto& Excel() { return x_; }
  TOleAuto& Sheet() { return sh_; }

 private:
  TOleAuto& x_;
  TOleAuto sh_;
};

using TBuilder = std::function<bool(TFit&, const xb::ValueArray&)>;

// A builder's template chooser paired with its filler.
struct TSpec {
  // The template for the arguments ("" when they are not what the builder takes).
  std::function<std::string(const xb::ValueArray&)> tmpl;
  // Returns false when the arguments lack what the filler needs; XLCHARTFILL then closes the
  // workbook without saving.
  TBuilder fill;
};

// Any kind other than 2, including a missing kind read as a default, picks `one`.
std::string Kinded(int kind, const std::string& one, const std::string& two) { return kind == 2 ? two : one; }

// ---- the builders -----------------------------------------------------------------------------------------

// The names (the second argument) with the series columns fitted to them and cell (1, 1) selected; none
// when there are no names (then nothing is fitted).
std::vector<std::string> FitNames(TFit& f, const xb::ValueArray& a) {
  std::vector<std::string> names = Texts(ArgAt(a, 1));
  if (names.empty()) return names;
  // The series columns are fitted before anything is written, so later writes land in columns that
  // already exist.
  f.SeriesColumns(static_cast<int>(names.size()));
  f.Select(1, 1);
  return names;
}

// Rows of statistics (the first argument), at most maxRows of them, rounded, from row `top` over n series.
void StatRows(TFit& f, const xb::ValueArray& a, int n, int top, size_t maxRows) {
  const auto& stats = Items(ArgAt(a, 0));
  // At most maxRows rows are written. Values beyond the n series in a row are ignored, and a
  // shorter row leaves its remaining cells empty.
  for (size_t r = 0; r < std::min(maxRows, stats.size()); ++r) {
    const auto row = Nums(stats[r]);
    for (int i = 0; i < n && i < static_cast<int>(row.size()); ++i) f.Num(top + static_cast<int>(r), 2 + i, row[i], true);
  }
}

// `h` is the heading row that BoxTemplate paired with the template it chose, so names and
// statistics land on that template's rows.
bool FillBoxPlot(TFit& f, const xb::ValueArray& a, int h) {
  const auto names = FitNames(f, a);
  const int n = static_cast<int>(names.size());
  if (n == 0) return false;
  for (int i = 0; i < n; ++i) f.Txt(h, 2 + i, names[i]);
  // Five statistic rows go directly under the names.
  StatRows(f, a, n, h + 1, 5);
  return true;
}

// Values that are not finite are skipped. When none is left, the result stays INFINITY, so an
// empty or all-NaN row counts as ">= 0" in BoxTemplate.
double Smallest(const xb::Value& list) {
  const auto v = Nums(list);
  double m = INFINITY;
  for (double x : v)
    if (std::isfinite(x)) m = std::min(m, x);
  return m;
}

// The box-plot template and its heading row by kind and the signs of the statistics.
std::pair<std::string, int> BoxTemplate(const xb::ValueArray& a) {
  // Kind defaults to 1. Kind 1 whose second statistics row has no negative value gives ("Box
  // Plot.xlsx", 26). Kind 2 whose first row has a minimum of -3 falls through to ("Box_Plot.xlsx",
  // 25).
  const auto& stats = Items(ArgAt(a, 0));
  const int kind = Kind(ArgAt(a, 2), 1);
  if (kind == 1 && stats.size() > 1 && Smallest(stats[1]) >= 0) return {"Box Plot.xlsx", 26};
  if (kind == 2 && !stats.empty() && Smallest(stats[0]) >= 0) return {"Box-Plot.xlsx", 24};
  return {"Box_Plot.xlsx", 25};
}

bool FillBoxOut(TFit& f, const xb::ValueArray& a) {
  const auto names = FitNames(f, a);
  const int n = static_cast<int>(names.size());
  if (n == 0) return false;
  for (int i = 0; i < n; ++i) {
    // A name "0" is written as "'0"; the leading apostrophe makes the spreadsheet keep it as text.
    const std::string nm = names[i] == "0" ? "'0" : names[i];
    f.Txt(26, 2 + i, nm);
    f.Txt(36, 2 + i, nm);
  }
  StatRows(f, a, n, 27, 5);
  // Outliers from row 37 and extremes from row 47, ten rows each (more would run into the next list).
  for (auto [arg, top] : {std::pair{2, 37}, std::pair{3, 47}}) {
    // Argument 2 gives the outliers, written from row 37; argument 3 gives the extremes, written
    // from row 47. Each has one list per series, in the same column order as the names.
    const auto& lists = Items(ArgAt(a, static_cast<size_t>(arg)));
    for (int i = 0; i < n && i < static_cast<int>(lists.size()); ++i) {
      const auto v = Nums(lists[static_cast<size_t>(i)]);
      // Values beyond the tenth in a list are dropped.
      for (int j = 0; j < static_cast<int>(std::min<size_t>(10, v.size())); ++j) f.Num(top + j, 2 + i, v[j]);
    }
  }
  return true;
}

// Row 26 the names, row 27 their numbers 1..n.
void NumberedNames(TFit& f, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    f.Txt(26, 2 + static_cast<int>(i), names[i]);
    f.Num(27, 2 + static_cast<int>(i), static_cast<double>(i + 1));
  }
}

// The title of a chart of means with error bars, saying what the bars are, in the interface's language
// (cell A25, which the error-bar templates take their title from).
void BarsTitle(TFit& f, bool lInterval) {
  f.Txt(25, 1, lInterval ? kv::common::SETLANG("평균과 95% 신뢰구간", "Mean with 95% CI")
                         : kv::common::SETLANG("평균과 표준편차", "Mean with SD"));
}

bool FillErrorBar(TFit& f, const xb::ValueArray& a) {
  const auto names = FitNames(f, a);
  if (names.empty()) return false;
  NumberedNames(f, names);
  // Kind 2 means 95% intervals; any other value, or a missing one, means standard deviations.
  const bool ci = Kind(ArgAt(a, 2), 1) == 2;
  f.Txt(29, 1, ci ? "95% CI" : "SD");
  BarsTitle(f, ci);
  // Unlike the box plots, every statistics row is written, starting at row 28.
  StatRows(f, a, static_cast<int>(names.size()), 28, Items(ArgAt(a, 0)).size());
  return true;
}

// aData[i][j] = {mean, error} of name i in group j.
double Cell2(const xb::Value& data, size_t i, size_t j, size_t k) {
  // Any missing level returns NaN, which TFit::Num leaves empty. For data {{{5,1},{6,2}}},
  // Cell2(data, 0, 1, 1) gives 2.
  const auto& row = Items(data);
  if (i >= row.size()) return std::nan("");
  const auto& cell = Items(row[i]);
  if (j >= cell.size()) return std::nan("");
  const auto pair = Nums(cell[j]);
  return k < pair.size() ? pair[k] : std::nan("");
}

// Writes a heading row h (title at firstCol, names to its right) and then one row per group.
// `part` 0 takes the means and 1 takes the error amounts.
void MeanBlock(TFit& f, int h, int firstCol, int n, const std::string& title, const std::vector<std::string>& names,
               const std::vector<std::string>& groups, const xb::Value& data, size_t part) {
  f.Txt(h, firstCol, title);
  for (int i = 0; i < n; ++i) f.Txt(h, firstCol + 1 + i, names[static_cast<size_t>(i)]);
  for (size_t j = 0; j < groups.size(); ++j) {
    const int row = h + 1 + static_cast<int>(j);
    f.Txt(row, firstCol, groups[j]);
    for (int i = 0; i < n; ++i) f.Num(row, firstCol + 1 + i, Cell2(data, static_cast<size_t>(i), j, part), true);
  }
}

// The grouped error bars' title from their sixth argument: 1 the bars are standard deviations, 2 95 %
// intervals; a caller that does not say gets the title that claims neither.
void GroupBarsTitle(TFit& f, const xb::ValueArray& a) {
  // A sixth argument of 0, missing, or anything other than 1 or 2 gives the neutral title.
  const int bars = Kind(ArgAt(a, 5), 0);
  if (bars == 1 || bars == 2) BarsTitle(f, bars == 2);
  else f.Txt(25, 1, kv::common::SETLANG("평균과 오차막대", "Means and Error Bars"));
}

bool FillErrBar1(TFit& f, const xb::ValueArray& a) {
  const auto names = Texts(ArgAt(a, 1));
  const auto groups = Texts(ArgAt(a, 3));
  const int n = static_cast<int>(names.size()), m = static_cast<int>(groups.size());
  // One block of ten template rows from row 28, with extras inserted at row 38. Means fill columns
  // 1..n+1, and the error block sits to its right starting at column n+2.
  f.Rows(27, 10, m, 38);
  f.Select(1, 1);
  const std::string title = Text(ArgAt(a, 2));
  MeanBlock(f, 27, 1, n, title, names, groups, ArgAt(a, 0), 0);
  MeanBlock(f, 27, n + 2, n, title, names, groups, ArgAt(a, 0), 1);
  GroupBarsTitle(f, a);
  return true;
}

bool FillErrBar2(TFit& f, const xb::ValueArray& a) {
  const auto names = Texts(ArgAt(a, 1));
  const auto groups = Texts(ArgAt(a, 3));
  const int n = static_cast<int>(names.size()), m = static_cast<int>(groups.size());
  // The lower block at row 41 is fitted first, while its rows are still at their template
  // positions. Fitting row 27's block then moves it by m - 10, which puts its heading at 31 + m
  // (35 when m = 4), the row used below.
  f.Rows(41, 10, m, 52);
  f.Rows(27, 10, m, 38);
  f.Select(1, 1);
  const std::string title = Text(ArgAt(a, 2));
  MeanBlock(f, 27, 1, n, title, names, groups, ArgAt(a, 0), 0);
  MeanBlock(f, 31 + m, 1, n, title, names, groups, ArgAt(a, 0), 1);
  GroupBarsTitle(f, a);
  return true;
}

bool FillErrBar3(TFit& f, const xb::ValueArray& a) {
  const auto names = Texts(ArgAt(a, 1));
  const auto groups = Texts(ArgAt(a, 3));
  const int n = static_cast<int>(names.size()), k = static_cast<int>(groups.size());
  // The series columns are fitted to n before any group rows are added.
  if (n == 0) return false;
  f.SeriesColumns(n);
  // Each group beyond ten inserts a copy of row 28 at row 47 and then a copy of row 27 there. The
  // copy of row 27 ends up above that of row 28, so each new pair keeps the template's
  // mean-then-error order.
  for (int g = 10; g < k; ++g) {
    f.RowCopyInsert(28, 47);
    f.RowCopyInsert(27, 47);
  }
  GroupBarsTitle(f, a);
  f.Select(1, 1);
  for (int i = 0; i < n; ++i) f.Txt(26, 2 + i, names[static_cast<size_t>(i)]);
  f.Txt(26, n + 3, Text(ArgAt(a, 2)));
  // Group j takes row 25 + 2j for means and row 26 + 2j for errors; j = 1 gives rows 27 and 28,
  // and j = 3 gives rows 31 and 32.
  for (int j = 1; j <= k; ++j) {
    f.Txt(25 + 2 * j, n + 3, groups[static_cast<size_t>(j - 1)]);
    for (int i = 0; i < n; ++i) {
      f.Num(25 + 2 * j, 2 + i, Cell2(ArgAt(a, 0), static_cast<size_t>(i), static_cast<size_t>(j - 1), 0), true);
      f.Num(26 + 2 * j, 2 + i, Cell2(ArgAt(a, 0), static_cast<size_t>(i), static_cast<size_t>(j - 1), 1), true);
    }
  }
  return true;
}

struct TEbarKind {
  const char* tmpl;
  const char* label;
};
// Kind 0 or any kind outside 1..7 gives "ErrorBar.xlsx" labelled "Mean".
TEbarKind EbarKind(int kind) {
  switch (kind) {
    case 1: return {"Error-Bar.xlsx", "Mean"};
    case 2: return {"Error-Bar.xlsx", "SD"};
    case 3: return {"ErrorLine.xlsx", "Mean"};
    case 4: return {"Forest-Plot.xlsx", "Odds Ratio"};
    case 5: return {"Dx-EBar.xlsx", "Value"};
    case 6: return {"Dx-EBar.xlsx", "Sensitivity"};
    case 7: return {"Dx-EBar.xlsx", "Specificity"};
    default: return {"ErrorBar.xlsx", "Mean"};
  }
}

bool FillEbar(TFit& f, const xb::ValueArray& a) {
  const auto& data = Items(ArgAt(a, 0));
  const int kind = Kind(ArgAt(a, 2), 0);
  const auto names = FitNames(f, a);
  const int n = static_cast<int>(names.size());
  if (n == 0) return false;
  NumberedNames(f, names);
  f.Txt(28, 1, EbarKind(kind).label);
  // Means with their 95 % half-widths, or (kind 2) with their standard deviations.
  if (kind < 4 || kind > 7) BarsTitle(f, kind != 2);
  for (int i = 0; i < n && i < static_cast<int>(data.size()); ++i) {
    const xb::Value& item = data[static_cast<size_t>(i)];
    // A single value goes into row 28, while a list fills downward from row 28, one row per entry.
    if (!item.IsArray()) {
      f.Val(28, 2 + i, item);
      continue;
    }
    int row = 28;
    for (const xb::Value& v : item.Items()) f.Val(row++, 2 + i, v);
  }
  // Kind 4 writes n + 0.5 into A35; three names give 3.5.
  if (kind == 4) f.Num(35, 1, n + 0.5);
  // The diagnostic kinds put a title in A1, copy cell B1 into row 1 at columns n+2..5 (nothing
  // when n >= 4), and select E1.
  if (kind >= 5 && kind <= 7) {
    f.Txt(1, 1, "Diagnostic Test");
    for (int c = n + 2; c <= 5; ++c) f.CellCopyInsert(1, 2, 1, c);
    f.Select(1, 5);
  }
  return true;
}

// Names go in B26 and C26, and pair j fills row 28 + j, columns B and C; only the first two values
// of each pair are used.
bool FillDotLine(TFit& f, const xb::ValueArray& a) {
  const auto& pairs = Items(ArgAt(a, 0));
  const auto names = Texts(ArgAt(a, 1));
  f.Select(1, 1);
  if (names.size() > 0) f.Txt(26, 2, names[0]);
  if (names.size() > 1) f.Txt(26, 3, names[1]);
  for (size_t j = 0; j < pairs.size(); ++j) {
    const auto p = Nums(pairs[j]);
    for (size_t c = 0; c < std::min<size_t>(2, p.size()); ++c) f.Num(28 + static_cast<int>(j), 2 + static_cast<int>(c), p[c]);
  }
  return true;
}

// XL_PIE, XL_LINE, XL_BAR1: one block per variable, the last filled first.
bool FillFrequency(TFit& f, const xb::ValueArray& a) {
  const auto names = Texts(ArgAt(a, 0));
  const auto& labels = Items(ArgAt(a, 1));
  const auto& counts = Items(ArgAt(a, 2));
  f.Select(1, 1);
  // Block k starts at row 40 + 14(k - 1), so block 1 is at 40 and block 2 at 54. Filling from the
  // last block up means each block's row changes only move rows below it, so the blocks still to
  // be filled stay where the template puts them.
  for (int k = static_cast<int>(names.size()); k >= 1; --k) {
    const int h = 40 + 14 * (k - 1);
    const auto lab = k - 1 < static_cast<int>(labels.size()) ? Texts(labels[static_cast<size_t>(k - 1)]) : std::vector<std::string>{};
    const auto cnt = k - 1 < static_cast<int>(counts.size()) ? Nums(counts[static_cast<size_t>(k - 1)]) : std::vector<double>{};
    const int m = static_cast<int>(lab.size());
    f.Txt(h, 2, names[static_cast<size_t>(k - 1)]);
    // The template has ten label rows, h+2..h+11. For m = 6, rows h+8..h+11 are deleted. For m =
    // 13, copies of rows h+2..h+4 go in at row h+12.
    if (m < 10) f.RowsDelete(h + m + 2, h + 11);
    else if (m > 10) {
      if (m - 10 <= kStepwise) {
        for (int i = 1; i <= m - 10; ++i) f.RowCopyInsert(h + 1 + i, h + 12);
      } else {
        f.RowsInsert(h + 12, m - 10);
      }
    }
    // Label j goes in column A of row h + 1 + j, with its count in column B.
    for (int j = 1; j <= m; ++j) {
      f.Txt(h + 1 + j, 1, lab[static_cast<size_t>(j - 1)]);
      if (j - 1 < static_cast<int>(cnt.size())) f.Num(h + 1 + j, 2, cnt[static_cast<size_t>(j - 1)]);
    }
  }
  return true;
}

// Arguments are: title for B25, heading for A26, column labels, row labels, one count list per
// column label, and the title for A25.
bool FillBar2(TFit& f, const xb::ValueArray& a) {
  const auto colLabels = Texts(ArgAt(a, 2));
  const auto rowLabels = Texts(ArgAt(a, 3));
  const auto& counts = Items(ArgAt(a, 4));
  const int k = static_cast<int>(colLabels.size()), m = static_cast<int>(rowLabels.size());
  // Each column label beyond ten inserts another copy of column K at column L.
  for (int g = 10; g < k; ++g) f.ColCopyInsert(11, 12);
  // Rows 27..36 are fitted to the row labels, with extras inserted at row 36.
  f.Rows(26, 10, m, 36);
  f.Select(1, 1);
  f.Txt(25, 2, Text(ArgAt(a, 0)));
  f.Txt(25, 1, Text(ArgAt(a, 5)));
  f.Txt(26, 1, Text(ArgAt(a, 1)));
  for (int c = 0; c < k; ++c) f.Txt(26, 2 + c, colLabels[static_cast<size_t>(c)]);
  for (int r = 0; r < m; ++r) f.Txt(27 + r, 1, rowLabels[static_cast<size_t>(r)]);
  for (int c = 0; c < k && c < static_cast<int>(counts.size()); ++c) {
    const auto col = Nums(counts[static_cast<size_t>(c)]);
    for (int r = 0; r < m && r < static_cast<int>(col.size()); ++r) f.Num(27 + r, 2 + c, col[static_cast<size_t>(r)]);
  }
  return true;
}

// Arguments are: series names, group labels, and one list per series with a value per group.
bool FillBar3(TFit& f, const xb::ValueArray& a) {
  const auto names = Texts(ArgAt(a, 0));
  const auto groups = Texts(ArgAt(a, 1));
  const auto& data = Items(ArgAt(a, 2));
  const int n = static_cast<int>(names.size()), k = static_cast<int>(groups.size());
  if (n == 0) return false;
  f.SeriesColumns(n);
  // Each group beyond ten inserts a copy of row 27 at row 37.
  for (int g = 10; g < k; ++g) f.RowCopyInsert(27, 37);
  f.Select(1, 1);
  for (int i = 0; i < n; ++i) f.Txt(26, 2 + i, names[static_cast<size_t>(i)]);
  // Column n+3 holds the heading "Group" and, under it, the group numbers 1..k.
  f.Txt(26, n + 3, "Group");
  for (int j = 1; j <= k; ++j) {
    f.Txt(26 + j, 1, groups[static_cast<size_t>(j - 1)]);
    f.Num(26 + j, n + 3, j);
    for (int i = 0; i < n && i < static_cast<int>(data.size()); ++i) {
      const auto v = Nums(data[static_cast<size_t>(i)]);
      if (j - 1 < static_cast<int>(v.size())) f.Num(26 + j, i + 2, v[static_cast<size_t>(j - 1)]);
    }
  }
  return true;
}

// Only as many names are shown as the second argument's list has entries. Table column i fills
// column 2 + i from row 27, with no cap on rows.
bool FillRisk(TFit& f, const xb::ValueArray& a) {
  const auto names = Texts(ArgAt(a, 0));
  const size_t shown = Items(ArgAt(a, 1)).size();
  const auto& table = Items(ArgAt(a, 2));
  for (size_t i = 0; i < std::min(shown, names.size()); ++i) f.Txt(26, 2 + static_cast<int>(i), names[i]);
  for (size_t i = 0; i < table.size(); ++i) {
    const auto col = Nums(table[i]);
    for (size_t j = 0; j < col.size(); ++j) f.Num(27 + static_cast<int>(j), 2 + static_cast<int>(i), col[j]);
  }
  f.Select(1, 7);
  return true;
}

bool FillHistogram(TFit& f, const xb::ValueArray& in) {
  // The procedures hand over (labels, counts, summary); the leading argument of the full form is unused.
  const size_t o = in.size() >= 4 ? 1 : 0;
  const auto labels = Nums(ArgAt(in, o));
  const auto counts = Nums(ArgAt(in, o + 1));
  const auto summary = Nums(ArgAt(in, o + 2));
  // Summary values 0..3 go into B61..B64 and value 4 into B66. These cells lie below the bin rows,
  // so the row fitting that follows moves them along with the template's own rows.
  for (int i = 0; i < 4 && i < static_cast<int>(summary.size()); ++i) f.Num(61 + i, 2, summary[static_cast<size_t>(i)]);
  if (summary.size() > 4) f.Num(66, 2, summary[4]);
  const int m = static_cast<int>(labels.size());
  // The template holds 25 bin rows, 32..56.
  f.RowsFrom(32, 56, m);
  f.Select(1, 1);
  for (int j = 1; j <= m; ++j) {
    f.Num(31 + j, 1, labels[static_cast<size_t>(j - 1)]);
    if (j - 1 < static_cast<int>(counts.size())) f.Num(31 + j, 2, counts[static_cast<size_t>(j - 1)]);
  }
  return true;
}

// The x and y columns of XL_SCATTER and XL_BLAND: rows 25.. (heading 24), fixed title and names.
bool FillXYBlock(TFit& f, const std::string& x, const std::string& y, const xb::Value& data, const std::string& title) {
  const auto& cols = Items(data);
  // The row count comes from the first column's length; the second column is cut to that count.
  const int m = cols.empty() ? 0 : static_cast<int>(Items(cols[0]).size());
  f.Rows(24, 10, m, 34);
  f.Txt(23, 2, title);
  f.Txt(24, 2, x);
  f.Txt(24, 3, y);
  for (int j = 1; j <= m; ++j) {
    // Column A numbers the rows 1..m.
    f.Num(24 + j, 1, j);
    for (size_t i = 0; i < std::min<size_t>(2, cols.size()); ++i) {
      const auto v = Nums(cols[i]);
      if (j - 1 < static_cast<int>(v.size())) f.Num(24 + j, 2 + static_cast<int>(i), v[static_cast<size_t>(j - 1)]);
    }
  }
  f.Select(1, 5);
  return true;
}

bool FillScatter(TFit& f, const xb::ValueArray& a) {
  return FillXYBlock(f, Text(ArgAt(a, 0)), Text(ArgAt(a, 1)), ArgAt(a, 2), Text(ArgAt(a, 3)));
}

// The first two limits go into A40 and A41. Limits 2..5 are written into both rows 40 and 41 at
// columns 2..5. These rows lie below the data block, so fitting the rows afterwards carries them
// along.
bool FillBland(TFit& f, const xb::ValueArray& a) {
  const auto lim = Nums(ArgAt(a, 3));
  if (lim.size() > 0) f.Num(40, 1, lim[0]);
  if (lim.size() > 1) f.Num(41, 1, lim[1]);
  for (size_t i = 2; i < std::min<size_t>(6, lim.size()); ++i) {
    f.Num(40, static_cast<int>(i), lim[i]);
    f.Num(41, static_cast<int>(i), lim[i]);
  }
  return FillXYBlock(f, Text(ArgAt(a, 0)), Text(ArgAt(a, 1)), ArgAt(a, 2), Text(ArgAt(a, 4)));
}

// Series i of paired lists in columns xCol(i) and xCol(i) + 1 from row `first`.
void PairedSeries(TFit& f, const xb::Value& xs, const xb::Value& ys, int first, const std::function<int(int)>& xCol) {
  // Example: with xCol(i) = 2i, series 1 fills B and C, and series 2 fills D and E. A missing y
  // list leaves its column empty.
  const auto& X = Items(xs);
  const auto& Y = Items(ys);
  for (size_t i = 0; i < X.size(); ++i) {
    const auto x = Nums(X[i]);
    const auto y = i < Y.size() ? Nums(Y[i]) : std::vector<double>{};
    const int c = xCol(static_cast<int>(i) + 1);
    for (size_t j = 0; j < x.size(); ++j) f.Num(first + static_cast<int>(j), c, x[j]);
    for (size_t j = 0; j < y.size(); ++j) f.Num(first + static_cast<int>(j), c + 1, y[j]);
  }
}

bool FillCorr(TFit& f, const xb::ValueArray& a) {
  const auto xn = Texts(ArgAt(a, 2)), yn = Texts(ArgAt(a, 3)), groups = Texts(ArgAt(a, 4));
  // The row count is the longest list among the x and y series.
  const int m = static_cast<int>(std::max(Longest(ArgAt(a, 0)), Longest(ArgAt(a, 1))));
  const int k = static_cast<int>(Items(ArgAt(a, 0)).size());
  f.Rows(65, 10, m, 75);
  for (int j = 1; j <= m; ++j) f.Num(65 + j, 1, j);
  // Groups beyond ten insert copies of columns T and U at column V, one pair per group.
  f.GroupColumns(k, 21, 20, 22);
  f.Txt(1, 1, Text(ArgAt(a, 5)));
  for (int i = 1; i <= k; ++i) {
    // The x and y names go in row 65 above their two columns, and the group name goes in row 64
    // above the x column.
    if (i - 1 < static_cast<int>(xn.size())) f.Txt(65, 2 * i, xn[static_cast<size_t>(i - 1)]);
    if (i - 1 < static_cast<int>(yn.size())) f.Txt(65, 2 * i + 1, yn[static_cast<size_t>(i - 1)]);
    if (i - 1 < static_cast<int>(groups.size())) f.Txt(64, 2 * i, groups[static_cast<size_t>(i - 1)]);
  }
  PairedSeries(f, ArgAt(a, 0), ArgAt(a, 1), 66, [](int i) { return 2 * i; });
  f.Select(1, 6);
  return true;
}

bool FillAncova(TFit& f, const xb::ValueArray& a) {
  const std::string xn = Text(ArgAt(a, 2)), yn = Text(ArgAt(a, 3)), gt = Text(ArgAt(a, 4));
  const auto groups = Texts(ArgAt(a, 5));
  const int m = static_cast<int>(std::max(Longest(ArgAt(a, 0)), Longest(ArgAt(a, 1))));
  const int k = static_cast<int>(Items(ArgAt(a, 0)).size());
  f.Rows(24, 10, m, 34);
  for (int j = 1; j <= m; ++j) f.Num(24 + j, 1, j);
  f.GroupColumns(k, 21, 20, 22);
  f.Txt(1, 1, Text(ArgAt(a, 6)));
  // Without group names, a single pair of headings goes into B24 and C24.
  if (groups.empty()) {
    f.Txt(24, 2, xn);
    f.Txt(24, 3, yn);
  }
  for (int i = 1; i <= static_cast<int>(groups.size()); ++i) {
    f.Txt(24, 2 * i, xn);
    f.Txt(24, 2 * i + 1, yn);
    f.Txt(23, 2 * i, gt);
    f.Txt(23, 2 * i + 1, groups[static_cast<size_t>(i - 1)]);
  }
  PairedSeries(f, ArgAt(a, 0), ArgAt(a, 1), 25, [](int i) { return 2 * i; });
  f.Select(1, 5);
  return true;
}

bool FillXYZ(TFit& f, const xb::ValueArray& a) {
  // The z list sets the row count. Column B holds z, C holds x and D holds y, with headings taken
  // from arguments 5, 3 and 4.
  const auto x = Nums(ArgAt(a, 0)), y = Nums(ArgAt(a, 1)), z = Nums(ArgAt(a, 2));
  const int m = static_cast<int>(z.size());
  f.Rows(24, 10, m, 34);
  f.Txt(1, 1, Text(ArgAt(a, 6)));
  f.Txt(24, 2, Text(ArgAt(a, 5)));
  f.Txt(24, 3, Text(ArgAt(a, 3)));
  f.Txt(24, 4, Text(ArgAt(a, 4)));
  for (int j = 1; j <= m; ++j) {
    const size_t i = static_cast<size_t>(j - 1);
    f.Num(24 + j, 1, j);
    f.Num(24 + j, 2, z[i]);
    if (i < x.size()) f.Num(24 + j, 3, x[i]);
    if (i < y.size()) f.Num(24 + j, 4, y[i]);
  }
  f.Select(1, 5);
  return true;
}

// XL_SURVIVAL and XL_ROC: rows 30..40 fitted to the longest series, groups beyond ten in new columns.
void CurveRows(TFit& f, const xb::ValueArray& a) {
  // Rows 30..40 (eleven rows) are fitted to the longest list.
  const int m = static_cast<int>(std::max(Longest(ArgAt(a, 0)), Longest(ArgAt(a, 1))));
  f.RowsFrom(30, 40, m);
  // Each group beyond ten inserts copies of columns S and T at column U.
  f.GroupColumns(static_cast<int>(Items(ArgAt(a, 0)).size()), 20, 19, 21);
  f.Select(1, 6);
}

// Series i fills columns 2i - 1 and 2i, so the first series lands in A and B.
bool FillSurvival(TFit& f, const xb::ValueArray& a) {
  CurveRows(f, a);
  const std::string xn = Text(ArgAt(a, 2)), yn = Text(ArgAt(a, 3)), title = Text(ArgAt(a, 5));
  const auto groups = Texts(ArgAt(a, 4));
  f.Txt(1, 1, title);
  if (groups.empty()) {
    f.Txt(29, 1, xn);
    f.Txt(29, 2, yn);
  }
  for (int i = 1; i <= static_cast<int>(groups.size()); ++i) {
    f.Txt(28, 2 * i, yn);
    // That title alone gets "Log Time" above each group's x column.
    if (title == "Log-Log Survival Function") f.Txt(28, 2 * i - 1, "Log Time");
    f.Txt(29, 2 * i - 1, xn);
    f.Txt(29, 2 * i, groups[static_cast<size_t>(i - 1)]);
  }
  PairedSeries(f, ArgAt(a, 0), ArgAt(a, 1), 30, [](int i) { return 2 * i - 1; });
  return true;
}

bool FillRoc(TFit& f, const xb::ValueArray& a) {
  CurveRows(f, a);
  const auto tests = Texts(ArgAt(a, 4));
  f.Txt(1, 1, Text(ArgAt(a, 5)));
  const int k = static_cast<int>(Items(ArgAt(a, 0)).size());
  for (int i = 1; i <= k; ++i) {
    if (i - 1 < static_cast<int>(tests.size())) f.Txt(28, 2 * i, tests[static_cast<size_t>(i - 1)]);
    f.Txt(29, 2 * i - 1, Text(ArgAt(a, 2)));
    f.Txt(29, 2 * i, Text(ArgAt(a, 3)));
  }
  PairedSeries(f, ArgAt(a, 0), ArgAt(a, 1), 30, [](int i) { return 2 * i - 1; });
  return true;
}

// The x list sets the row count; a y list that is shorter leaves cells empty.
bool FillScree(TFit& f, const xb::ValueArray& a) {
  const auto x = Nums(ArgAt(a, 0)), y = Nums(ArgAt(a, 1));
  f.RowsFrom(30, 40, static_cast<int>(x.size()));
  f.Select(1, 6);
  f.Txt(28, 1, Text(ArgAt(a, 4)));
  f.Txt(29, 1, Text(ArgAt(a, 2)));
  f.Txt(29, 2, Text(ArgAt(a, 3)));
  for (size_t j = 0; j < x.size(); ++j) {
    f.Num(30 + static_cast<int>(j), 1, x[j]);
    if (j < y.size()) f.Num(30 + static_cast<int>(j), 2, y[j]);
  }
  return true;
}

// Groups of a numbered template family: the count, at least 1 and at most 10.
std::string Numbered(const std::string& stem, size_t count) {
  // The count is clamped to 1..10: ("ROC", 0) gives "ROC1.xlsx" and ("ROC", 14) gives
  // "ROC10.xlsx".
  return stem + Digits(std::clamp<size_t>(count, 1, 10)) + ".xlsx";
}

// A static table built on first call, keyed by builder name; each entry picks a template from the
// arguments and names the filler for it.
const std::map<std::string, TSpec>& Specs() {
  static const std::map<std::string, TSpec> specs = {
      {"XL_BOXPLOT", {[](const xb::ValueArray& a) { return BoxTemplate(a).first; },
                      [](TFit& f, const xb::ValueArray& a) { return FillBoxPlot(f, a, BoxTemplate(a).second); }}},
      {"XL_BOXOUT", {[](const xb::ValueArray&) { return std::string("Box-Out.xlsx"); }, FillBoxOut}},
      {"XL_ERRORBAR", {[](const xb::ValueArray&) { return std::string("Error Bar.xlsx"); }, FillErrorBar}},
      {"XL_ERRBAR1", {[](const xb::ValueArray& a) {
                        // Argument 4 picks the family (2 gives "EL", anything else "EB"), and the
                        // names' count picks the member.
                        return Numbered(Kinded(Kind(ArgAt(a, 4), 1), "EB", "EL"), Items(ArgAt(a, 1)).size());
                      }, FillErrBar1}},
      {"XL_ERRBAR2", {[](const xb::ValueArray& a) {
                        return Numbered(Kinded(Kind(ArgAt(a, 4), 1), "EB", "EL"), Items(ArgAt(a, 1)).size());
                      }, FillErrBar2}},
      {"XL_ERRBAR3", {[](const xb::ValueArray& a) {
                        // Unlike XL_ERRBAR1 and 2, the member comes from the count of groups
                        // (argument 3).
                        return Numbered(Kinded(Kind(ArgAt(a, 4), 1), "EB-", "EL-"), Items(ArgAt(a, 3)).size());
                      }, FillErrBar3}},
      {"XL_EBAR", {[](const xb::ValueArray& a) { return std::string(EbarKind(Kind(ArgAt(a, 2), 0)).tmpl); }, FillEbar}},
      {"XL_DOTLINE", {[](const xb::ValueArray&) { return std::string("Dot Line.xlsx"); }, FillDotLine}},
      {"XL_PIE", {[](const xb::ValueArray&) { return std::string("Pie.xlsx"); }, FillFrequency}},
      {"XL_LINE", {[](const xb::ValueArray&) { return std::string("Line.xlsx"); }, FillFrequency}},
      {"XL_BAR1", {[](const xb::ValueArray& a) { return "Bar-" + Digits(Items(ArgAt(a, 0)).size()) + ".xlsx"; }, FillFrequency}},
      {"XL_BAR2", {[](const xb::ValueArray& a) { return Numbered("Bar", Items(ArgAt(a, 2)).size()); }, FillBar2}},
      {"XL_BAR3", {[](const xb::ValueArray& a) { return Numbered("CumBar", Items(ArgAt(a, 1)).size()); }, FillBar3}},
      {"XL_RISK", {[](const xb::ValueArray& a) { return Kinded(Kind(ArgAt(a, 3), 1), "Odds.xlsx", "Risk.xlsx"); }, FillRisk}},
      {"XL_HISTOGRAM", {[](const xb::ValueArray&) { return std::string("Histogram.xlsx"); }, FillHistogram}},
      {"XL_SCATTER", {[](const xb::ValueArray& a) { return Kinded(Kind(ArgAt(a, 4), 1), "Scatter.xlsx", "Regression.xlsx"); },
                      FillScatter}},
      {"XL_CORR", {[](const xb::ValueArray& a) {
                     // Argument 7 defaults to 2. Only the value 1 uses argument 6 as the number in
                     // "CORR-<n>.xlsx"; any other value uses the series count.
                     return Kind(ArgAt(a, 7), 2) == 1 ? "CORR-" + Digits(static_cast<size_t>(Num(ArgAt(a, 6), 0))) + ".xlsx"
                                                      : Numbered("CORR", Items(ArgAt(a, 0)).size());
                   }, FillCorr}},
      {"XL_ANCOVA", {[](const xb::ValueArray& a) {
                       // The discriminant analysis's chart, titled in either language.
                       const std::string t = Text(ArgAt(a, 6));
                       return t == "Discriminant Analysis" || t == kv::common::CP949TEXT("판별 분석")
                                  ? std::string("Class.xlsx")
                                  : Numbered("XY", Items(ArgAt(a, 0)).size());
                     }, FillAncova}},
      {"XL_XYZ", {[](const xb::ValueArray&) { return std::string("XYZ.xlsx"); }, FillXYZ}},
      {"XL_BLAND", {[](const xb::ValueArray&) { return std::string("Bland-Altman.xlsx"); }, FillBland}},
      {"XL_SURVIVAL", {[](const xb::ValueArray& a) {
                         // Argument 6 picks "HR" for 2 and "Surv" otherwise, and the series count
                         // picks the member.
                         return Numbered(Kinded(Kind(ArgAt(a, 6), 1), "Surv", "HR"), Items(ArgAt(a, 0)).size());
                       }, FillSurvival}},
      {"XL_ROC", {[](const xb::ValueArray& a) { return Numbered("ROC", Items(ArgAt(a, 0)).size()); }, FillRoc}},
      {"XL_SCREE", {[](const xb::ValueArray& a) { return Kinded(Kind(ArgAt(a, 5), 1), "Scree.xlsx", "Trend.xlsx"); },
                    FillScree}},
  };
  return specs;
}

// The user's program folder's Chart may hold templates of the user's own, which win; the templates that come
// with korvex lie in the Chart folder beside the executable. The filled copies are work files of the process.
std::string UserChartFolder() { return kv::sys::JoinPath(kv::sys::ProgramFolder(), "Chart"); }
std::string ShippedChartFolder() { return kv::sys::JoinPath(kv::sys::ExecutableFolder(), "Chart"); }

// The first free copy name _tmp_NNN.xlsx of the folder, created empty (O_EXCL, so two programs never get
// one name); a number whose .xls twin exists is taken too. "" when 001-999 are all taken.
std::string ReserveCopy(const std::string& folder) {
  // Each candidate is a stem such as _tmp_001; numbers run from 001 to 999.
  char base[24];  // room for any int, so the compiler sees no cut
  for (int n = 1; n <= 999; ++n) {
    std::snprintf(base, sizeof base, "_tmp_%03d", n);
    const std::string stem = kv::sys::JoinPath(folder, base);
    // A number whose .XLS or .xls file already exists is skipped.
    if (kv::sys::FileExists(stem + ".XLS") || kv::sys::FileExists(stem + ".xls")) continue;
    // O_EXCL makes open fail when the file already exists, so the loop moves on to the next
    // number. The empty file holds the name until SaveAs writes the workbook over it.
    const int fd = ::open(kv::sys::NativeName(stem + ".xlsx").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) continue;
    ::close(fd);
    return stem + ".xlsx";
  }
  return {};
}

}  // namespace

// An empty argument restores that folder's default.
void SETCHARTFOLDERS(const std::string& cTemplates, const std::string& cCopies) {
  Folders().templates = cTemplates;
  Folders().copies = cCopies;
}
// A folder set by SETCHARTFOLDERS wins. Otherwise the user's Chart folder is used only if it holds
// Pie.xlsx, and the shipped folder is used if not.
std::string CHARTTEMPLATEFOLDER() {
  if (!Folders().templates.empty()) return Folders().templates;
  return kv::sys::FileExists(kv::sys::JoinPath(UserChartFolder(), "Pie.xlsx")) ? UserChartFolder() : ShippedChartFolder();
}
std::string CHARTCOPYFOLDER() {
  // The folder is created if needed before its name is returned.
  const std::string f = Folders().copies.empty() ? kv::sys::WorkFolder() : Folders().copies;
  kv::sys::MakeFolders(f);
  return f;
}

void SetChartStopBox(std::function<void(const std::string&, const std::string&)> fn) { StopSlot() = std::move(fn); }
// Without a callback, the message is dropped.
void CHARTSTOP(const std::string& cText, const std::string& cTitle) {
  if (StopSlot()) StopSlot()(cText, cTitle);
}

// On a KvError, the message is shown and a default-constructed object is returned, which
// XLCHARTFILL checks through Valid().
TOleAuto ISEXCEL() {
  try {
    return kv::ole::CREATEOBJECT("Excel.Application");
  } catch (const xb::KvError&) {
    CHARTSTOP(kv::common::SETLANG("EXCEL 설치가 올바르지 않습니다.", "EXCEL was not properly installed."), "");
    return {};
  }
}

// The names come out in std::map key order, which is sorted.
std::vector<std::string> XLBUILDERNAMES() {
  std::vector<std::string> out;
  for (const auto& [name, spec] : Specs()) out.push_back(name);
  return out;
}

// Returns "" when filling fails or when no copy could be saved; otherwise it returns the saved
// copy's path.
std::string XLCHARTBUILD(TOleAuto& oExcel, const std::string& cBuilder, const xb::ValueArray& aArgs) {
  const TFilledChart chart = XLCHARTFILL(oExcel, cBuilder, aArgs);
  return chart.Valid() ? XLCHARTSHOW(oExcel, chart, true) : std::string();
}

TFilledChart XLCHARTFILL(TOleAuto& oExcel, const std::string& cBuilder, const xb::ValueArray& aArgs) {
  auto it = Specs().find(cBuilder);
  if (it == Specs().end() || !oExcel.Valid()) return {};
  const std::string tmpl = it->second.tmpl(aArgs);
  std::string file = kv::sys::JoinPath(CHARTTEMPLATEFOLDER(), tmpl);
  // Only when no template folder is set: a template missing from the user's folder is looked up in
  // the shipped folder. A set folder is searched alone.
  if (Folders().templates.empty() && !kv::sys::FileExists(file)) file = kv::sys::JoinPath(ShippedChartFolder(), tmpl);
  if (tmpl.empty()) return {};
  if (!kv::sys::FileExists(file)) {
    CHARTSTOP(kv::common::SETLANG("차트 서식 파일이 없습니다:\n", "The chart template is missing:\n") + kv::sys::SystemName(file),
              "Excel Chart");
    return {};
  }
  // A server left visible by an earlier chart would show the template as it opens, before it is filled (an
  // empty chart): it is shown again once the filled workbook is.
  oExcel.Put("Visible", false);
  // The filler writes into the active sheet of the workbook that was just opened.
  TOleAuto book = oExcel.O("Workbooks").O("Open", {file});
  TFit fit(oExcel, oExcel.O("ActiveSheet"));
  // A rejected argument list closes the opened template, and an empty chart is returned.
  if (!it->second.fill(fit, aArgs)) {
    book.Invoke("Close");
    return {};
  }
  return {book, fit.Sheet()};
}

std::string XLCHARTSHOW(TOleAuto& oExcel, const TFilledChart& oChart, bool lSave) {
  // With alerts off, SaveAs over the reserved empty file raises no prompt.
  oExcel.Put("DisplayAlerts", 0);
  std::string copy;
  // Without saving, the filled workbook is only shown, and the result is "".
  if (lSave) {
    copy = ReserveCopy(CHARTCOPYFOLDER());
    TOleAuto book = oChart.oBook;
    // When no copy name is left, the workbook is closed and nothing is shown.
    if (copy.empty()) {
      book.Invoke("Close");
      return {};
    }
    TOleAuto sheet = oChart.oSheet;
    sheet.Invoke("SaveAs", {copy, 51});
  }
  // The server is made visible again only after the filled workbook is ready.
  oExcel.Put("Visible", true);
  return copy;
}

// Returns one position per value, ordered as the sorted values rather than as given. With centre 1
// and step 0.1, {3, 2, 3} sorts to {2, 3, 3} and gives {1, 0.9, 1.1}. Any value repeated six or
// more times makes the whole result empty.
std::vector<double> JITTER(std::vector<double> aValues, double nCentre, double nStep) {
  std::sort(aValues.begin(), aValues.end());
  std::vector<double> out;
  const double c = nCentre, s = nStep;
  for (size_t i = 0; i < aValues.size();) {
    size_t j = i;
    while (j < aValues.size() && aValues[j] == aValues[i]) ++j;
    switch (j - i) {
      case 1: out.insert(out.end(), {c}); break;
      case 2: out.insert(out.end(), {c - s, c + s}); break;
      case 3: out.insert(out.end(), {c - s, c, c + s}); break;
      case 4: out.insert(out.end(), {c - 2 * s, c - s, c + s, c + 2 * s}); break;
      case 5: out.insert(out.end(), {c - 2 * s, c - s, c, c + s, c + 2 * s}); break;
      default: return {};
    }
    i = j;
  }
  return out;
}

void DOTPLOT() {}

}  // namespace kv::charts
