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
#include "platform/xbase/strings.h"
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

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

// COPY TO over every record in the area's order, the meter told per record.
TExportResult CopyTo(xb::TWorkArea& area, const std::string& cFile, const TMeterFn& meter, const xb::TTextOptions& opt) {
  xb::TScope scope = xb::TScope::All();
  int64_t done = 0;
  scope.onRecord = [&](xb::TWorkArea&) {
    if (meter) meter(++done);
    return true;
  };
  try {
    TExportResult r;
    r.ok = true;
    r.nRecords = xb::DbCopyTo(area, cFile, {}, scope, opt);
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
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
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
      buf += t[0] && std::strchr("TtYy", t[0]) ? "\"Y\"" : "\"N\"";
      return true;
    default:
      return false;
  }
}

TExportResult Done(int64_t n) {
  TExportResult r;
  r.ok = true;
  r.nRecords = n;
  return r;
}

}  // namespace

TExportResult EXPORTFAILED(const std::string& cFile, const std::string& cWhy) {
  TExportResult r;
  r.cMessage = cFile + kv::shell::SETLANG(" 파일을 만들 수 없습니다.", " can not be created.");
  r.cCaption = kv::shell::SETLANG("파일 변환", "Export Output File");
  r.cDetail = cWhy;
  return r;
}

std::string EXPORTWRITTEN(int64_t nRecords, const std::string& cFile) {
  // The name is system text (CP949), so it is joined to the texts after they are converted.
  const std::string n = std::to_string(nRecords);
  return kv::shell::SETLANG(n + "개 레코드를 ", n + (nRecords == 1 ? " record" : " records") + " written to ") + cFile +
         kv::shell::SETLANG(" 파일에 저장했습니다.", "");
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
  int64_t count = 0;
  try {
    for (area.GoTop(); !area.Eof() && ok; area.Skip(1)) {
      const char* rec = reinterpret_cast<const char*>(area.RecordBuffer().data());
      for (int i = 1; i <= n; ++i) {
        if (i > 1) buf.push_back(sep);
        if (StoredCell(buf, area.FieldDescAt(i), rec)) continue;
        const xb::Value v = area.FieldGet(i);
        switch (info[static_cast<size_t>(i - 1)].type) {
          case 'N': case 'F': case 'I': case 'Y': case 'B':
            if (!area.FieldBlank(i)) buf += xb::NSTR(v);
            break;
          case 'D': {
            std::string d = v.Julian() ? xb::DTOC(v) : " ";
            std::replace(d.begin(), d.end(), '/', '-');
            buf += Quote(d);
            break;
          }
          case 'L': buf += v.Bool() ? "\"Y\"" : "\"N\""; break;
          case 'M': buf += "\" \""; break;
          default: buf += Quote(xb::ALLTRIM(v.Str())); break;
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
  return Done(count);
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
  int64_t count = 0;
  for (area.GoTop(); !area.Eof(); area.Skip(1)) {
    h->Tr();
    for (int i = 1; i <= n; ++i)
      h->Td(area.FieldInfoAt(i).len * 6, 20, area.FieldBlank(i) ? std::string() : xb::KV_ALLTRIM(area.FieldGet(i)), "CENTER");
    h->EndTr();
    ++count;
  }
  h->EndTable();
  h->EndHtml();
  const bool ok = h->Gen();
  if (!ok || kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(cFile))) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    return EXPORTFAILED(cFile, "cannot write the file");
  }
  return Done(count);
}

TExportResult DBF2SHEET(xb::TWorkArea& area, const std::string& cFile) {
  TKeepRecord keep(area);
  std::string ext = kv::sys::Cp949ToUtf8(cFile);
  ext = ext.size() >= 5 ? ext.substr(ext.size() - 5) : ext;
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  area.GoTop();
  if (ext != ".xlsx") {
    int64_t rows = 0;  // the records the sheet gets: the filter's, not the table's count
    for (; !area.Eof(); area.Skip(1)) ++rows;
    area.GoTop();
    const std::string scratch = xb::ScratchPathBeside(cFile, ".xls");
    std::string why;
    if (!kv::results::KV_DBF2XLS(scratch, &area, true, {}, &why)) {
      std::remove(kv::sys::NativeName(scratch).c_str());
      return EXPORTFAILED(cFile, why);
    }
    if (kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(cFile))) {
      std::remove(kv::sys::NativeName(scratch).c_str());
      return EXPORTFAILED(cFile, "cannot create the file");
    }
    return Done(rows);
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
  int row = 1;
  for (; !area.Eof(); area.Skip(1)) {
    ++row;
    for (int i = 1; i <= n; ++i) {
      const xb::Value v = area.FieldGet(i);
      switch (info[static_cast<size_t>(i - 1)].type) {
        case 'N': case 'F': case 'I': case 'Y': case 'B':
          if (!area.FieldBlank(i)) out.Number(row, i, v.Num());
          break;
        case 'D': out.Date(row, i, v.Julian()); break;
        case 'L': out.Logical(row, i, v.Bool()); break;
        case 'M': out.Text(row, i, kv::sys::Cp949ToUtf8(v.Str())); break;
        default: out.Text(row, i, kv::sys::Cp949ToUtf8(xb::TRIM(v.Str()))); break;
      }
    }
  }
  if (!out.Close(why)) return EXPORTFAILED(cFile, why);
  return Done(row - 1);
}

}  // namespace kv::data
