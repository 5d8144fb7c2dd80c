// Checks the number model, TRANSFORM, dates and string functions against a mature xBase runtime's own
// results: tests/fixtures/xbase-format/FMTV.DBF holds, on each of 20 records, that runtime's text of 40
// expressions (exprs.txt) padded to 40 (settings DELETED ON, EXACT OFF, DATE ANSI, CENTURY ON,
// DECIMALS 2). Every expression must give the same text here, except where VAL's decimals follow our
// own rule (a typed number keeps only the decimals it needs), which val_rule_test.cpp pins down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "stub_table.h"

namespace kv::xbase {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A minimal DBF reader for the fixture: header (record count at 4, header length at 8, record length
// at 10, all little-endian), 32-byte field descriptors from offset 32 up to the 0x0D terminator
// (name 0-10, type 11, length 16, decimals 17), then records of a deletion flag and the field bytes.
struct DbfFixture {
  std::vector<FieldInfo> fields;
  std::vector<std::vector<std::string>> rows;  // raw field bytes
};

DbfFixture ReadDbf(const std::string& path) {
  std::string d = ReadFile(path);
  auto u16 = [&](size_t o) { return static_cast<unsigned>(static_cast<unsigned char>(d[o]) | static_cast<unsigned char>(d[o + 1]) << 8); };
  uint32_t count = u16(4) | u16(6) << 16;
  unsigned headerLen = u16(8), recLen = u16(10);
  DbfFixture f;
  for (size_t o = 32; o < d.size() && d[o] != '\x0d'; o += 32) {
    FieldInfo fi;
    fi.name = std::string(d.c_str() + o);
    fi.type = d[o + 11];
    fi.len = static_cast<unsigned char>(d[o + 16]);
    fi.dec = static_cast<unsigned char>(d[o + 17]);
    f.fields.push_back(fi);
  }
  for (uint32_t r = 0; r < count; ++r) {
    size_t p = headerLen + static_cast<size_t>(r) * recLen + 1;
    std::vector<std::string> row;
    for (const FieldInfo& fi : f.fields) {
      row.push_back(d.substr(p, fi.len));
      p += fi.len;
    }
    f.rows.push_back(row);
  }
  return f;
}

class FormatFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().exact = false;
    Settings().deleted = true;
    SetDateFormat("ANSI");
    Settings().century = true;
    Settings().decimals = 2;
  }
  ScopedSettings restore_;
};

TEST_F(FormatFixture, EveryExpressionMatchesTheReferenceRuntime) {
  const std::string dir = std::string(KV_FIXTURES_DIR) + "/xbase-format/";
  DbfFixture dbf = ReadDbf(dir + "FMTV.DBF");
  ASSERT_EQ(dbf.rows.size(), 20u);
  std::vector<std::string> exprs;
  {
    std::istringstream in(ReadFile(dir + "exprs.txt"));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) exprs.push_back(line);
  }
  ASSERT_EQ(exprs.size(), 40u);

  // The five data fields come first in the table.
  std::vector<FieldInfo> dataFields(dbf.fields.begin(), dbf.fields.begin() + 5);
  test::StubTable table(dataFields);
  for (const auto& raw : dbf.rows) {
    std::vector<Value> row;
    for (size_t i = 0; i < 5; ++i) {
      const FieldInfo& fi = dataFields[i];
      if (fi.type == 'N')
        row.push_back(Value::FieldNum(std::strtod(raw[i].c_str(), nullptr), fi.len, fi.dec));
      else if (fi.type == 'D')
        row.push_back(STOD(raw[i]));
      else
        row.push_back(Value::Char(raw[i]));
    }
    table.Add(row);
  }
  TSingleAreaContext ctx(&table, "FMTV");

  int checked = 0;
  for (size_t e = 0; e < exprs.size(); ++e) {
    SCOPED_TRACE("EX" + std::to_string(e + 1) + ": " + exprs[e]);
    TExpr x = CompileExpr(exprs[e], &ctx);
    EXPECT_EQ(x.Type(), 'C');
    for (size_t r = 0; r < dbf.rows.size(); ++r) {
      table.Go(static_cast<int64_t>(r) + 1);
      const std::string expected = dbf.rows[r][5 + e];
      const std::string cnum = dbf.rows[r][4];
      // VAL of a text with a decimal point keeps fewer decimals here (see val_rule_test.cpp).
      bool valRule = (e + 1 == 24 || e + 1 == 25) && cnum.find('.') != std::string::npos;
      if (valRule) continue;
      EXPECT_EQ(PADR(x.Eval().Str(), 40), expected) << "record " << r + 1;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 40 * 20 - 2 * 10);  // the ten records whose CNUM has a decimal point
}

}  // namespace
}  // namespace kv::xbase
