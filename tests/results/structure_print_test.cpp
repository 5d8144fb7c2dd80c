// The structure editor's printout into a text file: its six columns at their widths (the last, Comments,
// empty for notes), one row per field and the total of the lengths.
#include <gtest/gtest.h>

#include "results/structure_print.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

namespace xb = kv::xbase;

class StructurePrint : public PrintFixture {};

TEST_F(StructurePrint, FieldsWithTheLengthTotalAndAnEmptyCommentsColumn) {
  const std::vector<xb::TFieldSpec> fields = {
      {"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}, {"PRICE", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"NOTE", 'M', 10, 0}};
  const std::string file = (dir_ / "stru.txt").string();
  PReport r = STRUREPORT("File Structure", fields, 3, file);
  EXPECT_EQ(r->cError, "");
  const std::string text = Slurp(file);
  // The rules show each column's width: N. 3, Name 15, Type 6, Length 8, Decimals 9, Comments 30.
  const std::string rule = "=== =============== ====== ======== ========= ==============================";
  EXPECT_EQ(NonEmptyLines(text), (std::vector<std::string>{"File Structure", rule,
                                                          "N. Name Type Length Decimals Comments", rule,
                                                          "1 NAME C 20 0", "2 AGE N 3 0", "3 PRICE N 10 2",
                                                          "4 BORN D 8 0", "5 NOTE M 10 0", rule,
                                                          "51"}))  // 20 + 3 + 10 + 8 + 10
      << text;
}

}  // namespace
}  // namespace kv::results::testing
