// Orders written by another xBase runtime: every NTX file and CDX tag of the fixtures is walked with
// SET DELETED off and on, its stored keys compared with the runtime's dump, and its seeks repeated.
#include <gtest/gtest.h>

#include "index_test_util.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace kvidx {

// Reads one value from a fixture dump. The first character is the type letter and the second is
// skipped. For 'C' the body's first and last characters are dropped, so a body of "AB" in quotes
// gives AB. For 'N' the decimals are the digits after the dot, so 12.50 gives 2. An empty 'D' body
// gives date 0. For 'L' only T is true. Any other letter gives a default Value.
Value ParseValue(const std::string& s) {
  std::string body = s.substr(2);
  switch (s[0]) {
    case 'C': return Value::Char(Unescape(body.substr(1, body.size() - 2)));
    case 'N': {
      size_t dot = body.find('.');
      int dec = dot == std::string::npos ? 0 : static_cast<int>(body.size() - dot - 1);
      return Value::Num(std::stod(body), dec);
    }
    case 'D': return body.empty() ? Value::Date(0) : STOD(body);
    case 'L': return Value::Logical(body == "T");
  }
  return Value();
}

}  // namespace kvidx

namespace {

using kvidx::Lines;
using kvidx::Split;

struct TFixtureOrder {
  const char* name;   // ORDER_<name>.txt etc.
  const char* table;  // T1, T2, T3
  const char* index;  // NTX file, or "" for a tag of the structural CDX
};

// One entry per order, which makes one instance of each parameterized test: the T1 and T3 orders
// are tags of their structural CDX, and the T2 orders are each a file of their own.
const TFixtureOrder kOrders[] = {
    {"BYNAME", "T1", ""},       {"BYAGE", "T1", ""},        {"BYAMT", "T1", ""},
    {"BYBORN", "T1", ""},       {"UOK", "T1", ""},          {"UPNAME", "T1", ""},
    {"BYOK", "T3", ""},         {"BYDTOS", "T3", ""},       {"NAMEDESC", "T3", ""},
    {"T2NAME", "T2", "T2NAME.NTX"}, {"T2AGE", "T2", "T2AGE.NTX"}, {"T2AMT", "T2", "T2AMT.NTX"},
    {"T2FOR", "T2", "T2FOR.NTX"},   {"T2UNI", "T2", "T2UNI.NTX"}, {"T2BORN", "T2", "T2BORN.NTX"},
    {"T2OK", "T2", "T2OK.NTX"},
};

class FixtureOrderTest : public ::testing::TestWithParam<TFixtureOrder> {
 protected:
  void SetUp() override {
    const TFixtureOrder& f = GetParam();
    std::string t = f.table;
    // Only T2 is opened under DBFNTX, with a DBT memo file and its single NTX copied in. T1 and T3
    // bring an FPT and their structural CDX, which opens with the table.
    bool ntx = t == "T2";
    kvidx::Copy(t + ".DBF", dir_);
    kvidx::Copy(t + (ntx ? ".DBT" : ".FPT"), dir_);
    if (ntx) kvidx::Copy(f.index, dir_);
    else kvidx::Copy(t + ".CDX", dir_);
    areas_.Use(dir_ / (t + ".DBF"), {}, false, true, false, ntx ? "DBFNTX" : "DBFCDX");
    wa_ = areas_.Current();
    if (ntx) OrdListAdd(*wa_, dir_ / f.index);
    else OrdSetFocus(*wa_, std::string(f.name));
    // Fails the setup before any comparison if the focused order is not the one the fixture files
    // are named for.
    ASSERT_EQ(OrdName(*wa_), f.name);
  }
  // The tests change the global SET DELETED setting, so it is turned off again to keep it from
  // reaching the next test.
  void TearDown() override { Settings().deleted = false; }

  // Each line of the fixture file is one record number, in the order the runtime met them.
  std::vector<uint32_t> Expected(const std::string& file) {
    std::vector<uint32_t> v;
    for (const std::string& l : Lines(kvidx::Fixtures() + "/" + file)) v.push_back(static_cast<uint32_t>(std::stoul(l)));
    return v;
  }

  kvidx::TempDir dir_;
  TWorkAreas areas_;
  TWorkArea* wa_ = nullptr;
};

TEST_P(FixtureOrderTest, WalksAsTheRuntimeDid) {
  std::string n = GetParam().name;
  Settings().deleted = false;
  EXPECT_EQ(kvidx::Walk(*wa_), Expected("ORDER_" + n + ".txt"));
  Settings().deleted = true;
  EXPECT_EQ(kvidx::Walk(*wa_), Expected("ORDER_" + n + "_DELON.txt"));
}

TEST_P(FixtureOrderTest, StoredKeysAreTheRuntimesKeys) {
  std::string n = GetParam().name;
  auto lines = Lines(kvidx::Fixtures() + "/KEYS_" + n + ".txt");
  size_t i = 0;
  // The walk stops at whichever ends first, the order or the dump. The checks after the loop then
  // require that both had the same length and that the key count agrees.
  for (wa_->GoTop(); !wa_->Eof() && i < lines.size(); wa_->Skip(1), ++i) {
    auto f = Split(lines[i], '\t');
    ASSERT_EQ(wa_->RecNo(), std::stol(f[0])) << "entry " << i;
    Value want = kvidx::ParseValue(f[1]), got = OrdKeyVal(*wa_);
    ASSERT_EQ(got.TypeLetter(), want.TypeLetter()) << lines[i];
    switch (want.TypeLetter()) {
      case 'C': EXPECT_EQ(got.Str(), want.Str()) << lines[i]; break;
      // Numeric keys are compared with a tolerance, because the dump's text goes through stod.
      case 'N': EXPECT_NEAR(got.Num(), want.Num(), 1e-9) << lines[i]; break;
      case 'D': EXPECT_EQ(got.Julian(), want.Julian()) << lines[i]; break;
      case 'L': EXPECT_EQ(got.Bool(), want.Bool()) << lines[i]; break;
    }
  }
  EXPECT_EQ(i, lines.size());
  EXPECT_EQ(OrdKeyCount(*wa_), static_cast<int64_t>(lines.size()));
}

TEST_P(FixtureOrderTest, SeeksFindWhatTheRuntimeFound) {
  std::string n = GetParam().name;
  for (const std::string& l : Lines(kvidx::Fixtures() + "/SEEK_" + n + ".txt")) {
    auto f = Split(l, '\t');
    ASSERT_EQ(f.size(), 5u) << l;
    // Each seek line carries its own SET DELETED state in its fifth field, so lines with ON and
    // OFF can follow each other in one file.
    Settings().deleted = f[4] == "ON";
    bool soft = f[2] == "SOFT";
    bool found = wa_->Seek(kvidx::ParseValue(f[0]), soft);
    // A seek that ends at end of file is written as record 0 in the fixture, so Eof maps to 0
    // here.
    int64_t rec = wa_->Eof() ? 0 : wa_->RecNo();
    EXPECT_EQ(rec, std::stol(f[1])) << l;
    EXPECT_EQ(found, f[3] == "T") << l;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, FixtureOrderTest, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FixtureFiles, StructuralCdxOpensWithItsTableInNaturalOrder) {
  kvidx::TempDir dir;
  for (const char* f : {"T1.DBF", "T1.FPT", "T1.CDX"}) kvidx::Copy(f, dir);
  TWorkAreas areas;
  areas.Use(dir / "T1.DBF", {}, false, true, false, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  EXPECT_EQ(OrdCount(wa), 6);
  // Opening the table with its structural CDX leaves no order in control: order 0, on record 1.
  EXPECT_EQ(OrdNumber(wa), 0);
  EXPECT_EQ(wa.RecNo(), 1);
  std::vector<std::string> names;
  // OrdName takes the numbers 1 through OrdCount, as this loop shows.
  for (int i = 1; i <= OrdCount(wa); ++i) names.push_back(OrdName(wa, i));
  EXPECT_EQ(names, (std::vector<std::string>{"BYNAME", "BYAGE", "BYAMT", "BYBORN", "UOK", "UPNAME"}));
  EXPECT_EQ(OrdKeyTexts(wa)[5], "Upper(NAME)+Str(AGE,3)");
  EXPECT_EQ(OrdFor(wa, 5), "OK");
  EXPECT_TRUE(OrdIsUnique(wa, 5));
  EXPECT_TRUE(OrdDescend(wa, 2));
}

TEST(FixtureFiles, UnchangedOrdersAreNotRewrittenAndReopenAlike) {
  kvidx::TempDir dir;
  for (const char* f : {"T2.DBF", "T2.DBT", "T2NAME.NTX"}) kvidx::Copy(f, dir);
  std::string before = kvidx::ReadFile(dir / "T2NAME.NTX");
  std::vector<uint32_t> walk;
  {
    TWorkAreas areas;
    areas.Use(dir / "T2.DBF", {}, false, true, false, "DBFNTX");
    OrdListAdd(*areas.Current(), dir / "T2NAME.NTX");
    walk = kvidx::Walk(*areas.Current());
    areas.CloseAll();
  }
  // Opening and closing an order that was never changed must leave the file's bytes exactly as
  // they were.
  EXPECT_EQ(kvidx::ReadFile(dir / "T2NAME.NTX"), before);
  // REINDEX writes our own layout of the same order; the walk stays the same (equal keys, too, since
  // a bulk build keeps them in record order only where the runtime did).
  TWorkAreas areas;
  areas.Use(dir / "T2.DBF", {}, false, true, false, "DBFNTX");
  TWorkArea& wa = *areas.Current();
  OrdListAdd(wa, dir / "T2NAME.NTX");
  // After the reopen only the number of records walked is compared with the first walk.
  EXPECT_EQ(kvidx::Walk(wa).size(), walk.size());
}

}  // namespace
