// The structure editor's printout.
#include "results/structure_print.h"

#include <cstdio>
#include <memory>

#include "common/lang.h"
#include "platform/xbase/value.h"

namespace kv::results {

using kv::common::SETLANG;
namespace xb = kv::xbase;

// Destination 3 writes to cFile with no device. Any other value prints on the given device or a
// new job, which is previewed only when nDest is 1.
PReport STRUREPORT(const std::string& cTitle, const std::vector<xb::TFieldSpec>& aStruct, int nDest,
                   const std::string& cFile, PPrinter oDevice) {
  TReportArgs a;
  a.aTitle = {[cTitle] { return cTitle; }};
  a.aFont = {TRFont{"ARIAL", 10}};
  a.aPen = {0.5};
  a.cName = cTitle;
  if (nDest == 3) a.cFile = cFile;
  else a.oDevice = oDevice ? oDevice : PRINTBEGIN(cTitle, false, nDest == 1);
  PReport r = TReport::New(a);
  // The rows are stepped through by number; the report reads the row `at` points to.
  auto at = std::make_shared<std::size_t>(0);
  // The fields are copied into shared storage, so the report's blocks do not rely on the caller's
  // vector after this returns.
  auto rows = std::make_shared<std::vector<xb::TFieldSpec>>(aStruct);
  auto field = [rows, at]() -> const xb::TFieldSpec& { return (*rows)[*at]; };
  struct TCol {
    const char *ko, *en;
    int size, pad;
    bool total;
    DataBlock data;
  };
  const TCol cols[] = {
      {"번호", "N. ", 3, 2, false,
       [at] {
         char n[8];
         // The field's 1-based number, right-aligned in three places.
         std::snprintf(n, sizeof n, "%3zu", *at + 1);  // picture "999"
         return xb::Value::Char(n);
       }},
      {"필드명", "Name", 15, 1, false, [field] { return xb::Value::Char(field().name); }},
      {"형태", "Type", 6, 1, false, [field] { return xb::Value::Char(std::string(1, field().type)); }},
      {"길이", "Length", 8, 2, true, [field] { return xb::Value::FieldNum(field().len, 8, 0); }},
      {"소수점", "Decimals", 9, 2, false, [field] { return xb::Value::FieldNum(field().dec, 9, 0); }},
      {"비  고", "Comments", 30, 1, false, [] { return xb::Value::Char(""); }},
  };
  for (const TCol& c : cols) {
    auto col = std::make_shared<TRColumn>();
    col->aTitle = {GENHEAD(SETLANG(c.ko, c.en))};
    col->aData = {c.data};
    col->nSize = c.size;
    col->nPad = c.pad;
    // Only Length has lTotal set, so the lengths are the only figures the report totals.
    col->lTotal = c.total;
    r->AddColumn(col);
  }
  // Printing ends after the last field. The skip below never moves back, since a negative step
  // counts as 0.
  r->bWhile = [rows, at] { return *at < rows->size(); };
  r->bSkip = [at](int n) {
    *at += static_cast<std::size_t>(n > 0 ? n : 0);
    return true;
  };
  r->Activate();
  return r;
}

}  // namespace kv::results
