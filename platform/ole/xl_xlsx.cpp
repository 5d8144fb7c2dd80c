// .xlsx in and out: the package (a zip of XML parts, each inflated under a cap on its size), the parts read
// with expat (workbook, relations, shared strings, styles), the sheets walked by xl_sheet_walk.cpp over the
// scanner of xl_markup.cpp (a sheet is most of a workbook's bytes), and a sheet streamed from its file to a
// text save a row at a time; written through the constant-memory streaming writer.
#include "platform/ole/xl_xlsx.h"

#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/ole/xl_book.h"
#include "platform/ole/xl_chart.h"
#include "platform/ole/xl_sheet_walk.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text_out.h"
#include "platform/xbase/value.h"
#include "platform/xbase/scratch_files.h"

namespace kv::ole::xl {

// ---- writing ---------------------------------------------------------------------------------------------

struct TXlsxStream::TFmts {
  // Caches the formats already made, keyed by number format, size, bold flag and font name, so
  // each distinct style is added to the workbook once and later cells reuse the same pointer.
  std::map<std::string, lxw_format*> byKey;
};

// book_ is non-null here only when Close was never reached, because Close clears it before doing
// anything else.
TXlsxStream::~TXlsxStream() {
  if (book_) {
    // An unfinished workbook: write nothing over the target and leave no scratch file.
    workbook_close(book_);
    std::remove(kv::sys::NativeName(scratch_).c_str());
  }
  delete fmts_;
}

// Open must come before AddSheet and every cell call; they all test book_ or sheet_ and do nothing
// without them.
bool TXlsxStream::Open(const std::string& path, std::string& why) {
  path_ = path;
  scratch_ = kv::xbase::ScratchPathBeside(path, ".xlsx");
  // not in place: the scratch file, renamed over the target
  std::FILE* probe = std::fopen(kv::sys::NativeName(scratch_).c_str(), "wb");
  if (!probe) {
    why = "cannot create the file";
    return false;
  }
  std::fclose(probe);
  lxw_workbook_options opt = {};
  // Constant memory mode is why cells must come in ascending row order; tmpdir left null lets the
  // library choose its temporary folder.
  opt.constant_memory = LXW_TRUE;
  opt.tmpdir = nullptr;
  book_ = workbook_new_opt(kv::sys::NativeName(scratch_).c_str(), &opt);
  if (!book_) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = "cannot create the file";
    return false;
  }
  fmts_ = new TFmts;
  // The workbook-wide date format, used when AddSheet sets no sheet font.
  dateFormat_ = workbook_add_format(book_);
  format_set_num_format(dateFormat_, "yyyy-mm-dd");
  return true;
}

bool TXlsxStream::AddSheet(const std::string& name, const std::string& fontName, double fontSize) {
  if (!book_) return false;
  // An empty name passes null, so the library supplies its default sheet name.
  sheet_ = workbook_add_worksheet(book_, name.empty() ? nullptr : name.c_str());
  if (!sheet_) sheet_ = workbook_add_worksheet(book_, nullptr);  // a name the format refuses: the default
  font_ = fontName;
  size_ = fontSize;
  // plain_ stays null when the sheet keeps the default font, so plain cells get the default
  // format; otherwise it carries the sheet's font and size.
  plain_ = font_.empty() && size_ == 0 ? nullptr : Format({}, {}, 0, false);
  // dateFormat_ is never null after Open, so each sheet rebuilds it through Format, which adds the
  // sheet's font; the cache returns the same format for sheets whose font and size match.
  if (plain_ || dateFormat_) {
    dateFormat_ = Format("yyyy-mm-dd", {}, 0, false);
  }
  return sheet_ != nullptr;
}

// An empty name or a size of 0 falls back to the sheet's font and size. Null is returned when
// nothing differs from the default. For "0.00", size 11, bold, font "Arial", the key is
// "0.00|11|1|Arial".
lxw_format* TXlsxStream::Format(const std::string& numberFormat, const std::string& fontName, double fontSize,
                                bool bold) {
  const std::string name = fontName.empty() ? font_ : fontName;
  const double size = fontSize > 0 ? fontSize : size_;
  if (numberFormat.empty() && name.empty() && size == 0 && !bold) return nullptr;
  char key[64];
  std::snprintf(key, sizeof key, "|%g|%d|", size, bold ? 1 : 0);
  const std::string k = numberFormat + key + name;
  auto it = fmts_->byKey.find(k);
  if (it != fmts_->byKey.end()) return it->second;
  lxw_format* f = workbook_add_format(book_);
  if (!numberFormat.empty()) format_set_num_format(f, numberFormat.c_str());
  if (!name.empty()) format_set_font_name(f, name.c_str());
  if (size > 0) format_set_font_size(f, size);
  if (bold) format_set_bold(f);
  fmts_->byKey[k] = f;
  return f;
}

void TXlsxStream::SetColumnWidth(int col, double width) {
  // Sets the width of a single column, converted to the library's 0-based index.
  if (sheet_) worksheet_set_column(sheet_, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width, nullptr);
}

void TXlsxStream::Number(int row, int col, double v, const std::string& numberFormat) {
  // NaN and infinities are dropped, which leaves the cell empty rather than failing the write.
  if (!sheet_ || !std::isfinite(v)) return;
  lxw_format* f = numberFormat.empty() ? plain_ : Format(numberFormat, {}, 0, false);
  if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), v, f))
    failed_ = true;
}

void TXlsxStream::Text(int row, int col, const std::string& utf8) {
  // An empty text writes no cell at all.
  if (!sheet_ || utf8.empty()) return;
  // A cell holds at most 32767 characters; longer texts are cut at the character after them.
  std::string t = utf8;
  if (t.size() > 32767) {
    size_t chars = 0, cut = 0;
    // Only lead bytes, those not of the form 10xxxxxx, are counted. The loop stops on the lead
    // byte of character 32768, so cut is its byte offset and no UTF-8 sequence is split. For 40000
    // ASCII bytes, cut is 32767.
    for (; cut < t.size(); ++cut)
      if ((static_cast<unsigned char>(t[cut]) & 0xC0) != 0x80 && ++chars > 32767) break;
    t.resize(cut);
  }
  if (worksheet_write_string(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), t.c_str(), plain_))
    failed_ = true;
}

void TXlsxStream::Logical(int row, int col, bool b) {
  if (sheet_ && worksheet_write_boolean(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), b, plain_))
    failed_ = true;
}

void TXlsxStream::Date(int row, int col, int64_t julian) {
  // A day number of zero or below writes nothing.
  if (!sheet_ || julian <= 0) return;
  // SheetSerialOf answers 0 when the shifted day number has no spreadsheet serial.
  const double serial = kv::xbase::SheetSerialOf(static_cast<double>(julian - 2415019));
  if (serial == 0) {
    // Before 1900-01-01 no serial shows the day: its text, which a spreadsheet and the import read as it.
    std::string s = kv::xbase::DTOS(kv::xbase::Value::Date(julian));
    Text(row, col, s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2));
    return;
  }
  if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), serial,
                             dateFormat_))
    failed_ = true;
}

void TXlsxStream::Styled(int row, int col, double v, const std::string& text, bool isText,
                         const std::string& numberFormat, const std::string& fontName, double fontSize, bool bold) {
  if (!sheet_) return;
  // Format may return null; the cell then takes the default format, not the sheet's plain_.
  lxw_format* f = Format(numberFormat, fontName, fontSize, bold);
  const auto r = static_cast<lxw_row_t>(row - 1);
  const auto c = static_cast<lxw_col_t>(col - 1);
  lxw_error e = isText ? worksheet_write_string(sheet_, r, c, text.c_str(), f) : worksheet_write_number(sheet_, r, c, v, f);
  if (e) failed_ = true;
}

bool TXlsxStream::Close(std::string& why) {
  if (!book_) {
    why = "the workbook was not begun";
    return false;
  }
  // A workbook with no sheet gets one empty default sheet.
  if (!sheet_) workbook_add_worksheet(book_, nullptr);
  lxw_error e = workbook_close(book_);
  // Cleared before the result is checked, so the destructor never closes the workbook a second
  // time.
  book_ = nullptr;
  if (e != LXW_NO_ERROR || failed_) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = e != LXW_NO_ERROR ? lxw_strerror(e) : "a cell could not be written";
    return false;
  }
  // DurableRename answers nonzero on failure; the scratch file is then removed and the target
  // keeps its old contents.
  if (kv::sys::DurableRename(kv::sys::NativeName(scratch_), kv::sys::NativeName(path_))) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = "cannot create the file";
    return false;
  }
  return true;
}

bool WriteXlsx(const TBook& book, const std::string& path, std::string& why) {
  TXlsxStream out;
  if (!out.Open(path, why)) return false;
  int chartNo = 0;
  std::vector<TErrPatch> patches;
  for (const auto& s : book.sheets) {
    // Calibri and size 11 are passed as empty and 0, so a sheet using them builds no plain_
    // format.
    out.AddSheet(s->name, s->fontName == "Calibri" ? std::string() : s->fontName, s->fontSize == 11 ? 0 : s->fontSize);
    for (auto [c, w] : s->colWidths) out.SetColumnWidth(c, w);
    for (const auto& [k, c] : s->cells) {
      // Any own style sends the cell through Styled; unstyled text and numbers take the sheet's
      // plain_ format.
      const bool styled = !c.numberFormat.empty() || !c.fontName.empty() || c.fontSize > 0 || c.bold;
      switch (c.kind) {
        case TCell::Empty: break;
        case TCell::Text:
          if (styled) out.Styled(k.row, k.col, 0, c.text, true, {}, c.fontName, c.fontSize, c.bold);
          else out.Text(k.row, k.col, c.text);
          break;
        case TCell::Number:
          if (styled) out.Styled(k.row, k.col, c.num, {}, false, c.numberFormat, c.fontName, c.fontSize, c.bold);
          else out.Number(k.row, k.col, c.num);
          break;
        case TCell::Logical: out.Logical(k.row, k.col, c.num != 0); break;
        case TCell::Date:
          // c.num is already a serial here. When no serial shows the day, it is turned back into a
          // day number so Date writes it as text.
          if (kv::xbase::SheetSerialOf(c.num) == 0) {
            out.Date(k.row, k.col, SerialToJulian(c.num));  // before 1900: its text
            break;
          }
          out.Styled(k.row, k.col, kv::xbase::SheetSerialOf(c.num), {}, false,
                     c.numberFormat.empty() ? "yyyy-mm-dd" : c.numberFormat, c.fontName,
                     c.fontSize, c.bold);
          break;
      }
    }
    // Charts go on the sheet just written, before the next sheet begins. chartNo counts across all
    // sheets, and patches gathers the error bars to add once the file exists.
    WriteSheetCharts(out.Book(), out.Sheet(), *s, chartNo, patches, book.keepEmptyCharts);
  }
  if (!out.Close(why)) return false;
  // Error bars are patched into the renamed file, so a failure here leaves a complete workbook
  // whose charts lack them.
  return PatchErrorBars(path, patches, why);
}


using namespace detail;

bool ReadXlsx(const std::string& path, TBook& book, std::string& why, bool lazy) {
  int err = 0;
  zip_t* z = zip_open(kv::sys::NativeName(path).c_str(), ZIP_RDONLY, &err);
  if (!z) {
    why = "the file is not a workbook";
    return false;
  }
  struct TCloser {
    zip_t* z;
    // zip_discard closes the read-only archive on every return path.
    ~TCloser() { zip_discard(z); }
  } closer{z};

  std::string doc;
  if (!ReadEntryCapped(z, "xl/workbook.xml", doc, why)) {
    // A part that exists but fails to read keeps the reason ReadEntryCapped gave; only a missing
    // part is reported as "not a workbook".
    if (zip_name_locate(z, "xl/workbook.xml", 0) < 0) why = "the file is not a workbook";
    return false;
  }
  struct TSheetRef {
    std::string name, rid;
  };
  std::vector<TSheetRef> refs;
  int activeTab = 0;
  TXml wb;
  // Sheets are collected in document order. r:id is preferred, with a plain id as the fallback,
  // and an absent attribute becomes "".
  wb.start = [&](const std::string& n, const char** a) {
    if (n == "sheet") {
      const char* nm = Attr(a, "name");
      const char* id = Attr(a, "r:id");
      if (!id) id = Attr(a, "id");
      refs.push_back({nm ? nm : "", id ? id : ""});
    } else if (n == "workbookView") {
      if (const char* t = Attr(a, "activeTab")) activeTab = std::atoi(t);
    }
  };
  if (!Parse(doc, wb)) {
    why = "the workbook is damaged";
    return false;
  }
  std::map<std::string, std::string> targets;
  if (zip_name_locate(z, "xl/_rels/workbook.xml.rels", 0) >= 0) {
    // Relations are optional: without them every target is empty, and the sheets open with no
    // cells.
    if (!ReadEntryCapped(z, "xl/_rels/workbook.xml.rels", doc, why)) return false;
    TXml rel;
    rel.start = [&](const std::string& n, const char** a) {
      if (n == "Relationship") {
        const char* id = Attr(a, "Id");
        const char* t = Attr(a, "Target");
        if (id && t) targets[id] = t;
      }
    };
    Parse(doc, rel);
  }
  auto strings = std::make_shared<std::vector<std::string>>();
  if (zip_name_locate(z, "xl/sharedStrings.xml", 0) >= 0) {
    TXml ss;
    bool inT = false;
    // A counter, not a flag, so nested rPh runs are handled; <t> text inside any phonetic run is
    // skipped.
    int phonetic = 0;
    std::string tooLong;
    ss.start = [&](const std::string& n, const char**) {
      // Each <si> starts a new entry, so string indices match their position even when a string is
      // empty.
      if (n == "si") strings->emplace_back();
      else if (n == "rPh") ++phonetic;
      else if (n == "t" && !phonetic) inT = true;
    };
    ss.end = [&](const std::string& n) {
      if (n == "t") inT = false;
      else if (n == "rPh") --phonetic;
      else if (n == "si" && !strings->empty()) DecodeXmlCharEscapes(strings->back());
    };
    ss.text = [&](const char* s, int len) {
      if (!inT || strings->empty()) return;
      strings->back().append(s, static_cast<size_t>(len));
      if (strings->back().size() > kMaxCellBytes)
        tooLong = "shared text " + std::to_string(strings->size()) + " is longer than a cell can hold";
    };
    // The lambda stops the streamed parse as soon as a string grows too long, and that reason
    // replaces whatever the parser gave.
    if (!ParseEntry(z, "xl/sharedStrings.xml", ss, why, [&] { return !tooLong.empty(); }) || !tooLong.empty()) {
      if (!tooLong.empty()) why = tooLong;
      return false;
    }
  }
  auto xfIsDate = std::make_shared<std::vector<bool>>();
  auto xfFormat = std::make_shared<std::vector<std::string>>();
  if (zip_name_locate(z, "xl/styles.xml", 0) >= 0) {
    if (!ReadEntryCapped(z, "xl/styles.xml", doc, why)) return false;
    std::map<int, std::string> fmts;
    bool inXfs = false;
    TXml st;
    st.start = [&](const std::string& n, const char** a) {
      if (n == "numFmt") {
        const char* id = Attr(a, "numFmtId");
        const char* code = Attr(a, "formatCode");
        if (id && code) fmts[std::atoi(id)] = code;
      } else if (n == "cellXfs") {
        inXfs = true;
      } else if (n == "xf" && inXfs) {
        const char* id = Attr(a, "numFmtId");
        const int f = id ? std::atoi(id) : 0;
        auto it = fmts.find(f);
        // A custom code is tested as a date pattern; any other id goes by the built-in table.
        xfIsDate->push_back(it != fmts.end() ? IsDateFormat(it->second) : BuiltinFormatShowsDate(f));
        xfFormat->push_back(it != fmts.end() ? it->second : std::string());
      }
    };
    st.end = [&](const std::string& n) {
      if (n == "cellXfs") inXfs = false;
    };
    // The result is not checked: damaged styles leave whatever was read, and cells then show no
    // date formats.
    Parse(doc, st);
  }
  if (refs.empty()) {
    why = "the workbook has no sheet";
    return false;
  }
  book.sheets.clear();
  for (const auto& r : refs) {
    // Every reference adds a sheet, even one with no target, so sheet positions stay in step with
    // activeTab.
    TSheet& sheet = book.AddSheet(r.name);
    std::string target = targets.count(r.rid) ? targets[r.rid] : std::string();
    if (target.empty()) continue;
    // An absolute target drops its leading slash; a relative one is resolved under xl/.
    if (target[0] == '/') target = target.substr(1);
    else target = "xl/" + target;
    if (zip_name_locate(z, target.c_str(), 0) < 0) {
      why = "the workbook is damaged";
      return false;
    }
    // All sheets share the same string and style tables, which stay alive for a lazy load later.
    auto src = std::make_shared<TXlsxSheet>();
    src->path = path;
    src->part = target;
    src->strings = strings;
    src->xfIsDate = xfIsDate;
    src->xfFormat = xfFormat;
    sheet.pending = std::move(src);
    // With lazy set, each sheet keeps only its pending source until it is loaded later.
    if (!lazy && !LoadSheet(sheet, why)) return false;
  }
  // An activeTab out of range falls back to the first sheet.
  book.active = activeTab >= 0 && activeTab < static_cast<int>(book.sheets.size()) ? activeTab : 0;
  // The charts, each on the sheet its series name (a workbook whose chart parts are damaged still opens
  // with its cells).
  std::vector<TReadChart> charts;
  std::string chartWhy;
  // A chart failure is ignored, and chartWhy is never reported.
  if (ReadXlsxCharts(path, charts, chartWhy)) {
    for (TReadChart& c : charts) {
      TSheet* target = book.sheets.empty() ? nullptr : book.sheets[static_cast<size_t>(book.active)].get();
      for (auto& s : book.sheets)
        if (s->name == c.sheet) target = s.get();
      if (target) target->charts.push_back(std::move(c.chart));
    }
  }
  return true;
}

}  // namespace kv::ole::xl
