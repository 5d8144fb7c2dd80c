// The million-record table the table and index benchmarks share: NAME C(10), AMT N(10,2), BORN D, OK L,
// with the same values each run, in a scratch folder removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/xbase/dbf_workarea.h"

namespace kvbench {

constexpr int64_t kRecords = 1000000;

// A side run in a fresh process (bench/fresh_side.h) works in its parent's folder and leaves it.
struct TScratch {
  std::string dir;
  bool owned = true;
  TScratch() {
    if (const char* given = std::getenv("KVBENCH_DIR")) {
      dir = given;
      owned = false;
      return;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvbench.XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
  }
  ~TScratch() {
    if (owned) std::filesystem::remove_all(dir);
  }
};

inline TScratch& Scratch() {
  static TScratch s;
  return s;
}

inline std::string TablePath() { return Scratch().dir + "/BIG.DBF"; }

// Writes the table afresh (a benchmark of its own in the table suite).
inline void CreateTable() {
  using namespace kv::xbase;
  DbCreate(TablePath(), {{"NAME", 'C', 10, 0}, {"AMT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}},
           "DBFNTX");
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  TWorkArea* a = areas.Current();
  Value names[4] = {Value::Char("KIM"), Value::Char("LEE"), Value::Char("PARK"), Value::Char("CHOI")};
  for (int64_t i = 0; i < kRecords; ++i) {
    a->AppendBlank();
    a->FieldPut(1, names[i % 4]);
    a->FieldPut(2, Value::Num(static_cast<double>(i % 100000) / 100.0 - 250.0, 2));
    a->FieldPut(3, Value::Date(2440000 + i % 20000));
    a->FieldPut(4, Value::Logical(i % 3 == 0));
  }
}

// The table, made once per run (a side in a fresh process finds its parent's).
inline void EnsureTable() {
  static bool made = std::filesystem::exists(TablePath()) && std::getenv("KVBENCH_DIR");
  if (!made) CreateTable();
  made = true;
}

}  // namespace kvbench
