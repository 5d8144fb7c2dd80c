// Shared body of the paged index fuzz targets: the input is an index file beside a small table. It is
// opened into the table's order list as File > Open does, every order it holds is walked both ways and
// sought, and records are appended and changed so that pages are split, reused and written back.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/value.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace fuzz_index {

// The table the seed indexes were built on: NAME C(8) and NUM N(6,0), 300 records ("K000" .. "K299"
// counting down in NUM), so a seed's keys match it and mutations start from a consistent pair.
inline const std::string& Folder() {
  static const std::string dir = FuzzScratchFolder("index");
  return dir;
}

inline std::string TableBytes() {
  static const std::string bytes = [] {
    namespace xb = kv::xbase;
    const std::string path = Folder() + "/SEED.DBF";
    std::vector<xb::TFieldDesc> f(2);
    f[0].name = "NAME", f[0].type = 'C', f[0].len = 8;
    f[1].name = "NUM", f[1].type = 'N', f[1].len = 6;
    xb::TDbfTable::Create(path, f, xb::MemoKind::None);
    {
      xb::TWorkAreas areas;
      areas.Use(path, "SEED", false, false);
      xb::TWorkArea& a = *areas.Current();
      for (int i = 0; i < 300; ++i) {
        a.AppendBlank();
        char name[8];
        std::snprintf(name, sizeof name, "K%03d", i);
        a.FieldPut(1, xb::Value::Char(name));
        a.FieldPut(2, xb::Value::Num(300 - i, 0));
      }
      areas.CloseAll();
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

inline void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Walks at most `steps` records one way from the top or the bottom.
inline void Walk(kv::xbase::TWorkArea& wa, int dir, int steps) {
  if (dir > 0) wa.GoTop();
  else wa.GoBottom();
  for (int i = 0; i < steps && !(dir > 0 ? wa.Eof() : wa.Bof()); ++i) wa.Skip(dir);
}

inline int Run(const uint8_t* data, size_t size, const char* ext) {
  namespace xb = kv::xbase;
  const std::string table = Folder() + "/T.DBF", index = Folder() + "/I" + ext;
  const std::string bytes = TableBytes();
  WriteFile(table, bytes.data(), bytes.size());
  WriteFile(index, data, size);
  const bool shared = size % 2 == 1;  // both the private path and the locked, counter-checked one
  try {
    xb::TWorkAreas areas;
    areas.Use(table, "T", false, shared);
    xb::TWorkArea& wa = *areas.Current();
    xb::OrdListAdd(wa, index);
    const int orders = std::min(xb::OrdCount(wa), 4);
    for (int o = 1; o <= orders; ++o) {
      xb::OrdSetFocus(wa, o);
      Walk(wa, +1, 64);
      Walk(wa, -1, 64);
      for (const xb::Value& v : {xb::Value::Char("K2"), xb::Value::Char("K299"), xb::Value::Num(17, 0)}) {
        try {
          wa.Seek(v, true);
        } catch (const xb::KvError&) {
          // a key of the other type: refused, as it is for a person's SEEK
        }
      }
      (void)xb::OrdKeyCount(wa);
    }
    if (orders > 0) xb::OrdSetFocus(wa, 1);
    // Writes: new keys, a changed key and a deleted record's key, through every open order.
    for (int i = 0; i < 12; ++i) {
      wa.AppendBlank();
      wa.FieldPut(1, xb::Value::Char("N" + std::to_string(i)));
      wa.FieldPut(2, xb::Value::Num(i * 7 % 13, 0));
      wa.Commit();
    }
    wa.GoTo(3);
    wa.FieldPut(1, xb::Value::Char("A"));
    wa.Commit();
    wa.GoTo(5);
    wa.Delete();
    wa.Commit();
    Walk(wa, +1, 80);
    areas.CloseAll();
  } catch (const xb::KvError&) {
    // a damaged index is refused with the corruption error: an ordinary outcome
  }
  return 0;
}

}  // namespace fuzz_index
