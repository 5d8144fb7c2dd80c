// The variable-selection dialogs on the (headless) screen: for each keyword a user picks fields with the
// keyboard (combos) and the mouse (lists, buttons) and presses OK; what the procedure receives (AVAR,
// VAR_NUM, the answer) is checked. A refused choice shows its message word for word and leaves the dialog
// open; Escape then leaves AVAR empty. Bad input leaves the table, its indexes and the record as they were.
#include "tests/stats/core/dialogs/dialogs_fixture.h"

#include "platform/gdi/gdi.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats::dialogs::testing {
namespace {

using kv::common::AVAR;
using kv::common::VAR_NUM;

class SelectDialogs : public DialogsFixture {
 protected:
  // X, Y, Z, W numeric; S, T, U two values (n, y); H two values, one with quotes and one in Korean; G
  // three values (a, b, c).
  void Fixture(int rows = 20) {
    std::vector<std::vector<std::string>> r;
    for (int i = 0; i < rows; ++i) {
      r.push_back({std::to_string(i), std::to_string((i * 7) % 11 + 0.5), std::to_string((i * 3) % 5 + i / 2.0),
                   std::to_string(i % 4 + (i * i) % 7), i % 2 ? "y" : "n", (i / 2) % 2 ? "y" : "n",
                   i % 3 == 0 ? "y" : "n", i % 2 ? "가나" : "o'k\"", std::string(1, "abc"[i % 3])});
    }
    Table("X:N:8:2,Y:N:8:2,Z:N:8:2,W:N:8:2,S:C:2,T:C:2,U:C:2,H:C:8,G:C:2", r);
  }
};

// Every dialog, answered as a user would: the fields and options picked, then OK.
TEST_F(SelectDialogs, EachDialogHandsItsChoiceToTheProcedure) {
  struct Case {
    const char* key;
    std::vector<DialogsFixture::Step> steps;
    const char* avar;
    const char* answer;  // a trailing '*' compares the beginning only
    int varNum;          // -1: left as it was
  };
  const auto C = &DialogsFixture::Choose;
  const auto M = &DialogsFixture::Mark;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  const std::vector<Case> cases = {
      {"desc", {M(120, "X"), M(120, "Z"), P(1)}, "X Z", "NIL", 2},
      {"desc", {P(113), M(120, "X"), P(1)}, "Y Z W", "NIL", 3},
      {"desc", {P(112), P(1)}, "X Y Z W", "NIL", 4},
      {"desc", {P(114), C(130, "W"), C(140, "Y"), P(1)}, "Y Z W", "NIL", 3},
      {"grpdes", {M(120, "Y"), C(130, "G"), P(1)}, "Y", "G", 1},
      {"runs", {C(110, "S"), P(1)}, "S", "NIL", 1},
      {"one x2", {C(110, "G"), P(1)}, "G", "{a, b, c}", 1},
      {"freq2", {C(110, "G"), C(120, "S"), P(103), P(1)}, "G S", "3", -1},
      {"freq3", {C(110, "G"), C(120, "S"), C(130, "T"), P(1)}, "G S", "{1, T}", -1},
      {"corr", {M(120, "X"), M(120, "Y"), P(115), P(1)}, "X Y", "2", 2},
      {"Corr_P", {C(110, "X"), C(120, "Y"), C(130, "Z"), P(1)}, "X Y Z", "NIL", -1},
      {"YCorr", {C(110, "Z"), C(120, "Y"), C(130, "X"), P(1)}, "Z Y X", "NIL", -1},
      {"regr", {C(110, "X"), C(120, "Y"), P(1)}, "X Y", "NIL", 2},
      {"twoN", {C(110, "X"), C(120, "W"), P(1)}, "X W", "{19, *", 2},  // X is 0, the missing-value code, once
      {"chi2", {C(110, "G"), C(120, "S"), P(1)}, "G S", "NIL", 2},
      {"TwoCN", {C(110, "X"), C(120, "G"), C(130, "a"), C(140, "c"), P(1)}, "X G", "{a, c}", 2},
      {"TwoCN", {C(110, "X"), C(120, "H"), P(1)}, "X H", "{o'k\", 가나}", 2},
      {"Cochran", {M(120, "S"), M(120, "T"), M(120, "U"), T(130, "y"), P(1)}, "S T U", "y", 3},
      {"mregr", {C(110, "X"), M(130, "Y"), M(150, "G"), P(1)}, "Y G", "X", 2},
      {"mregr_dx", {M(130, "Y"), M(130, "Z"), P(1)}, "Y Z X", "{X, {Y, Z}, 19, *", 3},
      {"Oneway1", {M(120, "X"), M(120, "Y"), M(120, "Z"), P(1)}, "X Y Z", "NIL", 3},
      {"Oneway2", {C(120, "G"), M(140, "a"), M(140, "b"), M(140, "c"), P(1)}, "X G", "{X, G, {a, b, c}}", 2},
      {"Kappa", {M(120, "S"), M(120, "T"), P(1)}, "S T", "NIL", 2},
      {"Twoway1", {C(110, "G"), M(130, "X"), M(130, "Y"), P(1)}, "X Y G", "{{X, Y}, G, {a, b, c}}", -1},
      {"ranova", {C(110, "G"), M(130, "X"), M(130, "Y"), P(1)}, "X Y G", "{{X, Y}, G, {a, b, c}, 1}", -1},
      {"Twoway2", {C(110, "X"), C(120, "G"), C(130, "S"), P(1)}, "X G S", "{X, {S, G}, {a, b, c}, {n, y}, 2}", -1},
      {"Nest", {C(110, "X"), C(120, "G"), C(130, "S"), P(1)}, "X G S", "{X, {G, S}, {n, y}, {a, b, c}}", -1},
      {"manova2", {M(130, "X"), M(130, "Y"), P(1)}, "S T", "{{X, Y}, {n, y}}", -1},
      {"ancova", {C(110, "X"), C(120, "Y"), C(130, "G"), P(1)}, "X Y G", "{X, Y, G, {a, b, c}}", -1},
      {"Logit", {C(110, "S"), M(130, "X"), P(1)}, "X", "S", 2},
      {"PCA", {M(120, "X"), M(120, "Y"), P(102), P(1)}, "X Y", "2", 2},
      {"Factor", {M(120, "X"), M(120, "Y"), M(120, "Z"), M(120, "W"), C(130, "Maximum Likelihood"), P(152),
                  T(153, "1"), P(1)},
       "X Y Z W", "{2, 1, 1}", 4},
      {"HClust", {M(120, "X"), M(120, "Y"), C(130, "Centroid"), P(1)}, "X Y", "{4, 0}", 2},
      {"KClust", {M(120, "X"), M(120, "Y"), P(1)}, "X Y", "{{}, 2}", 2},
      {"Life", {C(110, "X"), C(120, "S"), P(1)}, "X S", "{60, 12, n}", -1},
      {"KM", {C(110, "X"), C(120, "S"), C(121, "y"), P(132), C(130, "G"), P(1)}, "X S G", "{0, y, {a, b, c}}", -1},
      {"LogRank", {C(110, "X"), C(120, "S"), C(130, "G"), P(1)}, "X S G", "{n, {a, b, c}}", -1},
      {"GWX", {C(110, "X"), C(120, "S"), C(121, "y"), C(130, "G"), P(1)}, "X S G", "{y, {a, b, c}}", -1},
      {"SVZ", {C(110, "X"), C(120, "S"), C(130, "G"), T(111, "36"), T(112, "6"), P(1)}, "X S G",
       "{n, {a, b, c}, 36, 6}", -1},
      {"StLogRank", {C(110, "X"), C(120, "S"), C(130, "G"), C(131, "T"), P(1)}, "X S G T",
       "{n, {a, b, c}, {n, y}}", -1},
      {"COX", {C(110, "X"), C(120, "S"), M(140, "Y"), M(160, "T"), P(1)}, "X S Y T", "n", -1},
      {"DX", {C(120, "S"), C(130, "T"), C(131, "y"), P(1)}, "S T", "{{n, y}, {n, y}, n, y}", -1},
      {"PD", {C(120, "S"), C(130, "T"), T(110, "0.1"), P(1)}, "S T", "{{n, y}, {n, y}, n, n, 0.1}", -1},
      {"DXN", {C(120, "S"), C(130, "X"), C(131, "<"), T(132, "12"), P(1)}, "S X", "{{n, y}, n, 4, 12}", -1},
      {"DXSS", {C(110, "S"), C(120, "T"), C(130, "U"), P(141), P(1)}, "S T U", "{{n, y}, {n, y}, {n, y}, n, n, n, 2}", -1},
      {"DXT", {T(100, "10"), T(110, "5"), T(120, "3"), T(130, "12"), P(1)}, "", "{10, 5, 3, 12}", -1},
      {"Odd", {Look([](HWND dlg) { EXPECT_EQ(ItemText(dlg, 200), "위험"); }), T(100, "4"), P(1)}, "", "{4, 0, 0, 0}", -1},
      {"PDT", {T(100, "10"), T(110, "5"), T(120, "3"), T(130, "12"), T(140, "0.2"), P(1)}, "", "{10, 5, 3, 12, 0.2}", -1},
      {"ROC", {M(130, "X"), M(130, "Z"), P(142), P(1)}, "X Z S", "{{n, y}, n, 2}", -1},
      {"ROC2", {C(111, "y"), P(1)}, "X Y S", "{{n, y}, y, 1}", -1},
      {"ROC3", {C(140, "T"), P(1)}, "X Y S T", "{{n, y}, n, {n, y}, n}", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Fixture();
    Script(c.steps);
    VAR_NUM = -1;
    const std::string got = Show(KVXASK(c.key));
    const std::string want = c.answer;
    if (!want.empty() && want.back() == '*') EXPECT_EQ(got.substr(0, want.size() - 1), want.substr(0, want.size() - 1));
    else EXPECT_EQ(got, want);
    EXPECT_EQ(Avar(), c.avar);
    EXPECT_EQ(VAR_NUM, c.varNum);
    EXPECT_EQ(reached_, steps_.size()) << "the dialog closed before the user was done";
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
}

// Values that hold blanks or commas, picked in the value combos, reach the procedure whole.
TEST_F(SelectDialogs, PickedValuesKeepTheirBlanks) {
  std::vector<std::vector<std::string>> r;
  for (int i = 0; i < 12; ++i)
    r.push_back({std::to_string(i + 1), std::to_string(i % 5), i % 3 ? "alive now" : "died", i % 2 ? "arm A" : "arm B",
                 i % 4 ? "ill, mild" : "well"});
  Table("T:N:4,X:N:4,S:C:10,G:C:6,D:C:10", r);
  const auto C = &DialogsFixture::Choose;
  const auto M = &DialogsFixture::Mark;
  const auto P = &DialogsFixture::Press;
  struct Case {
    const char* key;
    std::vector<DialogsFixture::Step> steps;
    const char* answer;
  } const cases[] = {
      {"KM", {C(110, "T"), C(120, "S"), C(121, "alive now"), P(1)}, "{0, alive now}"},
      {"Life", {C(110, "T"), C(120, "S"), C(121, "alive now"), P(132), C(130, "G"), P(1)},
       "{60, 12, alive now, {arm A, arm B}}"},
      {"LogRank", {C(110, "T"), C(120, "S"), C(121, "alive now"), C(130, "G"), P(1)}, "{alive now, {arm A, arm B}}"},
      {"COX", {C(110, "T"), C(120, "S"), C(121, "alive now"), M(140, "X"), M(160, "G"), P(1)}, "alive now"},
      {"DX", {C(120, "S"), C(121, "alive now"), C(130, "D"), C(131, "ill, mild"), P(1)},
       "{{alive now, died}, {ill, mild, well}, alive now, ill, mild}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Script(c.steps);
    EXPECT_EQ(Show(KVXASK(c.key)), c.answer);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(reached_, steps_.size());
  }
}

// OK refused: the message word for word, the dialog still up; the user mends the choice and OK passes, or
// gives up with Escape and the procedure gets nothing.
TEST_F(SelectDialogs, RefusedChoiceKeepsTheDialogOpen) {
  struct Case {
    const char* key;
    std::vector<DialogsFixture::Step> refused;  // up to the refused OK
    std::vector<DialogsFixture::Step> mend;     // then (empty: Escape)
    std::vector<std::string> boxes;
    const char* avar;
  };
  const auto C = &DialogsFixture::Choose;
  const auto M = &DialogsFixture::Mark;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  const std::string sv = " | Statistical Variables";
  const std::vector<Case> cases = {
      {"desc", {P(1)}, {}, {"No field selected" + sv}, ""},
      {"desc", {T(110, "X GONE"), P(1)}, {}, {"Field doesn't exist! | GONE"}, ""},
      {"desc", {P(113), M(120, "X"), M(120, "Y"), M(120, "Z"), M(120, "W"), P(1)}, {}, {"No field selected" + sv}, ""},
      {"grpdes", {M(120, "Y"), P(1)}, {C(130, "G"), P(1)}, {"Select fields first" + sv}, "Y"},
      {"Corr_P", {C(110, "X"), C(120, "X"), C(130, "Y"), P(1)}, {C(120, "Z"), P(1)},
       {"Select three different variables." + sv}, "X Z Y"},
      {"regr", {C(110, "X"), P(1)}, {C(120, "Y"), P(1)}, {"Select two variable field." + sv}, "X Y"},
      {"runs", {C(110, "G"), P(1)}, {C(110, "S"), P(1)}, {"The group numbers should be two." + sv}, "S"},
      {"TwoCN", {C(110, "X"), C(120, "G"), C(130, "a"), C(140, "a"), P(1)}, {C(140, "b"), P(1)},
       {"Select two different groups." + sv}, "X G"},
      {"Oneway2", {C(120, "G"), M(140, "a"), M(140, "b"), P(1)}, {}, {"Select 3 or more groups" + sv}, ""},
      {"Twoway2", {C(110, "X"), C(120, "G"), C(130, "G"), P(1)}, {C(130, "T"), P(1)},
       {"Select three different variables." + sv}, "X G T"},
      {"Cochran", {M(120, "S"), M(120, "T"), T(130, "y"), P(1)}, {M(120, "U"), P(1)},
       {"This test requires  3 or more character variables" + sv}, "S T U"},
      {"Cochran", {M(120, "S"), M(120, "T"), M(120, "U"), T(130, "x"), P(1)}, {},
       {"Group name is incorrect." + sv}, ""},
      {"ROC2", {C(130, "X"), P(1)}, {C(130, "Z"), P(1)}, {"Select tow different test variables." + sv}, "X Z S"},
      {"Life", {C(110, "X"), C(120, "S"), T(112, "60"), P(1)}, {T(112, "6"), P(1)}, {"Select variable fields right." + sv},
       "X S"},
      {"DX", {C(120, "G")}, {}, {"This test requires two groups. | Statistical Error"}, ""},
      {"SVZ", {C(110, "X"), C(120, "S"), C(130, "G"), T(112, "60"), P(1)}, {T(112, "6"), P(1)},
       {"Select variable fields right." + sv}, "X S G"},
      {"StLogRank", {C(110, "X"), C(120, "S"), C(130, "G"), P(1)}, {C(131, "T"), P(1)},
       {"Select variable fields right." + sv}, "X S G T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Fixture();
    std::vector<DialogsFixture::Step> steps = c.refused;
    steps.push_back(Look([](HWND dlg) { EXPECT_TRUE(win::IsWindowVisible(dlg)); }));
    if (c.mend.empty()) steps.push_back(Key(win::VK_ESCAPE));
    for (const auto& s : c.mend) steps.push_back(s);
    Script(steps);
    const kv::xbase::Value v = KVXASK(c.key);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Avar(), c.avar);
    if (std::string(c.avar).empty()) {
      EXPECT_TRUE(v.IsNil());
    }
    EXPECT_EQ(reached_, steps_.size());
  }
}

// The meter of a dialog moves while its check reads the table and is back at 0 after a refusal.
TEST_F(SelectDialogs, MeterFollowsTheCheckAndResetsOnRefusal) {
  const auto C = &DialogsFixture::Choose;
  const auto P = &DialogsFixture::Press;
  Fixture(300);
  std::vector<int> shown;
  HWND seen = HWND{};
  Script({C(110, "G"), Look([&](HWND dlg) { seen = dlg; }), P(1),
          Look([&](HWND dlg) { shown.push_back(static_cast<int>(win::SendDlgItemMessage(dlg, 10, win::PBM_GETPOS))); }),
          Key(win::VK_ESCAPE)});
  // "runs" needs two groups: G's three are read (the meter moving), then refused.
  EXPECT_TRUE(KVXASK("runs").IsNil());
  EXPECT_EQ(shown, std::vector<int>{0});
  EXPECT_TRUE(seen);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"The group numbers should be two. | Statistical Variables"});
  // The meter is told while the check runs: a check meter installed by the dialog receives the steps.
  std::vector<int> steps;
  {
    TCheckMeter spy([&](int p) { steps.push_back(p); });
    Script({C(110, "G"), P(1), Key(win::VK_ESCAPE)});
    KVXASK("runs");
  }
  EXPECT_TRUE(steps.empty()) << "the dialog's own meter took the check's steps";
  Boxes();
}

// Bad input leaves the table as it was: a name of no field, values with quotes and Korean text, an empty
// table. The record, the order and the files beside the table are unchanged.
TEST_F(SelectDialogs, BadInputLeavesTheTableAsItWas) {
  Fixture();
  kv::xbase::TWorkArea& area = *kv::xbase::WorkAreas().Current();
  area.GoTo(7);
  const auto files = [&] {
    std::vector<std::string> f;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) f.push_back(e.path().filename().string());
    std::sort(f.begin(), f.end());
    return f;
  };
  const auto before = files();
  struct Case {
    const char* key;
    std::vector<DialogsFixture::Step> steps;
    std::vector<std::string> boxes;
  };
  const auto C = &DialogsFixture::Choose;
  const auto M = &DialogsFixture::Mark;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  const std::vector<Case> cases = {
      // a field that is not (or no more) in the table, typed into the list's entry
      {"Oneway1", {T(110, "X Y GONE"), P(1), Key(win::VK_ESCAPE)}, {"Field doesn't exist! | GONE"}},
      // group values with quotes and Korean text are compared as they are
      {"Oneway2", {C(120, "H"), T(130, "o'k\" 가나 \"x"), P(1), Key(win::VK_ESCAPE)}, {"Group doesn't exist! | \"x"}},
      // the Korean value is one of the field's two groups: only the number of fields is refused
      {"Cochran", {M(120, "H"), T(130, "가나"), P(1), Key(win::VK_ESCAPE)},
       {"This test requires  3 or more character variables | Statistical Variables"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Script(c.steps);
    EXPECT_TRUE(KVXASK(c.key).IsNil());
    EXPECT_EQ(Avar(), "");
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(area.RecNo(), 7);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_EQ(files(), before);
  }
  // An empty table: no group to choose, the one-sample check refuses.
  Fixture(0);
  Script({C(110, "G"), P(1), Key(win::VK_ESCAPE)});
  EXPECT_TRUE(KVXASK("one x2").IsNil());
  EXPECT_EQ(Avar(), "");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Group numbers should be more than one. | Statistical Variables"});
}

// Too many factors for the fields named: the message, and the most the method can fit.
TEST_F(SelectDialogs, FactorNumberIsCappedByTheMethod) {
  struct Case {
    const char* method;
    const char* factors;
    const char* answer;
  };
  const auto C = &DialogsFixture::Choose;
  const auto M = &DialogsFixture::Mark;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  for (const Case& c : {Case{"Maximum Likelihood", "3", "{2, 1, 2}"}, Case{"Principal Component", "4", "{1, 1, 3}"},
                        Case{"Alpha", "2", "{6, 1, 2}"}}) {
    SCOPED_TRACE(c.method);
    Fixture();
    Script({M(120, "X"), M(120, "Y"), M(120, "Z"), M(120, "W"), C(130, c.method), P(152), T(153, c.factors), P(1)});
    EXPECT_EQ(Show(KVXASK("Factor")), c.answer);
    const bool capped = std::string(c.answer) != "{6, 1, 2}";
    EXPECT_EQ(Boxes(), capped ? std::vector<std::string>{"Select less factors. | Statistical Variables"}
                              : std::vector<std::string>{});
  }
}

// The number entries edit through their pictures: letters typed among the digits are refused (the field
// shows the digits alone) and the procedure gets the number typed, not the part before the first letter; a
// zero shows blank ("@Z").
TEST_F(SelectDialogs, NumberEntriesTakeOnlyWhatTheirPictureAllows) {
  const auto C = &DialogsFixture::Choose;
  const auto M = &DialogsFixture::Mark;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  const auto Shows = [](int id, const char* text) {
    return Look([=](HWND dlg) { EXPECT_EQ(kv::xbase::ALLTRIM(ItemText(dlg, id)), text) << "entry " << id; });
  };
  // The entry's background right of its text: the window colour, or the button face while disabled, as a
  // plain edit of the template paints it.
  const auto Pane = [](int id, int nSysColor) {
    return Look([=](HWND dlg) {
      const gdi::Image img = win::headless::WindowImage(win::GetDlgItem(dlg, id));
      ASSERT_GT(img.width, 0);
      EXPECT_EQ(img.At(img.width * 3 / 4, img.height / 2), gdi::ToPixel(gdi::GetSysColor(nSysColor))) << "entry " << id;
    });
  };
  struct Case {
    const char* key;
    std::vector<DialogsFixture::Step> steps;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {"Life", {Pane(111, gdi::COLOR_WINDOW), C(110, "X"), C(120, "S"), T(111, "60x5"), T(112, "6a.5"), Shows(111, "605"), P(1)}, "{605, 6.5, n}"},
      {"KM", {Shows(111, ""), C(110, "X"), C(120, "S"), T(111, "1o2"), Shows(111, "12"), P(1)}, "{12, n}"},
      {"SVZ", {C(110, "X"), C(120, "S"), C(130, "G"), T(111, "3b6"), T(112, "x6"), P(1)}, "{n, {a, b, c}, 36, 6}"},
      {"HClust", {M(120, "X"), M(120, "Y"), Shows(13, ""), Pane(13, gdi::COLOR_BTNFACE), P(12), Pane(13, gdi::COLOR_WINDOW),
                  T(13, "3k"), Shows(13, "3"), P(1)}, "{3, 3}"},
      {"KClust", {M(120, "X"), M(120, "Y"), T(130, "x3"), Shows(130, "3"), P(1)}, "{{}, 3}"},
      {"Factor", {M(120, "X"), M(120, "Y"), M(120, "Z"), M(120, "W"), P(152), T(153, "2f"), P(1)}, "{1, 1, 2}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Fixture();
    Script(c.steps);
    EXPECT_EQ(Show(KVXASK(c.key)), c.answer);
    EXPECT_EQ(reached_, steps_.size());
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
}

// The Mantel-Haenszel dialogs the stratified analysis asks: strata from fields, or typed tables added one by
// one (OK adds the table in the entries too, so two tables and OK at zeros give three).
// A double-click on a row picks the field that row shows, also after the field chosen in a combo has left
// the list below it (the list is filled anew then). The row is found by its place on the screen, the way a
// person aims, not by asking the list where its item is.
TEST_F(SelectDialogs, PickedRowIsTheFieldShownThereAfterTheComboDropsOne) {
  const auto C = &DialogsFixture::Choose;
  const auto P = &DialogsFixture::Press;
  const auto Row = [](int id, int row) -> Step {
    return [=](HWND dlg) {
      HWND l = win::GetDlgItem(dlg, id);
      EXPECT_EQ(win::SendMessage(l, win::LB_GETTOPINDEX), 0) << "list " << id << " refilled but scrolled";
      const int h = static_cast<int>(win::SendMessage(l, win::LB_GETITEMHEIGHT, 0));
      win::RECT rc;
      win::GetClientRect(l, rc);
      win::POINT p{(rc.left + rc.right) / 2, row * h + h / 2};
      win::ClientToScreen(l, p);
      win::headless::DoubleClick(p);
      return true;
    };
  };
  struct Case {
    const char* key;
    std::vector<Step> steps;
    const char* avar;
  } cases[] = {
      // numeric list without the dependent Y: X Z W
      {"mregr_dx", {C(110, "Y"), Row(130, 1), Row(130, 2), P(1)}, "Z W Y"},
      {"mregr", {C(110, "Y"), Row(130, 1), Row(130, 2), P(1)}, "Z W"},
      // and the group list without the status S: T U H G
      {"COX", {C(110, "Y"), C(120, "S"), Row(140, 1), Row(140, 2), Row(160, 0), Row(160, 3), P(1)}, "Y S Z W T G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Fixture();
    Script(c.steps);
    KVXASK(c.key);
    EXPECT_EQ(Avar(), c.avar);
    EXPECT_EQ(reached_, steps_.size());
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
}

TEST_F(SelectDialogs, MantelHaenszelDialogs) {
  const auto C = &DialogsFixture::Choose;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  Fixture();
  Script({C(110, "G"), C(120, "S"), C(130, "T"), C(131, "y"), P(1)});
  auto r = ASKWINDOW({"MH", "AskMH", "C", {"S", "T", "U", "H", "G"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->aVar, (std::vector<std::string>{"G", "S", "T"}));
  EXPECT_EQ(r->cAnswer, "n y");

  Script({T(100, "10"), T(110, "5"), T(120, "3"), T(130, "12"), P(1), Look([](HWND dlg) {
            EXPECT_EQ(ItemText(dlg, 100), "0");
          }),
          T(100, "8"), T(110, "4"), T(120, "6"), T(130, "9"), P(3), P(1)});
  r = ASKWINDOW({"MHT", "ASKMH2", "", {}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cAnswer, "10 5 3 12 8 4 6 9 0 0 0 0");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Multiple 2 x 2 tables are required. | Statistical Variables"});
  EXPECT_EQ(reached_, steps_.size());

  // From the keyboard alone: after Add the next table's first count is typed over the zero, not beside it.
  const auto keys = [](const std::string& s) {
    auto done = std::make_shared<bool>(false);
    return Step([=](HWND) {
      if (*done) return true;
      *done = true;
      win::headless::TypeChars(s);
      return false;
    });
  };
  const auto K = &DialogsFixture::Key;
  Script({keys("7"), K(win::VK_TAB), keys("3"), K(win::VK_TAB), keys("4"), K(win::VK_TAB), keys("4"), P(3),
          keys("7"), K(win::VK_TAB), keys("3"), K(win::VK_TAB), keys("4"), K(win::VK_TAB), keys("10"), P(1)});
  r = ASKWINDOW({"MHT", "ASKMH2", "", {}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->cAnswer, "7 3 4 4 7 3 4 10");
  EXPECT_EQ(reached_, steps_.size());
}

}  // namespace
}  // namespace kv::stats::dialogs::testing
