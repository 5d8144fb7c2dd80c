// The table of the many-sample procedures' runs: ties, the missing-value code -9 in several fields,
// Korean group values and an empty one, values near 1e6 (Y) and near 1e-6 (Z).
#pragma once

#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::compare::testing {

class ManyFixture : public CompareFixture {
 protected:
  // Y N(12,2) near 1e6, Z N(12,8) near 1e-6, U and V N(6,1), G the group (남, 여, 아이, one empty), H a
  // second factor (a, b).
  kv::xbase::TWorkArea& ManyTable() {
    kv::shell::SYS_MIS = -9;
    return Table("Y:N:12:2,Z:N:12:8,U:N:6:1,V:N:6:1,G:C:6,H:C:2",
                 {{"1000001.25", "0.00000125", "5.0", "6.5", "남", "a"},
                  {"1000003.50", "0.00000350", "7.0", "7.0", "여", "a"},
                  {"1000002.75", "0.00000275", "4.5", "6.0", "아이", "b"},
                  {"-9", "0.00000400", "6.0", "-9", "남", "b"},
                  {"1000004.00", "-9", "8.0", "8.5", "여", "b"},
                  {"1000003.50", "0.00000350", "6.0", "7.5", "남", "a"},
                  {"1000005.25", "0.00000525", "9.5", "9.0", "아이", "a"},
                  {"1000001.00", "0.00000100", "5.0", "5.5", "남", "b"},
                  {"1000006.50", "0.00000650", "7.5", "8.0", "아이", "b"},
                  {"1000003.50", "0.00000350", "6.5", "6.5", "여", "a"},
                  {"1000002.00", "0.00000200", "5.5", "7.0", "", "a"},
                  {"1000007.75", "0.00000775", "10.0", "9.5", "아이", "a"},
                  {"1000004.50", "0.00000450", "7.0", "7.5", "여", "b"},
                  {"1000005.00", "0.00000500", "8.0", "8.0", "아이", "b"},
                  {"1000000.50", "0.00000050", "4.0", "5.0", "남", "a"},
                  {"1000006.00", "0.00000600", "8.5", "7.0", "여", "a"}});
  }
};

}  // namespace kv::stats::compare::testing
