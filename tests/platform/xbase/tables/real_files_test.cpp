// Tables as other programs write them: numbers in every stored form, file names that are no alias, and
// two fields of one name.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_scope.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/expr_scan.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/error.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kvtest::TempDir;

namespace {

// Writes the given bytes (after the deletion flag) as the records of path.
void PutRecords(const std::string& path, const std::vector<std::string>& records) {
  auto t = TDbfTable::Open(path, TOpenOptions{false, false, "DBFNTX"});
  std::vector<uint8_t> rec(t->RecordLen(), ' ');
  for (const std::string& r : records) {
    ASSERT_EQ(r.size(), rec.size() - 1) << r;
    std::memcpy(rec.data() + 1, r.data(), r.size());
    t->AppendRecord(rec.data(), false);
  }
}

// N(22,10) and F(12,3) hold the texts other writers store; each reads as the exact value of its text.
TEST(RealFiles, NumbersInEveryStoredForm) {
  TempDir dir;
  DbCreate(dir / "NUM.DBF", {{"N", 'N', 22, 10}, {"F", 'F', 12, 3}}, "DBFNTX");
  struct Case {
    const char* n;  // 22 bytes
    const char* f;  // 12 bytes
    double nValue, fValue;
  } cases[] = {
      {"  1.42948681360561E+03", "   1.5E+02  ", 1429.48681360561, 150},
      {"                 +12.5", "+7          ", 12.5, 7},
      {"  7                   ", "  -1.5e-2   ", 7, -0.015},
      {"                   1E3", "        .125", 1000, 0.125},
      {"  123456789.0123456789", "       -0.00", 123456789.0123456789, 0},
      {"                      ", "  4.013345E6", 0, 4013345},
  };
  std::vector<std::string> records;
  for (const Case& c : cases) records.push_back(std::string(c.n) + std::string(c.f, 12));
  PutRecords(dir / "NUM.DBF", records);
  TWorkAreas areas;
  areas.Use(dir / "NUM.DBF", "", true, true, true, "DBFNTX");
  TWorkArea* a = areas.Current();
  a->GoTop();
  for (const Case& c : cases) {
    EXPECT_EQ(a->FieldGet(1).Num(), c.nValue) << c.n;
    EXPECT_EQ(a->FieldGet(2).Num(), c.fValue) << c.f;
    a->Skip(1);
  }
}

// A file name that is no alias opens under the alias VALIDALIAS makes of it.
TEST(RealFiles, AnyFileNameOpens) {
  TempDir dir;
  struct Case {
    std::string file;
    const char* alias;
  } cases[] = {
      {"FYLK-VAL.DBF", "FYLK_VAL"},
      {"my table.dbf", "MY_TABLE"},
      {"2004data.dbf", "_2004DAT"},
      {"sales.2024.dbf", "SALES_20"},
      {"\xEC\x9E\x90\xEB\xA3\x8C.dbf", "______"},  // "자료" in UTF-8, as Linux names files
      {"Plain.dbf", "PLAIN"},
  };
  TWorkAreas areas;
  for (const Case& c : cases) {
    DbCreate(dir / c.file, {{"X", 'N', 3, 0}}, "DBFNTX");
    ASSERT_NO_THROW(areas.Use(dir / c.file, "", true, true, true)) << c.file;
    EXPECT_EQ(areas.Current()->Alias(), c.alias) << c.file;
    EXPECT_EQ(areas.ByAlias(c.alias), areas.Current()) << c.file;
  }
  // The same name twice: the second gets a free alias.
  std::filesystem::create_directory(dir / "sub");
  DbCreate(dir / "sub/FYLK-VAL.DBF", {{"X", 'N', 3, 0}}, "DBFNTX");
  areas.Use(dir / "sub/FYLK-VAL.DBF", "", true, true, true);
  EXPECT_EQ(areas.Current()->Alias(), "FYLK_VAL1");
  // An alias given by the caller is still checked as given.
  EXPECT_THROW(areas.Use(dir / "Plain.dbf", "BAD-ALIAS", true, true, true), KvError);
}

// Two fields named alike: each position shows its own field, in reads and in a delimited copy.
TEST(RealFiles, DuplicateFieldNamesReadByPosition) {
  TempDir dir;
  DbCreate(dir / "DUP.DBF", {{"A", 'N', 4, 0}, {"B", 'N', 4, 0}}, "DBFNTX");
  {
    // The second descriptor's name becomes "A" too (byte 32 + 32 = its name).
    std::string bytes = kvtest::ReadFile(dir / "DUP.DBF");
    bytes[64] = 'A';
    kvtest::WriteFile(dir / "DUP.DBF", bytes);
  }
  PutRecords(dir / "DUP.DBF", {"   1   2", "  10  20"});
  TWorkAreas areas;
  areas.Use(dir / "DUP.DBF", "", true, true, true);
  TWorkArea* a = areas.Current();
  ASSERT_EQ(a->FieldCount(), 2);
  EXPECT_EQ(a->FieldName(1), "A");
  EXPECT_EQ(a->FieldName(2), "A");
  a->GoTop();
  EXPECT_EQ(a->FieldGet(1).Num(), 1);
  EXPECT_EQ(a->FieldGet(2).Num(), 2);
  DbCopyTo(*a, dir / "DUP.TXT", {}, TScope::All(), TTextOptions::Delimited());
  EXPECT_EQ(kvtest::ReadFile(dir / "DUP.TXT"), "1,2\r\n10,20\r\n\x1a");
}

// The plain forms of a stored number are read by hand; every form reads as the nearest double to its
// text, as from_chars reads it (16 digits and more, exponents and signs go to from_chars itself). Short
// fields of 8 to 16 bytes, the commonest, are read as whole words: the texts are also tried in every
// such width, and many drawn texts of every width are set against from_chars.
TEST(RealFiles, StoredNumbersReadAsTheNearestDouble) {
  const char* texts[] = {"0.1",     "-0.00",        "12.50",          "  -250.00 ", "999999999999999", "9999999999999999",
                         "0.000001", "123456.789012", "-1234567890.12345", "1.",      "-.5",             "7",
                         "+3.25",   "1E3",          "12.5.1",         "-",         "",                "   ",
                         "12345678", "-1234567",    "1234.567",       "-.1234567", "99999999",        "123456789",
                         ".",       "-.",           "1 2",            "12-3",      "1.2.",            "\xb0" "1.5",
                         "00000.01"};
  auto fromChars = [](const std::string& s) {
    std::string trimmed = s.substr(0, s.find_last_not_of(' ') + 1);
    trimmed = trimmed.substr(std::min(trimmed.size(), trimmed.find_first_not_of(' ')));
    double want = 0;
    const char* b = trimmed.data() + (!trimmed.empty() && trimmed[0] == '+');
    if (std::from_chars(b, trimmed.data() + trimmed.size(), want).ec != std::errc()) want = 0;
    return want;
  };
  // The field's decimals only say where the point usually stands: whatever they are, the text reads
  // the same.
  auto check = [&](const std::string& s) {
    const double want = fromChars(s);
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const double got = ParseNumberField(p, s.size());
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "'" << s << "' " << got << " " << want;
    for (int dec = 0; dec <= 9; ++dec) {
      const double laidOut = ParseNumberField(p, s.size(), dec);
      EXPECT_EQ(std::memcmp(&laidOut, &want, sizeof got), 0) << "'" << s << "' dec " << dec << " " << laidOut << " " << want;
    }
  };
  for (const char* t : texts) {
    check(t);
    for (size_t width = 8; width <= 17; ++width)
      if (std::strlen(t) <= width) check(std::string(width - std::strlen(t), ' ') + t);
  }
  // Drawn texts: blanks, a sign, digits and a point in their usual places, now and then a stray byte.
  std::mt19937 gen(36);
  const char stray[] = " -+.0123456789Ee\x80";
  for (int i = 0; i < 200000; ++i) {
    const size_t width = 1 + gen() % 20;
    std::string t;
    if (gen() % 3 == 0) t += '-';
    for (int n = static_cast<int>(gen() % 10); n > 0; --n) t += static_cast<char>('0' + gen() % 10);
    if (gen() % 2) {
      t += '.';
      for (int n = static_cast<int>(gen() % 6); n > 0; --n) t += static_cast<char>('0' + gen() % 10);
    }
    if (gen() % 8 == 0 && !t.empty()) t[gen() % t.size()] = stray[gen() % (sizeof stray - 1)];
    if (t.size() > width) t.resize(width);
    check(std::string(width - t.size(), ' ') + t);
    // A number as a writer lays it out in a field of 8 to 16 bytes, now and then with one byte changed.
    const int dec = static_cast<int>(gen() % 8);
    std::string laid = std::to_string(static_cast<long long>(gen() % 100000000) - 20000000);
    if (dec > 0) {
      const bool neg = laid[0] == '-';
      std::string digits = laid.substr(neg);
      if (digits.size() <= static_cast<size_t>(dec)) digits.insert(0, dec + 1 - digits.size(), '0');
      digits.insert(digits.size() - dec, ".");
      if (gen() % 4 == 0 && digits[0] == '0') digits.erase(0, 1);  // "-.50"
      laid = (neg ? "-" : "") + digits;
    }
    if (gen() % 6 == 0) laid[gen() % laid.size()] = stray[gen() % (sizeof stray - 1)];
    const size_t field = std::max<size_t>(laid.size(), 8 + gen() % 9);
    check(std::string(field - laid.size(), ' ') + laid);
  }
}

// Conditions over stored dates and numbers give what the values give: valid dates by their parts,
// blank and impossible dates as the empty date, numbers in any stored form; and after the area opens
// another table with the fields elsewhere, the names find them again.
TEST(RealFiles, ConditionsReadStoredFieldsAsTheirValues) {
  TempDir dir;
  DbCreate(dir / "D.DBF", {{"BORN", 'D', 8, 0}, {"AMT", 'N', 8, 2}}, "DBFNTX");
  PutRecords(dir / "D.DBF", {"19700101   12.50", "19691231   -0.00", "             1E3", "20230230 1000.00",
                             "2024022x    0.50", "20000229    7.25"});
  DbCreate(dir / "E.DBF", {{"AMT", 'N', 8, 2}, {"X", 'C', 3, 0}, {"BORN", 'D', 8, 0}}, "DBFNTX");
  PutRecords(dir / "E.DBF", {"   11.00abc19800315"});
  struct Case {
    const char* expr;
    std::vector<bool> want;  // per record of D.DBF
  } cases[] = {
      {"YEAR(BORN) >= 1970", {true, false, false, false, false, true}},
      {"MONTH(BORN) = 2 .OR. DAY(BORN) = 31", {false, true, false, false, false, true}},
      {"YEAR(BORN) = 0", {false, false, true, true, true, false}},
      {"AMT > 10 .AND. !(AMT = 1000)", {true, false, false, false, false, false}},
      {"AMT = 1000 .OR. AMT < 0 .OR. AMT = 0.5", {false, false, true, true, true, false}},
      {"-AMT <= -7.25", {true, false, true, true, false, true}},
  };
  TWorkAreas areas;
  areas.Use(dir / "D.DBF", "", true, true, true, "DBFNTX");
  TWorkArea* a = areas.Current();
  for (const Case& c : cases) {
    TExpr e = a->Compile(c.expr);
    std::vector<bool> fast, plain;
    for (a->GoTop(); !a->Eof(); a->Skip(1)) {
      fast.push_back(e.EvalBool());
      plain.push_back(e.Eval().Bool());
    }
    EXPECT_EQ(fast, c.want) << c.expr;
    EXPECT_EQ(plain, c.want) << c.expr;
    a->GoTo(0);  // the phantom record: empty values
    EXPECT_EQ(e.EvalBool(), e.Eval().Bool()) << c.expr;
  }
  TExpr e = a->Compile("YEAR(BORN) + AMT > 1990");
  a->GoTop();
  EXPECT_FALSE(e.EvalBool());
  areas.CloseArea(a->Number());
  areas.Use(dir / "E.DBF", "D", true, true, true, "DBFNTX");
  areas.Current()->GoTop();
  EXPECT_TRUE(e.EvalBool());  // 1980 + 11
}

// A condition bound to a table's records answers on the stored bytes what the interpreter answers on
// the record, for every stored form: odd dates, numbers other writers store, lower-case logicals.
TEST(RecordConditions, BoundConditionsAnswerAsTheInterpreter) {
  TempDir dir;
  DbCreate(dir / "S.DBF", {{"NAME", 'C', 6, 0}, {"AMT", 'N', 8, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"N2", 'N', 3, 0}},
           "DBFNTX");
  // NAME, AMT, BORN, OK, N2.
  PutRecords(dir / "S.DBF", {"KIM   " "   12.50" "19700101" "T" "  3",
                             "kim   " "   -0.00" "19691231" "t" "  0",
                             "LEE   " "     1E3" "        " "?" "   ",
                             "PARK  " " 1000.00" "20230230" "F" " 12",
                             "CHOI  " "    0.50" "2024022x" "Y" "  7",
                             "KI    " "   +2.50" "20000229" "N" " -4",
                             "      " " -250.00" "19700228" " " "  1",
                             "LEEX  " "    7.25" "19991231" "y" "999"});
  struct Case {
    const char* expr;
    bool onBytes;  // some part is tested on the bytes
  } cases[] = {
      {"YEAR(BORN) >= 1970", true},
      {"MONTH(BORN) = 2 .OR. DAY(BORN) = 31", true},
      // A date part against a constant, each comparison, constants between and beyond the parts.
      {"YEAR(BORN) < 1969.5", true},
      {"YEAR(BORN) <= 1970", true},
      {"YEAR(BORN) > 1999 .OR. YEAR(BORN) >= 1969.5 .AND. MONTH(BORN) = 12", true},
      {"DAY(BORN) <> 31", true},
      {"DAY(BORN) == 29", true},
      {"MONTH(BORN) = 2.5 .OR. YEAR(BORN) = 0", true},
      {"MONTH(BORN) < 10 ^ 20 .AND. DAY(BORN) > -(10 ^ 20)", true},
      {"BORN >= STOD('19700101') .AND. BORN < STOD('2000' + '0101')", true},
      {"BORN = STOD('')", true},
      {"NAME = 'KI'", true},
      {"NAME == 'KIM   ' .OR. NAME <> 'LEE'", true},
      {"NAME > 'L' .AND. OK", true},
      {"!OK .OR. AMT * 2 - N2 > 10", true},
      {"-AMT < 0 .AND. AMT + N2 >= -247", true},
      {"AMT = 1000 .OR. AMT = 0.5 .OR. AMT = 0", true},
      {"OK = .T.", true},
      {"UPPER(NAME) = 'KIM'", true},
      {"RECNO() > 3 .AND. AMT > 0", true},
      {"IIF(OK, AMT, N2) > 5", true},
      {"DELETED() .OR. N2 % 2 = 1", true},
      {"YEAR(BORN) + 1 = 1971", true},
      {"SUBSTR(NAME, 1, 1) $ 'KL'", false},
  };
  TWorkAreas areas;
  areas.Use(dir / "S.DBF", "", true, false, false, "DBFNTX");
  TWorkArea* a = areas.Current();
  ScopedSettings keep;
  Settings().exact = false;
  for (const Case& c : cases) {
    TExpr e = a->Compile(c.expr);
    TRecordCondition bound(e, *a);
    EXPECT_EQ(bound.OnBytes(), c.onBytes) << c.expr;
    std::vector<int64_t> want;
    for (int64_t r = 1; r <= a->LastRec(); ++r) {
      a->GoTo(r);
      const bool plain = e.Eval().Bool();
      EXPECT_EQ(bound.Test(a->RecordBuffer().data()), plain) << c.expr << " record " << r;
      if (plain) want.push_back(r);
    }
    std::vector<int64_t> walked;
    DbEval(*a, TScope::All().For(c.expr), [&](TWorkArea& w) { walked.push_back(w.RecNo()); });
    EXPECT_EQ(walked, want) << c.expr;
    EXPECT_TRUE(a->Eof()) << c.expr;
  }
}

// The record commands' walk over more records than one read-ahead block: deleted records, the filter,
// WHILE and a REPLACE that writes each record it passes, against the same walk made with SKIP and the
// interpreter.
TEST(RecordConditions, WalksMatchSkipAndTheInterpreter) {
  TempDir dir;
  const std::string path = dir / "W.DBF";
  DbCreate(path, {{"AMT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(path, "", true, false);
  TWorkArea* a = areas.Current();
  constexpr int kRecords = 20000;  // about two and a half blocks of 256 KB
  for (int i = 0; i < kRecords; ++i) {
    a->AppendBlank();
    a->FieldPut(1, Value::Num((i * 37) % 1000 / 10.0 - 20.0, 2));
    a->FieldPut(2, Value::Date(2440000 + (i * 13) % 20000));
    a->FieldPut(3, Value::Logical(i % 3 == 0));
    if (i % 7 == 0) a->Delete();
  }
  a->Commit();
  ScopedSettings keep;
  const char* const kFor = "YEAR(BORN) >= 1990 .AND. OK";
  const char* const kFilter = "AMT > 0";
  auto bySkip = [&](const char* cond) {
    TExpr e = a->Compile(cond);
    std::vector<int64_t> out;
    for (a->GoTop(); !a->Eof(); a->Skip(1))
      if (e.Eval().Bool()) out.push_back(a->RecNo());
    return out;
  };
  auto byWalk = [&](const TScope& scope) {
    std::vector<int64_t> out;
    DbEval(*a, scope, [&](TWorkArea& w) { out.push_back(w.RecNo()); });
    return out;
  };
  for (bool hideDeleted : {false, true}) {
    Settings().deleted = hideDeleted;
    for (const char* filter : {"", kFilter}) {
      a->SetFilter(filter);
      const std::vector<int64_t> want = bySkip(kFor);
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(byWalk(TScope::All().For(kFor)), want) << hideDeleted << filter;
      // WHILE stops at the first record that fails it and leaves the area there.
      a->GoTop();
      TExpr w = a->Compile("AMT < 75");
      int64_t stop = 0, seen = 0;
      for (; !a->Eof() && w.Eval().Bool(); a->Skip(1)) ++seen;
      stop = a->RecNo();
      a->GoTop();
      EXPECT_EQ(DbCount(*a, TScope::Rest().While("AMT < 75")), seen);
      EXPECT_EQ(a->RecNo(), stop);
    }
  }
  a->SetFilter("");
  // REPLACE through the walk: every record it passes is written before the next is read.
  Settings().deleted = true;
  const std::vector<int64_t> hit = bySkip(kFor);
  std::vector<double> before;
  for (a->GoTop(); !a->Eof(); a->Skip(1)) before.push_back(a->FieldGet(1).Num());
  EXPECT_EQ(DbReplace(*a, {{"AMT", "AMT + 1000"}}, TScope::All().For(kFor)), static_cast<int64_t>(hit.size()));
  size_t k = 0, h = 0;
  for (a->GoTop(); !a->Eof(); a->Skip(1), ++k) {
    const bool changed = h < hit.size() && hit[h] == a->RecNo();
    if (changed) ++h;
    EXPECT_DOUBLE_EQ(a->FieldGet(1).Num(), before[k] + (changed ? 1000 : 0)) << a->RecNo();
  }
}

}  // namespace
