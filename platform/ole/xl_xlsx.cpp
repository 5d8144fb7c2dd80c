// .xlsx in and out: the package (a zip of XML parts, each inflated under a cap on its size), the parts read
// with expat (workbook, relations, shared strings, styles), the sheets walked by xl_sheet_walk.cpp over the
// scanner of xl_markup.cpp (a sheet is most of a workbook's bytes), and a sheet streamed from its file to a
// text save a row at a time; written through the constant-memory streaming writer.
#include "platform/ole/xl_xlsx.h"

#include <expat.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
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
  // not in place: the scratch file, renamed over the target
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
  // A cell holds at most 32767 characters; longer texts are cut at the character after them.
  std::string t = utf8;
  if (t.size() > 32767) {
    size_t chars = 0, cut = 0;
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
  if (!sheet_ || julian <= 0) return;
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
    WriteSheetCharts(out.Book(), out.Sheet(), *s, chartNo, patches, book.keepEmptyCharts);
  }
  if (!out.Close(why)) return false;
  return PatchErrorBars(path, patches, why);
}

// ---- reading ---------------------------------------------------------------------------------------------

namespace detail {

namespace {
// The most a part may inflate to: at least kMinPartCap, else kMaxPartRatio times its compressed size.
uint64_t PartCap(const zip_stat_t& st) {
  const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  return std::max<uint64_t>(kMinPartCap, packed > UINT64_MAX / kMaxPartRatio ? UINT64_MAX : packed * kMaxPartRatio);
}
std::string TooLarge(const std::string& name) {
  return "the workbook's part " + name + " inflates beyond what its size in the file allows (a damaged or hostile file)";
}
}  // namespace

bool ReadEntry(zip_t* z, const std::string& name, std::string& out) {
  std::string why;
  return ReadEntryCapped(z, name, out, why);
}

bool ReadEntryCapped(zip_t* z, const std::string& name, std::string& out, std::string& why) {
  out.clear();
  return StreamEntry(z, name, [&](const char* data, size_t n) {
    out.append(data, n);
    return true;
  }, why);
}

namespace {

// A deflated part inflated here from its raw bytes rather than through libzip's reading: the sheet is most of a
// workbook, and libzip's check of its CRC with zlib's table-driven routine costs a quarter of what inflating it
// does; libdeflate's routine (carry-less multiplication where the processor has it) checks the same sum for a
// tenth of that. ISA-L's inflate decodes the stream in about half of zlib's instructions. The pieces handed on
// are large, so the scanner is called fewer times. Every check libzip makes stays: the part is refused as soon
// as it inflates past `cap`, and when its deflate stream is damaged or cut short or its sum differs.
bool InflateDeflated(zip_t* z, const std::string& name, const zip_stat_t& st, uint64_t cap,
                     const std::function<bool(const char*, size_t)>& take, std::string& why) {
  zip_file_t* f = zip_fopen(z, name.c_str(), ZIP_FL_COMPRESSED);
  if (!f) {
    why = "the workbook's part " + name + " cannot be read";
    return false;
  }
  // The state holds the window and its tables (some 80 KB): on the heap, not the stack.
  const auto is = std::make_unique<inflate_state>();
  isal_inflate_init(is.get());
  is->crc_flag = ISAL_DEFLATE;  // a raw deflate stream; its sum is checked below
  std::vector<unsigned char> in(1 << 16), out(1 << 18);
  uint64_t total = 0;
  uint32_t crc = 0;
  bool ok = true, ended = false, damaged = false, full = false;
  while (ok && !ended) {
    // More of the raw bytes only once those held are used and the last piece did not fill the room for output
    // (output may still wait inside the state).
    if (is->avail_in == 0 && !full) {
      const zip_int64_t n = zip_fread(f, in.data(), in.size());
      if (n <= 0) {
        damaged = true;  // the raw bytes end (or fail) before the deflate stream does
        break;
      }
      is->next_in = in.data();
      is->avail_in = static_cast<uint32_t>(n);
    }
    const uint32_t before = is->avail_in;
    is->next_out = out.data();
    is->avail_out = static_cast<uint32_t>(out.size());
    const int r = isal_inflate(is.get());
    const size_t got = out.size() - is->avail_out;
    full = is->avail_out == 0;
    if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT) damaged = true;
    else if (is->block_state == ISAL_BLOCK_FINISH) ended = true;
    else if (got == 0 && is->avail_in == before && before != 0) damaged = true;  // no step forward
    if (damaged) break;
    if (got == 0) continue;
    total += got;
    if (total > cap) {
      why = TooLarge(name);
      ok = false;
      break;
    }
    crc = static_cast<uint32_t>(libdeflate_crc32(crc, out.data(), got));
    ok = take(reinterpret_cast<const char*>(out.data()), got);
  }
  zip_fclose(f);
  if (ok && (damaged || crc != st.crc)) {
    why = "the workbook's part " + name + " is damaged";
    ok = false;
  }
  return ok;
}

}  // namespace

bool StreamEntry(zip_t* z, const std::string& name, const std::function<bool(const char*, size_t)>& take,
                 std::string& why) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, name.c_str(), 0, &st) != 0) {
    why = "the workbook has no part " + name;
    return false;
  }
  // A part is refused before a byte is inflated when its entry says it inflates past the cap, and as soon as it
  // inflates past what its entry says (a damaged or hostile file), whichever is less.
  uint64_t cap = PartCap(st);
  if (st.valid & ZIP_STAT_SIZE) {
    if (st.size > cap) {
      why = TooLarge(name);
      return false;
    }
    cap = st.size;
  }
  constexpr zip_uint64_t kKnown = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((st.valid & kKnown) == kKnown && st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE)
    return InflateDeflated(z, name, st, cap, take, why);
  // Any other part (stored, another method, sealed) as libzip reads it.
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) {
    why = "the workbook's part " + name + " cannot be read";
    return false;
  }
  uint64_t total = 0;
  std::vector<char> buf(1 << 16);
  zip_int64_t n;
  bool ok = true;
  while ((n = zip_fread(f, buf.data(), buf.size())) > 0) {
    total += static_cast<uint64_t>(n);
    if (total > cap) {
      why = TooLarge(name);
      ok = false;
      break;
    }
    if (!take(buf.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  zip_fclose(f);
  if (ok && n < 0) {
    why = "the workbook's part " + name + " is damaged";
    ok = false;
  }
  return ok;
}

// The local part of a possibly prefixed element name.
std::string Local(const char* n) {
  const char* c = std::strrchr(n, ':');
  return c ? c + 1 : n;
}

namespace {
void InstallHandlers(XML_Parser p, TXml& h) {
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
}
}  // namespace

bool Parse(const std::string& doc, TXml& h) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  InstallHandlers(p, h);
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

bool ParseEntryWith(zip_t* z, const std::string& name, const std::function<void(XML_Parser)>& install, std::string& why,
                    const std::function<bool()>& stop) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  install(p);
  bool parsed = true;
  std::string readWhy;
  const bool read = StreamEntry(z, name, [&](const char* data, size_t n) {
    if (XML_Parse(p, data, static_cast<int>(n), 0) != XML_STATUS_OK) parsed = false;
    return parsed && !(stop && stop());
  }, readWhy);
  if (read && parsed) parsed = XML_Parse(p, nullptr, 0, 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!read && !readWhy.empty()) why = readWhy;
  else if (!parsed) why = "the workbook is damaged";
  return read && parsed;
}

bool ParseEntry(zip_t* z, const std::string& name, TXml& h, std::string& why, const std::function<bool()>& stop) {
  return ParseEntryWith(z, name, [&](XML_Parser p) { InstallHandlers(p, h); }, why, stop);
}

const char* Attr(const char** a, const char* name) {
  for (; a && *a; a += 2) {
    if (std::strcmp(a[0], name) == 0) return a[1];
    const char* colon = std::strrchr(a[0], ':');
    if (colon && std::strcmp(colon + 1, name) == 0) return a[1];
  }
  return nullptr;
}

}  // namespace detail

using namespace detail;

std::string ColumnsPastFields(int col, int row, int maxCols) {
  return "the sheet has a value in column " + SheetColumnLetters(col) + " (row " + std::to_string(row) +
         "), more columns than a table has fields (" + std::to_string(maxCols) + ")";
}

std::string RowPastLimit(int row, size_t maxBytes) {
  return "row " + std::to_string(row) + " holds more text than the import takes in one row (" + std::to_string(maxBytes) +
         " bytes)";
}

bool ReadXlsx(const std::string& path, TBook& book, std::string& why, bool lazy) {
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
  if (!ReadEntryCapped(z, "xl/workbook.xml", doc, why)) {
    if (zip_name_locate(z, "xl/workbook.xml", 0) < 0) why = "the file is not a workbook";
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
  if (zip_name_locate(z, "xl/_rels/workbook.xml.rels", 0) >= 0) {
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
    int phonetic = 0;
    std::string tooLong;
    ss.start = [&](const std::string& n, const char**) {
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
        xfIsDate->push_back(it != fmts.end() ? IsDateFormat(it->second) : BuiltinFormatShowsDate(f));
        xfFormat->push_back(it != fmts.end() ? it->second : std::string());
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
    if (zip_name_locate(z, target.c_str(), 0) < 0) {
      why = "the workbook is damaged";
      return false;
    }
    auto src = std::make_shared<TXlsxSheet>();
    src->path = path;
    src->part = target;
    src->strings = strings;
    src->xfIsDate = xfIsDate;
    src->xfFormat = xfFormat;
    sheet.pending = std::move(src);
    if (!lazy && !LoadSheet(sheet, why)) return false;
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
