// kvdbf's export and import commands: the conversions of File > Save As and File > Import with the
// dialogs' default answers (names in the first line; CSV for a text file), without windows.
//   kvdbf export FILE.DBF OUT.(dbf|xls|xlsx|csv|txt|prn|sdf|htm|html)
//   kvdbf import IN.(csv|txt|prn|xls|xlsx) FILE.DBF [--data] [--no-excel]
// A failure prints the system's message on stderr (UTF-8) and exits with 1.
#include <cstdio>

#include "data/transfer/export.h"
#include "data/transfer/import.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_workarea.h"
#include "tests/tools/kvdbf/kvdbf.h"

namespace kvdbf {
namespace {

std::string LowerExt(const std::string& path) {
  const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot + 1);
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

int Report(bool ok, const std::string& message, const std::string& detail) {
  if (ok) return 0;
  std::string text = kv::sys::Cp949ToUtf8(message);
  for (auto& c : text)
    if (c == '\r') c = ' ';
  std::fprintf(stderr, "kvdbf: %s%s\n", text.c_str(), detail.empty() ? "" : (" (" + kv::sys::Cp949ToUtf8(detail) + ")").c_str());
  return 1;
}

int Export(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {});
  if (a.positional.size() != 2) throw TFail("usage: export FILE.DBF OUT.(dbf|xls|xlsx|csv|txt|prn|sdf|html)");
  const std::string out = kv::sys::SystemName(a.positional[1]);
  kv::xbase::TWorkAreas areas;
  areas.Use(kv::sys::SystemName(a.positional[0]), "", true, true, true);
  kv::xbase::TWorkArea& wa = *areas.Current();
  const std::string ext = LowerExt(a.positional[1]);
  kv::data::TExportResult r;
  if (ext == "dbf") r = kv::data::COPY2DBF(wa, out);
  else if (ext == "xls" || ext == "xlsx") r = kv::data::DBF2SHEET(wa, out);
  else if (ext == "csv") r = kv::data::COPYTXT(wa, out, kv::data::kTextCsv);
  else if (ext == "txt") r = kv::data::COPYTXT(wa, out, kv::data::kTextTxt);
  else if (ext == "prn") r = kv::data::COPYTXT(wa, out, kv::data::kTextPrn);
  else if (ext == "sdf") r = kv::data::COPYTXT(wa, out, kv::data::kTextSdf);
  else if (ext == "htm" || ext == "html") r = kv::data::KV_DBF2HTML(wa, out, "Database Table");
  else throw TFail("unknown export kind: " + a.positional[1]);
  // What the file could not take (deleted records, cut texts) is said as the dialog says it.
  if (const std::string notice = r.ok ? kv::data::EXPORTNOTICE(r) : std::string(); !notice.empty()) {
    std::string text = kv::sys::Cp949ToUtf8(notice);
    for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
    std::fprintf(stderr, "kvdbf: %s\n", text.c_str());
  }
  return Report(r.ok, r.cMessage, r.cDetail);
}

int Import(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {});
  if (a.positional.size() != 2) throw TFail("usage: import IN.(csv|txt|prn|xls|xlsx) FILE.DBF [--data] [--no-excel]");
  const std::string in = kv::sys::SystemName(a.positional[0]);
  const std::string target = kv::sys::SystemName(a.positional[1]);
  const int firstLine = a.Has("--data") ? 2 : 1;
  const std::string ext = LowerExt(a.positional[0]);
  kv::data::TImportResult r;
  if (ext == "xls" || ext == "xlsx" || ext == "xlsm") {
    kv::ole::xl::RegisterSpreadsheetServer(!a.Has("--no-excel"));
    kv::ole::xl::SetSpreadsheetViewer("none");
    r = kv::data::EXCEL2DBF(in, target, firstLine);
    if (r.ok && !r.cNotice.empty()) {
      std::string text = kv::sys::Cp949ToUtf8(r.cNotice);
      for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
      std::fprintf(stderr, "kvdbf: %s\n", text.c_str());
    }
  } else {
    r = kv::data::CSV2DBF(in, target, firstLine);
  }
  return Report(r.ok, r.cMessage, r.cDetail);
}

TKvdbfCommand exportCmd("export", MoreUsage("export"), Export);
TKvdbfCommand importCmd("import", MoreUsage("import"), Import);

}  // namespace
}  // namespace kvdbf
