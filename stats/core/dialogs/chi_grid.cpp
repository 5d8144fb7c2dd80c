// The goodness-of-fit grid window (see chi_grid.h).
#include "stats/core/dialogs/chi_grid.h"

#include <algorithm>

#include "controls/grid/browse.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/window.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/dialogs/form_dialog.h"
#include "stats/core/select_checks.h"

namespace kv::stats::dialogs {

namespace win = kv::win;
namespace xb = kv::xbase;
using kv::common::SETLANG;
using xb::Value;

namespace {

class TChiGrid : public TFormDialog {
 public:
  static constexpr int kEditNext = 900;  // posted to itself: open the editor of the current row
  TAskRequest req;
  std::vector<std::string> aObserved, aExpected;
  std::shared_ptr<kv::controls::TCBrowse> oBrw;
  std::optional<TAskReply> answer;

  // The grid takes the focus, not the first button.
  bool Initiate(HWND hFocus, HWND hDlg) override {
    TFormDialog::Initiate(hFocus, hDlg);
    return false;
  }

  void Fill() override {
    win::SetWindowText(hWnd, SETLANG("일표본", "One Sample") + " Chi-square");
    if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
      SetText(1, "E&xecute");
      SetText(2, "E&xit");
    }
    const std::size_t n = req.aOffered.size();
    aObserved = CHAR2ARRAY(req.cShown);
    aObserved.resize(n);
    aExpected.assign(n, "");
    kv::controls::TCBrowse::Args a;
    a.oFont = oFont;
    // The configured grid colours; a pair that cannot be read (the same colour twice) gives black on white.
    const bool readable = kv::common::NFORECOLOR != kv::common::NBACKCOLOR;
    a.nClrFore = readable ? kv::common::NFORECOLOR : 0;
    a.nClrBack = static_cast<int>(readable ? kv::common::NBACKCOLOR : 0xFFFFFF);
    oBrw = kv::controls::TCBrowse::NewOnPlace(Self(), 300, a);
    nGridTop = oBrw->nTop, nGridLeft = oBrw->nLeft;
    const std::vector<std::pair<std::string, int>> heads = {
        {SETLANG("번호", "No."), 40}, {SETLANG("집단명", "Group"), 110}, {SETLANG("관찰빈도", "Observed"), 80},
        {SETLANG("기대빈도", "Expected"), 80}, {"", 10}};
    for (std::size_t c = 0; c < heads.size(); ++c) {
      kv::controls::TCColumn::Args ca;
      ca.cHeading = heads[c].first;
      ca.nWidth = heads[c].second;
      ca.uAlign = Value::Int(c == 1 || c == 4 ? 0 : 2);
      auto col = kv::controls::TCColumn::New(ca);
      col->bData = [this, c](const Value*) -> Value {
        const long long at = oBrw ? oBrw->nAt : 0;
        if (at < 1 || at > static_cast<long long>(req.aOffered.size())) return Value::Char("");
        const std::size_t i = static_cast<std::size_t>(at - 1);
        switch (c) {
          case 0: return Value::Char(std::to_string(at));
          case 1: return Value::Char(req.aOffered[i]);
          case 2: return Value::Char(aObserved[i]);
          case 3: return Value::Char(aExpected[i]);
          default: return Value::Char("");
        }
      };
      oBrw->AddColumn(col);
    }
    oBrw->SetArray(std::vector<std::vector<Value>>(n));
    oBrw->Create();
    oBrw->bKeyDown = [this](int nKey, int) -> kv::classes::Reply {
      return nKey == win::VK_RETURN && ACCEDREC(nKey) ? kv::classes::Reply::Num(0) : kv::classes::kNil;
    };
    oBrw->bLDblClick = [this](int, int, int) -> kv::classes::Reply {
      EDITRECFLD();
      return kv::classes::Reply::Num(0);
    };
    // The grid follows the window's size.
    OnResize = [this](kv::classes::TWindow&) { SETRECT(); };
    oBrw->SetFocus();
  }

  // EDITRECFLD: the Expected cell of the current row in its editor; a value confirmed with Enter moves
  // down and opens the next row's editor, until the last row.
  void EDITRECFLD() {
    const long long at = oBrw->nAt;
    if (at < 1 || at > static_cast<long long>(aExpected.size())) return;
    oBrw->EditCol(4, Value::Char(xb::PADR(aExpected[static_cast<std::size_t>(at - 1)], 12)), "@K",
                  [this, at](const Value& v, int nKey) {
                    if (v.IsNil()) return;
                    UPDRECFLD(at, v);
                    if (nKey == win::VK_RETURN && at < static_cast<long long>(aExpected.size())) {
                      oBrw->GoDown();
                      // The next editor opens once this one has closed.
                      win::PostMessage(hWnd, win::WM_COMMAND, kEditNext, 0);
                    }
                  });
  }
  // UPDRECFLD: a confirmed value stored in row nRow and in the expected list.
  void UPDRECFLD(long long nRow, const Value& v) {
    aExpected[static_cast<std::size_t>(nRow - 1)] = xb::ALLTRIM(v.Str());
    oBrw->Refresh();
  }
  // ACCEDREC: Enter opens the cell editor, Escape closes the window; other keys are the grid's.
  bool ACCEDREC(int nKey) {
    if (nKey == win::VK_RETURN) {
      EDITRECFLD();
      return true;
    }
    if (nKey == win::VK_ESCAPE) {
      End(2);
      return true;
    }
    return false;
  }
  // SETRECT: the grid fitted into the window below the button bar.
  void SETRECT() {
    if (!oBrw || !oBrw->hWnd || !hWnd) return;
    const win::RECT rc = GetCliRect();
    win::MoveWindow(oBrw->hWnd, nGridLeft, nGridTop, std::max(0, rc.right - rc.left - 2 * nGridLeft),
                    std::max(0, rc.bottom - rc.top - nGridTop - nGridLeft), true);
  }
  int nGridTop = 0, nGridLeft = 0;

  bool OnCommand(int id, int code) override {
    if (code != 0) return false;
    switch (id) {
      case 101: oBrw->GoTop(); return true;
      case 102: oBrw->GoUp(); return true;
      case 103: oBrw->GoDown(); return true;
      case 104: oBrw->GoBottom(); return true;
      case kEditNext: EDITRECFLD(); return true;
      case 1: {
        if (oBrw->lEditNow) oBrw->EditKey(win::VK_RETURN);
        TAskReply r;
        for (const std::string& e : aExpected) r.cAnswer += (r.cAnswer.empty() ? "" : " ") + (e.empty() ? "0" : e);
        if (req.bOk && !req.bOk(r)) return true;  // the totals differ (or are 0): the window stays
        answer = std::move(r);
        End(1);
        return true;
      }
      default: return false;
    }
  }
};

}  // namespace

std::optional<TAskReply> ONECHIGRID(const TAskRequest& req) {
  auto dlg = TFormDialog::Make<TChiGrid>("OneChiGrid");
  dlg->req = req;
  if (dlg->Run() != 1) return std::nullopt;
  return dlg->answer;
}

}  // namespace kv::stats::dialogs
