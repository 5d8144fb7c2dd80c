// The variable-selection dialogs: one dialog class over the resource templates, told by the dialog's name
// which fields each combo and list offers, which combos follow another one, and how its controls make the
// reply that the keyword's check reads.
#include "stats/core/dialogs/select_dialogs.h"

#include <algorithm>

#include "controls/kvget.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/data_pass.h"
#include "stats/core/dialogs/chi_grid.h"
#include "stats/core/dialogs/form_dialog.h"
#include "stats/core/msg_box.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_checks.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats::dialogs {

namespace win = kv::win;
namespace xb = kv::xbase;
using kv::common::SETLANG;
using Names = std::vector<std::string>;

namespace {

// The fields of the selected table of one type ('N' or 'C'), in structure order.
Names TableFields(char type) {
  // Goes through fields 1 to FieldCount of the active area and keeps those of the type that pass
  // ISSAFEFIELDNAME. With no active area, the list is empty.
  Names out;
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return out;
  for (int i = 1; i <= area->FieldCount(); ++i) {
    const std::string f = area->FieldName(i);
    if (FIELDTYPE(*area, f) == type && ISSAFEFIELDNAME(f)) out.push_back(f);
  }
  return out;
}

// Keeps the given order and filters only by type; unlike TableFields, it does not apply
// ISSAFEFIELDNAME. With no active area, the list is empty.
Names OfType(const Names& from, char type) {
  Names out;
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return out;
  for (const std::string& f : from)
    if (FIELDTYPE(*area, f) == type) out.push_back(f);
  return out;
}

// Takes the list by value, so the caller's copy is untouched. Every copy of the name is removed.
Names Without(Names from, const std::string& name) {
  from.erase(std::remove(from.begin(), from.end(), name), from.end());
  return from;
}

// Names are separated by single blanks, with no leading blank: {"A","B"} gives "A B". A leading
// empty item leaves no trace, but a later empty one leaves two blanks.
std::string Join(const Names& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

class TSelectDialog : public TFormDialog {
 public:
  TAskRequest req;
  std::optional<TAskReply> answer;

  // The number entries edit through their pictures: only digits (and the point where the picture has one)
  // can be typed, and "@Z" shows a zero as blank. Made before the dialog starts, over the template's edits.
  void Pictures() {
    // Pictures reads the dialog name from req, so ASKWINDOW sets req before calling it, and calls
    // it before Run. For example, AskKM gets only entry 111, starting at 0. AskLife and AskSVZ get
    // 111 starting at 60 and 112 starting at 12.
    const std::string& d = D();
    if (d == "AskLife" || d == "AskKM" || d == "AskSVZ") {
      Picture(111, "@Z 99999", d == "AskKM" ? 0 : 60);
      if (d != "AskKM") Picture(112, "@Z 999.99", 12);
    } else if (d == "AskHClust") {
      Picture(13, "@Z 99", 0);
    } else if (d == "AskKClust") {
      Picture(130, "@Z 99", 2);
    } else if (d == "AskFactor") {
      Picture(153, "@Z 99", 0);
    }
  }

  // The order of the tests matters: OK and Cancel come first, then the buttons that depend on the
  // dialog name, then list and combo notifications. Radio clicks and the Cochran edit change
  // return false, so the dialog also handles them its own way.
  bool OnCommand(int id, int code) override {
    if (id == 1 && code == 0) {
      Ok();
      return true;
    }
    if (id == 2 && code == 0) {
      // Clearing answer and ending with 2 makes ASKWINDOW answer nothing.
      answer.reset();
      End(2);
      return true;
    }
    if (id == 200 && code == 0 && D() == "Class") {
      Suggest();
      return true;
    }
    if (id == 3 && code == 0 && D() == "ASKMH2") {
      AddTable();
      return true;
    }
    // Button 3 resets only dialogs that registered an entry-and-list pair. ASKMH2 is caught by the
    // test above, so there it adds a table instead.
    if (id == 3 && code == 0 && !aLists.empty()) {
      Reset();
      return true;
    }
    // Changing the selection in a registered list copies the marked names into its entry.
    if (code == win::LBN_SELCHANGE && IsListId(id)) {
      ListToEntry(id);
      return true;
    }
    // Every combo change goes to ComboChanged, which refills any value combo that follows it
    // before the per-dialog handling.
    if (code == win::CBN_SELCHANGE) {
      ComboChanged(id);
      return true;
    }
    if (code == 0 && IsRadio(id)) RadioChanged(id);
    // For Cochran, entry 130 is enabled only while entry 110 holds non-blank text. Typing is
    // handled here; marking the list is handled in ListToEntry.
    if (code == win::EN_CHANGE && req.cDialog == "Cochran" && id == 110) Enable(130, !xb::ALLTRIM(Text(110)).empty());
    return false;
  }

 private:
  // The (entry, list) pairs of the dialog: marking names in the list writes them into the entry.
  struct TList {
    int nEntry, nList;
  };
  // Filled by List, one pair per list id, so OnCommand can tell a registered list's notifications
  // from other controls.
  std::vector<TList> aLists;
  // Value combos that follow a field combo: the two-value pairs and the status-and-event pairs.
  struct TFollow {
    int nField, nValue;
    // With lTwo, a field that does not have exactly two groups raises the alert and leaves the
    // value combo empty.
    bool lTwo;  // a two-value pair (exactly two values, else the alert)
  };
  std::vector<TFollow> aFollow;
  // Each radio id registered through Radios; OnCommand sends clicks on these to RadioChanged.
  std::vector<int> aRadios;
  // A pictured entry's number as the procedure reads it: no trailing zeros after the point ("12", "6.5").
  std::string NumberText(int nId) {
    // Without a picture, the trimmed text is answered. With one, the value is formatted with two
    // decimals, then trailing zeros and the point are dropped. For example, 12 becomes "12.00",
    // then "12.", then "12". The value 6.5 gives "6.50", then "6.5". The loop stops at the point,
    // so 100 stays "100" and 0 gives "0".
    kv::controls::TGet* get = Pictured(nId);
    if (!get) return xb::ALLTRIM(Text(nId));
    get->Assign();
    // The pictures hold at most two decimals.
    std::string s = xb::ALLTRIM(xb::STR(get->Value(), 12, 2));
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  // Only pictured entries are set; for any other id nothing happens.
  void SetNumber(int nId, double n) {
    if (kv::controls::TGet* get = Pictured(nId)) get->cText(xb::Value::Num(n, 0));
  }

  const std::string& D() const { return req.cDialog; }
  const std::string& K() const { return req.cKeyword; }
  bool IsListId(int id) const {
    // A list id counts only if List registered it.
    return std::any_of(aLists.begin(), aLists.end(), [&](const TList& t) { return t.nList == id; });
  }
  bool IsRadio(int id) const { return std::find(aRadios.begin(), aRadios.end(), id) != aRadios.end(); }

  // The pair is registered once per list id, so refilling the same list from ComboChanged adds no
  // duplicate. The items are replaced every time.
  void List(int nEntry, int nList, const Names& items) {
    if (!IsListId(nList)) aLists.push_back({nEntry, nList});
    ListItems(nList, items);
  }
  // Each id is registered once; the check is then set among the ids given.
  void Radios(std::initializer_list<int> ids, int nChecked) {
    for (int id : ids)
      if (!IsRadio(id)) aRadios.push_back(id);
    Check(ids, nChecked);
  }
  // A field combo followed by a value combo.
  void Follow(int nField, int nValue, bool lTwo, const Names& fields, int nSel) {
    aFollow.push_back({nField, nValue, lTwo});
    Items(nField, fields, nSel);
    Items(nValue, {}, -1);
    Enable(nValue, false);
    if (nSel >= 0) FillValues(aFollow.back());
  }
  // An empty field gives no values and a disabled combo. Otherwise the field's groups are listed
  // with the first one selected. For example, a field with three groups in a two-value pair raises
  // the alert instead.
  void FillValues(const TFollow& f) {
    const std::string field = Combo(f.nField);
    Names values = field.empty() ? Names{} : SHOWNGROUPS(field);
    if (f.lTwo && !field.empty() && values.size() != 2) {
      MSGALERT(SETLANG("집단 수가 둘이어야 합니다.", "This test requires two groups."), kv::common::AMSG_[57]);
      Items(f.nValue, {}, -1);
      Enable(f.nValue, false);
      return;
    }
    Items(f.nValue, values, 0);
    Enable(f.nValue, !values.empty());
  }

  // ---- what each dialog shows ----
  void Fill() override {
    const Names& off = req.aOffered;
    const Names num = OfType(off, 'N'), chr = OfType(off, 'C');
    const std::string& d = D();
    if (!req.cTitle.empty()) win::SetWindowText(hWnd, req.cTitle);
    if (d == "AskBox" || d == "AskBox2" || d == "AskCorr") {
      Radios({111, 112, 113}, 111);
      // Only AskBox has the fourth radio, 114. Its first and last combos, 130 and 140, stay
      // disabled until RadioChanged sees 114.
      if (d == "AskBox") Radios({114}, 111);
      List(110, 120, off);
      if (d == "AskBox") {
        Items(130, off, -1);
        Items(140, off, -1);
        Enable(130, false);
        Enable(140, false);
      }
      if (d == "AskBox2") Items(130, TableFields('C'), -1);
      // In AskCorr, 114 and 115 form a separate pair; MakeReply reads them apart from 111 to 113.
      if (d == "AskCorr") Radios({114, 115}, 114);
    } else if (d == "AskOne" || d == "AskCompOne" || d == "AskOne_Z") {
      Items(110, off, -1);
    } else if (IsCompOption()) {
      FillCompOption();
    } else if (d == "Class") {
      Items(110, off, 0);
      ShowClasses(req.cShown);
    } else if (d == "ASK_XTAB") {
      Radios({101, 102}, 101);
      Radios({103, 104}, 103);
    } else if (d == "AskFreq2" || d == "AskFreq3") {
      Items(110, off, -1);
      Items(120, off, -1);
      if (d == "AskFreq3") Items(130, off, -1);
      Radios({101, 102, 103, 104, 105}, 101);
    } else if (d == "AskPCor" || d == "AskCorr3" || d == "AskTwo" || d == "AskPair" || d == "AskTwoC") {
      Items(110, off, -1);
      Items(120, off, -1);
      if (d == "AskPCor" || d == "AskCorr3") Items(130, off, -1);
    } else if (d == "AskTwo2") {
      Items(110, num, -1);
      // Entry 140 receives the groups of field 120 in ComboChanged.
      Follow(120, 130, false, chr, -1);
      Items(140, {}, -1);
    } else if (d == "Cochran") {
      List(110, 120, off);
      Enable(130, false);
    } else if (d == "AskLogit") {
      const bool logit = K() == "Logit";
      // For the Logit keyword the dependent combo lists character fields; otherwise it lists
      // numeric ones.
      Items(110, logit ? TableFields('C') : TableFields('N'), -1);
      List(120, 130, TableFields('N'));
      List(140, 150, TableFields('C'));
    } else if (d == "AskMR") {
      Items(110, off, 0);
      // The first offered name is preselected and left out of the list. With nothing offered,
      // Without("") removes only empty names.
      List(120, 130, Without(off, off.empty() ? "" : off[0]));
    } else if (d == "AskMany" || d == "AskPCA") {
      List(110, 120, off);
      if (d == "AskPCA") Radios({101, 102}, 101);
    } else if (d == "AskMany2") {
      Items(110, num, 0);
      Items(120, chr, 0);
      // Field 120 is preselected to the first character field, so the list starts with that
      // field's groups.
      List(130, 140, chr.empty() ? Names{} : SHOWNGROUPS(chr[0]));
    } else if (d == "Ask2WayN" || d == "Ask2WayR") {
      Items(110, chr, 0);
      List(120, 130, num);
      if (d == "Ask2WayR") {
        Radios({11, 12}, 11);
        // The pair is registered and checked on 11 but starts disabled; MakeReply still reads its
        // position.
        Enable(11, false);
        Enable(12, false);
      }
    } else if (d == "Anova2Way" || d == "AskNest" || d == "Ancova") {
      Items(110, num, -1);
      Items(120, d == "Ancova" ? num : chr, -1);
      Items(130, chr, -1);
    } else if (d == "AskManova2") {
      Items(110, chr, 0);
      Items(115, chr, 1);
      List(120, 130, num);
    } else if (d == "AskLife" || d == "AskKM" || d == "AskSV" || d == "AskSVZ" || d == "AskSV2" || d == "AskCox2") {
      Items(110, num, -1);
      Follow(120, 121, false, chr, -1);
      if (d == "AskLife" || d == "AskKM") {
        Radios({131, 132}, 131);
        Items(130, chr, -1);
        Enable(130, false);
      } else if (d == "AskSV" || d == "AskSVZ" || d == "AskSV2") {
        Items(130, chr, -1);
        if (d == "AskSV2") Items(131, chr, -1);
      } else {
        List(130, 140, num);
        List(150, 160, chr);
      }
    } else if (d == "AskHClust" || d == "AskKClust") {
      List(110, 120, off);
      if (d == "AskHClust") {
        // nSel is 0-based, so 2 preselects the third method.
        Items(130, {SETLANG("최단연결법", "Single Link"), SETLANG("최장연결법", "Complete Link"),
                    SETLANG("평균연결법", "Group Average"), SETLANG("중심연결법", "Centroid"),
                    SETLANG("중앙값연결법", "Median")},
              2);
      }
      Radios({11, 12}, 11);
      // Entry 13 is enabled only once radio 12 is chosen; see RadioChanged.
      Enable(13, false);
    } else if (d == "AskFactor") {
      List(110, 120, off);
      Items(130, {SETLANG("주성분법", "Principal Component"), SETLANG("최대우도법", "Maximum Likelihood"),
                  SETLANG("주축인자법", "Principal Factor"), SETLANG("최소제곱법", "Unweighted Least Squares"),
                  SETLANG("일반화 최소제곱법", "Generalized Least Squares"), SETLANG("알파인자법", "Alpha"),
                  SETLANG("이미지인자법", "Image")},
            0);
      Items(140, {" ", "Varimax", "Quartimax"}, 0);
      Radios({151, 152}, 151);
      Enable(153, false);
    } else if (d == "AskMH") {
      Items(110, off, -1);
      // Both pairs need fields with exactly two groups.
      Follow(120, 121, true, off, -1);
      Follow(130, 131, true, off, -1);
    } else if (d == "ASKMH2") {
      // The four cells of the first 2 x 2 table start at "0".
      for (int id : {100, 110, 120, 130}) SetText(id, "0");
    } else if (d == "AskDx" || d == "AskPD") {
      Follow(120, 121, true, off, -1);
      Follow(130, 131, true, off, -1);
      if (d == "AskPD") SetText(110, "0");
    } else if (d == "AskDxN") {
      Follow(120, 121, true, chr, -1);
      Items(130, num, -1);
      Items(131, {">=", ">", "<=", "<"}, 0);
      SetText(132, "0");
    } else if (d == "AskDxComp") {
      Follow(110, 111, true, off, -1);
      Follow(120, 121, true, off, -1);
      Follow(130, 131, true, off, -1);
      Radios({140, 141}, 140);
    } else if (d == "ASKDX2" || d == "ASKPD2") {
      for (int id : {100, 110, 120, 130}) SetText(id, "0");
      if (d == "ASKPD2") SetText(140, "0");
      if (d == "ASKDX2") SetText(200, K() == "Odd" ? kv::common::CP949TEXT("위험") : std::string());
    } else if (d == "AskROC" || d == "AskROC2" || d == "AskROC3") {
      // The first character field is preselected, so its two values are filled, or the alert is
      // shown, as soon as the dialog starts.
      Follow(110, 111, true, chr, 0);
      if (d == "AskROC") {
        List(120, 130, num);
        Radios({141, 142, 143, 144}, 141);
      } else {
        Items(120, num, 0);
        Items(130, num, 1);
        if (d == "AskROC2") Radios({140, 141}, 140);
        else Follow(140, 141, true, chr, -1);
      }
    }
  }

  // ---- the comparison wizard's option dialogs ----
  // They open on the first radio of each pair (parametric, Wilcoxon, t, goodness of fit, independent,
  // repeated measures, without covariate), and a radio pair the chosen method does not use is inactive.
  // "AskComp2N" also serves the numeric-and-group question (keyword "Comp2M": the method only) and the
  // all-numeric one ("Comp3N": method and samples).
  bool IsCompOption() const {
    // The option dialogs of the comparison wizard are the ones filled, enabled and answered by the
    // three methods below.
    const std::string& d = D();
    return d == "AskComp1N" || d == "AskComp1C" || d == "AskComp2C" || d == "AskComp2N" || d == "AskComp3C" ||
           d == "AskCmp3CN";
  }
  // Every option dialog has the 101/102 pair. AskComp1N also fills its entries with 0 and 1.
  // AskComp3C disables both pairs and offers its names in combo 110. EnableCompOption runs last,
  // so the first state matches the radios already checked.
  void FillCompOption() {
    const std::string& d = D();
    Radios({101, 102}, 101);
    if (d == "AskComp1N") {
      Radios({103, 104}, 103);
      Radios({105, 106}, 105);
      SetText(110, "0");
      SetText(120, "1");
    } else if (d == "AskComp2N" || d == "AskComp3C" || d == "AskCmp3CN") {
      Radios({103, 104}, 103);
      if (d == "AskComp2N") Radios({105, 106}, 105);
    }
    if (d == "AskComp3C") {
      for (int id : {101, 102, 103, 104}) Enable(id, false);
      Items(110, req.aOffered, 0);
    }
    if (d == "AskCmp3CN") Items(110, req.aOffered, 0);
    EnableCompOption();
  }
  // param is true when the first radio, 101, is checked. For example, in AskComp1N with 101
  // checked, 103 and 104 are off, 105 and 106 are on, and entry 120 is on only while 106 is
  // checked.
  void EnableCompOption() {
    const std::string& d = D();
    const bool param = Radio({101, 102}) == 1;
    if (d == "AskComp1N") {
      Enable(103, !param);
      Enable(104, !param);
      Enable(105, param);
      Enable(106, param);
      Enable(120, param && Radio({105, 106}) == 2);
    } else if (d == "AskComp2N") {
      const bool two = K() == "Comp2M";
      Enable(103, !two);
      Enable(104, !two);
      // The sign choice is offered only under the keyword AskComp2N, with 102 and 104 checked.
      const bool signChoice = K() == "AskComp2N" && !param && Radio({103, 104}) == 2;
      Enable(105, signChoice);
      Enable(106, signChoice);
    } else if (d == "AskCmp3CN") {
      Enable(110, Radio({103, 104}) == 2);
    }
  }
  // The answer the wizard reads: the radio pairs as 1 or 2 and the entries, in the dialog's order. An
  // empty value entry answers 0, so the tokens after it keep their places.
  std::string CompOptionAnswer() {
    const std::string& d = D();
    const auto pos = [this](std::initializer_list<int> ids) { return std::to_string(Radio(ids)); };
    const auto value = [this](int id) {
      const std::string t = xb::ALLTRIM(Text(id));
      return t.empty() ? std::string("0") : t;
    };
    if (d == "AskComp1N") return Tokens({pos({101, 102}), pos({103, 104}), value(110), pos({105, 106}), value(120)});
    if (d == "AskComp1C" || d == "AskComp2C") return pos({101, 102});
    if (d == "AskComp2N") return Tokens({pos({101, 102}), pos({103, 104}), pos({105, 106})});
    if (d == "AskComp3C") return Combo(110);
    return Tokens({pos({101, 102}), pos({103, 104}), Combo(110)});  // AskCmp3CN
  }

  // The number of classes, the width and the start, as "classes width start".
  void ShowClasses(const std::string& cShown) {
    const Names v = CHAR2ARRAY(cShown);
    const int ids[] = {120, 130, 140};
    for (std::size_t i = 0; i < 3 && i < v.size(); ++i) SetText(ids[i], v[i]);
  }
  // The suggestion button: the statistics of the chosen field and Sturges' classes from them.
  void Suggest() {
    const std::string field = Combo(110);
    if (field.empty() || !req.bSuggest) return;
    const std::string s = req.bSuggest(field);
    if (!s.empty()) ShowClasses(s);
  }
  // The number of classes runs from 1 to the number of records; another keeps the focus in its entry.
  bool ClassesValid() {
    const double n = Number(120);
    xb::TWorkArea* area = ACTIVEAREA();
    if (n >= 1 && area && n <= static_cast<double>(area->LastRec())) return true;
    if (HWND h = win::GetDlgItem(hWnd, 120)) win::SetFocus(h);
    return false;
  }

  // Marking names writes them into the entry above the list, upper case.
  void ListToEntry(int nList) {
    for (const TList& t : aLists) {
      if (t.nList != nList) continue;
      // Field names go in upper case; group values (the many-groups list) as they are.
      const std::string text = Join(Marked(nList));
      SetText(t.nEntry, D() == "AskMany2" ? text : xb::UPPER(text));
    }
    if (D() == "Cochran") Enable(130, !xb::ALLTRIM(Text(110)).empty());
  }

  // Clears every registered entry and its list marks. AskBox also clears both range combos;
  // CB_SETCURSEL with -1 removes the selection. It then returns to radio 111, and
  // RadioChanged(111) restores the list and disables the range combos.
  void Reset() {
    for (const TList& t : aLists) {
      SetText(t.nEntry, "");
      MarkAll(t.nList, false);
    }
    if (D() == "AskBox") {
      Send(130, win::CB_SETCURSEL, static_cast<WPARAM>(-1));
      Send(140, win::CB_SETCURSEL, static_cast<WPARAM>(-1));
      Radios({111, 112, 113, 114}, 111);
      RadioChanged(111);
    }
    if (D() == "Cochran") {
      SetText(130, "");
      Enable(130, false);
    }
  }

  // For example, in AskTwo2, a group field with three groups fills 140 and enables 130. With two
  // groups, 130 stays disabled.
  void ComboChanged(int id) {
    for (const TFollow& f : aFollow)
      if (f.nField == id) FillValues(f);
    const std::string& d = D();
    const std::string field = Combo(id);
    if (d == "AskTwo2" && id == 120) {
      const Names values = field.empty() ? Names{} : SHOWNGROUPS(field);
      Items(140, values, 0);
      Enable(130, values.size() > 2);
    } else if (d == "AskLogit" && id == 110) {
      // The chosen dependent is removed from the candidate list that matches its type.
      if (K() == "Logit") List(140, 150, Without(TableFields('C'), field));
      else List(120, 130, Without(TableFields('N'), field));
    } else if (d == "AskMR" && id == 110) {
      List(120, 130, Without(req.aOffered, field));
    } else if (d == "AskMany2" && id == 120) {
      // The entry is cleared because marks already made belonged to the previous field's groups.
      List(130, 140, field.empty() ? Names{} : SHOWNGROUPS(field));
      SetText(130, "");
    } else if ((d == "AskLife" || d == "AskKM" || d == "AskSV" || d == "AskSVZ" || d == "AskSV2") && id == 120) {
      // The status field is removed from the group candidates.
      Items(130, Without(TableFields('C'), field), -1);
      if (d == "AskSV2") Items(131, Without(TableFields('C'), field), -1);
    } else if (d == "AskSV2" && id == 130) {
      // The stratum is any group field but the status and the group.
      Items(131, Without(Without(TableFields('C'), Combo(120)), field), -1);
    } else if (d == "AskCox2" && id == 120) {
      // Choosing a new status field refills the stratum list without it and clears the stratum
      // entry.
      List(150, 160, Without(TableFields('C'), field));
      SetText(150, "");
    } else if (d == "AskCox2" && id == 110) {
      // The survival-time field is removed from the covariate list, which is then cleared.
      List(130, 140, Without(OfType(req.aOffered, 'N'), field));
      SetText(130, "");
    }
  }

  // Option dialogs only re-run their enabling. In the box and correlation dialogs, 112 marks and
  // copies every name. 114 selects the range, which disables each list and entry and, in AskBox,
  // enables combos 130 and 140.
  void RadioChanged(int id) {
    const std::string& d = D();
    if (IsCompOption()) return EnableCompOption();
    if (d == "AskBox" || d == "AskBox2" || d == "AskCorr") {
      if (id < 111 || id > 114) return;
      const bool range = id == 114;
      for (const TList& t : aLists) {
        MarkAll(t.nList, id == 112);
        if (id == 112) ListToEntry(t.nList);
        Enable(t.nEntry, !range);
        Enable(t.nList, !range);
      }
      if (d == "AskBox") {
        Enable(130, range);
        Enable(140, range);
      }
    } else if ((d == "AskLife" || d == "AskKM") && (id == 131 || id == 132)) {
      Enable(130, id == 132);
    } else if (d == "AskHClust" && (id == 11 || id == 12)) {
      // AskHClust resets its pictured entry 13 to 0. AskKClust clears the text, because its
      // picture is on 130, not 13.
      SetNumber(13, 0);
      Enable(13, id == 12);
    } else if (d == "AskKClust" && (id == 11 || id == 12)) {
      SetText(13, "");
      Enable(13, id == 12);
    } else if (d == "AskFactor" && (id == 151 || id == 152)) {
      Enable(153, id == 152);
    }
  }

  // Splits the entry with CHAR2ARRAY and drops empty pieces.
  Names Entry(int id) {
    Names out;
    for (const std::string& s : CHAR2ARRAY(Text(id)))
      if (!s.empty()) out.push_back(s);
    return out;
  }
  // The entries in the reply's order; each keeps its blanks (ANSWERQUOTE).
  static std::string Tokens(std::initializer_list<std::string> v) {
    Names quoted;
    for (const std::string& s : v) quoted.push_back(ANSWERQUOTE(s));
    return Join(quoted);
  }

  // What the controls hold, in the shape the keyword's check reads (select_keywords.h).
  TAskReply MakeReply() {
    TAskReply r;
    const std::string& d = D();
    const auto pos = [](int n) { return std::to_string(n); };
    if (d == "AskBox" || d == "AskBox2" || d == "AskCorr") {
      r.aVar = Entry(110);
      r.nMode = d == "AskBox" ? Radio({111, 112, 113, 114}) : Radio({111, 112, 113});
      // The comma sets both the first and the last combo in one statement.
      if (d == "AskBox") r.cFirst = Combo(130), r.cLast = Combo(140);
      if (d == "AskBox2") r.cAnswer = Combo(130);
      if (d == "AskCorr") r.cAnswer = pos(Radio({114, 115}));
    } else if (d == "AskOne" || d == "AskCompOne" || d == "AskOne_Z") {
      if (!Combo(110).empty()) r.aVar = {Combo(110)};
      if (d == "AskCompOne") r.cAnswer = Text(120);
      if (d == "AskOne_Z") r.cAnswer = Tokens({Text(120), Text(130)});
    } else if (IsCompOption()) {
      r.cAnswer = CompOptionAnswer();
    } else if (d == "Class") {
      if (!Combo(110).empty()) r.aVar = {Combo(110)};
      r.cAnswer = Tokens({xb::ALLTRIM(Text(120)), xb::ALLTRIM(Text(130)), xb::ALLTRIM(Text(140))});
    } else if (d == "ASK_XTAB") {
      r.cAnswer = Tokens({pos(Radio({101, 102})), pos(Radio({103, 104}))});
    } else if (d == "AskFreq2" || d == "AskFreq3") {
      r.aVar = {Combo(110), Combo(120)};
      if (d == "AskFreq3") r.aVar.push_back(Combo(130));
      r.cAnswer = pos(Radio({101, 102, 103, 104, 105}));
    } else if (d == "AskPCor" || d == "AskCorr3") {
      r.aVar = {Combo(110), Combo(120), Combo(130)};
    } else if (d == "AskTwo" || d == "AskPair" || d == "AskTwoC") {
      r.aVar = {Combo(110), Combo(120)};
    } else if (d == "AskTwo2") {
      r.aVar = {Combo(110), Combo(120)};
      // With two groups there is nothing to choose: both are compared.
      if (Send(140, win::CB_GETCOUNT) > 2) r.cAnswer = Tokens({Combo(130), Combo(140)});
    } else if (d == "Cochran") {
      r.aVar = Entry(110);
      r.cAnswer = xb::ALLTRIM(Text(130));
    } else if (d == "AskLogit") {
      r.cAnswer = Combo(110);
      r.aVar = Entry(120);
      r.aVar2 = Entry(140);
    } else if (d == "AskMR") {
      r.cAnswer = Combo(110);
      r.aVar = Entry(120);
    } else if (d == "AskMany") {
      r.aVar = Entry(110);
    } else if (d == "AskMany2") {
      r.aVar = {Combo(110), Combo(120)};
      r.cAnswer = Text(130);
    } else if (d == "Ask2WayN" || d == "Ask2WayR") {
      r.aVar = Entry(120);
      // The group field comes after the numeric ones, and only when one is chosen.
      if (!Combo(110).empty()) r.aVar.push_back(Combo(110));
      if (d == "Ask2WayR") r.cAnswer = pos(Radio({11, 12}));
    } else if (d == "Anova2Way" || d == "AskNest" || d == "Ancova") {
      r.aVar = {Combo(110), Combo(120), Combo(130)};
    } else if (d == "AskManova2") {
      r.aVar = {Combo(110), Combo(115)};
      for (const std::string& s : Entry(120)) r.aVar.push_back(s);
    } else if (d == "AskLife" || d == "AskKM") {
      r.aVar = {Combo(110), Combo(120)};
      // The group field is added only when the second radio, 132, is checked.
      if (Radio({131, 132}) == 2) r.aVar.push_back(Combo(130));
      r.cAnswer = d == "AskLife" ? Tokens({NumberText(111), NumberText(112), Combo(121)})
                                 : Tokens({NumberText(111), Combo(121)});
    } else if (d == "AskSV") {
      r.aVar = {Combo(110), Combo(120), Combo(130)};
      r.cAnswer = ANSWERQUOTE(Combo(121));
    } else if (d == "AskSVZ") {
      r.aVar = {Combo(110), Combo(120), Combo(130)};
      r.cAnswer = Tokens({NumberText(111), NumberText(112), Combo(121)});
    } else if (d == "AskSV2") {
      r.aVar = {Combo(110), Combo(120), Combo(130), Combo(131)};
      r.cAnswer = ANSWERQUOTE(Combo(121));
    } else if (d == "AskCox2") {
      r.aVar = {Combo(110), Combo(120)};
      for (const std::string& s : Entry(130)) r.aVar.push_back(s);
      r.aVar2 = Entry(150);
      r.cAnswer = ANSWERQUOTE(Combo(121));
    } else if (d == "AskPCA") {
      r.aVar = Entry(110);
      r.cAnswer = pos(Radio({101, 102}));
    } else if (d == "AskHClust") {
      r.aVar = Entry(110);
      // ComboPos is 1-based. For example, the default third method answers "3".
      r.cAnswer = Tokens({pos(ComboPos(130)), NumberText(13)});
    } else if (d == "AskKClust") {
      r.aVar = Entry(110);
      // The second token is the text of entry 13 when radio 12 is checked, and empty otherwise.
      r.cAnswer = Tokens({NumberText(130), Radio({11, 12}) == 2 ? xb::ALLTRIM(Text(13)) : std::string()});
    } else if (d == "AskFactor") {
      r.aVar = Entry(110);
      // The third token is "0" unless radio 152 is checked.
      r.cAnswer = Tokens({pos(ComboPos(130)), pos(ComboPos(140)),
                          Radio({151, 152}) == 2 ? NumberText(153) : std::string("0")});
    } else if (d == "AskMH") {
      r.aVar = {Combo(110), Combo(120), Combo(130)};
      r.cAnswer = Tokens({Combo(121), Combo(131)});
    } else if (d == "ASKMH2") {
      // Every table adds four cells, so the answer holds the cells in groups of four.
      r.cAnswer = Join(aTables);
    } else if (d == "AskDx" || d == "AskPD") {
      r.aVar = {Combo(120), Combo(130)};
      r.cAnswer = Tokens({Combo(121), Combo(131)});
      // The trimmed text of entry 110 is appended unquoted.
      if (d == "AskPD") r.cAnswer += " " + xb::ALLTRIM(Text(110));
    } else if (d == "AskDxN") {
      r.aVar = {Combo(120), Combo(130)};
      r.cAnswer = Tokens({Combo(121), pos(ComboPos(131)), xb::ALLTRIM(Text(132))});
    } else if (d == "AskDxComp") {
      r.aVar = {Combo(110), Combo(120), Combo(130)};
      r.cAnswer = Tokens({Combo(111), Combo(121), Combo(131), pos(Radio({140, 141}))});
    } else if (d == "ASKDX2" || d == "ASKPD2") {
      r.cAnswer = Tokens({xb::ALLTRIM(Text(100)), xb::ALLTRIM(Text(110)), xb::ALLTRIM(Text(120)), xb::ALLTRIM(Text(130))});
      if (d == "ASKPD2") r.cAnswer += " " + xb::ALLTRIM(Text(140));
    } else if (d == "AskROC") {
      r.aVar = Entry(120);
      // The status field follows the marked markers.
      r.aVar.push_back(Combo(110));
      r.cAnswer = Tokens({Combo(111), pos(Radio({141, 142, 143, 144}))});
    } else if (d == "AskROC2") {
      r.aVar = {Combo(120), Combo(130), Combo(110)};
      r.cAnswer = Tokens({Combo(111), pos(Radio({140, 141}))});
    } else if (d == "AskROC3") {
      r.aVar = {Combo(120), Combo(130), Combo(110), Combo(140)};
      r.cAnswer = Tokens({Combo(111), Combo(141)});
    }
    return r;
  }

  // The typed 2 x 2 tables: Add (and OK) appends the four cells and starts the next table at zeros, its
  // first zero marked so that the next count typed replaces it.
  Names aTables;
  // A blank cell counts as "0", and every other cell goes through ANSWERQUOTE. Focus returns to
  // cell 100, and EM_SETSEL with 0 and -1 selects its whole text, so the next count typed replaces
  // it.
  void AddTable() {
    for (int id : {100, 110, 120, 130}) {
      const std::string cell = xb::ALLTRIM(Text(id));
      aTables.push_back(cell.empty() ? "0" : ANSWERQUOTE(cell));
      SetText(id, "0");
    }
    if (HWND h = win::GetDlgItem(hWnd, 100)) {
      win::SetFocus(h);
      win::SendMessage(h, win::EM_SETSEL, 0, -1);
    }
  }

  // For ASKMH2, the table in the cells is appended first. Fewer than 8 cells means fewer than two
  // tables, so the alert is shown and the dialog stays open.
  void Ok() {
    if (D() == "ASKMH2") {
      AddTable();
      if (aTables.size() < 8) {
        MSGALERT(SETLANG("2 x 2 교차분할표가 2개 이상 필요합니다.", "Multiple 2 x 2 tables are required."), SELECTTITLE());
        return;
      }
    }
    // An out-of-range class count keeps the dialog open, with the focus in entry 120.
    if (D() == "Class" && !ClassesValid()) return;
    TAskReply r = MakeReply();
    // The meter (control 10, when the dialog has one) follows the check's reading of the table and is
    // back at 0 when the check refuses.
    HWND meter = win::GetDlgItem(hWnd, 10);
    const auto show = [meter](int nPercent) {
      win::SendMessage(meter, win::PBM_SETPOS, static_cast<WPARAM>(nPercent));
      win::UpdateWindow(meter);
    };
    // The meter runs from 0 to 100.
    if (meter) win::SendMessage(meter, win::PBM_SETRANGE32, 0, 100);
    bool passed = true;
    {
      // The braces limit TCheckMeter to the bOk call. Without a meter, a default CheckMeterFn is
      // passed.
      TCheckMeter scope(meter ? CheckMeterFn(show) : CheckMeterFn());
      // Without a bOk closure, every reply passes.
      passed = !req.bOk || req.bOk(r);
    }
    if (!passed) {
      if (meter) show(0);
      return;  // refused: the check showed its message, the dialog stays
    }
    // answer is set before End(1), so ASKWINDOW can read it after Run returns.
    answer = std::move(r);
    End(1);
  }
};

}  // namespace

// OneChiGrid is answered by its own dialog. For the others, req is copied before Pictures and Run,
// because both read it through D(). Any end code other than 1 answers nothing.
std::optional<TAskReply> ASKWINDOW(const TAskRequest& req) {
  if (req.cDialog == "OneChiGrid") return ONECHIGRID(req);
  auto dlg = TFormDialog::Make<TSelectDialog>(req.cDialog);
  dlg->req = req;
  dlg->Pictures();
  if (dlg->Run() != 1) return std::nullopt;
  return dlg->answer;
}

}  // namespace kv::stats::dialogs
