// Cell references, ranges and how they follow row and column moves (see xl_ranges.h).
#include "platform/ole/xl_ranges.h"

#include <algorithm>

namespace kv::ole::xl {

// Reads letters then digits from a copy without '$', upper-cased: "$b$3" becomes "B3", giving
// column 2 and row 3. At most three letters fit the column limit, since "XFD" makes 16384.
bool ParseA1(std::string_view refIn, int& row, int& col) {
  // Without its '$' and upper-cased; a reference is at most 3 letters and 7 digits, so a longer one is
  // refused before it is looked at (a cell's reference is read here for every cell of a sheet: no allocation).
  char ref[10];
  size_t n = 0;
  for (char c : refIn) {
    if (c == '$') continue;
    // More than ten characters, not counting '$', is refused here, before any of them is read.
    if (n == sizeof ref) return false;
    ref[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  size_t i = 0;
  long c = 0, r = 0;
  while (i < n && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) c = c * 26 + (ref[i++] - 'A' + 1);
  // No letters, or letters with no digits after them, is not a cell.
  if (i == 0 || i == n) return false;
  size_t j = i;
  while (j < n && ref[j] >= '0' && ref[j] <= '9' && j - i < 7) r = r * 10 + (ref[j++] - '0');
  // A fourth letter or an eighth digit stops the loops early, so j falls short of n; a row of 0,
  // as in "A0", is refused.
  if (j != n || r < 1 || r > kMaxRows || c > kMaxCols) return false;
  row = static_cast<int>(r);
  col = static_cast<int>(c);
  return true;
}

TArea Area(int r1, int c1, int r2, int c2) { return TArea{r1, c1, r2, c2}; }

std::string ColumnLetters(int col) {
  std::string s;
  // Bijective base 26: col 28 gives (27 % 26) 'B', then col 1 gives 'A', so "AB".
  for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
  return s;
}

namespace {

void InsertSpan(int& lo, int& hi, int at, int n) {
  // Inserting at lo=5, hi=10 with n=2: at=5 moves the span to 7..12, at=7 stretches it to 5..12,
  // and at=11 leaves it alone.
  if (at <= lo) lo += n, hi += n;
  else if (at <= hi) hi += n;
}

// Deleting [first, last] from [lo, hi]; false when nothing of the span is left.
bool DeleteSpan(int& lo, int& hi, int first, int last) {
  const int n = last - first + 1;
  if (last < lo) {
    lo -= n, hi -= n;
    return true;
  }
  if (first > hi) return true;
  // Worked example: lo=5, hi=10, deleting 3..6 keeps 0 rows before and 4 after, so lo becomes 3
  // and hi becomes 6; the old rows 7..10 close up onto 3..6.
  const int keepBefore = std::max(0, first - lo);
  const int keepAfter = std::max(0, hi - last);
  if (keepBefore + keepAfter == 0) return false;
  lo = std::min(lo, first);
  hi = lo + keepBefore + keepAfter - 1;
  return true;
}

template <class Fn>
void ForAreas(std::vector<TChart>& charts, Fn fn) {
  for (TChart& c : charts) {
    fn(c.titleRef), fn(c.xTitleRef), fn(c.yTitleRef);
    for (TChartSeries& s : c.series) fn(s.name), fn(s.cat), fn(s.val), fn(s.plus), fn(s.minus);
  }
}

}  // namespace

TArea ParseAreaRef(const std::string& ref) {
  std::string r = ref;
  // Cuts at the last '!', so a sheet name that itself holds '!' is still dropped.
  if (const size_t bang = r.rfind('!'); bang != std::string::npos) r = r.substr(bang + 1);
  r.erase(std::remove(r.begin(), r.end(), '$'), r.end());
  const size_t colon = r.find(':');
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!ParseA1(r.substr(0, colon), r1, c1)) return {};
  if (colon == std::string::npos) r2 = r1, c2 = c1;
  else if (!ParseA1(r.substr(colon + 1), r2, c2)) return {};
  // Corners are put in order, so "F26:B26" gives the same area as "B26:F26".
  TArea a{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return a.Valid() ? a : TArea{};
}

std::string AreaRef(const std::string& sheet, const TArea& a) {
  std::string quoted = "'";
  // The name is always quoted, and each quote in it is doubled: It's becomes 'It''s'.
  for (char ch : sheet) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  quoted += "'";
  std::string out = quoted + "!$" + ColumnLetters(a.c1) + "$" + std::to_string(a.r1);
  // A single cell is written without ":" and a second corner.
  if (a.r2 != a.r1 || a.c2 != a.c1) out += ":$" + ColumnLetters(a.c2) + "$" + std::to_string(a.r2);
  return out;
}

void AdjustInsertRows(TArea& a, int at, int n) {
  if (a.Valid()) InsertSpan(a.r1, a.r2, at, n);
}
void AdjustInsertCols(TArea& a, int at, int n) {
  if (a.Valid()) InsertSpan(a.c1, a.c2, at, n);
}
void AdjustDeleteRows(TArea& a, int first, int last) {
  if (a.Valid() && !DeleteSpan(a.r1, a.r2, first, last)) a = {};
}
void AdjustDeleteCols(TArea& a, int first, int last) {
  if (a.Valid() && !DeleteSpan(a.c1, a.c2, first, last)) a = {};
}

void AdjustChartsInsertRows(std::vector<TChart>& charts, int at, int n) {
  ForAreas(charts, [&](TArea& a) { AdjustInsertRows(a, at, n); });
  // The anchor moves at or below the insertion, matching InsertSpan's `at <= lo` case.
  for (TChart& c : charts)
    if (c.row >= at) c.row += n;
}
void AdjustChartsDeleteRows(std::vector<TChart>& charts, int first, int last) {
  ForAreas(charts, [&](TArea& a) { AdjustDeleteRows(a, first, last); });
  // An anchor row inside the deleted rows lands on the first row after them, which now has the
  // number `first`.
  for (TChart& c : charts)
    if (c.row > last) c.row -= last - first + 1;
    else if (c.row >= first) c.row = first;
}
void AdjustChartsInsertCols(std::vector<TChart>& charts, int at, int n) {
  ForAreas(charts, [&](TArea& a) { AdjustInsertCols(a, at, n); });
  for (TChart& c : charts)
    if (c.col >= at) c.col += n;
}
void AdjustChartsDeleteCols(std::vector<TChart>& charts, int first, int last) {
  ForAreas(charts, [&](TArea& a) { AdjustDeleteCols(a, first, last); });
  for (TChart& c : charts)
    if (c.col > last) c.col -= last - first + 1;
    else if (c.col >= first) c.col = first;
}

}  // namespace kv::ole::xl
