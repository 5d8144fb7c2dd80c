// .xlsx in and out: read with libzip and expat (workbook, relations, shared strings, styles, sheets),
// written through the constant-memory streaming writer.
#include "platform/ole/xl_xlsx.h"

#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/ole/xl_book.h"
#include "platform/ole/xl_chart.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/xbase/scratch_files.h"

namespace kv::ole::xl {

// ---- writing ---------------------------------------------------------------------------------------------

struct TXlsxStream::TFmts {
  std::map<std::string, lxw_format*> byKey;
};

TXlsxStream::~TXlsxStream() {
  if (book_) {
    // An unfinished workbook: write nothing over the target and leave no scratch file.
    workbook_close(book_);
    std::remove(kv::sys::NativeName(scratch_).c_str());
  }
  delete fmts_;
}

bool TXlsxStream::Open(const std::string& path, std::string& why) {
  path_ = path;
  scratch_ = kv::xbase::ScratchPathBeside(path, ".xlsx");
  std::FILE* probe = std::fopen(kv::sys::NativeName(scratch_).c_str(), "wb");
  if (!probe) {
    why = "cannot create the file";
    return false;
  }
  std::fclose(probe);
  lxw_workbook_options opt = {};
  opt.constant_memory = LXW_TRUE;
  opt.tmpdir = nullptr;
  book_ = workbook_new_opt(kv::sys::NativeName(scratch_).c_str(), &opt);
  if (!book_) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = "cannot create the file";
    return false;
  }
  fmts_ = new TFmts;
  dateFormat_ = workbook_add_format(book_);
  format_set_num_format(dateFormat_, "yyyy-mm-dd");
  return true;
}

bool TXlsxStream::AddSheet(const std::string& name, const std::string& fontName, double fontSize) {
  if (!book_) return false;
  sheet_ = workbook_add_worksheet(book_, name.empty() ? nullptr : name.c_str());
  if (!sheet_) sheet_ = workbook_add_worksheet(book_, nullptr);  // a name the format refuses: the default
  font_ = fontName;
  size_ = fontSize;
  plain_ = font_.empty() && size_ == 0 ? nullptr : Format({}, {}, 0, false);
  if (plain_ || dateFormat_) {
    dateFormat_ = Format("yyyy-mm-dd", {}, 0, false);
  }
  return sheet_ != nullptr;
}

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
  if (sheet_) worksheet_set_column(sheet_, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width, nullptr);
}

void TXlsxStream::Number(int row, int col, double v, const std::string& numberFormat) {
  if (!sheet_ || !std::isfinite(v)) return;
  lxw_format* f = numberFormat.empty() ? plain_ : Format(numberFormat, {}, 0, false);
  if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), v, f))
    failed_ = true;
}

void TXlsxStream::Text(int row, int col, const std::string& utf8) {
  if (!sheet_ || utf8.empty()) return;
  // A cell holds at most 32767 characters; longer texts are cut at a character boundary.
  std::string t = utf8;
  if (t.size() > 32767) {
    size_t cut = 32767;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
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
  if (!sheet_ || julian <= 0) return;
  if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1),
                             static_cast<double>(julian - 2415019), dateFormat_))
    failed_ = true;
}

void TXlsxStream::Styled(int row, int col, double v, const std::string& text, bool isText,
                         const std::string& numberFormat, const std::string& fontName, double fontSize, bool bold) {
  if (!sheet_) return;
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
  if (!sheet_) workbook_add_worksheet(book_, nullptr);
  lxw_error e = workbook_close(book_);
  book_ = nullptr;
  if (e != LXW_NO_ERROR || failed_) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = e != LXW_NO_ERROR ? lxw_strerror(e) : "a cell could not be written";
    return false;
  }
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
    out.AddSheet(s->name, s->fontName == "Calibri" ? std::string() : s->fontName, s->fontSize == 11 ? 0 : s->fontSize);
    for (auto [c, w] : s->colWidths) out.SetColumnWidth(c, w);
    for (const auto& [k, c] : s->cells) {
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
          out.Styled(k.row, k.col, c.num, {}, false, c.numberFormat.empty() ? "yyyy-mm-dd" : c.numberFormat, c.fontName,
                     c.fontSize, c.bold);
          break;
      }
    }
    WriteSheetCharts(out.Book(), out.Sheet(), *s, chartNo, patches, book.keepEmptyCharts);
  }
  if (!out.Close(why)) return false;
  return PatchErrorBars(path, patches, why);
}

// ---- reading ---------------------------------------------------------------------------------------------

namespace detail {

bool ReadEntry(zip_t* z, const std::string& name, std::string& out) {
  zip_stat_t st;
  if (zip_stat(z, name.c_str(), 0, &st) != 0) return false;
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) return false;
  out.clear();
  char buf[65536];
  zip_int64_t n;
  while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  zip_fclose(f);
  return n == 0;
}

// The local part of a possibly prefixed element name.
std::string Local(const char* n) {
  const char* c = std::strrchr(n, ':');
  return c ? c + 1 : n;
}

bool Parse(const std::string& doc, TXml& h) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &h);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* n, const XML_Char** a) {
        auto* x = static_cast<TXml*>(u);
        if (x->start) x->start(Local(n), a);
      },
      [](void* u, const XML_Char* n) {
        auto* x = static_cast<TXml*>(u);
        if (x->end) x->end(Local(n));
      });
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    auto* x = static_cast<TXml*>(u);
    if (x->text) x->text(s, len);
  });
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

const char* Attr(const char** a, const char* name) {
  for (; a && *a; a += 2) {
    if (std::strcmp(a[0], name) == 0 || Local(a[0]) == name) return a[1];
  }
  return nullptr;
}

}  // namespace detail

namespace {

using namespace detail;

bool BuiltinDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

}  // namespace

bool ReadXlsx(const std::string& path, TBook& book, std::string& why) {
  int err = 0;
  zip_t* z = zip_open(kv::sys::NativeName(path).c_str(), ZIP_RDONLY, &err);
  if (!z) {
    why = "the file is not a workbook";
    return false;
  }
  struct TCloser {
    zip_t* z;
    ~TCloser() { zip_discard(z); }
  } closer{z};

  std::string doc;
  if (!ReadEntry(z, "xl/workbook.xml", doc)) {
    why = "the file is not a workbook";
    return false;
  }
  struct TSheetRef {
    std::string name, rid;
  };
  std::vector<TSheetRef> refs;
  int activeTab = 0;
  TXml wb;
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
  if (ReadEntry(z, "xl/_rels/workbook.xml.rels", doc)) {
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
  std::vector<std::string> strings;
  if (ReadEntry(z, "xl/sharedStrings.xml", doc)) {
    TXml ss;
    bool inT = false;
    int phonetic = 0;
    ss.start = [&](const std::string& n, const char**) {
      if (n == "si") strings.emplace_back();
      else if (n == "rPh") ++phonetic;
      else if (n == "t" && !phonetic) inT = true;
    };
    ss.end = [&](const std::string& n) {
      if (n == "t") inT = false;
      else if (n == "rPh") --phonetic;
    };
    ss.text = [&](const char* s, int len) {
      if (inT && !strings.empty()) strings.back().append(s, static_cast<size_t>(len));
    };
    if (!Parse(doc, ss)) {
      why = "the workbook is damaged";
      return false;
    }
  }
  std::vector<bool> xfIsDate;
  std::vector<std::string> xfFormat;
  if (ReadEntry(z, "xl/styles.xml", doc)) {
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
        xfIsDate.push_back(it != fmts.end() ? IsDateFormat(it->second) : BuiltinDateFormat(f));
        xfFormat.push_back(it != fmts.end() ? it->second : std::string());
      }
    };
    st.end = [&](const std::string& n) {
      if (n == "cellXfs") inXfs = false;
    };
    Parse(doc, st);
  }
  if (refs.empty()) {
    why = "the workbook has no sheet";
    return false;
  }
  book.sheets.clear();
  for (const auto& r : refs) {
    TSheet& sheet = book.AddSheet(r.name);
    std::string target = targets.count(r.rid) ? targets[r.rid] : std::string();
    if (target.empty()) continue;
    if (target[0] == '/') target = target.substr(1);
    else target = "xl/" + target;
    if (!ReadEntry(z, target, doc)) {
      why = "the workbook is damaged";
      return false;
    }
    TCellKey key{0, 0};
    std::string type, value, style;
    bool inV = false, inIs = false, inT = false, haveCell = false;
    int nextCol = 0, row = 0;
    bool bad = false;
    TXml sh;
    sh.start = [&](const std::string& n, const char** a) {
      if (n == "row") {
        const char* r = Attr(a, "r");
        row = r ? std::atoi(r) : row + 1;
        nextCol = 1;
      } else if (n == "c") {
        haveCell = true;
        const char* ref = Attr(a, "r");
        int rr = row, cc = nextCol;
        if (ref && !ParseA1(ref, rr, cc)) bad = true;
        key = {rr, cc};
        nextCol = cc + 1;
        const char* t = Attr(a, "t");
        const char* s = Attr(a, "s");
        type = t ? t : "n";
        style = s ? s : "";
        value.clear();
      } else if (n == "v") {
        inV = true;
      } else if (n == "is") {
        inIs = true;
      } else if (n == "t" && inIs) {
        inT = true;
      }
    };
    sh.text = [&](const char* s, int len) {
      if (inV || inT) value.append(s, static_cast<size_t>(len));
    };
    sh.end = [&](const std::string& n) {
      if (n == "v") inV = false;
      else if (n == "t") inT = false;
      else if (n == "is") inIs = false;
      else if (n == "c" && haveCell) {
        haveCell = false;
        if (key.row < 1 || key.col < 1 || key.row > kMaxRows || key.col > kMaxCols) {
          bad = true;
          return;
        }
        if (value.empty() && type != "inlineStr") return;
        TCell c;
        if (type == "s") {
          const long i = std::atol(value.c_str());
          if (i < 0 || static_cast<size_t>(i) >= strings.size()) {
            bad = true;
            return;
          }
          c.kind = TCell::Text;
          c.text = strings[static_cast<size_t>(i)];
        } else if (type == "inlineStr" || type == "str") {
          c.kind = TCell::Text;
          c.text = value;
        } else if (type == "b") {
          c.kind = TCell::Logical;
          c.num = value == "1" ? 1 : 0;
        } else if (type == "e") {
          c.kind = TCell::Text;
          c.text = value;
        } else if (type == "d") {
          c.kind = TCell::Text;  // an ISO date text
          c.text = value.substr(0, 10);
        } else {
          c.kind = TCell::Number;
          c.num = std::strtod(value.c_str(), nullptr);
          const size_t s = style.empty() ? 0 : static_cast<size_t>(std::atol(style.c_str()));
          if (s < xfIsDate.size() && xfIsDate[s] && c.num >= 1) c.kind = TCell::Date;
          if (s < xfFormat.size()) c.numberFormat = xfFormat[s];
        }
        if (c.kind == TCell::Text && c.text.empty()) return;
        sheet.cells[key] = std::move(c);
      }
    };
    if (!Parse(doc, sh) || bad) {
      why = "the workbook is damaged";
      return false;
    }
  }
  book.active = activeTab >= 0 && activeTab < static_cast<int>(book.sheets.size()) ? activeTab : 0;
  // The charts, each on the sheet its series name (a workbook whose chart parts are damaged still opens
  // with its cells).
  std::vector<TReadChart> charts;
  std::string chartWhy;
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
