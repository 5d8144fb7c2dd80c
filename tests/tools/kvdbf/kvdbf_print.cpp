// kvdbf's print command: a table printed as File > Print prints it with its default answers (every field,
// portrait, columns, no record numbers, 10 cpi), to the printer: the PDF printer, into OUT.pdf.
//   kvdbf print FILE.DBF OUT.pdf [--list] [--landscape] [--recno] [--lang 1|2]
// The message boxes the print shows go to stderr as "title: text"; exit 1 when nothing was printed.
#include <cstdio>
#include <filesystem>

#include "common/globals.h"
#include "common/lang.h"
#include "common/lifecycle.h"
#include "platform/print/printers.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/table_print.h"
#include "tests/tools/kvdbf/kvdbf.h"

namespace kvdbf {
namespace {

int Print(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {"--lang"});
  if (a.positional.size() != 2) throw TFail("usage: print FILE.DBF OUT.pdf [--list] [--landscape] [--recno] [--lang 1|2]");
  const int lang = a.Get("--lang") == "1" ? 1 : 2;
  kv::common::NOW_LANG = lang;
  kv::common::AMSG_ = kv::common::MESSAGE(lang);
  kv::common::RUNTIMESETTINGS();  // dates as korvex prints them
  kv::xbase::TWorkAreas& areas = kv::xbase::WorkAreas();
  const std::string table = kv::sys::SystemName(a.positional[0]);
  areas.Use(table, "", true, true, true);
  kv::xbase::TWorkArea& area = *areas.Current();
  kv::results::TTablePrint o;
  for (int f = 1; f <= area.FieldCount(); ++f) o.aFields.push_back(f);
  o.nDest = 2;
  o.nOrient = a.Has("--landscape") ? 2 : 1;
  o.nForm = a.Has("--list") ? 1 : 2;
  o.lRecNo = a.Has("--recno");
  o.cTitle = kv::sys::Utf8ToCp949(std::filesystem::path(a.positional[0]).filename().string());
  kv::results::PPrinter p = kv::results::PRINTBEGIN(o.cTitle, false, false, std::string(kv::print::kPdfPrinter));
  p->cOutFile = kv::sys::Utf8ToCp949(std::filesystem::absolute(a.positional[1]).string());
  const int pages = kv::results::WBPRINT(area, o, p);
  p->End();
  areas.CloseAll();
  for (const kv::win::MessageBoxCall& box : kv::win::script::TakeMessageBoxes())
    std::fprintf(stderr, "%s: %s\n", kv::sys::Cp949ToUtf8(box.caption).c_str(), kv::sys::Cp949ToUtf8(box.text).c_str());
  if (p->lFailed) return 1;
  std::printf("%d pages\n", pages);
  return 0;
}

TKvdbfCommand printCmd("print", MoreUsage("print"), Print);

}  // namespace
}  // namespace kvdbf
