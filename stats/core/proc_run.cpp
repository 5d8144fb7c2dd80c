// The shared procedure run: the active area, temporary indexes, the page, the restore.
#include "stats/core/proc_run.h"

#include <algorithm>
#include <cstdio>

#include "platform/sys/paths.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/value.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/data_pass.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats {

namespace xb = kv::xbase;

// ---- active area ---------------------------------------------------------------------------------------------

xb::TWorkArea* ACTIVEAREA() {
  xb::TWorkArea* area = xb::WorkAreas().Current();
  return area && area->Used() ? area : nullptr;
}

// ---- area state ----------------------------------------------------------------------------------------------

TAreaState::TAreaState(xb::TWorkArea& area) : area_(area), nRecNo_(area.RecNo()), nFocus_(0) {
  const int n = xb::OrdCount(area);
  for (int i = 1; i <= n; ++i) {
    const std::string bag = xb::OrdBagName(area, i);
    if (!bag.empty() && std::find(aBags_.begin(), aBags_.end(), bag) == aBags_.end()) aBags_.push_back(bag);
  }
  nFocus_ = xb::OrdNumber(area);
}

TAreaState::~TAreaState() {
  try {
    if (lKeep_ || !area_.Used()) return;
    xb::OrdListClear(area_);
    // The structural CDX stays open through ordListClear; only the other files come back.
    std::vector<std::string> still;
    for (int i = 1; i <= xb::OrdCount(area_); ++i) still.push_back(xb::OrdBagName(area_, i));
    for (const std::string& bag : aBags_) {
      if (std::find(still.begin(), still.end(), bag) == still.end()) xb::OrdListAdd(area_, bag);
    }
    xb::OrdSetFocus(area_, nFocus_);
    area_.GoTo(nRecNo_);
  } catch (...) {
    // A destructor runs while another error may be unwinding; the restore is best effort then.
  }
}

// ---- temporary index -----------------------------------------------------------------------------------------

TTempIndex::TTempIndex(xb::TWorkArea& area, const std::string& cKey, const std::string& cFor, bool lUnique,
                       const std::string& cFolder)
    : area_(area) {
  // TEMPFILE answers a full path (its folder, or the program folder for ""), so the index never lands in
  // whatever folder happens to be current.
  cFile_ = kv::common::TEMPFILE("NTX", cFolder);
  if (cFile_.empty()) {
    xb::KvError e(xb::EG_CREATE, 1004, "Create error", "INDEX", "BASE");
    xb::ThrowError(e);
  }
  xb::TIndexCreate spec;
  spec.bag = cFile_;
  spec.key = cKey;
  spec.forText = cFor;
  spec.unique = lUnique;
  spec.temporary = true;
  spec.format = xb::IndexFormat::Ntx;
  try {
    xb::OrdCreate(area, spec);
  } catch (...) {
    kv::common::KV_ERASE(cFile_);
    throw;
  }
}

TTempIndex::~TTempIndex() {
  if (!lOwned_) return;
  try {
    if (area_.Used()) xb::OrdListClear(area_);
  } catch (...) {
  }
  kv::common::KV_ERASE(cFile_);
}

int64_t TTempIndex::KeyCount() { return xb::OrdKeyCount(area_); }

void TTempIndex::ForEach(const std::function<void()>& fn) {
  for (area_.GoTop(); !area_.Eof(); area_.Skip(1)) fn();
}

void TTempIndex::ForGroup(const std::string& cGroupField, const std::string& cValue, const std::function<void()>& fn) {
  const int pos = area_.FieldPos(cGroupField);
  if (pos <= 0) return;
  const int len = area_.FieldInfoAt(pos).len;
  if (static_cast<int>(cValue.size()) > len) return;  // no field can hold it
  if (!area_.Seek(xb::Value::Char(xb::PADR(cValue, len)))) return;
  for (; !area_.Eof() && FIELDTEXT(area_, pos) == cValue; area_.Skip(1)) fn();
}

std::string TTempIndex::Release() {
  lOwned_ = false;
  return cFile_;
}

// ---- page ----------------------------------------------------------------------------------------------------

TProcPage::TProcPage() : set_(SETPRNTXT()) {}

TProcPage::~TProcPage() { kv::common::KV_ERASE(set_.cPageFile); }

void TProcPage::Add(const std::string& cLine) { set_.oPage->Add(cLine); }
void TProcPage::Blank(int n) { QREPEAT(*set_.oPage, n); }

void TProcPage::Show(bool lCumulative) {
  QREPEAT(*set_.oPage, 3);
  Finish(lCumulative);
}

void TProcPage::Finish(bool lCumulative) {
  if (lCumulative) {
    SETPRNSCR(*set_.oPage, *set_.oCum);
  } else {
    set_.oPage->Close();
  }
  lShown_ = SHOWPAGEFILE(set_.cPageFile);
}

void TProcPage::Show(const TLines& oLines, bool lCumulative) {
  std::vector<std::string> all = oLines.a;
  all.insert(all.end(), 3, std::string());  // the three blank lines that end every page
  set_.oPage->AddLines(all);
  Finish(lCumulative);
}

bool SHOWPAGEFILE(const std::string& cPageFile) {
  if (!STATSUI().viewStat) return false;
  STATSUI().viewStat(cPageFile);
  return true;
}

}  // namespace kv::stats
