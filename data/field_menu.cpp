// The Field menu's dialogs over the structure operations.
#include "data/field_menu.h"

#include <cstdlib>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "data/structure_ops.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

namespace kv::data {
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
using kv::shell::SETLANG;

using detail::AreaOf;

// What a field dialog answers.
struct TFieldAnswer {
  std::string cTitle, cFile;
  std::vector<x::TFieldSpec> aStruct;  // the table's fields (those the dialog lists)
  std::vector<std::string> aKeys;      // key expressions of the open orders
  x::TFieldSpec oNew{"", 'C', 10, 0};  // FieldNew: the field; FieldDel: the chosen one
  bool lNew = false;
};

int Num(w::HWND h, int id) { return std::atoi(x::ALLTRIM(w::GetDlgItemText(h, id)).c_str()); }

void ShowChosen(w::HWND h, const TFieldAnswer& a, int sel) {
  if (sel < 0 || sel >= static_cast<int>(a.aStruct.size())) return;
  const auto& f = a.aStruct[static_cast<size_t>(sel)];
  w::SetDlgItemText(h, 120, std::string(1, f.type));
  w::SetDlgItemText(h, 130, std::to_string(f.len));
  w::SetDlgItemText(h, 140, std::to_string(f.dec));
}

// FieldNew and FieldDel: one procedure; lNew tells which.
w::LRESULT FieldProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TFieldAnswer* a = nullptr;
  if (msg == w::WM_INITDIALOG) {
    a = reinterpret_cast<TFieldAnswer*>(lp);
    if (!a->cTitle.empty()) w::SetWindowText(h, a->cTitle);
    w::SetDlgItemText(h, 101, a->cFile);
    if (a->lNew) {
      for (const char* t : {"C", "N", "L", "D", "M"})
        w::SendMessage(w::GetDlgItem(h, 120), w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(t));
      w::SendMessage(w::GetDlgItem(h, 120), w::CB_SETCURSEL, 0);
      w::SetDlgItemText(h, 130, "10");
      w::SetDlgItemText(h, 140, "0");
    } else {
      w::HWND list = w::GetDlgItem(h, 110);
      int preset = 0;
      for (size_t i = 0; i < a->aStruct.size(); ++i) {
        w::SendMessage(list, w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(a->aStruct[i].name.c_str()));
        if (a->aStruct[i].name == a->oNew.name) preset = static_cast<int>(i);
      }
      w::SendMessage(list, w::CB_SETCURSEL, preset);
      ShowChosen(h, *a, preset);
    }
    return 1;
  }
  if (msg != w::WM_COMMAND) return 0;
  const int id = static_cast<int>(wp & 0xFFFF), code = static_cast<int>((wp >> 16) & 0xFFFF);
  if (a->lNew && id == 120 && code == w::CBN_SELCHANGE) {
    // A type sets its default length: C and N 10, L 1, D 8, M 10; decimals only for N.
    static const int lengths[] = {10, 10, 1, 8, 10};
    const auto sel = w::SendMessage(w::GetDlgItem(h, 120), w::CB_GETCURSEL);
    if (sel >= 0 && sel < 5) w::SetDlgItemText(h, 130, std::to_string(lengths[sel]));
    w::SetDlgItemText(h, 140, "0");
    return 1;
  }
  if (!a->lNew && id == 110 && code == w::CBN_SELCHANGE) {
    ShowChosen(h, *a, static_cast<int>(w::SendMessage(w::GetDlgItem(h, 110), w::CB_GETCURSEL)));
    return 1;
  }
  if (id == 2) {
    w::EndDialog(h, 0);
    return 1;
  }
  if (id != 1) return 0;
  if (!a->lNew) {
    const auto sel = w::SendMessage(w::GetDlgItem(h, 110), w::CB_GETCURSEL);
    if (sel >= 0 && sel < static_cast<w::LRESULT>(a->aStruct.size())) a->oNew = a->aStruct[static_cast<size_t>(sel)];
    w::EndDialog(h, 1);
    return 1;
  }
  x::TFieldSpec f;
  f.name = x::UPPER(x::ALLTRIM(w::GetDlgItemText(h, 110)));
  const std::string type = x::UPPER(x::ALLTRIM(w::GetDlgItemText(h, 120)));
  f.type = type.empty() ? ' ' : type[0];
  f.len = Num(h, 130);
  f.dec = f.type == 'N' ? Num(h, 140) : 0;
  if (f.type == 'L') f.len = 1;
  if (f.type == 'D') f.len = 8;
  if (f.type == 'M') f.len = 10;
  ops::TFieldCheck c = ops::CheckName(f.name, a->aStruct, 0, a->aKeys);
  if (c.ok) c = ops::CheckType(type);
  if (c.ok) c = ops::CheckLength(f.type, f.len);
  if (c.ok && f.type == 'N') c = ops::CheckDecimals(f.len, f.dec);
  if (!c.ok) {
    // The message, and the dialog stays for the value to be mended.
    MOMENT(c.cText);
    return 1;
  }
  a->oNew = f;
  w::EndDialog(h, 1);
  return 1;
}

bool AskField(TDBFOpen& o, const char* cDialog, TFieldAnswer& a) {
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  return w::DialogBoxParam(0, cDialog, owner, FieldProc, reinterpret_cast<w::LPARAM>(&a)) == 1;
}

TFieldAnswer Answer(TDBFOpen& o, x::TWorkArea& wa, const std::string& types) {
  TFieldAnswer a;
  a.cFile = o.cDBFName;
  for (const auto& f : wa.Struct())
    if (types.empty() || types.find(f.type) != std::string::npos) a.aStruct.push_back(f);
  a.aKeys = x::OrdKeyTexts(wa);
  return a;
}

// The rebuild's end: the window closed (its work area with it) so that the table is shown anew.
std::string Reshow(TDBFOpen& o) {
  const std::string file = o.cDBFName;
  if (o.oDbfWnd) o.oDbfWnd->End();
  return file;
}

// Restructure on the window's table, exclusively; the refusals and failures told.
bool Rebuild(TDBFOpen& o, const std::vector<ops::TNewField>& fields) {
  if (!EXCLUSIVE(o)) return false;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  x::TRestructured done;
  const ops::TOpResult r = ops::Restructure(*wa, fields, &done);
  if (!r.Ok()) {
    ops::Alert(r);
    return false;
  }
  if (done.lostCount)
    w::MessageBox(0, ops::LostValuesText(done), SETLANG("자료구조 변경", "Data Structure"), w::MB_OK | w::MB_ICONEXCLAMATION);
  return true;
}

}  // namespace

std::string FIELDNEW(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, {});
  a.lNew = true;
  if (!AskField(o, "FieldNew", a)) return {};
  std::vector<ops::TNewField> fields = ops::CurrentFields(*wa);
  fields.push_back({a.oNew, 0});
  return Rebuild(o, fields) ? Reshow(o) : std::string();
}

std::string FIELDDEL(TDBFOpen& o, const std::string& cField) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, {});
  a.oNew.name = cField;
  if (!AskField(o, "FieldDel", a)) return {};
  // A field of an open order's key is not removed: the dialog closes and nothing changes.
  if (ops::FieldInKey(a.oNew.name, a.aKeys)) return {};
  std::vector<ops::TNewField> fields;
  for (const auto& f : ops::CurrentFields(*wa))
    if (f.spec.name != a.oNew.name) fields.push_back(f);
  if (fields.empty()) return {};
  return Rebuild(o, fields) ? Reshow(o) : std::string();
}

std::string DUMMY(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, "C");
  if (a.aStruct.empty()) {
    w::MessageBox(0, SETLANG("집단 변수가 요구됩니다.", "Character variables are needed."), SETLANG("가변수", "Dummy Variable"),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  a.cTitle = SETLANG("가변수 설정", "Dummy Variable");
  if (!AskField(o, "FieldDel", a)) return {};
  if (!EXCLUSIVE(o) || !(wa = AreaOf(o))) return {};
  const ops::TOpResult r = ops::AddDummies(*wa, a.oNew.name);
  if (r.status == ops::TOpStatus::NotFound) return {};  // fewer than two groups: nothing to make
  if (r.status == ops::TOpStatus::BadField) {
    w::MessageBox(0, SETLANG("집단수가 너무 많습니다.", "Too many groups to make dummy variables"),
                  SETLANG("가변수", "Dummy Variable"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  if (!r.Ok()) {
    ops::Alert(r);
    return {};
  }
  return Reshow(o);
}

std::string ZSCORE(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, "NF");
  if (a.aStruct.empty()) {
    w::MessageBox(0, SETLANG("숫자 변수가 요구됩니다.", "Numeric variables are needed."), SETLANG("자료 표준화", "Z Score"),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  a.cTitle = SETLANG("자료 표준화", "Z Score");
  if (!AskField(o, "FieldDel", a)) return {};
  if (!EXCLUSIVE(o) || !(wa = AreaOf(o))) return {};
  const ops::TOpResult r = ops::AddZScore(*wa, a.oNew.name, kv::shell::SYS_MIS);
  if (r.status == ops::TOpStatus::NotFound || r.status == ops::TOpStatus::BadField) {
    w::MessageBox(0,
                  r.status == ops::TOpStatus::NotFound
                      ? SETLANG("표본크기가 너무 작습니다.", "Sample size is too small!")
                      : SETLANG("표준편차가 0 이므로 Z score를 구할 수 없습니다.", "Z score can not be calculated as S.D. is 0."),
                  a.oNew.name, w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  if (!r.Ok()) {
    ops::Alert(r);
    return {};
  }
  return Reshow(o);
}

}  // namespace kv::data
