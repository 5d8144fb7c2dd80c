// The chart wizard (see graphics.h).
#include "results/graphics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/strings.h"
#include "results/chart_control.h"
#include "results/res_dialog.h"
#include "source/classes/btnbmp.h"
#include "source/classes/folder.h"
#include "source/classes/stock/statics.h"

namespace kv::results {

namespace win = kv::win;
namespace cls = kv::classes;
namespace xb = kv::xbase;
using kv::common::SETLANG;
using xb::Value;

namespace {

// A character field with more distinct texts than this makes values() fail with the too-many
// alert.
constexpr size_t kMostGroups = 200;

// Field types N and F count as numeric; 'C' is the only type treated as character.
bool Numeric(char t) { return t == 'N' || t == 'F'; }

// One field of the choice: its position and kind.
struct TField {
  std::string name;
  int pos = 0;
  bool numeric = false;
  // pos comes from FieldPos; 0 means the name was empty or not found.
  bool Given() const { return pos > 0; }
};

TField FieldOf(xb::TWorkArea& a, const std::string& name) {
  TField f;
  // The name is trimmed at both ends. The type is only looked up when the field exists.
  f.name = xb::ALLTRIM(name);
  if (f.name.empty()) return f;
  f.pos = a.FieldPos(f.name);
  if (f.pos > 0) f.numeric = Numeric(a.FieldInfoAt(f.pos).type);
  return f;
}

// A record's value of a field: a number that is not the missing-value code, or a non-empty text.
struct TCell {
  bool present = false;
  double num = 0;
  std::string text;
};
TCell CellOf(xb::TWorkArea& a, const TField& f) {
  TCell c;
  const Value v = a.FieldGet(f.pos);
  if (f.numeric) {
    // A numeric cell is present only when it holds a number other than SYS_MIS. A character cell
    // is right-trimmed and is present when it is not empty. Any other value is never present.
    if (v.IsNum() && v.Num() != kv::common::SYS_MIS) c.present = true, c.num = v.Num();
  } else if (v.IsChar()) {
    c.text = xb::TRIM(v.Str());
    c.present = !c.text.empty();
  }
  return c;
}

Value Num(double d, int dec) { return Value::Num(d, dec); }
Value List(const std::vector<double>& v, int dec) {
  xb::ValueArray a;
  // Counts are built with 0 decimals, and values and means with 2.
  for (double d : v) a.push_back(Num(d, dec));
  return Value::Array(std::move(a));
}

struct TMean {
  double sum = 0;
  int64_t n = 0;
  void Add(double d) { sum += d, ++n; }
  // No value: no mean (the chart leaves the point out).
  double Value() const { return n ? sum / static_cast<double>(n) : std::nan(""); }
};

}  // namespace

// Returns the chart data for one or two fields, optionally split by a character group field.
// Problems come back in cAlert and cAlertTitle, and a failed build leaves aData nil.
TGraphicsData GRAPHICSDATA(xb::TWorkArea& oArea, const std::string& cFirst, const std::string& cSecond,
                           const std::string& cGroup, int nType,
                           const std::function<void(int64_t, int64_t)>& bMeter) {
  TGraphicsData out;
  TField a = FieldOf(oArea, cFirst), b = FieldOf(oArea, cSecond), g = FieldOf(oArea, cGroup);
  // When only the second name resolves, it becomes the first. With neither, the default result
  // goes back, and the wizard shows nothing.
  if (!a.Given()) std::swap(a, b);
  if (!a.Given()) return out;
  // Only a character field can group; a numeric group field is dropped as if it were not given.
  if (g.Given() && g.numeric) g = {};

  // One pass over the records: what every form of the data needs.
  struct TRow {
    int64_t recno;
    TCell a, b, g;
  };
  std::vector<TRow> rows;
  // The current record is saved and restored after the single pass. The meter gets the running
  // count and LastRec for each record.
  const int64_t keep = oArea.RecNo(), last = oArea.LastRec();
  int64_t seen = 0;
  for (oArea.GoTop(); !oArea.Eof(); oArea.Skip()) {
    TRow r{oArea.RecNo(), CellOf(oArea, a), b.Given() ? CellOf(oArea, b) : TCell{}, g.Given() ? CellOf(oArea, g) : TCell{}};
    rows.push_back(std::move(r));
    if (bMeter) bMeter(++seen, last);
  }
  oArea.GoTo(keep);

  auto tooMany = [&] {
    out.cAlert = kv::common::AMSG_[43];
    out.cAlertTitle = kv::common::AMSG_[57];
  };
  auto none = [&](const TField& f) {
    out.cAlert = f.name + SETLANG(": 비교 집단이 없습니다.", ": No group to compare!");
    out.cAlertTitle = kv::common::AMSG_[57];
  };
  // The values a character field takes (in the order of their texts); false after its message.
  auto values = [&](const TField& f, TCell TRow::*cell, std::vector<std::string>& v) {
    // The texts come from every row, not only the picked ones, so each group gets the same
    // categories in the same order. The set sorts and removes duplicates: "b", "a", "b" give ["a",
    // "b"].
    std::set<std::string> s;
    for (const TRow& r : rows)
      if ((r.*cell).present) s.insert((r.*cell).text);
    // The too-many check comes before the empty check.
    if (s.size() > kMostGroups) return tooMany(), false;
    if (s.empty()) return none(f), false;
    v.assign(s.begin(), s.end());
    return true;
  };
  auto at = [](const std::vector<std::string>& v, const std::string& s) {
    // Every looked-up text comes from the same present cells that built the list, so the index is
    // always inside it.
    return static_cast<size_t>(std::lower_bound(v.begin(), v.end(), s) - v.begin());
  };

  const TField* num = a.numeric ? &a : (b.Given() && b.numeric ? &b : nullptr);
  const TField* chr = !a.numeric ? &a : (b.Given() && !b.numeric ? &b : nullptr);
  TCell TRow::*numCell = num == &a ? &TRow::a : &TRow::b;
  TCell TRow::*chrCell = chr == &a ? &TRow::a : &TRow::b;

  // The data of the records of one group (all records when pick is empty).
  auto build = [&](const std::function<bool(const TRow&)>& pick, Value& data, bool& ok) {
    ok = true;
    if (!b.Given()) {
      if (a.numeric) {
        std::vector<double> v;
        for (const TRow& r : rows)
          if (pick(r) && r.a.present) v.push_back(r.a.num), out.aLabels.push_back(std::to_string(r.recno));
        data = List(v, 2);
      } else {
        std::vector<std::string> vals;
        if (!(ok = values(a, &TRow::a, vals))) return;
        std::vector<double> n(vals.size(), 0);
        for (const TRow& r : rows)
          if (pick(r) && r.a.present) n[at(vals, r.a.text)] += 1;
        data = List(n, 0);
        out.aLabels = vals;
      }
      return;
    }
    if (a.numeric && b.numeric) {
      // Type 9 without a group gives two lists, x and y, taken from the records where both fields
      // are present.
      if (nType == 9 && !g.Given()) {
        std::vector<double> x, y;
        for (const TRow& r : rows)
          if (pick(r) && r.a.present && r.b.present) x.push_back(r.a.num), y.push_back(r.b.num);
        data = Value::Array({List(x, 2), List(y, 2)});
        return;
      }
      // Each mean uses only its own field's present values. A group with no values gets NaN.
      TMean ma, mb;
      for (const TRow& r : rows) {
        if (!pick(r)) continue;
        if (r.a.present) ma.Add(r.a.num);
        if (r.b.present) mb.Add(r.b.num);
      }
      // The two-value minimum is checked only without a group.
      if (!g.Given() && (ma.n < 2 || mb.n < 2)) {
        out.cAlert = kv::common::AMSG_[42];
        out.cAlertTitle = kv::common::AMSG_[57];
        ok = false;
        return;
      }
      data = List({ma.Value(), mb.Value()}, 2);
      out.aLabels = {a.name, b.name};
      return;
    }
    if (!a.numeric && !b.numeric) {
      std::vector<std::string> va, vb;
      if (!(ok = values(a, &TRow::a, va) && values(b, &TRow::b, vb))) return;
      // Rows follow a's texts (the legend) and columns follow b's texts (the labels). t[i][j]
      // counts the records with a's i-th text and b's j-th text.
      std::vector<std::vector<double>> t(va.size(), std::vector<double>(vb.size(), 0));
      for (const TRow& r : rows)
        if (pick(r) && r.a.present && r.b.present) t[at(va, r.a.text)][at(vb, r.b.text)] += 1;
      xb::ValueArray m;
      for (const auto& row : t) m.push_back(List(row, 0));
      data = Value::Array(std::move(m));
      out.aLabels = vb;
      out.aLegend = va;
      return;
    }
    std::vector<std::string> vals;
    if (!(ok = values(*chr, chrCell, vals))) return;
    std::vector<TMean> m(vals.size());
    for (const TRow& r : rows)
      if (pick(r) && (r.*chrCell).present && (r.*numCell).present) m[at(vals, (r.*chrCell).text)].Add((r.*numCell).num);
    std::vector<double> means;
    for (const TMean& x : m) means.push_back(x.Value());
    data = List(means, 2);
    out.aLabels = vals;
  };

  bool ok = true;
  if (!g.Given()) {
    build([](const TRow&) { return true; }, out.aData, ok);
    if (!ok) out.aData = Value();
    return out;
  }
  std::vector<std::string> groups;
  const bool mixed = num && chr;
  if (!values(g, &TRow::g, groups)) {
    // Any other failure returns with its alert.
    if (!(mixed && out.cAlert.find(g.name) == 0)) return out;
    // A numeric and a character field: without any group value, as without the group field.
    out.cAlert.clear(), out.cAlertTitle.clear();
    build([](const TRow&) { return true; }, out.aData, ok);
    if (!ok) out.aData = Value();
    return out;
  }
  xb::ValueArray sets;
  for (const std::string& gv : groups) {
    Value d;
    // Labels are rebuilt for each group, so the labels of the last group are kept.
    out.aLabels.clear();
    build([&gv](const TRow& r) { return r.g.present && r.g.text == gv; }, d, ok);
    if (!ok) {
      out.aData = Value();
      return out;
    }
    sets.push_back(d);
  }
  out.aData = Value::Array(std::move(sets));
  // aList holds the group texts, in the same sorted order as the data sets.
  out.aList = groups;
  return out;
}

// ---- the wizard ------------------------------------------------------------------------------------------------

namespace {

HWND GraphicsPageItem(const std::shared_ptr<cls::TFolder>& f, size_t page, int id) {
  // Returns a null handle when the folder is missing, the page index is out of range or the page
  // has no window.
  if (!f || page >= f->aDialogs.size() || !f->aDialogs[page]->hWnd) return {};
  return win::GetDlgItem(f->aDialogs[page]->hWnd, id);
}

}  // namespace

void GRAPHICS(xb::TWorkArea& oArea) {
  std::vector<std::string> fields, chars;
  for (int i = 1; i <= oArea.FieldCount(); ++i) {
    const xb::FieldInfo f = oArea.FieldInfoAt(i);
    // fields feeds the two field combos; chars holds only the character fields, which are the
    // allowed group names.
    if (Numeric(f.type) || f.type == 'C') fields.push_back(f.name);
    if (f.type == 'C') chars.push_back(f.name);
  }
  if (fields.empty()) {
    win::MessageBox(win::GetActiveWindow(), SETLANG("선택할 변수가 없습니다.", "No Field Available!"),
                    SETLANG("확인", "Confirm"), win::MB_OK | win::MB_ICONINFORMATION);
    return;
  }
  auto d = TResDialog::Make("GRAPHICS");
  d->aTexts = {{0, "Korvex " + SETLANG("그래프", "Chart")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) d->aTexts.insert(d->aTexts.end(), {{1, "OK"}, {2, "Cancel"}});
  auto fold = cls::TFolder::ReDefine(
      101, {SETLANG("자료", "&Series"), SETLANG("형태", "&Graph Types"), SETLANG("제목", "Graph &Titles")},
      {"GRAPH_SERIES", "GRAPH_TYPE", "GRAPH_TITLES"}, d);
  struct TChoice {
    TGraphicsData data;
    int type = 4;
    std::vector<std::string> titles;
    bool open = false;
    std::shared_ptr<std::vector<std::shared_ptr<cls::TBtnBmp>>> typeButtons;
  };
  // Shared by the callbacks and the code after Run, so the choice outlives the dialog.
  auto choice = std::make_shared<TChoice>();
  d->bFill = [fold, fields, chars, choice](TResDialog&) {
    for (int id : {101, 102}) {
      HWND h = GraphicsPageItem(fold, 0, id);
      if (!h) continue;
      // Only the second combo gets an empty first entry, so the second field can be left out.
      // CB_SETCURSEL 0 selects that empty entry.
      if (id == 102) win::SendMessage(h, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(""));
      for (const std::string& f : fields) win::SendMessage(h, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(f.c_str()));
      win::SendMessage(h, win::CB_SETCURSEL, 0);
    }
    // A name picked in the list of character fields fills the group entry.
    if (!fold->aDialogs.empty() && fold->aDialogs[0]->hWnd) {
      auto page = fold->aDialogs[0];
      auto list = cls::TListBox::ReDefine(104, nullptr, chars, page);
      list->bChange = [page, chars](const Value&, cls::TControl& self) {
        // GetPos counts from 1, so positions outside 1..chars.size() are ignored.
        const int at = static_cast<cls::TListBox&>(self).GetPos();
        if (at < 1 || static_cast<size_t>(at) > chars.size()) return;
        std::string padded = chars[static_cast<size_t>(at - 1)];
        // The name is padded with spaces to at least 10 characters, for example "SEX" plus 7
        // spaces. ALLTRIM removes the padding on OK.
        padded.resize(std::max<size_t>(10, padded.size()), ' ');
        win::SetWindowText(win::GetDlgItem(page->hWnd, 103), padded);
      };
      list->Initiate(page->hWnd);
    }
    // The type page: a picture of each kind over its name; the chosen one stays pressed (3D bars at first).
    if (fold->aDialogs.size() > 1 && fold->aDialogs[1]->hWnd) {
      auto page = fold->aDialogs[1];
      static const struct {
        const char *picture, *ko, *en;
      } kinds[8] = {{"G_Pie2D", "원 2D(&P)", "&Pie 2D"},    {"G_Bar2D", "막대 2D(&B)", "&Bar 2D"},
                    {"G_Line2D", "선 2D(&L)", "&Line 2D"},  {"G_Area2D", "영역 2D(&A)", "&Area 2D"},
                    {"G_Pie3D", "원 3D", "Pie 3D"},         {"G_Bar3D", "막대 3D", "Bar 3D"},
                    {"G_Line3D", "선 3D", "Line 3D"},       {"G_Area3D", "영역 3D", "Area 3D"}};
      auto buttons = std::make_shared<std::vector<std::shared_ptr<cls::TBtnBmp>>>();
      for (int i = 0; i < 8; ++i) {
        const std::string caption = SETLANG(kinds[i].ko, kinds[i].en);
        std::weak_ptr<std::vector<std::shared_ptr<cls::TBtnBmp>>> all = buttons;
        // Each button takes the place (and the id) of its placeholder in the page.
        HWND place = win::GetDlgItem(page->hWnd, 101 + i);
        if (!place) continue;
        win::RECT r;
        win::GetWindowRect(place, r);
        win::POINT tl{r.left, r.top};
        // The placeholder's screen rectangle is converted to page coordinates before the
        // placeholder is destroyed.
        win::ScreenToClient(page->hWnd, tl);
        win::DestroyWindow(place);
        cls::TBtnBmp::Args a;
        a.nTop = tl.y, a.nLeft = tl.x, a.nWidth = r.right - r.left, a.nHeight = r.bottom - r.top;
        a.cResName1 = kinds[i].picture;
        a.oWnd = page;
        a.cCaption = caption;
        a.cLayout = "BOTTOM";  // the name below the picture
        a.bAction = [choice, all, i](cls::TBtnBmp& self) {
          // A click sets the type, raises every other button and presses this one.
          choice->type = kGraphicsTypes[i];
          if (auto v = all.lock())
            for (const auto& other : *v)
              if (other.get() != &self) other->GoUp();
          self.GoDown();
        };
        auto b = cls::TBtnBmp::New(a);
        b->nId = 101 + i;
        if (b->hWnd) {
          // The id is set on both the object and its window, so GetDlgItem finds the button where
          // the placeholder was.
          win::SetWindowLongPtr(b->hWnd, win::GWLP_ID, 101 + i);
          win::SetWindowText(b->hWnd, caption);  // where the Alt keys are looked up
        }
        b->cToolTip = caption;
        buttons->push_back(b);
      }
      // The sixth button is pressed only when all eight were created.
      if (buttons->size() == 8) (*buttons)[5]->GoDown();
      choice->typeButtons = buttons;
    }
  };
  xb::TWorkArea* area = &oArea;
  d->bCommand = [fold, choice, chars, area](TResDialog& dlg, int id, int code) {
    // Only OK with code 0 is handled here; returning false leaves other commands to the dialog.
    if (id != 1 || code != 0) return false;
    auto text = [&](size_t page, int cid) {
      HWND h = GraphicsPageItem(fold, page, cid);
      return h ? xb::ALLTRIM(win::GetWindowText(h)) : std::string();
    };
    // The group name is upper-cased before it is looked up in chars.
    const std::string first = text(0, 101), second = text(0, 102), group = xb::UPPER(text(0, 103));
    const std::string title = SETLANG("그래프 변수", "Graphical Variables");
    // At least one field is needed, and a group needs both fields.
    if ((first.empty() && second.empty()) || (!group.empty() && (first.empty() || second.empty()))) {
      win::MessageBox(dlg.hWnd, SETLANG("두개의 변수를 선택하십시오.", "Select two different variables."), title,
                      win::MB_OK | win::MB_ICONEXCLAMATION);
      return true;
    }
    if (first == second) {
      win::MessageBox(dlg.hWnd, SETLANG("서로 다른 변수를 선택하십시오.", "Select different variables."), title,
                      win::MB_OK | win::MB_ICONEXCLAMATION);
      return true;
    }
    // The group entry takes a character field or nothing.
    if (!group.empty() && std::find(chars.begin(), chars.end(), group) == chars.end()) {
      win::MessageBeep(0);
      if (HWND h = GraphicsPageItem(fold, 0, 103)) win::SetFocus(h);
      return true;
    }
    choice->titles = {text(2, 101), text(2, 102), text(2, 103)};
    // The progress bar's range is set on every call, to LastRec but at least 1.
    HWND meter = dlg.Item(102);
    choice->data = GRAPHICSDATA(*area, first, second, group, choice->type, [meter](int64_t n, int64_t last) {
      if (!meter) return;
      win::SendMessage(meter, win::PBM_SETRANGE32, 0, static_cast<win::LPARAM>(std::max<int64_t>(1, last)));
      win::SendMessage(meter, win::PBM_SETPOS, static_cast<win::WPARAM>(n));
    });
    // open is set only after the data is built, so closing any other way shows nothing.
    choice->open = true;
    dlg.End(1);
    return true;
  };
  d->Run();
  choice->typeButtons.reset();
  if (!choice->open) return;
  const TGraphicsData& g = choice->data;
  if (!g.cAlert.empty()) {
    win::MessageBox(win::GetActiveWindow(), g.cAlert, g.cAlertTitle, win::MB_OK | win::MB_ICONEXCLAMATION);
    return;
  }
  // Nil data means no chart, for example when neither field was given.
  if (g.aData.IsNil()) return;
  GSCHART(g.aData, choice->type, g.aLabels, choice->titles, g.aList, g.aLegend);
}

}  // namespace kv::results
