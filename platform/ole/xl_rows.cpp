// A sheet's rows, from its cells at hand or walked from its workbook file, one row at a time: for the import
// (TSheetRows, taken from a workbook held in memory by THeldBook), for a text save of a sheet still in its file
// (StreamCsv), and a sheet's cells read whole when first needed (LoadSheet). Walked from the file, a sheet's cells come in the file's order, which every
// writer we know keeps row by row; a sheet whose cells come out of order is walked again for each band of rows
// that a bounded memory holds, and its rows laid out from those.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/xl_book.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/xbase/scratch_files.h"

namespace kv::ole::xl {

namespace {

// The bytes a text save writes for a cell's text (quoted when it needs it, its quotes doubled).
size_t SavedSize(const std::string& t, char sep) {
  size_t quotes = 0;
  bool quoted = !t.empty() && (t.front() == ' ' || t.front() == '\t' || t.back() == ' ' || t.back() == '\t');
  for (char c : t) {
    if (c == '"') ++quotes, quoted = true;
    else if (c == sep || c == '\r' || c == '\n') quoted = true;
  }
  return t.size() + (quoted ? 2 + quotes : 0);
}

using TRowFn = std::function<bool(int row, std::vector<std::string>& cells)>;

// Hands a gathered row on, whose text save takes `saved` bytes: refused past the bound of a row's text, and
// stopped without a reason where the import stops.
bool HandRow(int r, std::vector<std::string>& texts, size_t saved, size_t maxLineBytes, const TRowFn& row,
             std::string& why) {
  if (saved > maxLineBytes) {
    why = RowPastLimit(r, maxLineBytes);
    return false;
  }
  if (!row(r, texts)) {
    why.clear();
    return false;
  }
  return true;
}

// What a band of an out-of-order sheet may hold (EachOfFile): its cells' texts and, for each, about what a
// cell kept in the band costs beside its text.
constexpr size_t kBandBytes = 8u << 20;
constexpr size_t kBandCellBytes = 96;

}  // namespace

bool LoadSheet(TSheet& sheet, std::string& why) {
  if (!sheet.pending) return true;
  std::map<TCellKey, TCell> cells;
  TCellVisit visit;
  visit.cell = [&](int row, int col, TCell& c, std::string_view) {
    cells[{row, col}] = std::move(c);
    return true;
  };
  if (!sheet.pending->Walk(visit, why)) return false;
  sheet.cells.swap(cells);
  sheet.pending.reset();
  return true;
}

TSheetRows::TSheetRows(const TSheet& sheet, const std::string& bookName, const TTextLimits& limits, char sep)
    : source_(sheet.pending), bookName_(bookName), limits_(limits), sep_(sep) {
  if (source_) return;
  cells_ = std::make_shared<const std::map<TCellKey, TCell>>(sheet.cells);
  for (const auto& [k, v] : *cells_) width_ = std::max(width_, k.col);
}

TSheetRows::TSheetRows(std::shared_ptr<const TSheetSource> source, const TTextLimits& limits, char sep)
    : source_(std::move(source)), limits_(limits), sep_(sep) {}

bool TSheetRows::EachOfCells(const std::map<TCellKey, TCell>& cells, const TRowFn& row, std::string& why) {
  // As the text save of a sheet at hand: a value past the columns a text may hold is refused before any row.
  int lastCol = 0;
  TCellKey farthest{0, 0};
  for (const auto& [k, v] : cells)
    if (k.col > lastCol) lastCol = k.col, farthest = k;
  if (lastCol > limits_.maxCols) {
    why = ColumnsPastFields(farthest.col, farthest.row, limits_.maxCols);
    return false;
  }
  width_ = lastCol;
  unkept_ = unkeptFirst_ = 0;
  const int lastRow = cells.empty() ? 0 : cells.rbegin()->first.row;
  std::vector<std::string> texts;
  auto it = cells.begin();
  for (int r = 1; r <= lastRow; ++r) {
    texts.clear();
    size_t saved = 0;
    for (; it != cells.end() && it->first.row == r; ++it) {
      texts.resize(static_cast<size_t>(it->first.col));
      std::string& t = texts.back();
      size_t unkept = 0;
      AppendCodePageText(it->second, t, &unkept);
      CountUnkept(r, unkept);
      saved += SavedSize(t, sep_);
    }
    if (!HandRow(r, texts, saved, limits_.maxLineBytes, row, why)) return false;
  }
  return true;
}

bool TSheetRows::EachOfFile(const TRowFn& row, std::string& why) {
  // A band of rows at a time, each from a walk of the file that keeps the cells of those rows alone: the band
  // ends where the cells it keeps would pass kBandBytes (never before its first row, whatever that row holds,
  // as the row's own bound holds it), so the memory stays the same however large the sheet, and the next band
  // starts after it. A cell met twice is the later one, as a whole reading lays it out.
  // Each cell of the band with the characters its text could not keep, counted when its row is given.
  struct TBandCell {
    std::string text;
    size_t unkept = 0;
  };
  std::map<TCellKey, TBandCell> band;
  std::map<int, int> noValue;
  size_t bytes = 0;
  int first = 1, last = INT_MAX, lastRow = 0, width = 0;
  bool firstWalk = true;
  unkept_ = unkeptFirst_ = 0;
  const auto cost = [](const TBandCell& c) { return kBandCellBytes + c.text.size(); };
  TCellVisit visit;
  visit.maxCols = limits_.maxCols;
  visit.textOnly = true;
  visit.noValue = [&](int col) {
    if (firstWalk) ++noValue[col];
  };
  visit.cell = [&](int r, int col, TCell& c, std::string_view text) {
    if (firstWalk) lastRow = std::max(lastRow, r), width = std::max(width, col);
    if (r < first || r > last) return true;
    const auto [at, fresh] = band.try_emplace({r, col});
    TBandCell& b = at->second;
    if (!fresh) bytes -= cost(b), b.text.clear(), b.unkept = 0;
    if (!text.empty()) b.text.assign(text);
    else AppendCodePageText(c, b.text, &b.unkept);
    bytes += cost(b);
    // Past the budget: the band's last row goes, and the band ends before it (its first row always stays).
    while (bytes > kBandBytes && !band.empty() && band.rbegin()->first.row > first) {
      last = band.rbegin()->first.row - 1;
      while (!band.empty() && band.rbegin()->first.row > last) {
        const auto end = std::prev(band.end());
        bytes -= cost(end->second);
        band.erase(end);
      }
    }
    return true;
  };
  std::vector<std::string> texts;
  for (;;) {
    if (!source_->Walk(visit, why)) return false;
    if (firstWalk) {
      firstWalk = false;
      width_ = width;
      noValue_ = std::move(noValue);
    }
    const int upTo = std::min(last, lastRow);
    auto it = band.begin();
    for (int r = first; r <= upTo; ++r) {
      texts.clear();
      size_t saved = 0;
      for (; it != band.end() && it->first.row == r; ++it) {
        texts.resize(static_cast<size_t>(it->first.col));
        texts.back().swap(it->second.text);
        CountUnkept(r, it->second.unkept);
        saved += SavedSize(texts.back(), sep_);
      }
      if (!HandRow(r, texts, saved, limits_.maxLineBytes, row, why)) return false;
    }
    if (upTo >= lastRow) return true;
    band.clear();
    bytes = 0;
    first = upTo + 1, last = INT_MAX;
  }
}

TSheetRows::~TSheetRows() {
  if (!keepPath_.empty()) std::remove(kv::sys::NativeName(keepPath_).c_str());
}

void TSheetRows::KeepRows(const std::string& path) { keepPath_ = path; }

namespace {

// A row kept for a later walk: its number, its cells' count, their bytes in all, each cell's length, then the
// cells' bytes, appended to `buf`, which goes to the file in large pieces (PutRows).
void PutRow(int row, const std::vector<std::string>& cells, std::string& buf) {
  size_t bytes = 0;
  for (const std::string& c : cells) bytes += c.size();
  const size_t at = buf.size();
  buf.resize(at + 4 * (3 + cells.size()) + bytes);
  char* p = buf.data() + at;
  auto u32 = [&](size_t v) {
    const uint32_t n = static_cast<uint32_t>(v);
    std::memcpy(p, &n, sizeof n);
    p += sizeof n;
  };
  u32(static_cast<size_t>(row));
  u32(cells.size());
  u32(bytes);
  for (const std::string& c : cells) u32(c.size());
  for (const std::string& c : cells) {
    std::memcpy(p, c.data(), c.size());
    p += c.size();
  }
}

bool PutRows(std::FILE* f, std::string& buf) {
  const bool ok = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size();
  buf.clear();
  return ok;
}

constexpr size_t kKeepPiece = 1 << 20;  // the kept rows are written and read in pieces of about this size

}  // namespace

bool TSheetRows::Replay(const TRowFn& row, std::string& why) {
  std::FILE* f = std::fopen(kv::sys::NativeName(keepPath_).c_str(), "rb");
  if (!f) {
    why = "the sheet's rows kept for the import can no longer be read";
    return false;
  }
  struct TClose {
    std::FILE* f;
    ~TClose() { std::fclose(f); }
  } close{f};
  // The file in pieces; a row is read from the piece at hand, the piece topped up (and grown for a long row)
  // when the row runs past it.
  std::string buf(kKeepPiece, '\0');
  size_t at = 0, end = 0;
  bool eof = false;
  const auto have = [&](size_t n) {
    while (end - at < n && !eof) {
      if (at > 0) {
        std::memmove(buf.data(), buf.data() + at, end - at);
        end -= at, at = 0;
      }
      if (buf.size() < n) buf.resize(n);
      const size_t got = std::fread(buf.data() + end, 1, buf.size() - end, f);
      end += got;
      eof = got == 0;
    }
    return end - at >= n;
  };
  std::vector<std::string> cells;
  uint32_t head[3];
  bool ok = true;
  while (have(sizeof head)) {
    std::memcpy(head, buf.data() + at, sizeof head);
    const size_t lengths = 4 * static_cast<size_t>(head[1]);
    // Nothing the walk kept is longer than a row the limits let through.
    if (!(ok = head[1] <= static_cast<uint32_t>(kMaxCols) && head[2] <= limits_.maxLineBytes)) break;
    if (!(ok = have(sizeof head + lengths + head[2]))) break;
    at += sizeof head;
    cells.resize(head[1]);
    size_t from = at + lengths;
    for (size_t i = 0; i < cells.size() && ok; ++i) {
      uint32_t n = 0;
      std::memcpy(&n, buf.data() + at + 4 * i, sizeof n);
      ok = from + n <= at + lengths + head[2];
      if (ok) {
        // Rows are mostly alike: a cell's string mostly has the length already, and a plain copy fills it.
        cells[i].resize(n);
        if (n) std::memcpy(cells[i].data(), buf.data() + from, n);
      }
      from += n;
    }
    at += lengths + head[2];
    if (ok && !row(static_cast<int>(head[0]), cells)) {
      why.clear();
      return false;
    }
  }
  ok = ok && at == end && !std::ferror(f);
  if (!ok) why = "the sheet's rows kept for the import can no longer be read";
  return ok;
}

bool TSheetRows::Each(const TRowFn& given, std::string& why) {
  again_ = false;
  if (cells_) return EachOfCells(*cells_, given, why);
  if (kept_) return Replay(given, why);
  // Walked from the file the first time, the rows are kept as they are given (when a place is set for them),
  // so that a second walk takes them from there instead of reading the workbook again (in order or a band of
  // rows at a time).
  struct TKeep {
    std::string path;
    std::FILE* f = nullptr;
    bool ok = true, done = false;
    std::string buf;
    ~TKeep() {
      if (f) std::fclose(f);
      if (!done && !path.empty()) std::remove(kv::sys::NativeName(path).c_str());
    }
  } keep;
  if (!keepPath_.empty()) {
    keep.path = keepPath_;
    // not in place: the import's own scratch file of the rows
    keep.f = std::fopen(kv::sys::NativeName(keepPath_).c_str(), "wb");
  }
  const TRowFn row = !keep.f ? given : TRowFn([&](int r, std::vector<std::string>& cells) {
    PutRow(r, cells, keep.buf);
    if (keep.buf.size() >= kKeepPiece) keep.ok = PutRows(keep.f, keep.buf) && keep.ok;
    return given(r, cells);
  });
  // The rows all given: the kept ones are what a later walk gives.
  const auto kept = [&] {
    if (keep.f) {
      keep.ok = PutRows(keep.f, keep.buf) && keep.ok;
      const bool closed = std::fclose(keep.f) == 0;
      keep.f = nullptr;
      kept_ = keep.done = closed && keep.ok;
    }
    return true;
  };
  if (unordered_) return EachOfFile(row, why) && kept();
  unkept_ = unkeptFirst_ = 0;
  std::vector<std::string> texts, none;
  std::map<int, int> noValue;
  int at = 1, gathering = 0, width = 0;
  size_t saved = 0;
  TCellKey prev{0, 0};
  bool unordered = false, stopped = false;
  std::string fault;
  // The rows before upTo: the one gathered, and the empty ones around it.
  auto give = [&](int upTo) {
    for (; at < upTo && !stopped; ++at) {
      none.clear();
      stopped = !row(at, at == gathering ? texts : none);
    }
    texts.clear();
    return !stopped;
  };
  TCellVisit visit;
  visit.maxCols = limits_.maxCols;
  visit.textOnly = true;
  visit.noValue = [&](int col) { ++noValue[col]; };
  visit.cell = [&](int r, int col, TCell& c, std::string_view text) {
    const TCellKey k{r, col};
    if (!(prev < k)) {
      unordered = true;
      return false;
    }
    prev = k;
    if (r != gathering) {
      if (!give(r)) return false;
      gathering = r;
      saved = 0;
    }
    width = std::max(width, col);
    texts.resize(static_cast<size_t>(col));
    std::string& t = texts.back();
    if (!text.empty()) {
      t.assign(text);
    } else {
      size_t unkept = 0;
      AppendCodePageText(c, t, &unkept);
      CountUnkept(r, unkept);
    }
    // The row's text as a text save writes it, bounded before the row is laid out: counted exactly only once
    // the most it could be (every byte a doubled quote, every cell quoted) passes the bound.
    saved += 2 * t.size() + 2;
    if (saved > limits_.maxLineBytes) {
      size_t exact = 0;
      for (const std::string& cell : texts) exact += SavedSize(cell, sep_);
      if (exact > limits_.maxLineBytes) {
        fault = RowPastLimit(r, limits_.maxLineBytes);
        return false;
      }
    }
    return true;
  };
  std::string walkWhy;
  const bool walked = source_->Walk(visit, walkWhy);
  if (stopped) {
    why.clear();
    return false;
  }
  if (unordered) {
    // Cells out of order (no writer we know does it): from now on the sheet is walked a band of rows at a time,
    // and its rows laid out from those; rows already given are given again.
    unordered_ = true;
    if (at > 1) {
      again_ = true;
      why.clear();
      return false;
    }
    return EachOfFile(row, why) && kept();
  }
  if (!walked) {
    why = fault.empty() ? walkWhy : fault;
    return false;
  }
  if (gathering > 0 && !give(gathering + 1)) {
    why.clear();
    return false;
  }
  width_ = width;
  noValue_ = std::move(noValue);
  return kept();
}

std::string TSheetRows::Unreadable(const std::string& why) const {
  return "The workbook '" + bookName_ + "' could not be read: " + why;
}

bool StreamCsv(const TSheetSource& src, const std::string& path, char sep, const TTextLimits& limits,
               std::map<int, int>& formulasWithoutValue, std::string& why, bool* unreadable) {
  if (unreadable) *unreadable = false;
  // Every row is as wide as the used columns. Once through the file, rows as wide as the widest so far:
  // that is the whole width whenever the first row is (a row of names). Else once more with the width known.
  TSheetRows rows(std::shared_ptr<const TSheetSource>(std::shared_ptr<const TSheetSource>(), &src), limits, sep);
  const std::string scratch = kv::xbase::ScratchPathBeside(path, ".tmp");
  int fixed = 0;
  bool done = false;
  for (int pass = 0; pass < 3 && !done; ++pass) {
    // not in place: the scratch file, renamed over the target
    std::FILE* f = std::fopen(kv::sys::NativeName(scratch).c_str(), "wb");
    if (!f) {
      why = "cannot create the file";
      return false;
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 18);  // a sheet's text is megabytes: written in large pieces
    int width = fixed, narrowest = kMaxCols + 1;
    std::string line;
    bool written = true;
    const bool read = rows.Each([&](int, std::vector<std::string>& cells) {
      width = std::max(width, static_cast<int>(cells.size()));
      line.clear();
      for (size_t c = 0; c < cells.size(); ++c) {
        if (c) line.push_back(sep);
        const size_t from = line.size();
        line += cells[c];
        QuoteCsvText(line, from, sep);
      }
      const int seps = cells.empty() ? 0 : static_cast<int>(cells.size()) - 1;
      if (width > 1 && seps < width - 1) line.append(static_cast<size_t>(width - 1 - seps), sep);
      line += "\r\n";
      narrowest = std::min(narrowest, width);
      written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
      return written;
    }, why);
    const bool closed = std::fclose(f) == 0;
    if (!read && rows.Again()) continue;
    if (!read || !written || !closed) {
      std::remove(kv::sys::NativeName(scratch).c_str());
      if (read || why.empty()) why = "cannot write the file";
      else if (unreadable) *unreadable = true;
      return false;
    }
    if (narrowest >= rows.Width() || narrowest > kMaxCols) {
      done = true;
      break;
    }
    if (fixed) {
      std::remove(kv::sys::NativeName(scratch).c_str());
      why = "the workbook changed while it was read";
      return false;
    }
    fixed = rows.Width();
  }
  if (!done) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    why = "the workbook changed while it was read";
    return false;
  }
  if (kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(path))) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    why = "cannot create the file";
    return false;
  }
  for (auto [c, n] : rows.FormulasWithoutValue()) formulasWithoutValue[c] += n;
  return true;
}

THeldBook::THeldBook(std::shared_ptr<TBook> book, TSheet* sheet) : book_(std::move(book)), sheet_(sheet) {
  if (book_ && !sheet_ && !book_->sheets.empty()) sheet_ = &book_->ActiveSheet();
}

std::string THeldBook::Name() const {
  if (!book_) return {};
  return book_->fullName.empty() ? book_->name : kv::sys::Cp949ToUtf8(book_->fullName);
}

bool THeldBook::Load(std::string& why) const {
  if (!book_) return true;
  for (auto& sheet : book_->sheets)
    if (!LoadSheet(*sheet, why)) return false;
  return true;
}

std::shared_ptr<TSheetRows> THeldBook::Rows(const TTextLimits& limits, char sep) const {
  if (!sheet_) return nullptr;
  return std::make_shared<TSheetRows>(*sheet_, Name(), limits, sep);
}

}  // namespace kv::ole::xl
