// Browsing a MySQL table cursor and an in-memory record set: a modal dialog with a sizing border that
// opens maximised and holds a column browse over the rows, one column per field; Esc closes it.
#include <memory>

#include "controls/grid/browse.h"
#include "data/kvmysql_cursor.h"
#include "data/record_set.h"
#include "platform/win/window.h"
#include "source/classes/dialog.h"
#include "source/classes/stock/scrollbar.h"

namespace kv::data {
namespace {

namespace x = kv::xbase;
namespace w = kv::win;
using kv::controls::TCBrowse;
using kv::controls::TCColumn;
using kv::controls::TWBrowse;

// The grid's view of a set of rows that moves like a table (the cursor or the record set).
template <class TRows>
class TRowsTable final : public kv::controls::TBrowseTable {
 public:
  explicit TRowsTable(std::shared_ptr<TRows> rows) : o_(std::move(rows)) {}
  long long RecCount() override { return o_->LastRec(); }
  void GoTop() override { o_->GoTop(); }
  void GoBottom() override { o_->GoBottom(); }
  long long Skipper(long long n) override { return o_->Skip(n); }
  long long RecNo() override { return o_->RecNo(); }
  void GoTo(long long n) override {
    if constexpr (requires { o_->GoTo(n); }) o_->GoTo(n);
    else o_->Goto(n);
  }
  bool Eof() override { return o_->Eof(); }

 private:
  std::shared_ptr<TRows> o_;
};

// A column of field n headed by its name, showing the field's value, or what it gives when it is an action
// block.
template <class TRows>
void AddFieldColumn(const std::shared_ptr<TRows>& oRows, const std::shared_ptr<TCBrowse>& oBrowse, int n,
                    const std::string& cHeading) {
  if (!oBrowse || n < 1 || n > oRows->FCount()) return;
  TCColumn::Args a;
  a.cHeading = cHeading;
  std::weak_ptr<TRows> weak = oRows;
  a.bData = [weak, n](const x::Value*) -> x::Value {
    auto o = weak.lock();
    if (!o) return x::Value::Char("");
    x::Value v = o->FieldGet(n);
    return v.IsBlock() ? v.Eval({}) : v;
  };
  oBrowse->AddColumn(TCColumn::New(a));
}

template <class TRows>
void BrowseRows(const std::shared_ptr<TRows>& oRows, const std::string& cTitle,
                const std::function<std::string(int)>& heading) {
  kv::classes::TDialog::Args da;
  da.nBottom = 20, da.nRight = 60;
  da.cTitle = cTitle;
  da.nStyle = w::DS_MODALFRAME | w::WS_POPUP | w::WS_CAPTION | w::WS_SYSMENU | w::WS_THICKFRAME |
              w::WS_MAXIMIZEBOX;
  auto dlg = kv::classes::TDialog::New(da);
  std::shared_ptr<TCBrowse> brw;
  kv::classes::TDialog::ActivateArgs act;
  act.bInit = [&](kv::classes::TWindow& self) {
    const w::RECT rc = self.GetCliRect();
    TCBrowse::Args a;
    a.oWnd = dlg;
    a.lPixel = true;
    a.nWidth = rc.right - rc.left, a.nHeight = rc.bottom - rc.top;
    a.cAlias = "ROWS";  // no work area: the rows come from the object
    brw = TCBrowse::New(a);
    for (int n = 1; n <= oRows->FCount(); ++n) AddFieldColumn(oRows, brw, n, heading(n));
    brw->SetoDBF(std::make_shared<TRowsTable<TRows>>(oRows));
    brw->Create();
    // Esc closes the dialog from the grid too, which takes every other key.
    std::weak_ptr<kv::classes::TDialog> weakDlg = dlg;
    brw->bKeyDown = [weakDlg](int nKey, int) -> kv::classes::Reply {
      if (nKey != w::VK_ESCAPE) return kv::classes::kNil;
      if (auto d = weakDlg.lock()) d->End(2);
      return kv::classes::Reply::Num(0);
    };
    // The browse fills the dialog whatever its size.
    self.bResized = [&brw](int, int nWidth, int nHeight) {
      if (brw && brw->hWnd) w::MoveWindow(brw->hWnd, 0, 0, nWidth, nHeight, true);
      return kv::classes::kNil;
    };
    w::ShowWindow(self.hWnd, w::SW_MAXIMIZE);
    brw->SetFocus();
  };
  dlg->Activate(act);
}

}  // namespace

void TKvMySQL::Browse() {
  auto self = shared_from_this();
  BrowseRows(self, cTable, [this](int n) {
    return n <= static_cast<int>(aDBFStruct.size()) ? aDBFStruct[static_cast<size_t>(n - 1)].name : FieldName(n);
  });
}

void TKvMySQL::AddBrwField(const std::shared_ptr<TCBrowse>& oBrowse, int n) {
  AddFieldColumn(shared_from_this(), oBrowse, n,
                 n >= 1 && n <= static_cast<int>(aDBFStruct.size()) ? aDBFStruct[static_cast<size_t>(n - 1)].name
                                                                   : FieldName(n));
}

void TArray::Browse() {
  BrowseRows(shared_from_this(), cTable, [this](int n) { return FieldName(n); });
}

void TArray::AddBrwField(const std::shared_ptr<TCBrowse>& oBrowse, int n) {
  AddFieldColumn(shared_from_this(), oBrowse, n, FieldName(n));
}

std::shared_ptr<TCBrowse> TArray::SetBrowse(const std::shared_ptr<TCBrowse>& oBrowse) {
  if (!oBrowse) return oBrowse;
  oBrowse->SetoDBF(std::make_shared<TRowsTable<TArray>>(shared_from_this()));
  if (oBrowse->oVScroll) {
    oBrowse->oVScroll->SetRange(1, static_cast<int>(std::max<int64_t>(LastRec(), 1)));
    oBrowse->oVScroll->SetPos(static_cast<int>(RecNo()));
  }
  return oBrowse;
}

}  // namespace kv::data
