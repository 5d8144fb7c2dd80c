// kvdbf's MySQL commands: the work of File > Save As > MySQL and File > Import > MySql without their dialogs,
// on the server named by KV_TEST_MYSQL ("host=...;port=...;user=...;password=...;database=..."), with the
// dialogs' default answers: an existing server table or file is kept unless --replace says otherwise.
#include <cstdio>
#include <filesystem>

#include "data/mysql_transfer.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_workarea.h"
#include "tests/data/mysql/server_login.h"
#include "tests/tools/kvdbf/kvdbf.h"

namespace kvdbf {
namespace {

kv::data::TMySqlLogin LoginFromEnvironment() {
  auto l = kvmysqltest::ServerLogin();
  if (!l) throw TFail("KV_TEST_MYSQL is not set (host=...;port=...;user=...;password=...;database=...)");
  return *l;
}

int Report(const kv::data::TMySqlOutcome& o, const std::string& cDone) {
  if (o.nStatus == kv::data::TMySqlOutcome::kDone) {
    if (!o.cText.empty()) std::fprintf(stderr, "kvdbf: %s\n", kv::sys::Cp949ToUtf8(o.cText).c_str());
    // An export says the name the server stored its table under, which the import then takes.
    std::printf("%s: %lld %s%s\n", cDone.c_str(), static_cast<long long>(o.nRows), o.nRows == 1 ? "record" : "records",
                o.cTable.empty() ? "" : (" to the table " + kv::sys::Cp949ToUtf8(o.cTable)).c_str());
    return 0;
  }
  if (o.nStatus == kv::data::TMySqlOutcome::kKept) {
    std::fprintf(stderr, "kvdbf: the table exists and was kept (--replace replaces it)\n");
    return 1;
  }
  std::fprintf(stderr, "kvdbf: %s\n", kv::sys::Cp949ToUtf8(o.cText).c_str());
  return 1;
}

// kvdbf mysql-export FILE.DBF TABLE [--replace]
int Export(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {});
  if (a.positional.size() != 2) throw TFail("usage: mysql-export FILE.DBF TABLE [--replace]");
  kv::data::TMySqlOutcome o;
  auto c = kv::data::KV_MYSQLCONNECT(LoginFromEnvironment(), &o);
  if (!c) return Report(o, "");
  kv::xbase::TWorkArea wa(nullptr, 0);
  kv::xbase::TOpenOptions opt;
  opt.readOnly = true;
  wa.Open(kv::sys::Utf8ToCp949(a.positional[0]), "EXPORT", opt);
  const bool lReplace = a.Has("--replace");
  o = kv::data::KV_MYSQLEXPORT(*c, wa, kv::sys::Utf8ToCp949(a.positional[1]), [lReplace] { return lReplace ? 1 : 3; });
  c->Close();
  return Report(o, "exported");
}

// kvdbf mysql-import TABLE FILE.DBF [--replace]
int Import(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {});
  if (a.positional.size() != 2) throw TFail("usage: mysql-import TABLE FILE.DBF [--replace]");
  const std::string cFile = kv::data::KV_MYSQLIMPORTFILE(kv::sys::Utf8ToCp949(a.positional[1]));
  if (std::filesystem::exists(kv::sys::Cp949ToUtf8(cFile)) && !a.Has("--replace")) {
    std::fprintf(stderr, "kvdbf: %s exists and was kept (--replace replaces it)\n", kv::sys::Cp949ToUtf8(cFile).c_str());
    return 1;
  }
  kv::data::TMySqlOutcome o;
  auto c = kv::data::KV_MYSQLCONNECT(LoginFromEnvironment(), &o);
  if (!c) return Report(o, "");
  o = kv::data::KV_MYSQLIMPORT(*c, kv::sys::Utf8ToCp949(a.positional[0]), cFile);
  c->Close();
  return Report(o, "imported");
}

const TKvdbfCommand kExport("mysql-export", MoreUsage("mysql-export"), Export);
const TKvdbfCommand kImport("mysql-import", MoreUsage("mysql-import"), Import);

}  // namespace
}  // namespace kvdbf
