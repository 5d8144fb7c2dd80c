// The index builder and Close Index.
#include "data/index_builder.h"

#include "common/globals.h"
#include "common/lang.h"
#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "data/shared_use.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

namespace kv::data {
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
using kv::shell::SETLANG;

using detail::AreaOf;

struct TDialogState {
  TIndexAnswer* a = nullptr;
  std::string cDriver;
};

w::LRESULT IndexProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TDialogState* st = nullptr;
  if (msg == w::WM_INITDIALOG) {
    st = reinterpret_cast<TDialogState*>(lp);
    w::SetWindowText(h, SETLANG("인덱스 생성", "New Index"));
    w::SetDlgItemText(h, 101, st->a->cFolder);
    w::SetDlgItemText(h, 102, st->a->cName);
    return 1;
  }
  if (msg != w::WM_COMMAND) return 0;
  const int id = static_cast<int>(wp & 0xFFFF);
  if (id == 2) {
    w::EndDialog(h, 0);
    return 1;
  }
  if (id != 1) return 0;
  TIndexAnswer a;
  a.cFolder = x::ALLTRIM(w::GetDlgItemText(h, 101));
  a.cName = x::ALLTRIM(w::GetDlgItemText(h, 102));
  if (!a.cName.empty() && a.cName.find('.') == std::string::npos) {
    std::string message;
    a.cName = PUTEXT(a.cName, st->cDriver, &message);
    if (!message.empty()) {
      MOMENT(message);
      return 1;
    }
    w::SetDlgItemText(h, 102, a.cName);
  }
  a.cKey = x::ALLTRIM(w::GetDlgItemText(h, 106));
  a.cFor = x::ALLTRIM(w::GetDlgItemText(h, 108));
  a.lUnique = w::SendMessage(w::GetDlgItem(h, 110), w::BM_GETCHECK) == w::BST_CHECKED;
  a.lDescend = w::SendMessage(w::GetDlgItem(h, 111), w::BM_GETCHECK) == w::BST_CHECKED;
  if (const std::string refused = INDEXANSWERCHECK(a); !refused.empty()) {
    MOMENT(refused);
    return 1;
  }
  *st->a = a;
  w::EndDialog(h, 1);
  return 1;
}

}  // namespace

std::string INDEXEXTENSION(const std::string& cDriver) {
  if (cDriver == "SIXCDX" || cDriver == "COMIX" || cDriver == "DBFCDXAX") return ".CDX";
  if (cDriver == "SIXNSX") return ".NSX";
  if (cDriver == "DBFMDX") return ".MDX";
  if (cDriver == "DBFNDX") return ".NDX";
  return ".NTX";
}

std::string PUTEXT(const std::string& cName, const std::string& cDriver, std::string* pMessage) {
  if (cName.find('.') != std::string::npos) return cName;
  if (x::ALLTRIM(cName).size() > 8) {
    if (pMessage) *pMessage = SETLANG("인덱스명은 최대 8자리이어야 합니다.", "8 characters maximum before the dot");
    return {};
  }
  return x::ALLTRIM(cName) + INDEXEXTENSION(cDriver);
}

std::string INDEXANSWERCHECK(const TIndexAnswer& a) {
  if (a.cFolder.empty()) return SETLANG("경로가 틀림", "Path not found");
  if (a.cName.empty() || a.cName[0] == '.' || a.cName.find('.') == std::string::npos)
    return SETLANG("파일명이 올바르지 않습니다.", "Not a valid file name");
  if (a.cKey.empty()) return SETLANG("표현식이 올바르지 않습니다.", "Not a valid key-expression");
  return {};
}

bool BUILDIDX(TDBFOpen& o, const TIndexAnswer& a) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const int64_t rec = wa->RecNo();
  x::TIndexCreate spec;
  spec.bag = a.cFolder + "/" + a.cName;
  spec.key = a.cKey;
  spec.forText = a.cFor;
  spec.unique = a.lUnique;
  spec.descend = a.lDescend;
  // The table's driver writes the file, whatever its extension says.
  spec.format = x::IndexFormatOfDriver(wa->Driver());
  try {
    x::OrdCreate(*wa, spec);
  } catch (const x::KvError& e) {
    DBFALERT(e);
    return false;
  }
  o.lIsIndexed = true;
  o.cIdxFile = spec.bag;
  o.lUnique = a.lUnique;
  if (!a.cFor.empty() && x::OrdKeyCount(*wa) == 0) {
    wa->GoTo(rec);
    CLOSEINDEX(o);
    MOMENT(SETLANG("조건에 맞는 자료가 없습니다.", "No records found meeting the condition"));
    return false;
  }
  if (auto b = o.Brw()) {
    b->nLen = x::OrdKeyCount(*wa);
    b->GoTop();
  }
  if (o.oRecBrw) o.oRecBrw->GoTop();
  ThinkMsg(o);
  REFRESH(o);
  return true;
}

bool BUILDINDEX(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const std::string file = o.cDBFName;
  const size_t slash = file.find_last_of('/');
  TIndexAnswer a;
  a.cFolder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  if (const size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  TDialogState st{&a, kv::shell::CRDDDRIVER};
  a.cName = base + INDEXEXTENSION(st.cDriver);
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "INDEXBUILD", owner, IndexProc, reinterpret_cast<w::LPARAM>(&st)) != 1) return false;
  return BUILDIDX(o, a);
}

void CLOSEINDEX(TDBFOpen& o) {
  if (!o.lIsIndexed) return;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  const int64_t rec = wa->RecNo();
  x::OrdListClear(*wa);
  x::OrdSetFocus(*wa, 0);
  o.lIsIndexed = false;
  o.lUnique = false;
  o.cIdxFile.clear();
  wa->GoTo(rec);
  if (auto b = o.Brw()) {
    b->nLen = wa->LastRec();
    b->UpStable();
  }
  ThinkMsg(o);
  REFRESH(o);
}

}  // namespace kv::data
