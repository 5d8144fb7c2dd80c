// Tables exchanged with an independent DBF implementation, R's package foreign: a table R wrote
// (data/r_written.dbf, made by data/make_r_written.R with write.dbf) read by us, and a table we write
// read back by R's read.dbf (run when Rscript is installed, skipped otherwise).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kvtest::TempDir;

namespace {

TEST(Interop, TableWrittenByRReadsAsWritten) {
  TempDir dir;
  kvtest::WriteFile(dir / "R.DBF", kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/tests/platform/xbase/tables/data/r_written.dbf"));
  TWorkAreas areas;
  areas.Use(dir / "R.DBF", "", true, true, true);
  TWorkArea* a = areas.Current();
  ASSERT_EQ(a->LastRec(), 4);
  auto st = a->Struct();
  ASSERT_EQ(st.size(), 5u);
  EXPECT_EQ(st[1].name, "COUNT");
  EXPECT_EQ(st[2].len, 19);
  EXPECT_EQ(st[2].dec, 9);
  // R's data frame: NAME c("alpha","beta","","delta gamma"), COUNT c(1,-20,NA,300000),
  // VALUE c(1.5,-0.25,1234567.125,NA), WHEN as.Date(c("2000-02-29","1899-12-31",NA,"2026-12-14")),
  // FLAG c(TRUE,FALSE,NA,TRUE). R writes NA as asterisks (numbers), zeros (dates) or "?" (logicals),
  // which read as 0, the empty date and false.
  struct Row {
    const char* name;
    double count, value;
    const char* when;
    bool flag;
  } rows[] = {{"alpha", 1, 1.5, "20000229", true},
              {"beta", -20, -0.25, "18991231", false},
              {"", 0, 1234567.125, "        ", false},
              {"delta gamma", 300000, 0, "20261214", true}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    a->GoTo(i + 1);
    EXPECT_EQ(TRIM(a->FieldGet(1).Str()), rows[i].name);
    EXPECT_EQ(a->FieldGet(2).Num(), rows[i].count);
    EXPECT_EQ(a->FieldGet(3).Num(), rows[i].value);
    EXPECT_EQ(DTOS(a->FieldGet(4)), rows[i].when);
    EXPECT_EQ(a->FieldGet(5).Bool(), rows[i].flag);
  }
}

TEST(Interop, TableWeWriteReadsInR) {
  if (std::system("Rscript -e 'library(foreign)' >/dev/null 2>&1") != 0) GTEST_SKIP() << "Rscript with foreign not installed";
  TempDir dir;
  DbCreate(dir / "OURS.DBF", {{"NAME", 'C', 10, 0}, {"N", 'N', 8, 2}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}}, "DBFNTX");
  {
    TWorkAreas areas;
    areas.Use(dir / "OURS.DBF", "", true, false);
    TWorkArea* a = areas.Current();
    a->AppendBlank();
    a->FieldPut(1, Value::Char("first"));
    a->FieldPut(2, Value::Num(-12.5, 2));
    a->FieldPut(3, STOD("20240229"));
    a->FieldPut(4, Value::Logical(true));
    a->AppendBlank();
    a->FieldPut(1, Value::Char("second"));
    a->FieldPut(2, Value::Num(99999.99, 2));
    a->FieldPut(4, Value::Logical(false));
  }
  std::string cmd = "Rscript -e 'library(foreign); d <- read.dbf(\"" + (dir / "OURS.DBF") +
                    "\", as.is = TRUE); write.csv(d, \"" + (dir / "out.csv") + "\", row.names = FALSE)' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(kvtest::ReadFile(dir / "out.csv"),
            "\"NAME\",\"N\",\"D\",\"L\"\n"
            "\"first\",-12.5,2024-02-29,TRUE\n"
            "\"second\",99999.99,NA,FALSE\n");
}

}  // namespace
