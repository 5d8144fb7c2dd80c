// The Field menu's dialogs over the structure operations.
#include "data/field_menu.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "controls/grid/browse.h"
#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "data/meters.h"
#include "data/structure_editor.h"
#include "data/ops/structure_ops.h"
#include "data/table_alerts.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

namespace kv::data {
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
using detail::AreaOf;
using kv::common::SETLANG;

// Which dialog a field procedure runs.
enum class TKind { New, Ins, Del, Copy, Move, Select, Len };

// What a field dialog answers.
struct TFieldAnswer {
  TKind kind = TKind::Del;
  std::string cTitle, cFile;
  std::vector<x::TFieldSpec> aStruct;  // the fields the dialog lists
  std::vector<x::TFieldSpec> aAll;     // the table's fields (names that must stay unique)
  std::vector<std::string> aKeys;      // key expressions of the open orders
  x::TFieldSpec oNew{"", 'C', 10, 0};  // the new or changed field; Del, Copy: the chosen one
  std::string cPreset;                 // the field a list starts on
  int nChosen = 0, nTarget = 0;        // 1-based: the chosen field, the place or field it goes before
  std::vector<int> aSelected;          // FieldSelect: 1-based, in list order
  // The change, run on OK with the dialog still open (its meter moves while the table is rebuilt): the
  // file to show again, "" when nothing changed (the dialog closes), nothing when the user declined the
  // rebuild (the dialog stays, over the table as it still is).
  std::function<std::optional<std::string>(w::HWND)> bApply;
  std::string cResult;
};

int Num(w::HWND h, int id) { return std::atoi(x::ALLTRIM(w::GetDlgItemText(h, id)).c_str()); }
w::LRESULT Send(w::HWND h, int id, w::UINT msg, w::WPARAM wp = 0, w::LPARAM lp = 0) {
  return w::SendMessage(w::GetDlgItem(h, id), msg, wp, lp);
}
int MenuComboPos(w::HWND h, int id) { return static_cast<int>(Send(h, id, w::CB_GETCURSEL)) + 1; }

void FillCombo(w::HWND h, int id, const std::vector<x::TFieldSpec>& fields, const std::string& preset) {
  int at = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    Send(h, id, w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(fields[i].name.c_str()));
    if (x::UPPER(fields[i].name) == x::UPPER(preset)) at = static_cast<int>(i);
  }
  Send(h, id, w::CB_SETCURSEL, static_cast<w::WPARAM>(at));
}

void ShowChosen(w::HWND h, const TFieldAnswer& a, int pos) {
  if (pos < 1 || pos > static_cast<int>(a.aStruct.size())) return;
  const auto& f = a.aStruct[static_cast<size_t>(pos - 1)];
  w::SetDlgItemText(h, 120, std::string(1, f.type));
  w::SetDlgItemText(h, 130, std::to_string(f.len));
  w::SetDlgItemText(h, 140, std::to_string(f.dec));
  if (a.kind == TKind::Len) {
    w::EnableWindow(w::GetDlgItem(h, 130), f.type == 'C' || f.type == 'N');
    w::EnableWindow(w::GetDlgItem(h, 140), f.type == 'N');
  }
}

// A refused value: its message, and true (the dialog stays for the value to be mended).
bool Refused(const ops::TFieldCheck& c) {
  if (c.ok) return false;
  MOMENT(c.cText);
  return true;
}

// The field a New or Insert dialog describes, checked; the message and false when a value is refused.
bool ReadNewField(w::HWND h, TFieldAnswer& a) {
  x::TFieldSpec f;
  f.name = x::UPPER(x::ALLTRIM(w::GetDlgItemText(h, 110)));
  const std::string type = x::UPPER(x::ALLTRIM(w::GetDlgItemText(h, 120)));
  f.type = type.empty() ? ' ' : type[0];
  f.len = Num(h, 130);
  f.dec = f.type == 'N' ? Num(h, 140) : 0;
  if (f.type == 'L') f.len = 1;
  if (f.type == 'D') f.len = 8;
  if (f.type == 'M') f.len = 10;
  ops::TFieldCheck c = ops::CheckName(f.name, a.aAll, 0, a.aKeys);
  if (c.ok) c = ops::CheckType(type);
  if (c.ok) c = ops::CheckLength(f.type, f.len);
  if (c.ok && f.type == 'N') c = ops::CheckDecimals(f.len, f.dec);
  if (Refused(c)) return false;
  a.oNew = f;
  return true;
}

// The answer of OK, checked; false keeps the dialog open (the message shown).
bool ReadAnswer(w::HWND h, TFieldAnswer& a) {
  switch (a.kind) {
    case TKind::New: return ReadNewField(h, a);
    case TKind::Ins:
      a.nTarget = MenuComboPos(h, 150);
      return ReadNewField(h, a);
    case TKind::Del:
      a.nChosen = MenuComboPos(h, 110);
      if (a.nChosen >= 1 && a.nChosen <= static_cast<int>(a.aStruct.size()))
        a.oNew = a.aStruct[static_cast<size_t>(a.nChosen - 1)];
      return true;
    case TKind::Copy: {
      a.nChosen = MenuComboPos(h, 110);
      const std::string name = x::UPPER(x::ALLTRIM(w::GetDlgItemText(h, 120)));
      if (Refused(ops::CheckName(name, a.aAll, 0))) return false;
      a.oNew.name = name;
      return true;
    }
    case TKind::Move:
      a.nChosen = MenuComboPos(h, 110);
      a.nTarget = MenuComboPos(h, 120);
      if (a.nChosen == a.nTarget) {
        w::MessageBox(h, SETLANG("필드명이 동일합니다.", "Field names are identical"), SETLANG("필드 이동", "Confirm"),
                      w::MB_OK | w::MB_ICONEXCLAMATION);
        return false;
      }
      return true;
    case TKind::Select: {
      a.aSelected.clear();
      const int n = static_cast<int>(Send(h, 101, w::LB_GETCOUNT));
      for (int i = 0; i < n; ++i)
        if (Send(h, 101, w::LB_GETSEL, static_cast<w::WPARAM>(i)) > 0) a.aSelected.push_back(i + 1);
      if (a.aSelected.empty()) {
        w::MessageBox(h, SETLANG("선택된 필드가 없습니다.", "No fields have been selected!"),
                      SETLANG("선택 오류", "Selection Error"), w::MB_OK | w::MB_ICONEXCLAMATION);
        return false;
      }
      return true;
    }
    case TKind::Len: {
      a.nChosen = MenuComboPos(h, 110);
      if (a.nChosen < 1 || a.nChosen > static_cast<int>(a.aStruct.size())) return false;
      x::TFieldSpec f = a.aStruct[static_cast<size_t>(a.nChosen - 1)];
      if (f.type != 'C' && f.type != 'N') {
        kv::controls::TONE(100, 1);
        return false;
      }
      f.len = Num(h, 130);
      f.dec = f.type == 'N' ? Num(h, 140) : 0;
      ops::TFieldCheck c = ops::CheckLength(f.type, f.len);
      if (c.ok && f.type == 'N') c = ops::CheckDecimals(f.len, f.dec);
      if (Refused(c)) return false;
      a.oNew = f;
      return true;
    }
  }
  return false;
}

w::LRESULT FieldProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TFieldAnswer* a = nullptr;
  if (msg == w::WM_INITDIALOG) {
    a = reinterpret_cast<TFieldAnswer*>(lp);
    if (!a->cTitle.empty()) w::SetWindowText(h, a->cTitle);
    if (a->kind != TKind::Select) w::SetDlgItemText(h, 101, a->cFile);
    switch (a->kind) {
      case TKind::New:
      case TKind::Ins:
        for (const char* t : {"C", "N", "L", "D", "M"}) Send(h, 120, w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(t));
        Send(h, 120, w::CB_SETCURSEL, 0);
        w::SetDlgItemText(h, 130, "10");
        w::SetDlgItemText(h, 140, "0");
        if (a->kind == TKind::Ins) FillCombo(h, 150, a->aStruct, a->cPreset);
        break;
      case TKind::Del:
      case TKind::Len:
        FillCombo(h, 110, a->aStruct, a->cPreset);
        ShowChosen(h, *a, MenuComboPos(h, 110));
        break;
      case TKind::Copy: FillCombo(h, 110, a->aStruct, a->cPreset); break;
      case TKind::Move:
        FillCombo(h, 110, a->aStruct, a->cPreset);
        FillCombo(h, 120, a->aStruct, {});
        break;
      case TKind::Select:
        for (const auto& f : a->aStruct) Send(h, 101, w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(f.name.c_str()));
        break;
    }
    return 1;
  }
  if (msg != w::WM_COMMAND) return 0;
  const int id = static_cast<int>(wp & 0xFFFF), code = static_cast<int>((wp >> 16) & 0xFFFF);
  if ((a->kind == TKind::New || a->kind == TKind::Ins) && id == 120 && code == w::CBN_SELCHANGE) {
    // A type sets its default length: C and N 10, L 1, D 8, M 10; decimals only for N.
    static const int lengths[] = {10, 10, 1, 8, 10};
    const int sel = MenuComboPos(h, 120) - 1;
    if (sel >= 0 && sel < 5) w::SetDlgItemText(h, 130, std::to_string(lengths[sel]));
    w::SetDlgItemText(h, 140, "0");
    return 1;
  }
  if ((a->kind == TKind::Del || a->kind == TKind::Len) && id == 110 && code == w::CBN_SELCHANGE) {
    ShowChosen(h, *a, MenuComboPos(h, 110));
    return 1;
  }
  if (a->kind == TKind::Select && (id == 102 || id == 103) && code == 0) {
    Send(h, 101, w::LB_SETSEL, id == 102 ? 1 : 0, static_cast<w::LPARAM>(-1));
    return 1;
  }
  if (id == 2) {
    w::EndDialog(h, 0);
    return 1;
  }
  if (id != 1) return 0;
  if (!ReadAnswer(h, *a)) return 1;
  if (a->bApply) {
    TFieldAnswer* keep = a;  // a question of the rebuild may run another field dialog's procedure
    std::optional<std::string> done = keep->bApply(h);
    a = keep;
    if (!done) return 1;
    a->cResult = *done;
  }
  w::EndDialog(h, 1);
  return 1;
}

// The dialog is owned by the frame: the rebuild closes the table's window while the dialog still shows.
bool AskField(TDBFOpen& o, const char* cDialog, TFieldAnswer& a) {
  auto frame = detail::Hooks().frame ? detail::Hooks().frame() : nullptr;
  const w::HWND owner = frame && frame->hWnd ? frame->hWnd : o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  return w::DialogBoxParam(0, cDialog, owner, FieldProc, reinterpret_cast<w::LPARAM>(&a)) == 1;
}


TFieldAnswer Answer(TDBFOpen& o, x::TWorkArea& wa, TKind kind, const std::string& types = {}) {
  TFieldAnswer a;
  a.kind = kind;
  a.cFile = o.cDBFName;
  a.aAll = wa.Struct();
  for (const auto& f : a.aAll)
    if (types.empty() || types.find(f.type) != std::string::npos) a.aStruct.push_back(f);
  a.aKeys = x::OrdKeyTexts(wa);
  return a;
}

// The table's position of a field the dialog listed.
int PosOf(x::TWorkArea& wa, const std::string& cName) { return wa.FieldPos(cName); }

// A field of an open order's key can not change: the message, and false.
bool KeyRefuses(TDBFOpen& o, const TFieldAnswer& a, const std::string& cField) {
  if (!ops::FieldInKey(cField, a.aKeys)) return false;
  w::MessageBox(0, ops::FieldInKeyText(cField), SETLANG("자료 구조: ", "Structure of ") + o.cAlias,
                w::MB_OK | w::MB_ICONEXCLAMATION);
  return true;
}

// The rebuild of a field dialog through DBFMODIF, its meter moving: the dialog's answer (see bApply). The
// table's fields are read afresh each time, as a declined rebuild leaves the dialog open for another try.
using TChange = std::function<bool(x::TWorkArea& wa, std::vector<ops::TNewField>& fields)>;
std::function<std::optional<std::string>(w::HWND)> Rebuilds(TDBFOpen& o, TChange change,
                                                              std::optional<ops::TStruMode> mode = {}) {
  return [&o, change = std::move(change), mode](w::HWND h) -> std::optional<std::string> {
    x::TWorkArea* wa = AreaOf(o);
    if (!wa) return std::string();
    std::vector<ops::TNewField> fields = ops::CurrentFields(*wa);
    if (!change(*wa, fields)) return std::string();
    const std::function<void(uint32_t)> meter = DLGMETER(h, 111, wa->LastRec());
    std::optional<std::string> r = DBFMODIF(o, fields, mode, meter);
    if (r && !r->empty() && meter) meter(std::numeric_limits<uint32_t>::max());
    return r;
  };
}

}  // namespace

std::string FIELDNEW(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::New);
  a.bApply = Rebuilds(o, [&a](x::TWorkArea&, std::vector<ops::TNewField>& fields) {
    fields.push_back({a.oNew, 0});
    return true;
  });
  return AskField(o, "FieldNew", a) ? a.cResult : std::string();
}

std::string FIELDINS(TDBFOpen& o, const std::string& cField) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Ins);
  a.cTitle = SETLANG("필드 삽입", "Insert Field ");
  a.cPreset = cField;
  a.bApply = Rebuilds(o, [&a](x::TWorkArea&, std::vector<ops::TNewField>& fields) {
    const size_t at = static_cast<size_t>(std::clamp(a.nTarget, 1, static_cast<int>(fields.size()) + 1) - 1);
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), ops::TNewField{a.oNew, 0});
    return true;
  });
  return AskField(o, "FieldIns", a) ? a.cResult : std::string();
}

std::pair<std::string, int> FIELDCOPY(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Copy);
  a.bApply = Rebuilds(o, [&a](x::TWorkArea&, std::vector<ops::TNewField>& fields) {
    if (a.nChosen < 1 || a.nChosen > static_cast<int>(a.aStruct.size())) return false;
    x::TFieldSpec f = a.aStruct[static_cast<size_t>(a.nChosen - 1)];
    f.name = a.oNew.name;
    fields.push_back({f, 0});
    return true;
  });
  if (!AskField(o, "FieldCopy", a) || a.cResult.empty()) return {};
  return {a.cResult, a.nChosen};
}

std::string FIELDMOVE(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Move);
  a.bApply = Rebuilds(o, [&a](x::TWorkArea&, std::vector<ops::TNewField>& fields) {
    const int n = static_cast<int>(fields.size());
    if (a.nChosen < 1 || a.nChosen > n || a.nTarget < 1 || a.nTarget > n) return false;
    const ops::TNewField moved = fields[static_cast<size_t>(a.nChosen - 1)];
    fields.erase(fields.begin() + (a.nChosen - 1));
    fields.insert(fields.begin() + (a.nTarget - 1), moved);
    return true;
  }, ops::TStruMode::Append);
  return AskField(o, "FieldMove", a) ? a.cResult : std::string();
}

std::string FIELDDEL(TDBFOpen& o, const std::string& cField) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Del);
  a.cPreset = cField;
  a.bApply = Rebuilds(o, [&a](x::TWorkArea&, std::vector<ops::TNewField>& fields) {
    // A field of an open order's key is not removed: the dialog closes and nothing changes.
    if (ops::FieldInKey(a.oNew.name, a.aKeys)) return false;
    std::erase_if(fields, [&](const ops::TNewField& f) { return f.spec.name == a.oNew.name; });
    return true;
  });
  return AskField(o, "FieldDel", a) ? a.cResult : std::string();
}

std::string FIELDSET(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Select);
  a.cTitle = SETLANG("필드 선택 ", "Field Selection ") + o.cAlias;
  a.bApply = Rebuilds(o, [&o, &a](x::TWorkArea&, std::vector<ops::TNewField>& fields) {
    const std::vector<ops::TNewField> all = fields;
    fields.clear();
    for (int i : a.aSelected) fields.push_back(all[static_cast<size_t>(i - 1)]);
    // A field of an open order's key can not be left out.
    for (const auto& f : all)
      if (std::none_of(fields.begin(), fields.end(), [&](const ops::TNewField& k) { return k.nFrom == f.nFrom; }) &&
          KeyRefuses(o, a, f.spec.name))
        return false;
    return true;
  });
  return AskField(o, "FieldSelect", a) ? a.cResult : std::string();
}

std::string _FIELDLEN(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Len);
  a.bApply = Rebuilds(o, [&o, &a](x::TWorkArea& area, std::vector<ops::TNewField>& fields) {
    const int pos = PosOf(area, a.oNew.name);
    if (pos < 1 || KeyRefuses(o, a, a.oNew.name)) return false;
    fields[static_cast<size_t>(pos - 1)].spec = a.oNew;
    return true;
  });
  return AskField(o, "FieldLen", a) ? a.cResult : std::string();
}

std::string _FIELDTYPE(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Del, "NC");
  a.cTitle = SETLANG("필드 변환: 문자 <-> 숫자", "Change Type: Character <-> Numeric");
  a.bApply = Rebuilds(o, [&o, &a](x::TWorkArea& area, std::vector<ops::TNewField>& fields) {
    const int pos = PosOf(area, a.oNew.name);
    if (pos < 1 || KeyRefuses(o, a, a.oNew.name)) return false;
    x::TFieldSpec& f = fields[static_cast<size_t>(pos - 1)].spec;
    f.type = f.type == 'C' ? 'N' : 'C';
    if (f.type == 'C') f.dec = 0;
    return true;
  });
  if (a.aStruct.empty() || !AskField(o, "FieldDel", a)) return {};
  // The table is shown again here; the menu has nothing more to show.
  if (!a.cResult.empty() && detail::Hooks().bBrowse) detail::Hooks().bBrowse(a.cResult);
  return {};
}

namespace {

// The question before a long run; Yes runs it in the dialog (bRun moves the meter 111), then it closes.
struct TMeterAsk {
  std::string cTitle, cText;
  std::function<bool(w::HWND)> bRun;
  bool lBusy = false, lDone = false;
};
w::LRESULT MeterProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  if (msg == w::WM_INITDIALOG) {
    auto* m = reinterpret_cast<TMeterAsk*>(lp);
    w::SetWindowLongPtr(h, w::DWLP_USER, lp);
    w::SetWindowText(h, m->cTitle);
    w::SetDlgItemText(h, 101, m->cText);
    return 1;
  }
  auto* m = reinterpret_cast<TMeterAsk*>(w::GetWindowLongPtr(h, w::DWLP_USER));
  if (msg == w::WM_CLOSE) return m && m->lBusy ? 1 : 0;
  if (msg == w::WM_COMMAND && m && ((wp & 0xFFFF) == 1 || (wp & 0xFFFF) == 2)) {
    const bool yes = (wp & 0xFFFF) == 1;
    if (yes && m->bRun) {
      // The dialog can not be closed while the run goes.
      w::EnableWindow(w::GetDlgItem(h, 1), false);
      w::EnableWindow(w::GetDlgItem(h, 2), false);
      m->lBusy = true;
      m->lDone = m->bRun(h);
      m->lBusy = false;
    }
    w::EndDialog(h, yes ? 1 : 0);
    return 1;
  }
  return 0;
}

}  // namespace

bool FIELDREP(TDBFOpen& o, int nSource) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || nSource < 1 || nSource > wa->FieldCount()) return false;
  const int last = wa->FieldCount();
  TMeterAsk ask;
  ask.cTitle = SETLANG("변환필드 ", "Replace Field ") + wa->FieldName(last) + SETLANG(" -> ", " with ") + wa->FieldName(nSource);
  ask.cText = ask.cTitle;
  ask.bRun = [&](w::HWND h) {
    const std::function<void(uint32_t)> meter = DLGMETER(h, 111, wa->LastRec());
    const ops::TOpResult r = ops::CopyFieldValues(*wa, nSource, last, meter);
    if (r.status == ops::TOpStatus::NotExclusive) {
      w::MessageBox(h, o.cAlias + SETLANG(" 공유하여 사용 중입니다.", " can not be locked"),
                    SETLANG("자료 변환", "Replace records"), w::MB_OK | w::MB_ICONEXCLAMATION);
      return false;
    }
    if (!r.Ok()) {
      ops::Alert(r);
      return false;
    }
    w::MessageBeep(0);
    if (meter) meter(0);  // the meter back to 0 once the run is done
    return true;
  };
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "Meter", owner, MeterProc, reinterpret_cast<w::LPARAM>(&ask)) != 1 || !ask.lDone) return false;
  REFRESH(o);
  return true;
}

std::string DUMMY(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Del, "C");
  if (a.aStruct.empty()) {
    w::MessageBox(0, SETLANG("집단 변수가 요구됩니다.", "Character variables are needed."), SETLANG("가변수", "Dummy Variable"),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  a.cTitle = SETLANG("가변수 설정", "Dummy Variable");
  if (!AskField(o, "FieldDel", a)) return {};
  TAloneForCommand alone(o);
  if (!alone.Held() || !(wa = AreaOf(o))) return {};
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
  alone.Release();  // the rebuilt table opens in a new window
  return REBUILT(o);
}

std::string ZSCORE(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  TFieldAnswer a = Answer(o, *wa, TKind::Del, "NF");
  if (a.aStruct.empty()) {
    w::MessageBox(0, SETLANG("숫자 변수가 요구됩니다.", "Numeric variables are needed."), SETLANG("자료 표준화", "Z Score"),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  a.cTitle = SETLANG("자료 표준화", "Z Score");
  if (!AskField(o, "FieldDel", a)) return {};
  TAloneForCommand alone(o);
  if (!alone.Held() || !(wa = AreaOf(o))) return {};
  const ops::TOpResult r = ops::AddZScore(*wa, a.oNew.name, kv::common::SYS_MIS);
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
  alone.Release();  // the rebuilt table opens in a new window
  return REBUILT(o);
}

}  // namespace kv::data
