// The group replace of the database window: which records the narrowing condition reaches for each
// comparison and type (ranges typed as "10 20" or "10,20", numbers not in their own form refused, the
// missing-value code never met), the comparisons each type allows, the groups a field offers (4096 at
// most), and the replace itself with values holding quotes, Korean text and the missing-value code, its
// refusals and its order kept. Then the "FldChgFor" dialog played on a database window.
#include "data/ops/group_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "data/dbwindow.h"
#include "data/window_fields.h"
#include "tests/data/data_test_util.h"
#include "platform/win/controls.h"
#include "platform/xbase/settings.h"
#include "platform/win/headless.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "tests/data/dbwindow_script.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
namespace w = kv::win;
using x::Value;

namespace {

std::string KoText(const char* utf8) { return kv::common::CP949TEXT(utf8); }
std::string Day(const char* yyyymmdd) { return x::DTOC(x::STOD(yyyymmdd)); }

constexpr double kMis = -99;

struct TRow {
  int id;
  std::string name;
  double age;
  const char* day;
  bool ok;
};
// ID N(3), NAME C(10), AGE N(6,1), DAY D, OK L; the order on NAME.
const std::vector<TRow> kRows = {
    {1, "O'Brien", 10, "20240105", true},  {2, "", 20, "20240210", false},     {3, "kim", 10.5, "20240105", true},
    {4, "kim", kMis, "20240301", false},   {5, "park", 15, "", true},          {6, "\"q\" lee", 25, "20240210", false},
    {7, "", 0.5, "20240105", true},
};

void Fill(x::TWorkArea& wa, const std::vector<TRow>& rows) {
  for (const TRow& r : rows) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::Int(r.id));
    wa.FieldPutByName("NAME", Value::Char(r.name));
    wa.FieldPutByName("AGE", Value::Num(r.age, 1));
    wa.FieldPutByName("DAY", x::STOD(r.day));
    wa.FieldPutByName("OK", Value::Logical(r.ok));
  }
}

void Create(const std::string& path) {
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"ID", 'N', 3, 0}, {"NAME", 'C', 10, 0}, {"AGE", 'N', 6, 1},
                                               {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}},
              "DBFCDX");
}

class GroupReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    w::headless::Install();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    x::Settings().century = true;  // as korvex sets it at start-up
    const std::string path = dir / "G.DBF";
    Create(path);
    areas.Use(path, "G", true, false, false, "DBFCDX");
    Fill(Area(), kRows);
    Fill(Area(), {{8, KoText("한글"), 30, "20240301", false}});
    x::TIndexCreate spec;
    spec.bag = dir / "G.CDX";
    spec.tag = "NAME";
    spec.key = "NAME";
    x::OrdCreate(Area(), spec);
  }
  void TearDown() override {
    areas.CloseAll();
    x::Settings().century = false;
    kv::common::NOW_LANG = 1;
  }
  x::TWorkArea& Area() { return *areas.Current(); }
  x::FieldInfo Field(const char* name) { return Area().FieldInfoAt(Area().FieldPos(name)); }
  // The IDs of the records meeting a condition, in natural order.
  std::string Meeting(const std::string& cond) {
    x::TWorkArea& wa = Area();
    const x::TExpr e = wa.Compile(cond, false);
    const int keep = x::OrdNumber(wa);
    x::OrdSetFocus(wa, 0);
    std::string out;
    for (wa.GoTop(); !wa.Eof(); wa.Skip())
      if (e.Eval().Bool()) out += (out.empty() ? "" : ",") + x::ALLTRIM(x::STR(wa.FieldGetByName("ID")));
    x::OrdSetFocus(wa, keep);
    return out;
  }
  // "id:field" for every record, natural order.
  std::string Column(const char* field) {
    x::TWorkArea& wa = Area();
    const int keep = x::OrdNumber(wa);
    x::OrdSetFocus(wa, 0);
    std::string out;
    for (wa.GoTop(); !wa.Eof(); wa.Skip()) {
      const Value v = wa.FieldGetByName(field);
      out += (out.empty() ? "" : ",") + x::ALLTRIM(x::STR(wa.FieldGetByName("ID"))) + ":" +
             (v.IsNum() ? x::ALLTRIM(x::STR(v)) : v.IsDate() ? x::ALLTRIM(x::DTOS(v)) : v.IsLogical() ? (v.Bool() ? "T" : "F") : x::ALLTRIM(v.Str()));
    }
    x::OrdSetFocus(wa, keep);
    return out;
  }
  kvdata::TempDir dir;
  x::TWorkAreas areas;
};

// Which records the narrowing condition reaches; "refused" when the value is not taken.
TEST_F(GroupReplace, TheConditionOnAnotherFieldReachesTheRecordsItsComparisonNames) {
  struct Case {
    const char* field;
    const char* op;
    std::string value;
    const char* want;
  } cases[] = {
      // Numbers: the missing-value code (record 4) is never met; an empty value is 0.
      {"AGE", "()", "10 20", "1,2,3,5"},
      {"AGE", "()", "10,20", "1,2,3,5"},
      {"AGE", "()", "10.5 20", "2,3,5"},
      {"AGE", "()", "10.50 20", "refused"},  // not the text of its own number
      {"AGE", "()", "10", "1"},
      {"AGE", "()", "10 20 30", "refused"},
      {"AGE", "()", "x", "refused"},
      {"AGE", "!()", "10 20", "6,7,8"},
      {"AGE", "!()", "10", "2,3,5,6,7,8"},
      {"AGE", "< ", "", ""},                 // "0" is taken: nothing lies below it but the code
      {"AGE", "<=", "0.5", "7"},
      {"AGE", ">=", "-99", "1,2,3,5,6,7,8"},
      {"AGE", "<>", "10", "2,3,5,6,7,8"},
      {"AGE", "= ", "010", "refused"},
      // Characters: quotes are taken out of the typed value, so they can not end the literal.
      {"NAME", "()", "Bri", "1"},
      {"NAME", "()", "O'Bri", ""},           // "OBri" is in no name
      {"NAME", "()", "Bri                 ", "1"},  // the entry's padding is no part of the value
      {"NAME", "!()", "k", "1,2,6,7,8"},
      {"NAME", "!$", "k", "1,2,6,7,8"},
      {"NAME", "$ ", "kim        and more", "3,4"},
      {"NAME", "==", "kim", "3,4"},
      {"NAME", "==", "ki", ""},
      {"NAME", "= ", "ki", "3,4"},
      {"NAME", "> ", "park", "8"},
      {"NAME", "==", KoText("한글"), "8"},
      {"NAME", "()", "') .OR. .T. .OR. ('", ""},
      // Dates and logicals.
      {"DAY", "==", Day("20240105"), "1,3,7"},
      {"DAY", "> ", Day("20240210"), "4,8"},
      {"OK", "==", ".T.", "1,3,5,7"},
      {"OK", "<>", "T", "2,4,6,8"},
  };
  for (const Case& c : cases) {
    const std::string cond = ops::XTOFOR1(Field(c.field), c.op, c.value, kMis);
    SCOPED_TRACE(std::string(c.field) + " '" + c.op + "' " + c.value + " -> " + cond);
    if (std::string(c.want) == "refused") {
      EXPECT_EQ(cond, " ");
      continue;
    }
    EXPECT_EQ(Meeting(cond), c.want);
  }
  // The entry's first value (the field's empty value) is always taken as it stands.
  for (const char* f : {"AGE", "NAME", "DAY", "OK"}) EXPECT_NE(ops::XTOFOR1(Field(f), "==", ops::EMPTYTEXT(Field(f)), kMis), " ") << f;
}

TEST_F(GroupReplace, EachTypeTakesOnlyTheComparisonsThatMeanSomethingForIt) {
  const std::string refused[] = {"N:$ ", "N:!$", "D:$ ", "D:()", "D:!$", "L:< ", "L:> ", "L:<=", "L:>=",
                                 "L:()", "L:!()", "L:$ ", "L:!$"};
  for (const char type : {'C', 'N', 'D', 'L'}) {
    for (const std::string& op : ops::GROUPCOMPARISONS()) {
      const std::string key = std::string(1, type) + ":" + op;
      const bool no = std::find(std::begin(refused), std::end(refused), key) != std::end(refused);
      EXPECT_EQ(ops::CHECKCOMP(type, op), !no) << key;
    }
  }
}

TEST_F(GroupReplace, TheGroupsAreTheFieldsValuesInIndexOrderAndAtMost4096) {
  using S = ops::TGroupValues::Status;
  const auto values = [&](const char* f) { return ops::GROUPVALUES(Area(), Area().FieldPos(f)).aValues; };
  const std::string blank(10, ' ');
  EXPECT_EQ(values("NAME"), (std::vector<std::string>{blank, "\"q\" lee   ", "O'Brien   ", "kim       ", "park      ",
                                                      KoText("한글") + "      "}));
  EXPECT_EQ(values("AGE"), (std::vector<std::string>{"-99.0", "0.5", "10.0", "10.5", "15.0", "20.0", "25.0", "30.0"}));
  EXPECT_EQ(values("DAY").front(), x::DTOC(x::STOD(""))) << "the empty date first";
  EXPECT_EQ(values("OK"), (std::vector<std::string>{".F.", ".T."}));
  // Every group's condition reaches exactly its records, whatever the value holds.
  for (const char* f : {"NAME", "AGE", "DAY", "OK"}) {
    std::size_t reached = 0;
    for (const std::string& v : values(f)) {
      const std::string ids = Meeting(ops::XTOFOR(Field(f), v));
      EXPECT_FALSE(ids.empty()) << f << " " << v;
      reached += std::count(ids.begin(), ids.end(), ',') + 1;
    }
    EXPECT_EQ(reached, 8u) << f;
  }
  // 4096 groups are offered, one more is too many; an empty table has none.
  x::TWorkArea& wa = Area();
  for (int i = 9; i <= 4096; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::Int(i % 1000));
  }
  for (int i = 9; i <= 4096; ++i) {
    wa.GoTo(i);
    wa.FieldPutByName("AGE", Value::Num(1000 + i, 1));
  }
  EXPECT_EQ(ops::GROUPVALUES(wa, wa.FieldPos("AGE")).aValues.size(), 4096u);
  wa.AppendBlank();
  wa.FieldPutByName("AGE", Value::Num(9999, 1));
  EXPECT_EQ(ops::GROUPVALUES(wa, wa.FieldPos("AGE")).status, S::TooMany);
  areas.CloseAll();
  Create(dir / "E.DBF");
  areas.Use(dir / "E.DBF", "E", true, false, false, "DBFCDX");
  EXPECT_EQ(ops::GROUPVALUES(Area(), 2).status, S::None);
}

TEST_F(GroupReplace, TheNewValueReachesTheGroupAndOnlyIt) {
  struct Case {
    const char* field;  // the group's field, its group value as shown, the new value typed
    std::string group;
    std::string typed;
    std::string want;  // the field afterwards
  } cases[] = {
      {"NAME", "O'Brien   ", "O'Neil \"x\"", "1:O'Neil \"x\",2:,3:kim,4:kim,5:park,6:\"q\" lee,7:,8:" + KoText("한글")},
      {"NAME", KoText("한글") + "      ", KoText("새값"), "1:O'Brien,2:,3:kim,4:kim,5:park,6:\"q\" lee,7:,8:" + KoText("새값")},
      {"NAME", std::string(10, ' '), "none", "1:O'Brien,2:none,3:kim,4:kim,5:park,6:\"q\" lee,7:none,8:" + KoText("한글")},
      {"AGE", "10.0", "11", "1:11.0,2:20.0,3:10.5,4:-99.0,5:15.0,6:25.0,7:0.5,8:30.0"},
      {"AGE", "-99.0", "0", "1:10.0,2:20.0,3:10.5,4:0.0,5:15.0,6:25.0,7:0.5,8:30.0"},
      {"OK", ".T.", "F", "1:F,2:F,3:F,4:F,5:F,6:F,7:F,8:F"},
      {"DAY", Day("20240105"), Day("20251231"), "1:20251231,2:20240210,3:20251231,4:20240301,5:,6:20240210,7:20251231,8:20240301"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " [" + c.group + "] := " + c.typed);
    TearDown();
    SetUp();
    const ops::TBulkResult r = ops::GROUPREPLACE(Area(), Area().FieldPos(c.field), c.typed, ops::XTOFOR(Field(c.field), c.group));
    ASSERT_TRUE(r.Ok()) << r.cMsg;
    EXPECT_EQ(Column(c.field), c.want);
  }
  // Narrowed: the kims whose AGE is not the missing-value code; the order on NAME follows.
  const std::string cond = ops::XTOFOR(Field("NAME"), "kim       ") + " .AND. " + ops::XTOFOR1(Field("AGE"), "> ", "", kMis);
  ASSERT_TRUE(ops::GROUPREPLACE(Area(), Area().FieldPos("NAME"), "aa", cond).Ok());
  EXPECT_EQ(Column("NAME"), "1:O'Brien,2:,3:aa,4:kim,5:park,6:\"q\" lee,7:,8:" + KoText("한글"));
  x::OrdSetFocus(Area(), 1);
  Area().GoTop();
  Area().Skip(2);
  EXPECT_EQ(x::ALLTRIM(Area().FieldGetByName("NAME").Str()), "\"q\" lee") << "blank, blank, then the quote";
  EXPECT_EQ(x::OrdKeyCount(Area()), 8);
}

TEST_F(GroupReplace, AValueOfAnotherTypeOrNoDateIsRefusedAndChangesNothing) {
  struct Case {
    const char* field;
    const char* typed;
    const char* message;
  } cases[] = {
      {"AGE", "abc", "abc\r\nNot a valid expression"},
      {"AGE", "'x'", "Incorrect expresion, DATA are not of the same type"},
      {"OK", "maybe", ".maybe.\r\nNot a valid expression"},
      {"DAY", "45/45/2024", "Incorrect expresion, DATA are not of the same type"},
      {"AGE", "", "Empty fields not allowed, if you want to put an empty String write just \" \""},
  };
  const std::string before = Column("AGE") + Column("OK") + Column("DAY");
  for (const Case& c : cases) {
    const int pos = Area().FieldPos(c.field);
    const ops::TBulkResult r = ops::GROUPREPLACE(Area(), pos, c.typed, c.field + std::string(" <> ") + c.field);
    EXPECT_EQ(r.status, ops::TBulkStatus::Refused) << c.field << " " << c.typed;
    EXPECT_EQ(r.cMsg, c.message);
    EXPECT_EQ(r.nFocus, 102);
  }
  EXPECT_EQ(ops::GROUPREPLACE(Area(), Area().FieldPos("NOTE"), "x", "ID > 0").cMsg, "Not available type to replace.");
  EXPECT_EQ(ops::GROUPREPLACE(Area(), Area().FieldPos("AGE"), "1", " ").status, ops::TBulkStatus::Refused)
      << "no condition would replace every record";
  EXPECT_EQ(Column("AGE") + Column("OK") + Column("DAY"), before);
}

// A text longer than the field is refused with the data-width error, as a typed one is, and nothing is
// written: not cut to the field's bytes (부산광역시청 into C(10) would lose 청), and never cut inside a Korean
// character (X부산광역시 cut to 10 bytes ends in the first byte of 시). Replace For refuses it the same way,
// in both of its ways through the table (straight through, and values taken first under a WHILE).
TEST_F(GroupReplace, ATextLongerThanTheFieldIsRefusedAndChangesNothing) {
  const std::string before = Column("NAME");
  for (const std::string& typed : {KoText("부산광역시청 "), "X" + KoText("부산광역시"), std::string("ABCDEFGHIJK")}) {
    SCOPED_TRACE(typed);
    const ops::TBulkResult r = ops::GROUPREPLACE(Area(), Area().FieldPos("NAME"), typed, "ID > 0");
    EXPECT_EQ(r.status, ops::TBulkStatus::Failed);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->genCode, x::EG_DATAWIDTH);
    EXPECT_EQ(r.error->description, "Data width error: NAME");
    EXPECT_EQ(Column("NAME"), before);
  }
  const std::string tooLong = "'X" + KoText("부산광역시") + "'";
  for (const std::string& cWhile : {std::string(), std::string("ID > 0")}) {
    const ops::TBulkResult r = ops::ReplaceFor(Area(), "NAME", tooLong, ops::BulkScope(1, 0, "ID > 1", cWhile));
    EXPECT_EQ(r.status, ops::TBulkStatus::Failed) << "WHILE " << cWhile;
    EXPECT_EQ(Column("NAME"), before);
  }
  // Ten bytes with trailing blanks beyond them fit: only the blanks go.
  ASSERT_TRUE(ops::GROUPREPLACE(Area(), Area().FieldPos("NAME"), KoText("부산광역시") + "   ", "ID == 1").Ok());
  EXPECT_EQ(Column("NAME").substr(0, 12), "1:" + KoText("부산광역시"));
}

// A text cut to its field by the table layer ends on a whole character: a Korean one that would not fit
// whole is left out.
TEST_F(GroupReplace, NoCutStoresHalfAKoreanCharacter) {
  Area().GoTo(1);
  Area().FieldPutByName("NAME", Value::Char("X" + KoText("부산광역시")));
  EXPECT_EQ(Area().FieldGetByName("NAME").Str(), "X" + KoText("부산광역") + " ");
}

// --- the dialog on a database window ----------------------------------------------------------------------

class GroupReplaceWindow : public kvdlg::DbWindowScript {
 protected:
  void SetUp() override {
    DbWindowScript::SetUp();
    kv::common::SYS_MIS = kMis;
    path = dir / "G.DBF";
    Create(path);
    x::TWorkAreas areas;
    areas.Use(path, "MK", true, false, false, "DBFCDX");
    Fill(*areas.Current(), kRows);
    areas.CloseAll();
  }
  void TearDown() override {
    kv::common::SYS_MIS = 0;
    DbWindowScript::TearDown();
  }
  // The column of a field in the window's grid.
  int ColumnOf(kv::data::TDBFOpen& o, const std::string& field) {
    for (int c = 1; c <= 12; ++c)
      if (kv::data::BRWFLD(o, c) == field) return c;
    return 0;
  }
  std::string Ages() {
    x::TWorkAreas areas;
    areas.Use(path, "RB", true, true, false, "DBFCDX");
    std::string out;
    for (x::TWorkArea& wa = *areas.Current(); !wa.Eof(); wa.Skip())
      out += (out.empty() ? "" : ",") + x::ALLTRIM(x::STR(wa.FieldGetByName("AGE")));
    return out;
  }
  std::string path;
};

TEST_F(GroupReplaceWindow, TheGroupOfTheColumnGetsTheNewValueWhereTheConditionHolds) {
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const int age = ColumnOf(*o, "AGE");
  ASSERT_GT(age, 0);
  // Group 10.0 of AGE (the groups: -99.0 0.5 10.0 ...) set to 12 where NAME contains "Bri": only record 1;
  // first the logical field with "()" is refused on leaving the comparison, then "<>" on a range refused.
  const int okField = 4, nameField = 1;  // in the condition fields: ID NAME AGE DAY OK
  Script({Look([&](w::HWND d) {
            EXPECT_EQ(Text(d, 110), "AGE");
            EXPECT_EQ(w::SendMessage(w::GetDlgItem(d, 104), w::BM_GETCHECK), static_cast<w::LRESULT>(w::BST_CHECKED));
            EXPECT_FALSE(w::IsWindowEnabled(w::GetDlgItem(d, 105))) << "the condition waits for its choice";
          }),
          Pick(101, 2), Type(102, "12"), Press(103),
          Look([](w::HWND d) { EXPECT_TRUE(w::IsWindowEnabled(w::GetDlgItem(d, 107))); }),
          Pick(105, okField), Pick(106, 7),
          [](w::HWND d) {
            w::SendMessage(d, w::WM_COMMAND, static_cast<w::WPARAM>(106 | (w::CBN_KILLFOCUS << 16)),
                           w::ToLParam(w::GetDlgItem(d, 106)));
            return true;
          },
          Pick(105, 2), Pick(106, 2), Type(107, "1 2"), Press(1),
          Pick(105, nameField), Pick(106, 7), Type(107, "Bri"), Press(1)});
  EXPECT_EQ(kv::data::CHANGEFLD(*o, age), "");
  EXPECT_TRUE(Done());
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Invalid comparison for selected data type.", "Invalid data type."}));
  Close(o);
  EXPECT_EQ(Ages(), "12.0,20.0,10.5,-99.0,15.0,25.0,0.5");
}

// The new value and the condition's value are entered by a click and typed over: each selects what it holds
// as it is entered (the new value of a number field starts as 0, so typing 12 after it gave 012).
TEST_F(GroupReplaceWindow, TheValuesTakeWhatIsTypedAfterAClick) {
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const std::string before = Ages();
  std::vector<std::string> seen;
  Script({Look([&](w::HWND d) { seen.push_back(Text(d, 102)); }), ClickType(102, "12"),
          Look([&](w::HWND d) { seen.push_back(Text(d, 102)); }), Press(103),
          Look([&](w::HWND d) { seen.push_back(x::TRIM(Text(d, 107))); }), ClickType(107, "Bri"),
          Look([&](w::HWND d) { seen.push_back(Text(d, 107)); }), Press(2)});
  EXPECT_EQ(kv::data::CHANGEFLD(*o, ColumnOf(*o, "AGE")), "");
  EXPECT_TRUE(Done());
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "12", "0", "Bri"}));
  Close(o);
  EXPECT_EQ(Ages(), before) << "cancelled: nothing replaced";
}

// A condition's value that is refused takes the focus back with what it holds selected, so that the value typed
// next replaces the refused one instead of joining it.
TEST_F(GroupReplaceWindow, ARefusedValueIsTypedOver) {
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const std::string before = Ages();
  std::string seen;
  // "<>" on AGE with "1 2" is no value of a number: refused, the focus back in the condition's value.
  Script({Pick(101, 2), Type(102, "12"), Press(103), Pick(105, 2), Pick(106, 2), Type(107, "1 2"), Press(1),
          TypeOn("15"), Look([&](w::HWND d) { seen = Text(d, 107); }), Press(2)});
  EXPECT_EQ(kv::data::CHANGEFLD(*o, ColumnOf(*o, "AGE")), "");
  EXPECT_TRUE(Done());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid data type."});
  EXPECT_EQ(seen, "15");
  Close(o);
  EXPECT_EQ(Ages(), before);
}

// A date field's new value is entered in the date's mask from the start: the digits typed go into it, the
// caret after the last one, and Backspace takes the last digit back (the entry started empty and took the text
// as typed, so 19900101 was no date).
TEST_F(GroupReplaceWindow, ADatesNewValueIsTypedIntoTheDateMask) {
  const x::ScopedSettings keep;  // dates in the form korvex starts with
  x::SetDateFormat("YYYY-MM-DD");
  x::Settings().century = true;
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const std::string mask = x::DTOC(Value::Date(0));
  ASSERT_EQ(mask, "    -  -  ");
  std::vector<std::string> seen;
  auto look = [&](int id) { return Look([&seen, id](w::HWND d) { seen.push_back(Text(d, id)); }); };
  Script({look(102), Pick(101, 1), look(101), ClickType(102, "1990"), look(102), Key(w::VK_BACK), look(102),
          TypeOn("00101"), look(102), Press(1)});
  EXPECT_EQ(kv::data::CHANGEFLD(*o, ColumnOf(*o, "DAY")), "");
  EXPECT_TRUE(Done());
  EXPECT_EQ(seen, (std::vector<std::string>{mask, "2024-01-05", "1990-  -  ", "199 -  -  ", "1990-01-01"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  Close(o);
  x::TWorkAreas areas;
  areas.Use(path, "RB", true, true, false, "DBFCDX");
  std::string days;
  for (x::TWorkArea& wa = *areas.Current(); !wa.Eof(); wa.Skip()) days += x::DTOS(wa.FieldGetByName("DAY")) + ",";
  EXPECT_EQ(days, "19900101,20240210,19900101,20240301,        ,20240210,19900101,");
}

// A date condition's value is typed into the date's mask as the new value is (it took the digits as typed,
// so 20240105 was no date and the condition was refused).
TEST_F(GroupReplaceWindow, ADateConditionsValueIsTypedIntoTheDateMask) {
  const x::ScopedSettings keep;
  x::SetDateFormat("YYYY-MM-DD");
  x::Settings().century = true;
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const int dayField = 3;  // in the condition fields: ID NAME AGE DAY OK
  std::vector<std::string> seen;
  auto look = [&](int id) { return Look([&seen, id](w::HWND d) { seen.push_back(Text(d, id)); }); };
  // Group 10.0 of AGE set to 12 where DAY == 2024-01-05: record 1 alone (record 3 is 10.5, record 7 0.5).
  Script({Pick(101, 2), Type(102, "12"), Press(103), Pick(105, dayField), Pick(106, 0), ClickType(107, "2024"), look(107),
          TypeOn("0105"), look(107), Press(1)});
  EXPECT_EQ(kv::data::CHANGEFLD(*o, ColumnOf(*o, "AGE")), "");
  EXPECT_TRUE(Done());
  EXPECT_EQ(seen, (std::vector<std::string>{"2024-  -  ", "2024-01-05"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  Close(o);
  EXPECT_EQ(Ages(), "12.0,20.0,10.5,-99.0,15.0,25.0,0.5");
}

// A new value with more decimals than the field widens it: the window is made again on the rebuilt table and
// shows the order that was open, not the records in their natural order.
TEST_F(GroupReplaceWindow, AWideningReplaceReopensTheTableWithTheOrderThatWasOpen) {
  {
    x::TWorkAreas areas;
    areas.Use(path, "IX", true, false, false, "DBFCDX");
    x::TIndexCreate spec;
    spec.bag = dir / "G.CDX";
    spec.tag = "NAME";
    spec.key = "NAME";
    x::OrdCreate(*areas.Current(), spec);
    areas.CloseAll();
  }
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  ASSERT_NE(wa, nullptr);
  x::OrdSetFocus(*wa, "NAME");
  o->lIsIndexed = true;
  o->cIdxFile = dir / "G.CDX";
  const int age = ColumnOf(*o, "AGE");
  Script({Pick(101, 2), Type(102, "12.345"), Press(1)});  // group 10.0 of AGE
  const std::string reopen = kv::data::CHANGEFLD(*o, age);
  ASSERT_EQ(reopen, path) << "the field was not widened";
  w::headless::RunUntilIdle();
  auto again = Window(reopen);
  ASSERT_TRUE(again && again->oDbfWnd);
  x::TWorkArea* wa2 = x::WorkAreas().ByAlias(again->cAlias);
  ASSERT_NE(wa2, nullptr);
  EXPECT_EQ(x::OrdName(*wa2), "NAME");
  EXPECT_TRUE(again->lIsIndexed);
  EXPECT_EQ(wa2->FieldInfoAt(wa2->FieldPos("AGE")).dec, 3);
  Close(again);
}

// The dialog opened and cancelled leaves the table as the window held it (shared), so another user opens it;
// with that user browsing, the replace runs under the file lock and the other user reads the new values.
TEST_F(GroupReplaceWindow, AnotherUserBrowsingKeepsTheTableAndReadsTheReplace) {
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const int age = ColumnOf(*o, "AGE");
  ASSERT_GT(age, 0);
  Script({Press(2)});
  EXPECT_EQ(kv::data::CHANGEFLD(*o, age), "");
  EXPECT_TRUE(Done());
  EXPECT_FALSE(o->lExclusive) << "a cancelled dialog leaves the table shared";
  x::TWorkAreas other;
  ASSERT_NO_THROW(other.Use(path, "OTHER", true, true, false, "DBFCDX")) << "another user opens the table";
  std::string expected = Ages();
  expected.replace(expected.find("10.0"), 4, "12.0");
  Script({Pick(101, 2), Type(102, "12"), Press(1)});
  EXPECT_EQ(kv::data::CHANGEFLD(*o, age), "");
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(o->lExclusive);
  std::string theirs;
  x::TWorkArea& wa = *other.Current();
  for (wa.GoTop(); !wa.Eof(); wa.Skip())
    theirs += (theirs.empty() ? "" : ",") + x::ALLTRIM(x::STR(wa.FieldGetByName("AGE")));
  EXPECT_EQ(theirs, expected);
  other.CloseAll();
  Close(o);
}

TEST_F(GroupReplaceWindow, AMemoFieldAndAnEmptyTableAreToldAndNothingOpens) {
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  EXPECT_EQ(kv::data::CHANGEFLD(*o, ColumnOf(*o, "NOTE")), "");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Not available type to replace."});
  Close(o);
  x::WorkAreas().CloseAll();
  Create(dir / "E.DBF");
  auto e = Window(dir / "E.DBF");
  ASSERT_TRUE(e && e->oDbfWnd);
  EXPECT_EQ(kv::data::CHANGEFLD(*e, ColumnOf(*e, "NAME")), "");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"No group to replace."});
  Close(e);
}

}  // namespace
