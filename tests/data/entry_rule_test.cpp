// What a user types into an entry of the program's dialogs replaces what the entry showed, whether the
// entry was entered by a click or by Tab; a click into the entry that already has the focus places the
// caret, so that a preset can still be mended in place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/dbwindow.h"
#include "data/field_menu.h"
#include "data/index_builder.h"
#include "data/query_dialogs.h"
#include "data/window_fields.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "tests/data/dbwindow_script.h"

namespace {

namespace x = kv::xbase;
namespace w = kv::win;
using kvdlg::DbWindowScript;

class EntryRule : public DbWindowScript {
 protected:
  // A table of AMOUNT N(7,0), NAME C(10) with three records.
  std::shared_ptr<kv::data::TDBFOpen> Table() {
    const std::string path = dir / "ENTRY.DBF";
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"AMOUNT", 'N', 7, 0}, {"NAME", 'C', 10, 0}}, "DBFCDX");
    {
      x::TWorkAreas areas;
      areas.Use(path, "MK", false, false, false, "DBFCDX");
      for (int i = 1; i <= 3; ++i) {
        areas.Current()->AppendBlank();
        areas.Current()->FieldPutByName("AMOUNT", x::Value::Int(i * 100));
      }
      areas.CloseAll();
    }
    auto o = Window(path);
    x::WorkAreas().ByAlias(o->cAlias)->GoTo(1);
    return o;
  }
  // Tab from the control before the entry (the dialog takes the key), then keys typed.
  static std::vector<Step> TabType(int id, const std::string& ascii) {
    return {[=](w::HWND d) {
              w::SetFocus(w::GetNextDlgTabItem(d, w::GetDlgItem(d, id), true));
              w::headless::PressKey(w::VK_TAB);
              return true;
            },
            [=](w::HWND d) {
              EXPECT_EQ(w::GetFocus(), w::GetDlgItem(d, id)) << "Tab reaches the entry";
              w::headless::TypeText(ascii);
              return true;
            }};
  }
};

TEST_F(EntryRule, WhatIsTypedIntoAnEnteredEntryReplacesItsPreset) {
  auto o = Table();
  ASSERT_TRUE(o && o->oDbfWnd);
  struct Case {
    const char* dialog;
    std::function<void(kv::data::TDBFOpen&)> open;
    int entry;
    std::string preset;
  } cases[] = {
      {"Field > Field Length: Length", [](kv::data::TDBFOpen& d) { kv::data::_FIELDLEN(d); }, 130, "7"},
      {"Field > Field Length: Decimals", [](kv::data::TDBFOpen& d) { kv::data::_FIELDLEN(d); }, 140, "0"},
      {"Field > New Field: Length", [](kv::data::TDBFOpen& d) { kv::data::FIELDNEW(d); }, 130, "10"},
      {"Clipboard Copy: first record", [](kv::data::TDBFOpen& d) { kv::data::CLIPCOPY(d); }, 102, "1"},
      {"Clipboard Copy: last record", [](kv::data::TDBFOpen& d) { kv::data::CLIPCOPY(d); }, 104, "3"},
      {"Group replace: new value", [](kv::data::TDBFOpen& d) { kv::data::CHANGEFLD(d, 1); }, 102, "0"},
      {"Query: number", [](kv::data::TDBFOpen& d) { kv::data::DBQUERY(d); }, 104, "0"},
      {"New Index: file name", [](kv::data::TDBFOpen& d) { kv::data::BUILDINDEX(d); }, 102, "ENTRY.NTX"},
  };
  for (const auto& c : cases) {
    for (const bool byTab : {false, true}) {
      SCOPED_TRACE(std::string(c.dialog) + (byTab ? ", by Tab" : ", by a click"));
      std::string before, after, mended;
      std::vector<Step> steps = {Look([&](w::HWND d) { before = Text(d, c.entry); })};
      for (const Step& s : byTab ? TabType(c.entry, "9") : std::vector<Step>{ClickType(c.entry, "9")}) steps.push_back(s);
      for (const Step& s : std::vector<Step>{
              Look([&](w::HWND d) { after = Text(d, c.entry); }),
              // A second click, the entry holding the focus, places the caret: the next key joins the text.
              [&](w::HWND d) {
                w::headless::ClickWindow(w::GetDlgItem(d, c.entry), {60, 3});
                w::headless::TypeText("1");
                return true;
              },
              Look([&](w::HWND d) { mended = Text(d, c.entry); }),
              Key(w::VK_ESCAPE)})
        steps.push_back(s);
      Script(steps);
      c.open(*o);
      EXPECT_TRUE(Done());
      EXPECT_EQ(x::ALLTRIM(before), c.preset);
      EXPECT_EQ(after, "9");
      EXPECT_EQ(mended, "91");
    }
  }
  Close(o);
}

// A multi-line entry (the query's condition, built up by clicks on fields and operators) is mended where the
// user points: a click into it places the caret and keeps the text, while Tab selects it whole as it does
// every entry.
TEST_F(EntryRule, AMultiLineEntryClickedKeepsItsTextAndTakesTheKeyAtTheCaret) {
  auto o = Table();
  ASSERT_TRUE(o && o->oDbfWnd);
  const int condition = 118, number = 104;
  for (const bool byTab : {false, true}) {
    SCOPED_TRACE(byTab ? "by Tab" : "by a click");
    std::string after;
    std::vector<Step> steps = {Type(condition, "AMOUNT > 1"),
                               [&](w::HWND d) {  // the focus elsewhere, the condition's text kept
                                 w::SetFocus(w::GetDlgItem(d, number));
                                 return true;
                               }};
    for (const Step& s : byTab ? TabType(condition, "9") : std::vector<Step>{ClickType(condition, "9")}) steps.push_back(s);
    steps.push_back(Look([&](w::HWND d) { after = Text(d, condition); }));
    steps.push_back(Key(w::VK_ESCAPE));
    Script(steps);
    kv::data::DBQUERY(*o);
    EXPECT_TRUE(Done());
    EXPECT_EQ(after, byTab ? "9" : "9AMOUNT > 1");
  }
  Close(o);
}

}  // namespace
