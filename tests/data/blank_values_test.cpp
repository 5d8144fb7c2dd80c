// Blank numbers (missing values) and zeros through every rewrite of a table: restructures of each kind,
// z scores, dummy variables, a replace that widens its field, a field copied, copy to and append from
// (DBF, SDF, delimited), sort and pack. A field that keeps its type, length and decimals keeps its bytes;
// one that changes keeps a blank blank and a 0 a 0. On a table korvex wrote and on one R wrote
// (tests/fixtures/lung/LUNGNA.dbf, foreign::write.dbf of survival::lung, NA stored as asterisks).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/ops/bulk_ops.h"
#include "data/ops/structure_ops.h"
#include "data/ops/tableops.h"
#include "data_test_util.h"
#include "tests/data/ops/ops_fixture.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
using x::Value;

namespace {

// A field's cells by record: "" for a number that holds no value (or an empty text), else the value.
using TCells = std::vector<std::string>;

std::string Cell(x::TWorkArea& wa, int pos) {
  if (wa.FieldBlank(pos)) return "";
  const Value v = wa.FieldGet(pos);
  if (v.IsText()) {
    const std::string t = x::ALLTRIM(v.Str());
    if (t.empty()) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", std::strtod(t.c_str(), nullptr));
    return buf;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v.Num());
  return buf;
}

// Every field's cells and stored bytes, by name, in natural order.
struct TSnapshot {
  std::map<std::string, TCells> cells;
  std::map<std::string, std::vector<std::string>> bytes;
  std::map<std::string, x::TFieldSpec> specs;
};

TSnapshot Snap(x::TWorkArea& wa) {
  TSnapshot s;
  const auto st = wa.Struct();
  x::OrdSetFocus(wa, 0);
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1))
    for (int i = 1; i <= wa.FieldCount(); ++i) {
      const std::string name = st[static_cast<size_t>(i - 1)].name;
      s.specs[name] = st[static_cast<size_t>(i - 1)];
      s.cells[name].push_back(Cell(wa, i));
      std::string_view b;
      char t = 0;
      s.bytes[name].push_back(wa.FieldBytes(i, b, t) ? std::string(b) : std::string());
    }
  return s;
}

// Each numeric field of `before` found in `after`: the same bytes when its layout is the same, else the
// same blanks and values.
void ExpectKept(const TSnapshot& before, const TSnapshot& after, const std::vector<std::string>& skip = {}) {
  for (const auto& [name, spec] : before.specs) {
    if (spec.type != 'N' || !after.specs.count(name) || std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    SCOPED_TRACE(name);
    const x::TFieldSpec& now = after.specs.at(name);
    if (now.type == spec.type && now.len == spec.len && now.dec == spec.dec) {
      EXPECT_EQ(after.bytes.at(name), before.bytes.at(name)) << "an unchanged field keeps its bytes";
    }
    EXPECT_EQ(after.cells.at(name), before.cells.at(name)) << "blank stays blank, 0 stays 0";
  }
}

class BlankValues : public kvdata::OpsFixture {
 protected:
  // K.DBF: ID N(3), A N(5), B N(8,2), G C(2), NOTE memo. Blanks stored as blanks and (A of record 4) as
  // the asterisks other writers store; zeros in A and B.
  // Fields of `more` come after them, left blank.
  x::TWorkArea& Korvex(const std::vector<x::TFieldSpec>& more = {}) {
    const std::string path = dir / "K.DBF";
    std::vector<x::TFieldSpec> fields = {{"ID", 'N', 3, 0}, {"A", 'N', 5, 0}, {"B", 'N', 8, 2}, {"G", 'C', 2, 0},
                                         {"NOTE", 'M', 10, 0}};
    fields.insert(fields.end(), more.begin(), more.end());
    x::DbCreate(path, fields, "DBFCDX");
    areas.Use(path, "K", false, false);
    x::TWorkArea& wa = *areas.Current();
    const struct {
      const char *a, *b, *g;
    } rows[] = {{"0", "", "m"}, {"", "0", "f"}, {"7", "1.5", "m"}, {"*****", "", ""}, {"12", "-2.25", "f"}};
    int id = 0;
    for (const auto& r : rows) {
      wa.AppendBlank();
      wa.FieldPut(1, Value::Int(++id));
      if (*r.a == '*') wa.FieldPutStored(2, r.a);
      else if (*r.a) wa.FieldPut(2, Value::Num(std::strtod(r.a, nullptr), 0));
      if (*r.b) wa.FieldPut(3, Value::Num(std::strtod(r.b, nullptr), 2));
      wa.FieldPut(4, Value::Char(r.g));
      wa.FieldPut(5, Value::Memo(std::string("note ") + std::to_string(id)));
    }
    wa.Commit();
    return wa;
  }
  // The table R wrote, copied into the test's folder and opened exclusively.
  x::TWorkArea& Lung() {
    const std::string path = dir / "LUNGNA.DBF";
    std::filesystem::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGNA.dbf", path);
    areas.Use(path, "LUNG", false, false);
    return *areas.Current();
  }
  std::vector<ops::TNewField> Fields(x::TWorkArea& wa) { return ops::CurrentFields(wa); }
};

TEST_F(BlankValues, TheFixturesHoldBlanksAndZeros) {
  x::TWorkArea& k = Korvex();
  const TSnapshot s = Snap(k);
  EXPECT_EQ(s.cells.at("A"), (TCells{"0", "", "7", "", "12"}));
  EXPECT_EQ(s.cells.at("B"), (TCells{"", "0", "1.5", "", "-2.25"}));
  areas.CloseAll();
  // R: colSums(is.na(d)) and colSums(d == 0, na.rm = TRUE) of the fixture's rows (make_lungna.R):
  //    NA: INST 1, PH_ECOG 1, PH_KARNO 1, PAT_KARNO 3, MEAL_CAL 4, WT_LOSS 2; zeros: PH_ECOG 4, WT_LOSS 2.
  const TSnapshot l = Snap(Lung());
  std::map<std::string, int> blanks, zeros;
  for (const auto& [name, cells] : l.cells)
    for (const std::string& c : cells) blanks[name] += c.empty(), zeros[name] += c == "0";
  EXPECT_EQ(blanks, (std::map<std::string, int>{{"AGE", 0}, {"INST", 1}, {"MEAL_CAL", 4}, {"PAT_KARNO", 3}, {"PH_ECOG", 1},
                                                {"PH_KARNO", 1}, {"SEX", 0}, {"STATUS", 0}, {"TIME", 0}, {"WT_LOSS", 2}}));
  EXPECT_EQ(zeros["PH_ECOG"], 4);
  EXPECT_EQ(zeros["WT_LOSS"], 2);
}

// Each restructure the field dialogs and the structure editor make, on both tables: the fields not
// changed keep their bytes, a changed field keeps its blanks and zeros.
TEST_F(BlankValues, RestructuresKeepBlanksAndZeros) {
  using TMake = std::function<void(std::vector<ops::TNewField>&)>;
  const struct {
    const char* what;
    TMake change;
  } cases[] = {
      {"new field", [](auto& f) { f.push_back({{"NEWF", 'C', 10, 0}, 0}); }},
      {"inserted field", [](auto& f) { f.insert(f.begin(), {{"NEWN", 'N', 4, 1}, 0}); }},
      {"field moved", [](auto& f) { std::rotate(f.begin(), f.begin() + 1, f.end()); }},
      {"field deleted", [](auto& f) { f.erase(f.begin()); }},
      {"field renamed", [](auto& f) { f.back().spec.name = "RENAMED"; }},
      {"fields selected", [](auto& f) { f.resize(f.size() - 1); }},
  };
  for (int table = 0; table < 2; ++table)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (table ? " (R's table)" : " (korvex's table)"));
      areas.CloseAll();
      std::filesystem::remove_all(dir.Path());
      std::filesystem::create_directories(dir.Path());
      x::TWorkArea& wa = table ? Lung() : Korvex();
      const TSnapshot before = Snap(wa);
      std::vector<ops::TNewField> f = Fields(wa);
      c.change(f);
      ASSERT_TRUE(ops::Restructure(wa, f).Ok());
      ExpectKept(before, Snap(wa));
    }
}

// A field whose size or type changes keeps a blank blank and a 0 a 0 (the field dialogs' Length and
// Type, the structure editor's row edits).
TEST_F(BlankValues, ResizedAndRetypedFieldsKeepBlanksAndZeros) {
  x::TWorkArea& wa = Korvex();
  const TSnapshot before = Snap(wa);
  std::vector<ops::TNewField> f = Fields(wa);
  f[1].spec = {"A", 'N', 7, 1};  // wider, decimals
  f[2].spec = {"B", 'C', 8, 0};  // to character
  ASSERT_TRUE(ops::Restructure(wa, f).Ok());
  const TSnapshot after = Snap(wa);
  EXPECT_EQ(after.cells.at("A"), before.cells.at("A"));
  EXPECT_EQ(after.cells.at("B"), before.cells.at("B"));
  EXPECT_EQ(after.bytes.at("A")[3], "       ") << "asterisks are no value: blank in the new field";
  f = Fields(wa);
  f[2].spec = {"B", 'N', 8, 2};  // and back to numeric
  ASSERT_TRUE(ops::Restructure(wa, f).Ok());
  EXPECT_EQ(Snap(wa).cells.at("B"), before.cells.at("B"));
}

// Z scores and dummy variables rebuild the table: the other fields keep their blanks and zeros. A blank
// value has no z score, nor has the missing-value code (both blank: the code would read as the mean's z
// of 0), and a record without a group has no dummies (blank, not the reference group's 0).
// R: a <- c(0, NA, 7, NA, 12); x <- a[!is.na(a) & a != 0]; round((x - mean(x)) / sd(x), 5)
//    -0.70711 0.70711   (0 is the missing-value code here)
// R: g <- factor(c("m","f","m",NA,"f")); model.matrix(~g, model.frame(~g, na.action = na.pass))[, 2]
//    1 0 1 NA 0
TEST_F(BlankValues, ZScoresAndDummiesLeaveMissingValuesBlank) {
  x::TWorkArea& wa = Korvex();
  const TSnapshot before = Snap(wa);
  std::string z;
  ASSERT_TRUE(ops::AddZScore(wa, "A", 0, &z).Ok());
  TSnapshot after = Snap(wa);
  ExpectKept(before, after);
  EXPECT_EQ(after.cells.at(z), (TCells{"", "", "-0.70711", "", "0.70711"}));
  std::vector<std::string> names;
  ASSERT_TRUE(ops::AddDummies(wa, "G", &names).Ok());
  ASSERT_EQ(names, std::vector<std::string>{"G_D"});
  after = Snap(wa);
  ExpectKept(before, after);
  EXPECT_EQ(after.cells.at("G_D"), (TCells{"1", "0", "1", "", "0"}));
}

// With another missing-value code a blank is still no value, and a value equal to the code gives a blank
// z whatever the code (7 here: a code that fits the new field's N(8,5) must not be written either).
// R: a <- c(0, NA, 7, NA, 12); round(as.vector(scale(a[!is.na(a)])), 5)   -1.0507 0.1106 0.9401
// R: a <- c(0, 12); round(as.vector(scale(a)), 5)                          -0.70711 0.70711
TEST_F(BlankValues, ZScoresLeaveMissingValuesOutWhateverTheCode) {
  struct TCase {
    double code;
    TCells z;
  } cases[] = {{-9, {"-1.0507", "", "0.1106", "", "0.9401"}}, {7, {"-0.70711", "", "", "", "0.70711"}}};
  for (const TCase& c : cases) {
    areas.CloseAll();
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    x::TWorkArea& wa = Korvex();
    std::string z;
    ASSERT_TRUE(ops::AddZScore(wa, "A", c.code, &z).Ok());
    EXPECT_EQ(Snap(wa).cells.at(z), c.z) << "code " << c.code;
  }
}

// A replace that must widen its field rebuilds the table: the records it does not replace keep their
// blanks and zeros, and so do the other fields.
TEST_F(BlankValues, ReplaceThatWidensKeepsBlanksAndZeros) {
  x::TWorkArea& wa = Korvex();
  const TSnapshot before = Snap(wa);
  const ops::TBulkResult r = ops::ReplaceFor(wa, "B", "B * 100000", ops::BulkScope(1, 0, "ID = 3"));
  ASSERT_TRUE(r.Ok()) << r.cMsg;
  EXPECT_EQ(r.cWidened, "N(9,2)");
  const TSnapshot after = Snap(wa);
  ExpectKept(before, after, {"B"});
  EXPECT_EQ(after.cells.at("B"), (TCells{"", "0", "150000", "", "-2.25"}));
}

// Field > Copy Field: the copy takes the stored bytes, blanks and asterisks included.
TEST_F(BlankValues, FieldCopyKeepsTheStoredBytes) {
  x::TWorkArea& wa = Korvex({{"A2", 'N', 5, 0}, {"B2", 'N', 9, 3}});
  ASSERT_TRUE(ops::CopyFieldValues(wa, 2, 6).Ok());
  ASSERT_TRUE(ops::CopyFieldValues(wa, 3, 7).Ok());
  const TSnapshot s = Snap(wa);
  EXPECT_EQ(s.bytes.at("A2"), s.bytes.at("A"));
  EXPECT_EQ(s.cells.at("B2"), s.cells.at("B")) << "another layout: blank stays blank";
}

// Copy To and Append From in each file kind, Sort and Pack.
TEST_F(BlankValues, CopyAppendSortAndPackKeepBlanksAndZeros) {
  x::TWorkArea& wa = Korvex();
  const TSnapshot before = Snap(wa);
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    const std::string target = dir / ("COPY" + std::to_string(kind) + (kind == 1 ? ".DBF" : ".TXT"));
    ASSERT_TRUE(ops::CopyTo(wa, target, kind, "", ops::BulkScope(1, 0, "")).Ok());
    if (kind == 1) {
      x::TWorkAreas other;
      other.Use(target, "C1", false, true, true);
      ExpectKept(before, Snap(*other.Current()));
    }
    // The copy appended behind the table's own records: they repeat the first five.
    const ops::TBulkResult r = ops::AppendFrom(wa, target, kind, "", ops::BulkScope(1, 0, ""));
    ASSERT_TRUE(r.Ok()) << r.cMsg;
    const TSnapshot after = Snap(wa);
    for (const char* name : {"A", "B"}) {
      TCells twice = before.cells.at(name);
      twice.insert(twice.end(), before.cells.at(name).begin(), before.cells.at(name).end());
      EXPECT_EQ(TCells(after.cells.at(name).begin(), after.cells.at(name).begin() + 10), twice) << name;
    }
    if (kind == 1) {
      EXPECT_EQ(after.bytes.at("A")[8], "*****") << "a DBF append keeps the stored bytes";
    }
    ASSERT_TRUE(ops::Zap(wa).Ok());
    ASSERT_TRUE(ops::AppendFrom(wa, dir / "COPY1.DBF", 1, "", ops::BulkScope(1, 0, "")).Ok());
  }
  ASSERT_TRUE(ops::Sort(wa, "B", 2).Ok());
  TSnapshot sorted = Snap(wa);
  EXPECT_EQ(sorted.cells.at("ID"), (TCells{"3", "1", "2", "4", "5"})) << "descending on B: blanks sort as 0";
  EXPECT_EQ(sorted.cells.at("A"), (TCells{"7", "0", "", "", "12"}));
  EXPECT_EQ(sorted.cells.at("B"), (TCells{"1.5", "", "0", "", "-2.25"}));
  wa.GoTo(1);
  wa.Delete();
  wa.Commit();
  wa.Pack();
  const TSnapshot packed = Snap(wa);
  EXPECT_EQ(packed.cells.at("A"), (TCells{"0", "", "", "12"}));
  EXPECT_EQ(packed.cells.at("B"), (TCells{"", "0", "", "-2.25"}));
}

}  // namespace
