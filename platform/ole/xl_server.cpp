// The in-process spreadsheet server: automation objects over the workbook model.
#include "platform/ole/xl_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/ole/xl_book.h"
#include "platform/sys/cp949.h"
#include "platform/sys/process.h"

namespace kv::ole::xl {
namespace {

// Copied cells held between Range.Copy and Range.Insert. Height and width are those of the source
// range, even when the block holds fewer cells, and valid is cleared once an insertion consumes
// the copy.
struct TClip {
  std::vector<std::pair<TCellKey, TCell>> block;
  int height = 0, width = 0;
  bool wholeRows = false, wholeCols = false;
  bool valid = false;
};

// State shared by one Application object and every Workbook, Sheets, Worksheet and Range object
// made from it: all hold the same shared_ptr, so a change through any of them is seen by the rest.
struct TApp {
  // Open workbooks in opening order; Workbooks.Item(n) indexes this vector from 1, and CloseBook
  // falls back to its last entry when the active book goes.
  std::vector<std::shared_ptr<TBook>> books;
  std::shared_ptr<TBook> active;
  bool visible = false, displayAlerts = true, quit = false;
  TClip clip;
  // Counter behind the "BookN" names of new books; it only grows, so closing Book2 and adding a
  // book gives Book3, not Book2.
  int untitled = 0;
  // Workbooks already shown, each with the file it was shown as: a book is shown again once saved under
  // another name, never twice as the same.
  std::vector<std::pair<std::weak_ptr<TBook>, std::string>> shown;
};

// Applications handed out by the class factory, held weakly so a released application is not kept
// alive; EndSpreadsheetServers quits those still alive.
std::vector<std::weak_ptr<TDispatch>>& Running() {
  static std::vector<std::weak_ptr<TDispatch>> r;
  return r;
}

// Viewer choice set by SetSpreadsheetViewer: "none", "korvex", an absolute program path, or empty
// to search the known spreadsheet programs.
std::string& ViewerSetting() {
  static std::string v;
  return v;
}

// Every viewer start as a (program, file) pair, with "korvex" standing for the program's own
// window; read back through ViewerLaunches.
std::vector<std::pair<std::string, std::string>>& Launches() {
  static std::vector<std::pair<std::string, std::string>> l;
  return l;
}

// Errors leave every member as a thrown TOleException carrying the message text shown to the
// automation caller.
[[noreturn]] void Fail(const std::string& why) { throw TOleException{why}; }

// Reads argument i as a number and rounds it down, so 2.7 gives 2 and -0.5 gives -1. A missing
// argument gives def, but a present argument that cannot convert fails rather than falling back.
int IntArg(const TCall& c, size_t i, int def = 0) {
  double d = def;
  if (c.Has(i) && !c.Arg(i).ToNumber(d)) Fail("Type mismatch");
  return static_cast<int>(std::floor(d));
}

// A missing argument reads as the empty string, which callers treat as "not given".
std::string TextArg(const TCall& c, size_t i) { return c.Has(i) ? c.Arg(i).ToUtf8() : std::string(); }

// Column letters ("A", "AB") to a number; 0 when not letters.
int ColumnOf(const std::string& s) {
  // Letters are read as base 26 with A=1: "AB" is 1*26+2 = 28. '$' signs are skipped, so "$C"
  // gives 3.
  int c = 0;
  for (char ch : s) {
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (ch == '$') continue;
    if (ch < 'A' || ch > 'Z') return 0;
    c = c * 26 + (ch - 'A' + 1);
    // Checked after each letter, so a long run of letters returns 0 before the int can grow past
    // kMaxCols*26+26.
    if (c > kMaxCols) return 0;
  }
  return c;
}

// Callback installed by SetWorkbookShower to show a workbook file in the program's own window;
// empty until installed.
std::function<void(const std::string&)>& Shower() {
  static std::function<void(const std::string&)> fn;
  return fn;
}
// Callback installed by SetBookShower to show a book straight from memory, which needs no file on
// disk.
std::function<void(const THeldBook&)>& BookShower() {
  static std::function<void(const THeldBook&)> fn;
  return fn;
}

// The program's own window shows a workbook file (when one is installed).
void ShowOwn(const std::string& file) {
  // With no window installed nothing is recorded in Launches either.
  if (!Shower()) return;
  Launches().push_back({"korvex", file});
  Shower()(file);
}

// A LibreOffice program can open a window only with one of its window-system plug-ins beside it: the
// headless build ("-nogui" packages) has none, and started on a workbook it shows nothing and ends.
bool CanShowWindows(const char* program) {
  // Any program other than these three names is assumed able to show windows.
  const std::string name = std::filesystem::path(program).filename().string();
  if (name != "localc" && name != "libreoffice" && name != "soffice") return true;
  std::error_code ec;
  // canonical resolves links, so a /usr/bin/soffice link is judged by the directory it points
  // into; a path that cannot be resolved counts as unable.
  const std::filesystem::path real = std::filesystem::canonical(program, ec);
  if (ec) return false;
  for (const auto& e : std::filesystem::directory_iterator(real.parent_path(), ec)) {
    const std::string f = e.path().filename().string();
    // A file is taken as a plug-in when its name starts with "libvclplug_" and contains "lo.so"
    // anywhere after that.
    if (f.rfind("libvclplug_", 0) == 0 && f.find("lo.so") != std::string::npos) return true;
  }
  return false;
}

struct TViewerChoice {
  TWorkbookViewer kind = TWorkbookViewer::None;
  std::string program;            // a spreadsheet program's path
  std::vector<std::string> argv;  // its arguments before the file
};

// Resolves ViewerSetting into a viewer kind. "none" gives None, "korvex" gives Own, and empty
// searches kPrograms in order, taking the first that is executable and can show windows, else Own.
// Any other setting must be an absolute, executable path, or the result is None.
TViewerChoice ChooseViewer() {
  TViewerChoice v;
  std::string program = ViewerSetting();
  if (program == "none") return v;
  if (program == "korvex") {
    v.kind = TWorkbookViewer::Own;
    return v;
  }
  if (program.empty()) {
    struct TCandidate {
      const char* path;
      const char* flag;
    };
    static const TCandidate kPrograms[] = {{"/usr/bin/localc", nullptr},
                                           {"/usr/bin/libreoffice", "--calc"},
                                           {"/usr/bin/soffice", "--calc"},
                                           {"/usr/local/bin/localc", nullptr},
                                           {"/usr/bin/gnumeric", nullptr}};
    for (const auto& p : kPrograms) {
      if (::access(p.path, X_OK) == 0 && CanShowWindows(p.path)) {
        program = p.path;
        // libreoffice and soffice need "--calc" to open the file as a spreadsheet; localc and
        // gnumeric take it bare.
        if (p.flag) v.argv.push_back(p.flag);
        break;
      }
    }
    if (program.empty()) {  // no spreadsheet program here: the program's own window
      v.kind = TWorkbookViewer::Own;
      return v;
    }
  } else if (program[0] != '/' || ::access(program.c_str(), X_OK) != 0) {
    return v;
  }
  v.kind = TWorkbookViewer::Program;
  v.program = program;
  return v;
}

// Own goes to ShowOwn, Program starts a process, and None does nothing. The setting is read again
// on each call, so a changed viewer takes effect on the next launch.
void LaunchViewer(const std::string& file) {
  TViewerChoice v = ChooseViewer();
  if (v.kind == TWorkbookViewer::Own) ShowOwn(file);
  if (v.kind != TWorkbookViewer::Program) return;
  // The file is passed as the argument after the program's flags, converted with NativeName;
  // Launches keeps the name as given.
  v.argv.push_back(kv::sys::NativeName(file));
  Launches().push_back({v.program, file});
  // Started directly with its argument vector and left to run on its own.
  kv::sys::StartDetached(v.program, v.argv);
}

// ---- values into cells -----------------------------------------------------------------------------------

void PutValue(TSheet& s, int row, int col, const TVariant& in) {
  // The cell's kind and text are reset before the switch, so every branch starts from an empty
  // cell. Empty and null values remove the cell outright.
  const TVariant& v = in.Deref();
  TCell& c = s.At(row, col);
  c.kind = TCell::Empty;
  c.text.clear();
  switch (in.Type()) {
    case VT_EMPTY: case VT_NULL: s.Clear(row, col); return;
    case VT_BOOL: c.kind = TCell::Logical, c.num = v.i ? 1 : 0; return;
    case VT_DATE: c.kind = TCell::Date, c.num = v.d; return;
    // Strings follow the rules of typed input. An empty string clears the cell, and a leading
    // apostrophe forces text with the apostrophe dropped.
    case VT_BSTR: {
      std::string t = WideToUtf8(v.str);
      if (t.empty()) {
        s.Clear(row, col);
        return;
      }
      if (t[0] == '\'') {
        c.kind = TCell::Text, c.text = t.substr(1);
        return;
      }
      double d = 0;
      // Only strings made of digits, signs, points, exponents and spaces become numbers: "1e5" is
      // stored as 100000, while "12 kg" stays text even if ToNumber could read a prefix.
      if (v.ToNumber(d) && t.find_first_not_of(" +-.0123456789eE") == std::string::npos) {
        c.kind = TCell::Number, c.num = d;
        return;
      }
      c.kind = TCell::Text, c.text = t;
      return;
    }
    // Any other type must convert to a number, else the assignment fails with Type mismatch.
    default: {
      double d = 0;
      if (!v.ToNumber(d)) Fail("Type mismatch");
      c.kind = TCell::Number, c.num = d;
    }
  }
}

// A position with no cell reads as an empty variant, the same as a cell of kind Empty.
TVariant GetValue(const TSheet& s, int row, int col) {
  const TCell* c = s.Find(row, col);
  if (!c) return {};
  switch (c->kind) {
    case TCell::Empty: return {};
    case TCell::Number: return TVariant::R8(c->num);
    case TCell::Text: return TVariant::Utf8(c->text);
    case TCell::Logical: return TVariant::Bool(c->num != 0);
    case TCell::Date: return TVariant::Date(c->num);
  }
  return {};
}

// ---- objects ---------------------------------------------------------------------------------------------

class TXlApplication;

// A rectangle of a sheet, 1-based and inclusive with r1<=r2 and c1<=c2. The whole flags mark
// ranges that span every column or every row, whose far edge is the sheet limit and not the used
// area. The app and book pointers keep the sheet's owners alive while the range exists.
struct TRangeRef {
  std::shared_ptr<TApp> app;
  std::shared_ptr<TBook> book;
  TSheet* sheet = nullptr;
  int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
  bool wholeRows = false, wholeCols = false;
};

// Every cell of a range: the existing ones of whole rows or columns, every position (made when missing)
// of a block.
void ForRangeCells(const TRangeRef& r, const std::function<void(TCell&)>& fn) {
  // Whole rows or columns can reach kMaxRows*kMaxCols positions, so only cells already present are
  // visited; a bounded block creates each missing cell through At.
  if (r.wholeRows || r.wholeCols) {
    for (auto& [k, c] : r.sheet->cells)
      if (k.row >= r.r1 && k.row <= r.r2 && k.col >= r.c1 && k.col <= r.c2) fn(c);
    return;
  }
  for (int row = r.r1; row <= r.r2; ++row)
    for (int col = r.c1; col <= r.c2; ++col) fn(r.sheet->At(row, col));
}

// A sheet opened from a file keeps its cells there until something needs them.
void Loaded(TSheet* sheet) {
  // A null sheet is let through without loading. A sheet that cannot be read fails the member that
  // needed it, naming the sheet and the reason.
  std::string why;
  if (sheet && !LoadSheet(*sheet, why)) Fail("The sheet '" + sheet->name + "' could not be read: " + why);
}

PDispatch MakeRange(const TRangeRef& r);
PDispatch MakeSheet(std::shared_ptr<TApp> app, std::shared_ptr<TBook> book, TSheet* sheet);
PDispatch MakeBook(std::shared_ptr<TApp> app, std::shared_ptr<TBook> book);

class TXlFont : public TDispatchObject {
 public:
  explicit TXlFont(TRangeRef r) : TDispatchObject("Font"), r_(std::move(r)) {
    // A range whose first cell has no font name reports the sheet's font. Font reads look only at
    // the range's top-left cell.
    Member("Name", [this](TCall&) { return TVariant::Utf8(First().fontName.empty() ? r_.sheet->fontName : First().fontName); },
           [this](TCall&, const TVariant& v) { Apply([&](TCell& c) { c.fontName = v.ToUtf8(); }, [&] { r_.sheet->fontName = v.ToUtf8(); }); });
    Member("Size", [this](TCall&) { return TVariant::R8(First().fontSize > 0 ? First().fontSize : r_.sheet->fontSize); },
           [this](TCall&, const TVariant& v) {
             double d = 0;
             // Sizes must be greater than 0 and at most 409; anything else, or a value that is not
             // a number, fails without changing any cell.
             if (!v.ToNumber(d) || d <= 0 || d > 409) Fail("Unable to set the Size property of the Font class");
             Apply([&](TCell& c) { c.fontSize = d; }, [&] { r_.sheet->fontSize = d; });
           });
    Member("Bold", [this](TCall&) { return TVariant::Bool(First().bold); },
           [this](TCall&, const TVariant& v) {
             bool b = false;
             if (!v.ToBool(b)) Fail("Type mismatch");
             // Bold has no sheet-wide form, so even a whole-sheet range sets it only on the cells
             // that already exist.
             Apply([&](TCell& c) { c.bold = b; }, nullptr);
           });
  }

 private:
  const TCell& First() const {
    // Shared default cell returned when the top-left cell does not exist, so reads see default
    // formatting without creating a cell.
    static const TCell kNone;
    const TCell* c = r_.sheet->Find(r_.r1, r_.c1);
    return c ? *c : kNone;
  }
  // A font set on the whole sheet is the sheet's font; on a range, each existing or newly made cell's.
  void Apply(const std::function<void(TCell&)>& cell, const std::function<void()>& whole) {
    // Only a range that is both whole rows and whole columns, the whole sheet, changes the sheet
    // default. It still goes on to the existing cells, so their own fonts give way to the new one.
    if (r_.wholeRows && r_.wholeCols && whole) {
      whole();
    }
    ForRangeCells(r_, cell);
  }
  TRangeRef r_;
};

class TXlRange : public TDispatchObject {
 public:
  explicit TXlRange(TRangeRef r) : TDispatchObject("Range"), r_(std::move(r)) {
    auto value = [this](TCall&) { return Value(); };
    auto setValue = [this](TCall&, const TVariant& v) { SetValue(v); };
    // Value is registered as the default member; Value2 and Formula share the same accessors, so a
    // formula is stored as plain text or a number.
    Member("Value", value, setValue, true);
    Member("Value2", value, setValue);
    Member("Formula", value, setValue);
    Member("Text", [this](TCall&) {
      const TCell* c = r_.sheet->Find(r_.r1, r_.c1);
      return TVariant::Utf8(c ? CellText(*c) : std::string());
    });
    Member("Cells", [this](TCall& c) { return Sub(c); });
    Member("Item", [this](TCall& c) { return Sub(c); });
    Member("Row", [this](TCall&) { return TVariant::I4(r_.r1); });
    Member("Column", [this](TCall&) { return TVariant::I4(r_.c1); });
    Member("Count", [this](TCall&) {
      // Widened to 64 bits because the whole sheet's cell count can exceed the int range.
      return TVariant::I4(static_cast<int64_t>(r_.r2 - r_.r1 + 1) * (r_.c2 - r_.c1 + 1));
    });
    Member("Font", [this](TCall&) { return TVariant::Disp(std::make_shared<TXlFont>(r_)); });
    Member("NumberFormat", [this](TCall&) {
      const TCell* c = r_.sheet->Find(r_.r1, r_.c1);
      // Cells without a format read as "General"; the setter stores "General" as the empty string,
      // so both spellings mean the same.
      return TVariant::Utf8(c && !c->numberFormat.empty() ? c->numberFormat : "General");
    }, [this](TCall&, const TVariant& v) {
      const std::string f = v.ToUtf8() == "General" ? std::string() : v.ToUtf8();
      ForCells([&](TCell& c) { c.numberFormat = f; });
    });
    Member("ColumnWidth", [this](TCall&) {
      auto it = r_.sheet->colWidths.find(r_.c1);
      // A column never given a width reads as 8.43.
      return TVariant::R8(it == r_.sheet->colWidths.end() ? 8.43 : it->second);
    }, [this](TCall&, const TVariant& v) {
      double d = 0;
      // Widths must lie from 0 to 255. Every column of the range gets the width, including all
      // kMaxCols columns for an EntireRow range.
      if (!v.ToNumber(d) || d < 0 || d > 255) Fail("Unable to set the ColumnWidth property of the Range class");
      for (int c = r_.c1; c <= r_.c2; ++c) r_.sheet->colWidths[c] = d;
    });
    Member("EntireRow", [this](TCall&) {
      TRangeRef r = r_;
      r.c1 = 1, r.c2 = kMaxCols, r.wholeRows = true;
      return TVariant::Disp(MakeRange(r));
    });
    Member("EntireColumn", [this](TCall&) {
      TRangeRef r = r_;
      r.r1 = 1, r.r2 = kMaxRows, r.wholeCols = true;
      return TVariant::Disp(MakeRange(r));
    });
    // The range's book becomes active only while it is still among the open books; after Close it
    // is left as it was. No cell selection is kept.
    auto select = [this](TCall&) {
      for (size_t i = 0; i < r_.app->books.size(); ++i)
        if (r_.app->books[i] == r_.book) r_.app->active = r_.book;
      return TVariant::Bool(true);
    };
    Member("Select", select);
    Member("Activate", select);
    Member("Copy", [this](TCall& c) { return Copy(c); });
    Member("Insert", [this](TCall&) { return Insert(); });
    Member("Delete", [this](TCall&) { return Delete(); });
    Member("Clear", [this](TCall&) { return ClearCells(); });
    Member("ClearContents", [this](TCall&) { return ClearCells(); });
  }
  const TRangeRef& Ref() const { return r_; }

 private:
  TVariant Value() const {
    if (r_.r1 == r_.r2 && r_.c1 == r_.c2) return GetValue(*r_.sheet, r_.r1, r_.c1);
    // Multi-cell reads are clipped to the used area, but never below one row or column. With
    // A1:C1000000 and data down to row 5 the result is a 5x3 array; with no data below r1, a
    // single row.
    const int r2 = std::min(r_.r2, std::max(r_.r1, r_.sheet->LastRow()));
    const int c2 = std::min(r_.c2, std::max(r_.c1, r_.sheet->LastCol()));
    std::vector<TVariant> items;
    for (int r = r_.r1; r <= r2; ++r)
      for (int c = r_.c1; c <= c2; ++c) items.push_back(GetValue(*r_.sheet, r, c));
    return TVariant::Array2(static_cast<size_t>(r2 - r_.r1 + 1), static_cast<size_t>(c2 - r_.c1 + 1), std::move(items));
  }
  void SetValue(const TVariant& in) {
    const TVariant& v = in.Deref();
    // A two-dimensional array is read row by row, and any other array as a single row. Array items
    // past the range's edges are ignored, and range cells past the array's edges are left
    // untouched.
    if (v.vt & VT_ARRAY) {
      const size_t rows = v.dims.size() == 2 ? v.dims[0] : 1;
      const size_t cols = v.dims.size() == 2 ? v.dims[1] : v.items.size();
      for (int r = r_.r1; r <= r_.r2 && r - r_.r1 < static_cast<int>(rows); ++r)
        for (int c = r_.c1; c <= r_.c2 && c - r_.c1 < static_cast<int>(cols); ++c)
          PutValue(*r_.sheet, r, c, v.items[static_cast<size_t>(r - r_.r1) * cols + static_cast<size_t>(c - r_.c1)]);
      return;
    }
    // A single value copied into whole rows or columns is limited to a million positions, because
    // every position becomes a stored cell. The limit counts in double so the product cannot
    // overflow.
    if ((r_.wholeRows || r_.wholeCols) && (r_.r2 - r_.r1 + 1.0) * (r_.c2 - r_.c1 + 1.0) > 1e6)
      Fail("The range is too large to fill");
    for (int r = r_.r1; r <= r_.r2; ++r)
      for (int c = r_.c1; c <= r_.c2; ++c) PutValue(*r_.sheet, r, c, v);
  }
  void ForCells(const std::function<void(TCell&)>& fn) { ForRangeCells(r_, fn); }
  TVariant Sub(TCall& c) {
    TRangeRef r = r_;
    // Cells() with no arguments gives a new object for the same range.
    if (c.Count() == 0) return TVariant::Disp(MakeRange(r));
    int row = IntArg(c, 0, 1), col = IntArg(c, 1, 1);
    if (c.Count() == 1 && !r_.wholeRows && !r_.wholeCols) {
      // Item(n) of a block counts across the rows.
      const int width = r_.c2 - r_.c1 + 1;
      // With one index n on a block of width w, the index runs across each row: for B2:D5 (w=3),
      // Item(5) gives column (4%3)+1=2 and row 4/3+1=2, that is C3.
      col = (row - 1) % width + 1;
      row = (row - 1) / width + 1;
    }
    // Indexes are relative to the range's top-left and may fall outside the range: Cells(0,1) of
    // B2 is B1. Only positions off the sheet fail.
    r.r1 = r.r2 = r_.r1 + row - 1;
    r.c1 = r.c2 = r_.c1 + col - 1;
    r.wholeRows = r.wholeCols = false;
    if (r.r1 < 1 || r.c1 < 1 || r.r1 > kMaxRows || r.c1 > kMaxCols) Fail("Application-defined or object-defined error");
    return TVariant::Disp(MakeRange(r));
  }
  TVariant Copy(TCall& c) {
    TClip clip;
    // The source is cut to the used area only along a whole dimension, while the clip's height and
    // width stay those of the full range.
    const int r2 = r_.wholeCols ? std::max(r_.r1, r_.sheet->LastRow()) : r_.r2;
    const int c2 = r_.wholeRows ? std::max(r_.c1, r_.sheet->LastCol()) : r_.c2;
    clip.block = r_.sheet->Copy(r_.r1, r_.c1, r2, c2);
    clip.height = r_.r2 - r_.r1 + 1;
    clip.width = r_.c2 - r_.c1 + 1;
    clip.wholeRows = r_.wholeRows;
    clip.wholeCols = r_.wholeCols;
    clip.valid = true;
    if (c.Has(0)) {
      // With a destination, cells are written straight into the target range's sheet, and the
      // application's clip is left unchanged.
      auto* dest = c.Arg(0).IsDispatch() ? dynamic_cast<TXlRange*>(c.Arg(0).disp.get()) : nullptr;
      if (!dest) Fail("Copy method of Range class failed");
      Loaded(dest->r_.sheet);
      // Each copied key is added to the destination's top-left corner. Existing cells are
      // overwritten only where the block has a cell; other destination cells keep their contents.
      for (const auto& [k, cell] : clip.block) dest->r_.sheet->cells[{dest->r_.r1 + k.row, dest->r_.c1 + k.col}] = cell;
      return TVariant::Bool(true);
    }
    r_.app->clip = std::move(clip);
    return TVariant::Bool(true);
  }
  TVariant Insert() {
    TClip& clip = r_.app->clip;
    if (clip.valid) {
      // A bounded clip inserts at least one row and column. A whole-row or whole-column clip
      // passes its height and width through unchanged.
      r_.sheet->InsertCopied(clip.block, clip.wholeRows ? clip.height : std::max(1, clip.height),
                             clip.wholeCols ? clip.width : std::max(1, clip.width), r_.r1, r_.c1, clip.wholeRows,
                             clip.wholeCols);
      clip.valid = false;  // insertion of copied cells ends the copy mode, as in the spreadsheet
    } else if (r_.wholeRows) {
      r_.sheet->InsertRows(r_.r1, r_.r2 - r_.r1 + 1);
    } else if (r_.wholeCols) {
      r_.sheet->InsertCols(r_.c1, r_.c2 - r_.c1 + 1);
    } else {
      // With nothing copied, a bounded range inserts an empty block of its own size at its
      // top-left.
      r_.sheet->InsertCopied({}, r_.r2 - r_.r1 + 1, r_.c2 - r_.c1 + 1, r_.r1, r_.c1, false, false);
    }
    return TVariant::Bool(true);
  }
  TVariant Delete() {
    if (r_.wholeRows) r_.sheet->DeleteRows(r_.r1, r_.r2);
    else if (r_.wholeCols) r_.sheet->DeleteCols(r_.c1, r_.c2);
    else {
      // Cells shift up into the deleted block within its columns.
      const int h = r_.r2 - r_.r1 + 1;
      // Rebuilt into a new map because keys change. Cells inside the block are dropped, and cells
      // below it in the same columns move up by its height h: deleting B2:B3 moves B5 to B3, while
      // A5 stays.
      std::map<TCellKey, TCell> out;
      for (auto& [k, c] : r_.sheet->cells) {
        if (k.col < r_.c1 || k.col > r_.c2 || k.row < r_.r1) out.emplace(k, std::move(c));
        else if (k.row > r_.r2) out.emplace(TCellKey{k.row - h, k.col}, std::move(c));
      }
      r_.sheet->cells.swap(out);
    }
    return TVariant::Bool(true);
  }
  TVariant ClearCells() {
    for (auto it = r_.sheet->cells.begin(); it != r_.sheet->cells.end();) {
      const auto& k = it->first;
      // Only cells present in the map are visited, so clearing a whole-sheet range costs no more
      // than the cells it holds.
      if (k.row >= r_.r1 && k.row <= r_.r2 && k.col >= r_.c1 && k.col <= r_.c2) it = r_.sheet->cells.erase(it);
      else ++it;
    }
    return TVariant::Bool(true);
  }
  void BeforeMember(const std::string& name) override {
    // Every member except these four loads the sheet's cells first; those four use only the
    // range's position and its book.
    if (name != "Select" && name != "Activate" && name != "Row" && name != "Column") Loaded(r_.sheet);
  }
  TRangeRef r_;
};

PDispatch MakeRange(const TRangeRef& r) { return std::make_shared<TXlRange>(r); }

// A range from "A1", "A1:C3", "A:C", "1:3" (or two references as two arguments).
TRangeRef RangeOf(const TRangeRef& base, const std::string& a, const std::string& b) {
  // Starts from base so the result keeps base's app, book and sheet, and only the bounds and whole
  // flags change.
  TRangeRef r = base;
  auto one = [&](const std::string& t, int& row, int& col) { return ParseA1(t, row, col); };
  std::string first = a, second = b;
  if (second.empty()) {
    size_t colon = a.find(':');
    // A single argument with a colon is split into its two ends; with two arguments a colon in the
    // first is not looked at.
    if (colon != std::string::npos) first = a.substr(0, colon), second = a.substr(colon + 1);
  }
  int ra = 0, ca = 0, rb = 0, cb = 0;
  if (one(first, ra, ca)) {
    if (second.empty()) rb = ra, cb = ca;
    else if (!one(second, rb, cb)) Fail("Method 'Range' of object '_Worksheet' failed");
    // The corners are ordered, so "C3:A1" gives the same range as "A1:C3".
    r.r1 = std::min(ra, rb), r.r2 = std::max(ra, rb), r.c1 = std::min(ca, cb), r.c2 = std::max(ca, cb);
    return r;
  }
  // Column-only references need both ends: "A:C" becomes whole columns 1 to 3, while "A" alone is
  // not accepted here.
  if (!second.empty() && ColumnOf(first) && ColumnOf(second)) {
    r.c1 = std::min(ColumnOf(first), ColumnOf(second)), r.c2 = std::max(ColumnOf(first), ColumnOf(second));
    r.r1 = 1, r.r2 = kMaxRows, r.wholeCols = true;
    return r;
  }
  auto num = [](const std::string& t) {
    // Row numbers are limited to seven digits so atoi cannot overflow; zero or non-digits make the
    // lambda return 0, which the check below treats as not a row.
    if (t.empty() || t.size() > 7 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(t.c_str());
  };
  if (!second.empty() && num(first) && num(second)) {
    r.r1 = std::min(num(first), num(second)), r.r2 = std::max(num(first), num(second));
    r.c1 = 1, r.c2 = kMaxCols, r.wholeRows = true;
    return r;
  }
  Fail("Method 'Range' of object '_Worksheet' failed");
}

// Saves the book or fails with what went wrong: the workbook's own file when its cells could not be read
// from it (a damaged or hostile workbook), else the file being written, named as the caller gave it.
void SaveOrFail(TBook& book, const std::string& file, int format, const std::string& shownName) {
  std::string why;
  bool unreadable = false;
  // The unreadable flag from SaveBook decides which file the message names.
  if (SaveBook(book, file, format, why, &unreadable)) return;
  if (unreadable)
    Fail("The workbook '" + (book.fullName.empty() ? book.name : kv::sys::Cp949ToUtf8(book.fullName)) +
         "' could not be read: " + why);
  Fail("Cannot access '" + shownName + "': " + why);
}

class TXlSheet : public TDispatchObject {
 public:
  TXlSheet(std::shared_ptr<TApp> app, std::shared_ptr<TBook> book, TSheet* sheet)
      : TDispatchObject("Worksheet"), app_(std::move(app)), book_(std::move(book)), sheet_(sheet) {
    Member("Name", [this](TCall&) { return TVariant::Utf8(sheet_->name); },
           [this](TCall&, const TVariant& v) {
             const std::string n = v.ToUtf8();
             // The limit is checked on n.size(), so it counts UTF-8 bytes and not characters.
             // Brackets, colon, asterisk, question mark and both slashes are refused.
             if (n.empty() || n.size() > 31 * 3 || n.find_first_of("[]:*?/\\") != std::string::npos)
               Fail("You typed an invalid name for a sheet or chart.");
             sheet_->name = n;
           });
    Member("Cells", [this](TCall& c) {
      TRangeRef r = Base();
      if (c.Count() == 0) {
        r.r1 = 1, r.c1 = 1, r.r2 = kMaxRows, r.c2 = kMaxCols, r.wholeRows = r.wholeCols = true;
      } else {
        r.r1 = r.r2 = IntArg(c, 0, 1);
        // The column may be given as a number or as letters: Cells(2,"B") and Cells(2,2) give the
        // same cell. Letters that do not parse give column 0, which fails below.
        r.c1 = r.c2 = c.Has(1) && c.Arg(1).IsString() ? ColumnOf(TextArg(c, 1)) : IntArg(c, 1, 1);
        if (r.r1 < 1 || r.c1 < 1 || r.r1 > kMaxRows || r.c1 > kMaxCols) Fail("Application-defined or object-defined error");
      }
      return TVariant::Disp(MakeRange(r));
    });
    Member("Range", [this](TCall& c) {
      // A Range object passed in is returned unchanged, even when it belongs to another sheet; any
      // other object fails.
      if (c.Has(0) && c.Arg(0).IsDispatch()) {
        auto* a = dynamic_cast<TXlRange*>(c.Arg(0).disp.get());
        if (!a) Fail("Method 'Range' of object '_Worksheet' failed");
        return TVariant(c.Arg(0));
      }
      return TVariant::Disp(MakeRange(RangeOf(Base(), TextArg(c, 0), TextArg(c, 1))));
    });
    Member("Columns", [this](TCall& c) { return WholeLines(c, true); });
    Member("Rows", [this](TCall& c) { return WholeLines(c, false); });
    Member("UsedRange", [this](TCall&) {
      TRangeRef r = Base();
      // Always starts at A1 and covers at least one cell, even on an empty sheet.
      r.r1 = 1, r.c1 = 1, r.r2 = std::max(1, sheet_->LastRow()), r.c2 = std::max(1, sheet_->LastCol());
      return TVariant::Disp(MakeRange(r));
    });
    Member("SaveAs", [this](TCall& c) {
      const std::string file = kv::sys::Utf8ToCp949(TextArg(c, 0));
      if (file.empty()) Fail("SaveAs method of Worksheet class failed");
      // A sheet saved alone: its workbook's active sheet is this one for the text formats.
      for (size_t i = 0; i < book_->sheets.size(); ++i)
        if (book_->sheets[i].get() == sheet_) book_->active = static_cast<int>(i);
      SaveOrFail(*book_, file, IntArg(c, 1, 0), TextArg(c, 0));
      // The book's full name follows the new file, but its Name is kept, unlike Workbook.SaveAs.
      book_->fullName = file;
      book_->saved = true;
      return TVariant::Bool(true);
    });
    auto activate = [this](TCall&) {
      for (size_t i = 0; i < book_->sheets.size(); ++i)
        if (book_->sheets[i].get() == sheet_) book_->active = static_cast<int>(i);
      app_->active = book_;
      return TVariant::Bool(true);
    };
    Member("Select", activate);
    Member("Activate", activate);
  }
  const std::shared_ptr<TBook>& Book() const { return book_; }
  TSheet* Sheet() const { return sheet_; }

 private:
  void BeforeMember(const std::string& name) override {
    // Only UsedRange reads the cells themselves, so only it loads the sheet here; ranges made by
    // the other members load when they are used.
    if (name == "UsedRange") Loaded(sheet_);
  }
  TRangeRef Base() const {
    TRangeRef r;
    r.app = app_, r.book = book_, r.sheet = sheet_;
    return r;
  }
  // Columns(n | "A" | "A:C") or Rows(n | "1:3"); without an argument every cell.
  TVariant WholeLines(TCall& c, bool columns) {
    const std::string fail = columns ? "Unable to get the Columns property of the Worksheet class"
                                     : "Unable to get the Rows property of the Worksheet class";
    TRangeRef r = Base();
    if (c.Count() == 0) {
      r.r1 = 1, r.c1 = 1, r.r2 = kMaxRows, r.c2 = kMaxCols, r.wholeRows = r.wholeCols = true;
    } else if (c.Arg(0).IsString()) {
      const std::string t = TextArg(c, 0);
      const size_t colon = t.find(':');
      // A string without a colon is passed as both ends, so Columns("B") gives whole column B and
      // Rows("3") gives whole row 3. A reference of the other kind, such as Columns("1:3"), fails.
      r = RangeOf(Base(), colon == std::string::npos ? t : t.substr(0, colon),
                  colon == std::string::npos ? t : t.substr(colon + 1));
      if (columns ? !r.wholeCols : !r.wholeRows) Fail(fail);
    } else {
      const int n = IntArg(c, 0, 1);
      if (n < 1 || n > (columns ? kMaxCols : kMaxRows)) Fail(fail);
      if (columns) r.c1 = r.c2 = n, r.r1 = 1, r.r2 = kMaxRows, r.wholeCols = true;
      else r.r1 = r.r2 = n, r.c1 = 1, r.c2 = kMaxCols, r.wholeRows = true;
    }
    return TVariant::Disp(MakeRange(r));
  }
  std::shared_ptr<TApp> app_;
  std::shared_ptr<TBook> book_;
  TSheet* sheet_;
};

PDispatch MakeSheet(std::shared_ptr<TApp> app, std::shared_ptr<TBook> book, TSheet* sheet) {
  return std::make_shared<TXlSheet>(std::move(app), std::move(book), sheet);
}

class TXlSheets : public TDispatchObject {
 public:
  TXlSheets(std::shared_ptr<TApp> app, std::shared_ptr<TBook> book)
      : TDispatchObject("Sheets"), app_(std::move(app)), book_(std::move(book)) {
    Member("Count", [this](TCall&) { return TVariant::I4(static_cast<int64_t>(book_->sheets.size())); });
    Member("Item", [this](TCall& c) {
      // Item takes a sheet name, which must match exactly, or a 1-based position.
      if (c.Arg(0).IsString()) {
        const std::string n = TextArg(c, 0);
        for (auto& s : book_->sheets)
          if (s->name == n) return TVariant::Disp(MakeSheet(app_, book_, s.get()));
        Fail("Subscript out of range");
      }
      const int i = IntArg(c, 0, 1);
      if (i < 1 || i > static_cast<int>(book_->sheets.size())) Fail("Subscript out of range");
      return TVariant::Disp(MakeSheet(app_, book_, book_->sheets[static_cast<size_t>(i - 1)].get()));
    }, nullptr, true);
    Member("Add", [this](TCall&) {
      TSheet& s = book_->AddSheet();
      // The new sheet is appended and becomes the book's active sheet.
      book_->active = static_cast<int>(book_->sheets.size() - 1);
      return TVariant::Disp(MakeSheet(app_, book_, &s));
    });
    Enumerate([this] {
      std::vector<TVariant> out;
      for (auto& s : book_->sheets) out.push_back(TVariant::Disp(MakeSheet(app_, book_, s.get())));
      return out;
    });
  }

 private:
  std::shared_ptr<TApp> app_;
  std::shared_ptr<TBook> book_;
};

void CloseBook(TApp& app, const std::shared_ptr<TBook>& book) {
  auto& v = app.books;
  // Removes the book from the open list; objects still holding it keep it alive, but it no longer
  // appears in Workbooks.
  v.erase(std::remove(v.begin(), v.end(), book), v.end());
  // A closed active book is replaced by the last book still open, or by none.
  if (app.active == book) app.active = v.empty() ? nullptr : v.back();
}

class TXlBook : public TDispatchObject {
 public:
  TXlBook(std::shared_ptr<TApp> app, std::shared_ptr<TBook> book)
      : TDispatchObject("Workbook"), app_(std::move(app)), book_(std::move(book)) {
    Member("Name", [this](TCall&) { return TVariant::Utf8(book_->name); });
    Member("FullName", [this](TCall&) {
      return TVariant::Utf8(book_->fullName.empty() ? book_->name : kv::sys::Cp949ToUtf8(book_->fullName));
    });
    Member("Saved", [this](TCall&) { return TVariant::Bool(book_->saved); });
    // Each call makes a new Worksheet object; objects for the same sheet share only the sheet
    // pointer, not identity.
    Member("ActiveSheet", [this](TCall&) { return TVariant::Disp(MakeSheet(app_, book_, &book_->ActiveSheet())); });
    auto sheets = [this](TCall& c) {
      auto coll = std::make_shared<TXlSheets>(app_, book_);
      if (c.Count() == 0) return TVariant::Disp(coll);
      std::vector<TVariant> a = {c.Arg(0)};
      TVariant r;
      TExcepInfo ex;
      // Sheets(x) is answered by the collection's default member, Item, so it takes the same names
      // and numbers and fails with Item's message.
      if (FAILED(coll->Invoke(DISPID_VALUE, 0, DISPATCH_PROPERTYGET, a, &r, &ex))) Fail(WideToUtf8(ex.description));
      return r;
    };
    Member("Worksheets", sheets);
    Member("Sheets", sheets);
    Member("Save", [this](TCall&) {
      // Save needs a file from Open or SaveAs. A new book must use SaveAs first.
      if (book_->fullName.empty()) Fail("The workbook has not been saved under a name yet");
      SaveOrFail(*book_, book_->fullName, 0, book_->name);
      book_->saved = true;
      return TVariant::Bool(true);
    });
    Member("SaveAs", [this](TCall& c) {
      const std::string file = kv::sys::Utf8ToCp949(TextArg(c, 0));
      if (file.empty()) Fail("SaveAs method of Workbook class failed");
      SaveOrFail(*book_, file, IntArg(c, 1, 0), TextArg(c, 0));
      book_->fullName = file;
      // The name shown afterwards is the part after the last '/', converted back from CP949 to
      // UTF-8.
      size_t slash = file.find_last_of('/');
      book_->name = kv::sys::Cp949ToUtf8(slash == std::string::npos ? file : file.substr(slash + 1));
      book_->saved = true;
      return TVariant::Bool(true);
    });
    Member("Close", [this](TCall& c) {
      bool save = false;
      // Close(True) saves only a book that already has a file; a new book is closed without saving
      // and without an error.
      if (c.Has(0) && c.Arg(0).ToBool(save) && save && !book_->fullName.empty()) {
        SaveOrFail(*book_, book_->fullName, 0, book_->name);
      }
      CloseBook(*app_, book_);
      return TVariant::Bool(true);
    });
    Member("Activate", [this](TCall&) {
      app_->active = book_;
      return TVariant::Bool(true);
    });
  }
  const std::shared_ptr<TBook>& Book() const { return book_; }

 private:
  std::shared_ptr<TApp> app_;
  std::shared_ptr<TBook> book_;
};

PDispatch MakeBook(std::shared_ptr<TApp> app, std::shared_ptr<TBook> book) {
  return std::make_shared<TXlBook>(std::move(app), std::move(book));
}

std::shared_ptr<TBook> NewBook(TApp& app) {
  auto b = std::make_shared<TBook>();
  // Every new book starts with one sheet, "Sheet1", becomes the active book and counts as unsaved.
  b->name = "Book" + std::to_string(++app.untitled);
  b->AddSheet("Sheet1");
  b->saved = false;
  app.books.push_back(b);
  app.active = b;
  return b;
}

// The workbooks made visible go to the viewer: a spreadsheet program opens each one's file (a book without one
// it cannot open); the program's own window shows each book as the server holds it (no file needed), or, with
// no window for books, each one's file.
void ShowBooks(TApp& app) {
  // Visits the books in opening order. Callers use it when Visible is set true and after each Open
  // while visible.
  for (auto& b : app.books) {
    // A book is skipped only if it was already shown under its present file name, so saving it
    // under another name shows it again.
    if (std::any_of(app.shown.begin(), app.shown.end(),
                    [&](const auto& s) { return s.first.lock() == b && s.second == b->fullName; }))
      continue;
    // The own window counts only when a book shower is installed. Otherwise the file path is used,
    // even when the chosen viewer is Own.
    const bool own = ChooseViewer().kind == TWorkbookViewer::Own && BookShower();
    // A book without a file cannot be opened by a program, so it is skipped without being recorded
    // and is shown later once it has a file.
    if (!own && b->fullName.empty()) continue;
    app.shown.emplace_back(b, b->fullName);
    if (!own) {
      LaunchViewer(b->fullName);
      continue;
    }
    // Books not yet saved are recorded under their Name.
    Launches().push_back({"korvex", b->fullName.empty() ? b->name : b->fullName});
    BookShower()(THeldBook(b));
  }
}

class TXlBooks : public TDispatchObject {
 public:
  explicit TXlBooks(std::shared_ptr<TApp> app) : TDispatchObject("Workbooks"), app_(std::move(app)) {
    Member("Count", [this](TCall&) { return TVariant::I4(static_cast<int64_t>(app_->books.size())); });
    Member("Item", [this](TCall& c) {
      if (c.Arg(0).IsString()) {
        const std::string n = TextArg(c, 0);
        for (auto& b : app_->books)
          if (b->name == n) return TVariant::Disp(MakeBook(app_, b));
        Fail("Subscript out of range");
      }
      const int i = IntArg(c, 0, 1);
      if (i < 1 || i > static_cast<int>(app_->books.size())) Fail("Subscript out of range");
      return TVariant::Disp(MakeBook(app_, app_->books[static_cast<size_t>(i - 1)]));
    }, nullptr, true);
    Member("Add", [this](TCall&) { return TVariant::Disp(MakeBook(app_, NewBook(*app_))); });
    Member("Open", [this](TCall& c) {
      const std::string file = kv::sys::Utf8ToCp949(TextArg(c, 0));
      auto b = std::make_shared<TBook>();
      std::string why;
      // An empty name, or a file ReadBook cannot read, fails before anything is added. The message
      // quotes the name as given in UTF-8.
      if (file.empty() || !ReadBook(file, *b, why, true))
        Fail("'" + TextArg(c, 0) + "' could not be opened: " + (why.empty() ? "no file name" : why));
      // A readable file with no sheets still opens with one sheet, so ActiveSheet always has a
      // sheet to return.
      if (b->sheets.empty()) b->AddSheet("Sheet1");
      b->fullName = file;
      size_t slash = file.find_last_of('/');
      b->name = kv::sys::Cp949ToUtf8(slash == std::string::npos ? file : file.substr(slash + 1));
      app_->books.push_back(b);
      app_->active = b;
      if (app_->visible) ShowBooks(*app_);
      return TVariant::Disp(MakeBook(app_, b));
    });
    Member("Close", [this](TCall&) {
      // Closes every book at once, with no saving and no prompt.
      app_->books.clear();
      app_->active.reset();
      return TVariant::Bool(true);
    });
    Enumerate([this] {
      std::vector<TVariant> out;
      for (auto& b : app_->books) out.push_back(TVariant::Disp(MakeBook(app_, b)));
      return out;
    });
  }

 private:
  std::shared_ptr<TApp> app_;
};

class TXlApplication : public TDispatchObject {
 public:
  TXlApplication() : TDispatchObject("Application"), app_(std::make_shared<TApp>()) {
    // Name is the default member and always gives the same string.
    Member("Name", [](TCall&) { return TVariant::Utf8("Microsoft Excel"); }, nullptr, true);
    Member("Workbooks", [this](TCall& c) {
      auto coll = std::make_shared<TXlBooks>(app_);
      if (c.Count() == 0) return TVariant::Disp(coll);
      std::vector<TVariant> a = {c.Arg(0)};
      TVariant r;
      TExcepInfo ex;
      if (FAILED(coll->Invoke(DISPID_VALUE, 0, DISPATCH_PROPERTYGET, a, &r, &ex))) Fail(WideToUtf8(ex.description));
      return r;
    });
    Member("ActiveWorkbook", [this](TCall&) {
      // With no active book both members return a dispatch variant that holds no object, rather
      // than failing.
      return app_->active ? TVariant::Disp(MakeBook(app_, app_->active)) : TVariant::Of(VT_DISPATCH);
    });
    Member("ActiveSheet", [this](TCall&) {
      if (!app_->active) return TVariant::Of(VT_DISPATCH);
      return TVariant::Disp(MakeSheet(app_, app_->active, &app_->active->ActiveSheet()));
    });
    // Cells, Range, Columns and Rows of the application are those of the active sheet.
    for (const char* name : {"Cells", "Range", "Columns", "Rows"}) {
      std::string n = name;
      Member(n, [this, n](TCall& c) {
        if (!app_->active) Fail("Method '" + n + "' of object '_Global' failed");
        auto sheet = MakeSheet(app_, app_->active, &app_->active->ActiveSheet());
        DISPID id = 0;
        sheet->GetIDsOfNames(Utf8ToWide(n), 0, id);
        // The caller's arguments are passed to the active sheet's member in reverse, the order in
        // which dispatch arguments travel. Each call works on the book active at that moment.
        std::vector<TVariant> a(c.args.rbegin(), c.args.rend());
        TVariant r;
        TExcepInfo ex;
        if (FAILED(sheet->Invoke(id, 0, DISPATCH_METHOD, a, &r, &ex))) Fail(WideToUtf8(ex.description));
        return r;
      });
    }
    Member("Visible", [this](TCall&) { return TVariant::Bool(app_->visible); },
           [this](TCall&, const TVariant& v) {
             bool b = false;
             if (!v.ToBool(b)) Fail("Type mismatch");
             app_->visible = b;
             // Shows the books not yet shown at the time of the call. Setting Visible to false
             // closes nothing already shown.
             if (b) ShowBooks(*app_);
           });
    Member("DisplayAlerts", [this](TCall&) { return TVariant::Bool(app_->displayAlerts); },
           [this](TCall&, const TVariant& v) {
             bool b = false;
             if (!v.ToBool(b)) Fail("Type mismatch");
             app_->displayAlerts = b;
           });
    Member("Quit", [this](TCall&) {
      Quit();
      return TVariant::Bool(true);
    });
  }

  // Drops all books without saving, marks the application as ended and removes it from the
  // running-object table. It is called both by the Quit member and by EndSpreadsheetServers.
  void Quit() {
    app_->books.clear();
    app_->active.reset();
    app_->quit = true;
    RevokeActiveObject(kClsid, this);
  }
  const std::shared_ptr<TBook>& ActiveBook() const { return app_->active; }

 private:
  std::shared_ptr<TApp> app_;
};

}  // namespace

// Registration with a null factory stands for turning the server off.
void RegisterSpreadsheetServer(bool on) {
  if (!on) {
    RegisterClass(kProgId, kClsid, nullptr);
    return;
  }
  // The factory makes a new application for each creation; each is registered as the active
  // object, so the newest one is the one found there.
  RegisterClass(kProgId, kClsid, []() -> PDispatch {
    auto app = std::make_shared<TXlApplication>();
    // A started server is a running object until it quits, so the exit can reach it.
    RegisterActiveObject(kClsid, app);
    Running().push_back(app);
    return app;
  });
}

bool SpreadsheetServerRegistered() { return IsClassRegistered(kProgId); }

void SetWorkbookShower(std::function<void(const std::string&)> fn) { Shower() = std::move(fn); }

void SetBookShower(std::function<void(const THeldBook&)> fn) { BookShower() = std::move(fn); }

TWorkbookViewer WorkbookViewer() {
  const TWorkbookViewer kind = ChooseViewer().kind;
  // Own counts as a viewer only when at least one of the two callbacks is installed.
  if (kind == TWorkbookViewer::Own && !BookShower() && !Shower()) return TWorkbookViewer::None;
  return kind;
}

// Finds the book, and where known the sheet, behind a server object. An application gives its
// active book, and any other object gives an empty result.
THeldBook HeldBook(const PDispatch& object) {
  if (auto* b = dynamic_cast<const TXlBook*>(object.get())) return THeldBook(b->Book());
  if (auto* s = dynamic_cast<const TXlSheet*>(object.get())) return THeldBook(s->Book(), s->Sheet());
  if (auto* r = dynamic_cast<const TXlRange*>(object.get())) return THeldBook(r->Ref().book, r->Ref().sheet);
  if (auto* a = dynamic_cast<const TXlApplication*>(object.get())) return THeldBook(a->ActiveBook());
  return {};
}

void SetSpreadsheetViewer(const std::string& path) { ViewerSetting() = path; }

const std::vector<std::pair<std::string, std::string>>& ViewerLaunches() { return Launches(); }

void EndSpreadsheetServers() {
  // Only applications still alive are quit; expired entries are skipped and then cleared with the
  // rest.
  for (auto& w : Running())
    if (auto p = w.lock())
      if (auto* app = dynamic_cast<TXlApplication*>(p.get())) app->Quit();
  Running().clear();
  // Called with a null object to clear the class's active-object entry.
  RevokeActiveObject(kClsid, nullptr);
}

// Shows a file in the viewer chosen by the current setting, with no book needed on the server.
void ShowInSpreadsheetProgram(const std::string& file) { LaunchViewer(file); }

}  // namespace kv::ole::xl
