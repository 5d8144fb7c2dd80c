// The query builder's work without windows: the expression check and its messages, the clauses written
// from field, comparison and value (each compiled and run as a filter on a small table), their undo, the
// query files (save, duplicates, load, delete, files that are no query files), and the field summary's
// figures against R.
#include "data/query.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "data/ops/tableops.h"
#include "query_fixture.h"
#include "data_test_util.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace x = kv::xbase;
namespace w = kv::win;
using namespace kv::data;
using kvdata::TempDir;
using x::Value;

namespace {

// Adds a table builder to the shared fixture, so each test that calls People gets the same five
// records, freshly written into its own scratch folder.
class Query : public kvdata::QueryFixture {
 protected:
  // NAME C10, AGE N3, BORN D, OK L, NOTE M: five records, the table's area selected.
  x::TWorkArea& People() {
    // The table sits in the fixture's scratch folder, and later tests compare file bytes and names
    // in that folder.
    const std::string path = dir / "PEOPLE.DBF";
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"BORN", 'D', 8, 0},
                                                 {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}},
                "DBFCDX");
    // The area opened here is the current one afterwards, and the tests rely on it:
    // CHECKEXPRESSION without an area and the selection check in the query-file test both use it.
    x::WorkAreas().Use(path, "PEOPLE", true, false, false, "DBFCDX");
    x::TWorkArea& wa = *x::WorkAreas().Current();
    // The rows are chosen for edge cases: a name holding double quotes, an empty name for empty(),
    // two names containing "Al", and five distinct ages, so AGE >= 30 lets through exactly 30, 50
    // and 40.
    const struct {
      const char* name;
      int age, y, m, d;
      bool ok;
    } rows[] = {{"Al", 10, 2001, 5, 3, true},
                {"Dan", 50, 1976, 1, 20, false},
                {"say \"hi\"", 30, 1996, 7, 1, true},
                {"", 20, 2006, 2, 14, false},
                {"Alice Bob", 40, 1986, 12, 31, true}};
    for (const auto& r : rows) {
      // AppendBlank makes the new record current, so the writes below fill that record.
      wa.AppendBlank();
      wa.FieldPutByName("NAME", Value::Char(r.name));
      wa.FieldPutByName("AGE", Value::Int(r.age));
      wa.FieldPutByName("BORN", Value::Date(x::JulianFromYmd(r.y, r.m, r.d)));
      wa.FieldPutByName("OK", Value::Logical(r.ok));
      // Only "note of Alice Bob" contains "Bob", which gives the NOTE clause its single match.
      wa.FieldPutByName("NOTE", Value::Char(std::string("note of ") + r.name));
    }
    // The pointer is left on record 1 for the tests.
    wa.GoTop();
    return wa;
  }
};

TEST_F(Query, TheExpressionCheck) {
  x::TWorkArea& wa = People();
  // A type of "" accepts any result type. Blank texts count as valid whatever type is wanted, and
  // a lowercase "l" is taken like "L".
  const struct {
    const char *text, *type;
    TExprCheck expected;
  } cases[] = {
      {"", "L", TExprCheck::Valid},
      {"   ", "N", TExprCheck::Valid},
      {"AGE > 3 .and. OK", "L", TExprCheck::Valid},
      {"AGE +", "", TExprCheck::Invalid},
      {"NOSUCH > 1", "L", TExprCheck::Invalid},
      {"AGE", "L", TExprCheck::WrongType},
      {"AGE * 2", "N", TExprCheck::Valid},
      {"NOTE", "C", TExprCheck::Valid},
      {"SUBSTR(NAME, 1, 2)", "C", TExprCheck::Valid},
      {"BORN", "D", TExprCheck::Valid},
      {"BORN < ctod(\"01/01/1990\")", "l", TExprCheck::Valid},
      {"NAME + AGE", "", TExprCheck::Invalid},
      // Outside the language: compiled as an unknown function, never run.
      {"FERASE(\"PEOPLE.DBF\")", "", TExprCheck::Invalid},
      {"RUN(\"rm -rf x\")", "L", TExprCheck::Invalid},
      {"NAME := \"x\"", "", TExprCheck::Invalid},
      {"&NAME", "", TExprCheck::Invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(CHECKEXPRESSION(c.text, c.type, &wa), c.expected) << c.text << " [" << c.type << "]";
  // The FERASE case must not have run, so the table file is still there.
  EXPECT_TRUE(std::filesystem::exists(dir / "PEOPLE.DBF"));
  // With no area passed, the expression is checked against the selected area, which People left on
  // PEOPLE.
  EXPECT_EQ(CHECKEXPRESSION("AGE > 3", "L"), TExprCheck::Valid) << "the selected area by default";

  // The messages.
  EXPECT_FALSE(CHKEXPR("AGE", true, "L", &wa));
  // A wrong type with the flag set shows one box with the type letter and leaves no one-second
  // message.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Expression Error: The expression should return a value of type[L]"});
  EXPECT_TRUE(moments.empty()) << "the type message is the only one";
  // A syntax error with the flag set gives a one-second message and no box; the Korean check below
  // finds only its own box.
  EXPECT_FALSE(CHKEXPR("AGE +", true, "L", &wa));
  EXPECT_TRUE(CHKEXPR("AGE > 3", true, "L", &wa));
  EXPECT_FALSE(CHKEXPR("AGE +", false, "", &wa));
  EXPECT_TRUE(CHKEXPR("", false, "L", &wa));
  // Only the two calls with the flag set left messages, in call order. The calls with the flag
  // false were silent.
  EXPECT_EQ(moments, (std::vector<std::string>{"Incorrect expression", "Correct expression"}));
  // Switching language mid-test is harmless, because SetUp sets English again and TearDown sets
  // Korean. The Korean texts go through CP949TEXT to compare in that encoding.
  kv::common::NOW_LANG = kv::common::kLangKorean;
  moments.clear();
  EXPECT_FALSE(CHKEXPR("NAME", true, "N", &wa));
  EXPECT_EQ(Boxes(), std::vector<std::string>{kv::common::CP949TEXT("표현식 오류: 올바른 표현값 형태: [N]")});
  EXPECT_FALSE(CHKEXPR("NAME +", true, "", &wa));
  EXPECT_EQ(moments, std::vector<std::string>{kv::common::CP949TEXT("표현식 오류")});
}

TEST_F(Query, ClausesAreWrittenAsTheDialogWritesThemAndFilterTheTable) {
  x::TWorkArea& wa = People();
  // NOTE is stored as a memo but is handed to the clause writer as a 10-wide character field.
  const TQueryField name{"NAME", 'C', 10}, age{"AGE", 'N', 3}, born{"BORN", 'D', 8}, ok{"OK", 'L', 1},
      note{"NOTE", 'C', 10};
  // The date text comes from DTOC, so it follows whatever date format is in force.
  const std::string d1990 = x::DTOC(Value::Date(x::JulianFromYmd(1990, 1, 1)));
  const struct {
    TQueryField f;
    const char* code;
    std::string value, clause;
    int matches;  // records the clause lets through; -1: refused
  } cases[] = {
      {name, "==", "Al", "NAME == \"Al        \" ", 1},
      {name, "=", "Dan", "NAME = \"Dan       \" ", 1},
      {name, "<>", "Dan", "NAME <> \"Dan       \" ", 4},
      {name, ">", "B", "NAME > \"B         \" ", 2},
      {name, "()", "li  ", "at(\"li\", NAME) > 0 ", 1},
      {name, "$", "Alice Bob and more", "\"Alice Bob and more\" $ NAME ", 0},
      {name, "$", "Al", "\"Al\" $ NAME ", 2},
      {name, "\"", "ignored", "empty(NAME) ", 1},
      {name, "==", "say \"hi\"", "NAME == 'say \"hi\"  ' ", 1},
      {name, "()", "say \"it's\"", "", -1},
      {note, "()", "Bob", "at(\"Bob\", NOTE) > 0 ", 1},
      {age, ">=", "30", "AGE >= 30 ", 3},
      {age, "<", " 20 ", "AGE < 20 ", 1},
      {age, "=", "", "AGE = 0 ", 0},
      {age, "==", "-2.5", "AGE == -2.5 ", 0},
      {age, "$", "3", "", -1},
      {age, "()", "3", "", -1},
      {age, ">", "3x", "", -1},
      {born, "<", d1990, "BORN < ctod(\"" + d1990 + "\") ", 2},
      {born, "$", d1990, "", -1},
      {born, ">", "13/45/1990", "", -1},
      {ok, "==", "T", "OK == .T. ", 3},
      {ok, "<>", "F", "OK <> .F. ", 3},
      {ok, "\"", "", "empty(OK) ", 2},
      {ok, ">", "T", "", -1},
      {ok, "()", "T", "", -1},
  };
  // Each accepted clause must check as a logical expression, and its filter must pass the stated
  // count. Character values for comparisons are padded to the field width: "Al" becomes "Al" plus
  // 8 blanks. Values for "$" and "()" are trimmed and not padded. A value holding double quotes is
  // wrapped in single quotes, and one holding both kinds is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f.cName + " " + c.code + " " + c.value);
    std::string error;
    const std::string clause = QUERYCLAUSE(c.f, c.code, c.value, &error);
    EXPECT_EQ(clause, c.clause);
    if (c.matches < 0) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(CHECKEXPRESSION(clause, "L", &wa), TExprCheck::Valid);
    // "NAME > \"B         \"" passes "Dan" and "say \"hi\"" but not "Al", "Alice Bob" or the empty
    // name, so the count is 2.
    const ops::TOpResult r = ops::Filter(wa, clause);
    // A failed filter counts as 0, so the mismatch shows up in the count.
    EXPECT_EQ(r.Ok() ? r.count : 0, c.matches);
    // Clearing the filter keeps each case from stacking on the previous case's filter.
    wa.SetFilter("");
  }
  std::string error;
  QUERYCLAUSE(age, "$", "3", &error);
  // The refusal text is the same one the "-1" cases above only checked for being non-empty.
  EXPECT_EQ(error, "Invalid comparison for selected data type.");
  EXPECT_EQ(QUERYERRORCAPTION(), "Query Error");
  // Ten comparisons are offered, and the last is the empty check, which ignores the value.
  EXPECT_EQ(QUERYCOMPARISONS().size(), 10u);
  EXPECT_EQ(QUERYCOMPARISONS()[9].cText, "\" Is empty (blank)");
}

// The date entry takes the digits typed into the date mask in force; a date already in the mask, or more
// digits than it holds, stays as typed.
TEST_F(Query, TheDateEntryTakesItsDigitsIntoTheMask) {
  // The date settings are saved here and restored at the end, so later tests see the ones in force
  // before.
  const std::string format = x::Settings().dateFormat;
  const bool century = x::Settings().century;
  x::Settings().dateFormat = "yyyy-mm-dd";
  x::Settings().century = true;
  // Digits typed after an empty mask are placed into it. "199001" fills the year and month and
  // leaves the day blank. Ten digits are more than the mask's eight, so they stay as typed.
  EXPECT_EQ(DATEMASKTEXT("    -  -  19900101"), "1990-01-01");
  EXPECT_EQ(DATEMASKTEXT("19900101"), "1990-01-01");
  EXPECT_EQ(DATEMASKTEXT("1990-01-01"), "1990-01-01");
  EXPECT_EQ(DATEMASKTEXT("199001"), "1990-01-  ");
  EXPECT_EQ(DATEMASKTEXT("1990010112"), "1990010112");
  EXPECT_EQ(DATEMASKTEXT("    -  -  "), "    -  -  ");
  x::Settings().dateFormat = "mm/dd/yy";
  x::Settings().century = false;
  // With a two-digit year mask, six digits fill it completely.
  EXPECT_EQ(DATEMASKTEXT("123190"), "12/31/90");
  x::Settings().dateFormat = format;
  x::Settings().century = century;
}

TEST_F(Query, UndoTakesBackTheLastPieceEvenWhenItOccursEarlier) {
  TQueryText q;
  const struct {
    // An appended piece that starts with a blank is kept as given: " ) " after "empty(NAME) "
    // gives two blanks.
    const char* step;  // a piece to append, or "undo"
    const char* text;  // the text afterwards
  } steps[] = {
      {"AGE > 3 ", "AGE > 3 "},
      {".and. ", "AGE > 3 .and. "},
      {"AGE > 3 ", "AGE > 3 .and. AGE > 3 "},
      {"undo", "AGE > 3 .and. "},
      {"( ", "AGE > 3 .and. ( "},
      {"empty(NAME) ", "AGE > 3 .and. ( empty(NAME) "},
      {" ) ", "AGE > 3 .and. ( empty(NAME)  ) "},
      {"undo", "AGE > 3 .and. ( empty(NAME) "},
      {"undo", "AGE > 3 .and. ( "},
      {"undo", "AGE > 3 .and. "},
      {"undo", "AGE > 3 "},
      {"undo", ""},
      {"undo", ""},
  };
  // The third step appends a piece that also opens the text. Undo removes the last occurrence, not
  // the first. Undo on an empty text leaves it empty.
  for (const auto& s : steps) {
    if (std::string(s.step) == "undo") q.Undo();
    else q.Append(s.step);
    EXPECT_EQ(q.Text(), s.text) << s.step;
  }
  EXPECT_FALSE(q.CanUndo());
  q.Append(".not. ");
  // Set replaces the text and empties the undo list, so the ".not. " append cannot be undone.
  q.Set("OK ");
  EXPECT_FALSE(q.CanUndo()) << "a loaded query empties the undo list";
  q.Append(".or. ");
  EXPECT_EQ(q.Text(), "OK .or. ");
  // Set keeps the text without a trailing blank, and Append adds the blank first.
  q.Set("OK");
  q.Append(".or. ");
  EXPECT_EQ(q.Text(), "OK .or. ") << "a text that does not end in a blank gets one first";
}

TEST_F(Query, QueryFilesKeepQueriesPerTableAndDescription) {
  People();
  const int selected = x::WorkAreas().Selected();
  const std::string file = dir / "Q.DBQ";
  int asked = 0, answer = 0;
  // pick counts how often a duplicate is asked about and returns the preset answer. The listing at
  // the end of this block shows the effects: 1 overwrites the duplicate in place, 2 adds a new
  // record, and 3 cancels.
  auto pick = [&] {
    ++asked;
    return answer;
  };
  auto queries = [&] {
    std::vector<std::string> out;
    // The listing is read back from the file itself, so it shows what was actually stored.
    for (const auto& q : QUERYREAD(file).aQueries) out.push_back(q.cFile + "|" + q.cDesc + "|" + q.cExpr);
    return out;
  };
  // Only the table's file name is stored; the folder part is dropped, as the listing shows
  // "PEOPLE.DBF" for both paths.
  EXPECT_EQ(QUERYSAVE(file, dir / "PEOPLE.DBF", "older", "AGE > 30 ", pick).status, TQueryFileStatus::Done);
  EXPECT_EQ(QUERYSAVE(file, "/elsewhere/PEOPLE.DBF", "young", "AGE < 20", pick).status, TQueryFileStatus::Done);
  EXPECT_EQ(QUERYSAVE(file, "OTHER.DBF", "older", "X > 1", pick).status, TQueryFileStatus::Done);
  EXPECT_EQ(asked, 0) << "the same description for another table is no duplicate";
  EXPECT_EQ(x::WorkAreas().Selected(), selected) << "the table's area is selected again";
  answer = 1;
  // "older" for PEOPLE.DBF is now a duplicate, so pick is asked. Answer 1 rewrites record 1's
  // expression to AGE > 40.
  EXPECT_EQ(QUERYSAVE(file, "PEOPLE.DBF", "older", "AGE > 40", pick).status, TQueryFileStatus::Done);
  answer = 2;
  EXPECT_EQ(QUERYSAVE(file, "PEOPLE.DBF", "older", "AGE > 45", pick).status, TQueryFileStatus::Done);
  answer = 3;
  // Cancelling writes nothing, so AGE > 99 never appears, and asked reaches 3.
  EXPECT_EQ(QUERYSAVE(file, "PEOPLE.DBF", "older", "AGE > 99", pick).status, TQueryFileStatus::Cancelled);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(queries(), (std::vector<std::string>{"PEOPLE.DBF|older|AGE > 40", "PEOPLE.DBF|young|AGE < 20",
                                                 "OTHER.DBF|older|X > 1", "PEOPLE.DBF|older|AGE > 45"}));
  // On disk: the three fields at their widths, the names padded.
  {
    // A separate TWorkAreas object opens the raw file without disturbing the global areas.
    x::TWorkAreas areas;
    areas.Use(file, "RAW", false, true, true);
    x::TWorkArea& raw = *areas.Current();
    EXPECT_EQ(raw.Struct().size(), 3u);
    // FILENAME is 12 wide ("PEOPLE.DBF" plus 2 blanks), DESC 80, and EXPR, the third field, 255,
    // which is the limit tested in the next test.
    EXPECT_EQ(raw.FieldInfoAt(3).len, 255);
    EXPECT_EQ(raw.FieldGetByName("FILENAME").Str(), "PEOPLE.DBF  ");
    EXPECT_EQ(raw.FieldGetByName("DESC").Str(), x::PADR("older", 80));
    areas.CloseAll();
  }
  // A table name longer than the field finds its own queries again.
  answer = 1;
  // The 17-character name is cut to the 12-character field. The second save still finds the first
  // as a duplicate (asked becomes 4), and answer 1 replaces A with B.
  EXPECT_EQ(QUERYSAVE(file, "LONGTABLENAME.DBF", "d", "A", pick).status, TQueryFileStatus::Done);
  EXPECT_EQ(QUERYSAVE(file, "LONGTABLENAME.DBF", "d", "B", pick).status, TQueryFileStatus::Done);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(queries().back(), "LONGTABLENAM|d|B");

  const auto all = QUERYREAD(file).aQueries;
  // This deletes "young", the second record. Of the five records, four remain, and "X > 1" moves
  // up to record 2, so the file is packed and renumbered.
  const TQueryFileResult after = QUERYDELETE(file, all[1].nRec);
  EXPECT_EQ(after.status, TQueryFileStatus::Done);
  EXPECT_EQ(after.aQueries.size(), 4u);
  EXPECT_EQ(after.aQueries[1].cExpr, "X > 1") << "packed: the next query moved up";
  EXPECT_EQ(after.aQueries[1].nRec, 2);

}

TEST_F(Query, FilesThatHoldNoQueriesAreRefusedWithTheirMessage) {
  People();
  const std::string notQuery = dir / "PLAIN.DBF", empty = dir / "EMPTY.DBQ", text = dir / "TEXT.DBQ";
  // PLAIN.DBF is a table but has no DESC field, which is enough for it to be refused.
  x::DbCreate(notQuery, std::vector<x::TFieldSpec>{{"FILENAME", 'C', 12, 0}, {"EXPR", 'C', 255, 0}});
  // CR_QFILE writes a query file with no records.
  x::CR_QFILE(empty);
  kvdata::WriteAll(text, "not a table at all\n");
  const std::string plainBytes = kvdata::ReadAll(notQuery), textBytes = kvdata::ReadAll(text);
  const struct {
    std::string file;
    TQueryFileStatus read, save;
    const char* message;
  } cases[] = {
      {notQuery, TQueryFileStatus::NotQueryFile, TQueryFileStatus::NotQueryFile, "Confirm: PLAIN.DBF is not a query file."},
      {text, TQueryFileStatus::NotQueryFile, TQueryFileStatus::NotQueryFile, "Confirm: TEXT.DBQ is not a query file."},
      {empty, TQueryFileStatus::Empty, TQueryFileStatus::Done, "Confirm: EMPTY.DBQ does not contain any queries!"},
  };
  // A query file with no records reads as Empty but still accepts a save. pick returns 3, but with
  // no duplicate it is never consulted, so the file ends with one query.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TQueryFileResult r = QUERYREAD(c.file);
    EXPECT_EQ(r.status, c.read);
    // QUERYALERT turns the read status into a box naming only the file, not its folder.
    QUERYALERT(r, c.file);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
    EXPECT_EQ(QUERYSAVE(c.file, "PEOPLE.DBF", "d", "AGE > 1", [] { return 3; }).status, c.save);
  }
  // The bytes were taken before the loop, proving that a refused save writes nothing.
  EXPECT_EQ(kvdata::ReadAll(notQuery), plainBytes) << "a refused file is not touched";
  EXPECT_EQ(kvdata::ReadAll(text), textBytes);
  EXPECT_EQ(QUERYREAD(empty).aQueries.size(), 1u);

  // 256 characters is one more than the EXPR field holds. The save reports TooLong and leaves the
  // file unchanged.
  const std::string tooLong(256, 'A');
  const std::string emptyBefore = kvdata::ReadAll(empty);
  const TQueryFileResult r = QUERYSAVE(empty, "PEOPLE.DBF", "long", tooLong, [] { return 2; });
  EXPECT_EQ(r.status, TQueryFileStatus::TooLong);
  QUERYALERT(r, empty);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Save Query Error: The query expression is longer than 255 characters; it was not saved."});
  EXPECT_EQ(kvdata::ReadAll(empty), emptyBefore);

  const struct {
    const char *in, *out;
  } names[] = {{"/d/q", "/d/q.DBQ"}, {"/d/q.txt", "/d/q.txt"}, {"/d.x/q", "/d.x/q.DBQ"}, {"q.dbq", "q.dbq"}};
  // ".DBQ" is added only when the file part has no extension. A dot in a folder name does not
  // count, and an existing extension is kept in its own case.
  for (const auto& n : names) EXPECT_EQ(QUERYFILENAME(n.in), n.out);
}

TEST_F(Query, AQueryFileNamingAFunctionOutsideTheLanguageIsRefusedNotRun) {
  x::TWorkArea& wa = People();
  const std::string victim = dir / "KEEP.TXT", file = dir / "BAD.DBQ";
  kvdata::WriteAll(victim, "keep me");
  // The bad expression is written straight into the file's fields, so it never passes through
  // QUERYSAVE.
  x::CR_QFILE(file);
  {
    x::TWorkAreas areas;
    areas.Use(file, "W", false, false);
    x::TWorkArea& q = *areas.Current();
    q.AppendBlank();
    q.FieldPutByName("FILENAME", Value::Char("PEOPLE.DBF"));
    q.FieldPutByName("DESC", Value::Char("harmless"));
    q.FieldPutByName("EXPR", Value::Char("FERASE(\"" + victim + "\") == 0"));
    areas.CloseAll();
  }
  const TQueryFileResult r = QUERYREAD(file);
  ASSERT_EQ(r.aQueries.size(), 1u);
  // Reading the file does not vet expressions; the check afterwards rejects it as incorrect.
  EXPECT_FALSE(CHKEXPR(r.aQueries[0].cExpr, true, "L", &wa));
  EXPECT_EQ(moments, std::vector<std::string>{"Incorrect expression"});
  // The filter is refused as a bad expression, no filter is left on the area, and the untouched
  // file shows the function never ran.
  EXPECT_EQ(ops::Filter(wa, r.aQueries[0].cExpr).status, ops::TOpStatus::BadExpression);
  EXPECT_EQ(wa.FilterText(), "");
  EXPECT_EQ(kvdata::ReadAll(victim), "keep me");
}

TEST_F(Query, HistoryKeepsTheNewestFirstWithoutRepeatingIt) {
  // Only a repeat of the newest entry is dropped: the second "B" is skipped, and the later "A > 1"
  // is kept.
  for (const char* e : {"A > 1", "B", "B", "A > 1"}) EXPRHISTORYADD(e);
  EXPECT_EQ(EXPRHISTORY(), (std::vector<std::string>{"A > 1", "B", "A > 1"}));
}

// R (4.x), the columns below with the missing-value code as NA:
//   a <- c(3.5, 7.25, -2, NA, 10, 4.75); b <- 1e9 + 1:6; g <- c("x","y","x","y","x","y")
//   f <- function(v) { v <- v[!is.na(v)]; c(length(v), min(v), max(v), sum(v), mean(v), sd(v)) }
//   f(a)         5 -2 10 23.5 4.7 4.497916184190
//   f(b)         6 1000000001 1000000006 6000000021 1000000003.5 1.870828693387
//   f(a[g=="x"]) 3 -2 10 11.5 3.833333333333 6.006940430313
//   f(b[g=="x"]) 3 1000000001 1000000005 3000000009 1000000003 2
//   f(a[g=="y"]) 2 4.75 7.25 12 6 1.767766952966
// ONE holds one value (SD 0) and NONE none; G is no number and has no row.
TEST_F(Query, FieldSummaryAgreesWithR) {
  // SYS_MIS is the missing-value code; -9 marks the NA rows, and the old code is restored at the
  // end.
  const double saved = kv::common::SYS_MIS;
  kv::common::SYS_MIS = -9;
  const std::string path = dir / "S.DBF";
  // G is character, so the summary holds only the four numeric fields. nField is the field's
  // 1-based position, which makes B's 3.
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"A", 'N', 8, 2}, {"G", 'C', 1, 0}, {"B", 'N', 14, 2}, {"ONE", 'N', 4, 0},
                                               {"NONE", 'N', 4, 0}});
  x::WorkAreas().Use(path, "S", true, false);
  x::TWorkArea& wa = *x::WorkAreas().Current();
  const double a[] = {3.5, 7.25, -2, -9, 10, 4.75};
  for (int i = 0; i < 6; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("A", Value::Num(a[i], 2));
    wa.FieldPutByName("G", Value::Char(i % 2 ? "y" : "x"));
    // B's values near 1e9 test sums and deviations at large magnitude; N14.2 holds them exactly.
    wa.FieldPutByName("B", Value::Num(1e9 + i + 1, 2));
    // ONE has a real value only in record 3, a G = "x" row, so ONE counts 1 over all rows and 0
    // under the "y" filter.
    wa.FieldPutByName("ONE", Value::Int(i == 2 ? 8 : -9));
    wa.FieldPutByName("NONE", Value::Int(-9));
  }
  // Starting on record 3 lets the test see that SUMCALC puts the pointer back.
  wa.GoTo(3);
  std::vector<TFieldSummary> f = SUMMARYFIELDS(wa);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1].cName, "B");
  EXPECT_EQ(f[1].nField, 3);
  struct Want {
    int64_t n;
    double min, max, sum, mean, sd;
  };
  auto check = [](const TFieldSummary& s, const Want& r) {
    SCOPED_TRACE(s.cName);
    EXPECT_EQ(s.n, r.n);
    EXPECT_DOUBLE_EQ(s.nMin, r.min);
    EXPECT_DOUBLE_EQ(s.nMax, r.max);
    // The tolerance is relative, but never below 1e-9: for B's sum of 6000000021 it allows about
    // 6.
    EXPECT_NEAR(s.nSum, r.sum, 1e-9 * std::max(1.0, std::abs(r.sum)));
    EXPECT_NEAR(s.nMean, r.mean, 1e-9 * std::max(1.0, std::abs(r.mean)));
    EXPECT_NEAR(s.nSD, r.sd, 1e-9);
  };
  int64_t calls = 0;
  // With no filter all six records count. The progress callback fires once per record, with the
  // total fixed at 6.
  EXPECT_EQ(SUMCALC(wa, "", f, [&](int64_t done, int64_t total) {
              ++calls;
              EXPECT_EQ(total, 6);
              EXPECT_LE(done, total);
            }),
            6);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(wa.RecNo(), 3) << "the record pointer is restored";
  check(f[0], {5, -2, 10, 23.5, 4.7, 4.497916184190});
  check(f[1], {6, 1000000001, 1000000006, 6000000021, 1000000003.5, 1.870828693387});
  check(f[2], {1, 8, 8, 8, 8, 0});
  check(f[3], {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(SUMCALC(wa, "G = \"x\"", f), 3);
  // A rerun keeps each summary's decimals equal to its field's own.
  for (const TFieldSummary& s : f) EXPECT_EQ(s.nDec, wa.FieldInfoAt(s.nField).dec) << s.cName << " keeps its decimals";
  check(f[0], {3, -2, 10, 11.5, 3.833333333333, 6.006940430313});
  check(f[1], {3, 1000000001, 1000000005, 3000000009, 1000000003, 2});
  EXPECT_EQ(SUMCALC(wa, "G = \"y\"", f), 3);
  check(f[0], {2, 4.75, 7.25, 12, 6, 1.767766952966});
  EXPECT_EQ(f[2].n, 0) << "figures of an earlier run do not stay";
  EXPECT_EQ(SUMCALC(wa, "G = \"z\"", f), 0);
  // A broken filter throws instead of returning a count, and the pointer is still restored.
  EXPECT_THROW(SUMCALC(wa, "A +", f), x::KvError);
  EXPECT_EQ(wa.RecNo(), 3);
  EXPECT_EQ(SUMMARYCOUNT(1234567), "1,234,567");
  EXPECT_EQ(SUMMARYNUMBER(6000000021), "6,000,000,021.00");
  // The default is two decimals: -2.125 shows as "-2.13".
  EXPECT_EQ(SUMMARYNUMBER(-2.125), "-2.13");
  EXPECT_EQ(SUMMARYNUMBER(0.0012, 4), "0.0012") << "a field's own decimals stay";
  // Asked for one decimal, this wide sum is still expected to show two.
  EXPECT_EQ(SUMMARYNUMBER(123456789012.5, 1), "123,456,789,012.50") << "a wide sum gets its digits";
  kv::common::SYS_MIS = saved;
}

}  // namespace
