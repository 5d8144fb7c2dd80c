// Export of a table (see export.h).
#include "data/transfer/export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/lang.h"
#include "data/transfer/html.h"
#include "platform/ole/xl_xlsx.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/error.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/text_out.h"
#include "platform/xbase/valuefuncs.h"
#include "results/xls/kvxls.h"

namespace kv::data {

namespace xb = kv::xbase;

namespace {

// Puts the record pointer back on every way out.
struct TKeepRecord {
  xb::TWorkArea& area;
  int64_t recno;
  explicit TKeepRecord(xb::TWorkArea& a) : area(a), recno(a.RecNo()) {}
  ~TKeepRecord() {
    try {
      area.GoTo(recno);
    } catch (...) {
    }
  }
};

// Sets what SET DELETED says for the length of a walk, and puts it back.
struct TDeletedHidden {
  bool was = xb::Settings().deleted;
  explicit TDeletedHidden(bool hide) { xb::Settings().deleted = hide; }
  ~TDeletedHidden() { xb::Settings().deleted = was; }
};

// The deleted records a walk of the area (its order and filter) meets.
int64_t DeletedInWalk(xb::TWorkArea& area) {
  TDeletedHidden shown(false);
  int64_t n = 0;
  for (area.GoTop(); !area.Eof(); area.Skip(1)) n += area.Deleted() ? 1 : 0;
  return n;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

// COPY TO over every record in the area's order, the meter told per record. A DBF keeps deleted records
// with their mark unless SET DELETED hides them; a text file cannot mark them and never gets them.
TExportResult CopyTo(xb::TWorkArea& area, const std::string& cFile, const TMeterFn& meter, xb::TTextOptions opt) {
  const bool hide = opt.format != xb::TFileFormat::Dbf || xb::Settings().deleted;
  const int64_t left = hide ? DeletedInWalk(area) : 0;
  TDeletedHidden hidden(hide);
  xb::TScope scope = xb::TScope::All();
  int64_t done = 0;
  scope.onRecord = [&](xb::TWorkArea&) {
    if (meter) meter(++done);
    return true;
  };
  try {
    TExportResult r;
    if (opt.format != xb::TFileFormat::Dbf) opt.nulValues = &r.nNulValues;
    r.ok = true;
    r.nRecords = xb::DbCopyTo(area, cFile, {}, scope, opt);
    r.nDeleted = left;
    return r;
  } catch (const xb::KvError& e) {
    return EXPORTFAILED(cFile, e.description);
  }
}

// A number field's stored text when it is exactly what NSTR gives for its value: [-]digits[.digits]
// without leading zeros, with the field's decimals and at most 15 digits (so that the value prints back
// the same), and no negative zero.
bool PrintsAsStored(std::string_view t, int dec) {
  size_t i = t.size() && t[0] == '-' ? 1 : 0;
  const size_t intAt = i;
  bool nonZero = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') nonZero |= t[i++] != '0';
  const size_t intLen = i - intAt;
  if (intLen == 0 || (intLen > 1 && t[intAt] == '0')) return false;
  if (dec > 0) {
    if (i == t.size() || t[i] != '.') return false;
    const size_t fracAt = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') nonZero |= t[i++] != '0';
    if (i - fracAt != static_cast<size_t>(dec)) return false;
  }
  return i == t.size() && intLen + static_cast<size_t>(dec) <= 15 && (intAt == 0 || nonZero);
}

// A cell of the text export written from the record's stored bytes where they already are its text:
// character fields, numbers stored as they print, logicals. False: the caller formats the field's value
// (memos, dates, NULL-able fields and the rest).
bool StoredCell(std::string& buf, const xb::TFieldDesc& d, const char* rec) {
  if (d.nullBit >= 0) return false;
  std::string_view t(rec + d.offset, d.len);
  switch (d.type) {
    case 'C': {
      // Trailing blanks (or the NUL padding R writes) are the field's padding; leading blanks are text.
      while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
      if (std::memchr(t.data(), 0, t.size())) return false;  // a NUL inside: the value's path blanks it
      buf.push_back('"');
      if (t.find('"') == std::string_view::npos) {
        buf.append(t);
      } else {
        for (char c : t) {
          if (c == '"') buf.push_back('"');
          buf.push_back(c);
        }
      }
      buf.push_back('"');
      return true;
    }
    case 'N':
    case 'F': {
      // A number that holds no value is an empty cell; every stored value, 0 included, is written
      // whatever the missing-value code (an analysis setting: it changes no stored value).
      if (xb::IsBlankNumberField(reinterpret_cast<const uint8_t*>(t.data()), t.size())) return true;
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      if (!PrintsAsStored(t, d.dec)) return false;
      buf.append(t);
      return true;
    }
    case 'L':
      if (!xb::IsBlankLogicalByte(static_cast<uint8_t>(t[0]))) buf += t[0] && std::strchr("TtYy", t[0]) ? "\"Y\"" : "\"N\"";
      return true;
    default:
      return false;
  }
}

// A text's NUL bytes as blanks: a text file holds none (the import refuses one), nor does a web page, and
// a workbook's cell keeps nothing after one. The values that held one inside their text are counted.
struct TNulBlanker {
  int64_t values = 0;
  std::string operator()(std::string t) {
    bool inner = false;
    t = xb::EveryNulAsBlank(std::move(t), &inner);
    values += inner ? 1 : 0;
    return t;
  }
};

TExportResult Done(int64_t n, int64_t nDeleted, int64_t nNulValues = 0) {
  TExportResult r;
  r.ok = true;
  r.nRecords = n;
  r.nDeleted = nDeleted;
  r.nNulValues = nNulValues;
  return r;
}

// A date as the text exports write it: the date format's text with a four-digit year, "-" between the
// parts (a form the import and spreadsheets read back as the day).
std::string ExportDate(const xb::Value& v) {
  std::string d = xb::DateTextWithCentury(v);
  std::replace(d.begin(), d.end(), '/', '-');
  std::replace(d.begin(), d.end(), '.', '-');
  return d;
}

// The characters of a UTF-8 text (bytes that start one).
size_t Utf8Chars(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

TExportResult EXPORTFAILED(const std::string& cFile, const std::string& cWhy) {
  TExportResult r;
  r.cMessage = cFile + kv::common::SETLANG(" 파일을 만들 수 없습니다.", " can not be created.");
  r.cCaption = kv::common::SETLANG("파일 변환", "Export Output File");
  r.cDetail = cWhy;
  return r;
}

std::string EXPORTNOTICE(const TExportResult& r) {
  std::string out;
  if (r.nDeleted > 0) {
    const std::string n = std::to_string(r.nDeleted);
    out += kv::common::SETLANG("삭제 표시된 레코드 " + n + "개는 이 파일에 표시할 수 없어 저장하지 않았습니다.",
                              n + (r.nDeleted == 1 ? " deleted record was" : " deleted records were") +
                                  " left out: this file cannot mark them.");
  }
  if (r.nNulValues > 0) {
    if (!out.empty()) out += "\r\n";
    const std::string n = std::to_string(r.nNulValues);
    out += kv::common::SETLANG("텍스트 안에 NUL 문자가 든 값 " + n + "개는 이 파일에 담을 수 없어 그 문자를 빈칸으로 저장했습니다.",
                              n + (r.nNulValues == 1 ? " value held a NUL character inside its text"
                                                     : " values held a NUL character inside their text") +
                                  ", which this file cannot hold: written as a blank.");
  }
  for (const auto& [field, count] : r.aCut) {
    if (!out.empty()) out += "\r\n";
    const std::string n = std::to_string(count);
    // The field's name is system text (CP949): joined to the texts after they are converted.
    out += kv::common::SETLANG("필드 ", "Field ") + field;
    if (r.nCellChars) {
      // A workbook is where the longest texts go, so its own limit is said and no other file offered.
      std::string limit = std::to_string(r.nCellChars);
      for (size_t at = limit.size(); at > 3; at -= 3) limit.insert(at - 3, ",");
      out += kv::common::SETLANG(": 워크북의 셀 하나가 담는 " + limit + "자보다 긴 내용 " + n + "개를 그 길이로 잘라 저장했습니다.",
                                ": " + n + (count == 1 ? " text was" : " texts were") + " cut to the " + limit +
                                    " characters a cell of a workbook holds.");
      continue;
    }
    out += kv::common::SETLANG(": 셀에 다 들어가지 않는 내용 " + n +
                                  "개를 잘라 저장했습니다. 모두 저장하려면 .xlsx 파일로 저장하십시오.",
                              ": " + n + (count == 1 ? " text was" : " texts were") +
                                  " cut to what a cell of this file holds; save as .xlsx to keep them whole.");
  }
  return out;
}

std::string EXPORTWRITTEN(int64_t nRecords, const std::string& cFile) {
  // The name is system text (CP949), so it is joined to the texts after they are converted.
  const std::string n = std::to_string(nRecords);
  return kv::common::SETLANG(n + "개 레코드를 ", n + (nRecords == 1 ? " record" : " records") + " written to ") + cFile +
         kv::common::SETLANG(" 파일에 저장했습니다.", "");
}

TExportResult COPY2DBF(xb::TWorkArea& area, const std::string& cFile, const TMeterFn& meter) {
  TKeepRecord keep(area);
  return CopyTo(area, cFile, meter, {});
}

TExportResult COPYTXT(xb::TWorkArea& area, const std::string& cFile, int nKind, const TMeterFn& meter) {
  TKeepRecord keep(area);
  if (nKind == kTextSdf) return CopyTo(area, cFile, meter, xb::TTextOptions::Sdf());
  const char sep = nKind == kTextCsv ? ',' : nKind == kTextTxt ? '\t' : ' ';
  const std::string scratch = xb::ScratchPathBeside(cFile, ".tmp");
  // not in place: the scratch file, renamed over the target
  std::FILE* f = std::fopen(kv::sys::NativeName(scratch).c_str(), "wb");
  if (!f) return EXPORTFAILED(cFile, "cannot create the file");
  std::string buf;
  bool ok = true;
  auto flush = [&] {
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) ok = false;
    buf.clear();
  };
  const int n = area.FieldCount();
  std::vector<xb::FieldInfo> info;
  for (int i = 1; i <= n; ++i) {
    info.push_back(area.FieldInfoAt(i));
    if (i > 1) buf.push_back(sep);
    buf += Quote(xb::ALLTRIM(area.FieldName(i)));
  }
  buf += "\r\n";
  int64_t count = 0, left = 0;
  TNulBlanker blanked;
  try {
    TDeletedHidden shown(false);  // deleted records are passed over here and counted
    for (area.GoTop(); !area.Eof() && ok; area.Skip(1)) {
      const char* rec = reinterpret_cast<const char*>(area.RecordBuffer().data());
      if (rec[0] == '*') {
        ++left;
        continue;
      }
      for (int i = 1; i <= n; ++i) {
        if (i > 1) buf.push_back(sep);
        if (StoredCell(buf, area.FieldDescAt(i), rec)) continue;
        const xb::Value v = area.FieldGet(i);
        switch (info[static_cast<size_t>(i - 1)].type) {
          case 'N': case 'F': case 'I': case 'Y': case 'B':
            if (!area.FieldBlank(i)) buf += xb::NSTR(v);
            break;
          case 'D': buf += Quote(v.Julian() ? ExportDate(v) : " "); break;
          case 'L':
            if (!xb::FieldNoValue(area, i)) buf += v.Bool() ? "\"Y\"" : "\"N\"";
            break;
          case 'M': {
            const std::string t = blanked(v.Str());
            buf += Quote(xb::ALLTRIM(t).empty() ? " " : t);
            break;
          }
          default: buf += Quote(xb::TRIM(blanked(v.Str()))); break;
        }
      }
      buf += "\r\n";
      ++count;
      if (meter) meter(count);
      if (buf.size() > (1u << 20)) flush();
    }
  } catch (const xb::KvError& e) {
    std::fclose(f);
    std::remove(kv::sys::NativeName(scratch).c_str());
    return EXPORTFAILED(cFile, e.description);
  }
  flush();
  if (std::fclose(f) != 0) ok = false;
  if (!ok || kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(cFile))) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    return EXPORTFAILED(cFile, "cannot write the file");
  }
  return Done(count, left, blanked.values);
}

TExportResult KV_DBF2HTML(xb::TWorkArea& area, const std::string& cFile, const std::string& cTitle) {
  TKeepRecord keep(area);
  const std::string scratch = xb::ScratchPathBeside(cFile, ".htm");
  auto h = TKvHtml::New(cTitle, scratch);
  if (!h) return EXPORTFAILED(cFile, "cannot create the file");
  const int n = area.FieldCount();
  h->Table(n);
  h->Tr();
  for (int i = 1; i <= n; ++i) h->Td(area.FieldInfoAt(i).len * 6, 20, area.FieldName(i), "CENTER");
  h->EndTr();
  int64_t count = 0, left = 0;
  TNulBlanker blanked;
  {
    TDeletedHidden shown(false);  // deleted records are passed over here and counted
    for (area.GoTop(); !area.Eof(); area.Skip(1)) {
      if (area.Deleted()) {
        ++left;
        continue;
      }
      h->Tr();
      for (int i = 1; i <= n; ++i) {
        const xb::FieldInfo fi = area.FieldInfoAt(i);
        std::string text;
        if (!xb::FieldNoValue(area, i)) {
          // Values as their trimmed text, but a text keeps its leading blanks and a date its century.
          const xb::Value v = area.FieldGet(i);
          if (fi.type == 'C' || fi.type == 'M') text = xb::TRIM(blanked(v.Str()));
          else if (fi.type == 'D') text = xb::ALLTRIM(xb::DateTextWithCentury(v));
          else text = xb::KV_ALLTRIM(v);
        }
        h->Td(fi.len * 6, 20, text, "CENTER");
      }
      h->EndTr();
      ++count;
    }
  }
  h->EndTable();
  h->EndHtml();
  const bool ok = h->Gen();
  if (!ok || kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(cFile))) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    return EXPORTFAILED(cFile, "cannot write the file");
  }
  return Done(count, left, blanked.values);
}

TExportResult DBF2SHEET(xb::TWorkArea& area, const std::string& cFile) {
  TKeepRecord keep(area);
  std::string ext = kv::sys::Cp949ToUtf8(cFile);
  ext = ext.size() >= 5 ? ext.substr(ext.size() - 5) : ext;
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  TDeletedHidden shown(false);  // deleted records are passed over here and counted
  area.GoTop();
  if (ext != ".xlsx") {
    const std::string scratch = xb::ScratchPathBeside(cFile, ".xls");
    std::string why;
    kv::results::TXlsSaveNotes notes;
    if (!kv::results::KV_DBF2XLS(scratch, &area, true, {}, &why, &notes)) {
      std::remove(kv::sys::NativeName(scratch).c_str());
      return EXPORTFAILED(cFile, why);
    }
    if (kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(cFile))) {
      std::remove(kv::sys::NativeName(scratch).c_str());
      return EXPORTFAILED(cFile, "cannot create the file");
    }
    TExportResult r = Done(notes.nRows, notes.nDeleted, notes.nNulValues);
    r.aCut = notes.aCut;
    return r;
  }
  kv::ole::xl::TXlsxStream out;
  std::string why;
  if (!out.Open(cFile, why)) return EXPORTFAILED(cFile, why);
  const int n = area.FieldCount();
  out.AddSheet(kv::sys::Cp949ToUtf8(xb::ALLTRIM(kv::sys::BaseName(cFile))).substr(0, 31));
  std::vector<xb::FieldInfo> info;
  for (int i = 1; i <= n; ++i) {
    info.push_back(area.FieldInfoAt(i));
    const auto& fi = info.back();
    out.SetColumnWidth(i, std::max(12.0, fi.type == 'D' || fi.type == 'L' ? 8.0 : static_cast<double>(std::min(fi.len, 255))));
    out.Text(1, i, kv::sys::Cp949ToUtf8(area.FieldName(i)));
  }
  std::vector<int64_t> cut(static_cast<size_t>(n), 0);
  int row = 1;
  int64_t left = 0;
  TNulBlanker blanked;
  for (; !area.Eof(); area.Skip(1)) {
    if (area.Deleted()) {
      ++left;
      continue;
    }
    ++row;
    for (int i = 1; i <= n; ++i) {
      const char type = info[static_cast<size_t>(i - 1)].type;
      // A number or logical without a value: an empty cell (texts and dates need no look).
      if (type != 'C' && type != 'M' && type != 'D' && xb::FieldNoValue(area, i)) continue;
      const xb::Value v = area.FieldGet(i);
      switch (type) {
        case 'N': case 'F': case 'I': case 'Y': case 'B': out.Number(row, i, v.Num()); break;
        case 'D': out.Date(row, i, v.Julian()); break;
        case 'L': out.Logical(row, i, v.Bool()); break;
        case 'M': {
          const std::string t = kv::sys::Cp949ToUtf8(blanked(v.Str()));
          if (Utf8Chars(t) > static_cast<size_t>(kWorkbookCellChars)) ++cut[static_cast<size_t>(i - 1)];
          out.Text(row, i, t);
          break;
        }
        default: {
          std::string t = blanked(v.Str());
          while (!t.empty() && t.back() == ' ') t.pop_back();
          out.Text(row, i, kv::sys::Cp949ToUtf8(t));
          break;
        }
      }
    }
  }
  if (!out.Close(why)) return EXPORTFAILED(cFile, why);
  TExportResult r = Done(row - 1, left, blanked.values);
  for (int i = 1; i <= n; ++i)
    if (cut[static_cast<size_t>(i - 1)]) r.aCut.emplace_back(area.FieldName(i), cut[static_cast<size_t>(i - 1)]);
  r.nCellChars = kWorkbookCellChars;
  return r;
}

}  // namespace kv::data
