// Helpers of the index tests: a scratch folder per test, copies of the shared fixtures, readers of the
// fixture runtime's ORDER/KEYS/SEEK dumps, and a walk of an area in its controlling order.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order_list.h"
#include "tests/platform/xbase/tables/table_test_util.h"

namespace kvidx {

// The scratch folder, file and escape helpers are the table tests' own.
using kvtest::ReadFile;
using kvtest::TempDir;
using kvtest::Unescape;
using kvtest::WriteFile;

// Little-endian fields of a file's bytes.
inline uint32_t U16(const std::string& b, size_t at) { return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8; }
inline uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// The driver of an index format, and the index file of the one-order tables the tests build in DIR.
inline std::string Driver(kv::xbase::IndexFormat f) { return f == kv::xbase::IndexFormat::Cdx ? "DBFCDX" : "DBFNTX"; }
inline std::string BagOf(const std::string& dir, kv::xbase::IndexFormat f) {
  return dir + (f == kv::xbase::IndexFormat::Cdx ? "/T.CDX" : "/NAME.NTX");
}

// Appends a record named `name` and commits it (as a user does: APPEND BLANK, REPLACE, COMMIT, UNLOCK).
inline void AppendNamed(kv::xbase::TWorkArea& wa, const std::string& name) {
  if (!wa.AppendBlank()) throw std::runtime_error("append refused");
  wa.FieldPutByName("NAME", kv::xbase::Value::Char(name));
  wa.Commit();
  wa.Unlock();
}

inline std::string Fixtures() { return kvtest::SharedXbaseFixtures(); }

inline void Copy(const std::string& name, const TempDir& dir) {
  std::filesystem::copy_file(Fixtures() + "/" + name, dir / name, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(dir / name, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> v;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') v.push_back(line);
  return v;
}

inline std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  v.push_back(cur);
  return v;
}

// A value written as C:"..." N:n.nn D:YYYYMMDD L:T/F.
kv::xbase::Value ParseValue(const std::string& s);

// INDEX ON NAME into BagOf(dir, f), tag NAME.
inline void CreateNameOrder(kv::xbase::TWorkArea& wa, const std::string& dir, kv::xbase::IndexFormat f) {
  kv::xbase::TIndexCreate c;
  c.bag = BagOf(dir, f);
  c.tag = "NAME";
  c.key = "NAME";
  c.format = f;
  kv::xbase::OrdCreate(wa, c);
}

// T.DBF with NAME C(10) holding K101 .. K140 and an order on NAME (BagOf), written and closed.
inline void MakeNameTable(const std::string& dir, kv::xbase::IndexFormat f) {
  using namespace kv::xbase;
  DbCreate(dir + "/T.DBF", {{"NAME", 'C', 10, 0}}, Driver(f));
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  for (int r = 1; r <= 40; ++r) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char("K" + std::to_string(100 + r)));
  }
  CreateNameOrder(wa, dir, f);
}

// Opens T.DBF shared with its order on NAME (BagOf) in control.
inline void UseNameShared(kv::xbase::TWorkAreas& areas, const std::string& dir, kv::xbase::IndexFormat f) {
  areas.Use(dir + "/T.DBF", "T", true, true, false, Driver(f));
  if (f == kv::xbase::IndexFormat::Ntx) kv::xbase::OrdListAdd(*areas.Current(), BagOf(dir, f));
  kv::xbase::OrdSetFocus(*areas.Current(), std::string("NAME"));
}

// The orders of the shared-use campaigns on DIR/T.DBF (fields ID and NAME): tags ID and NAME of the
// structural T.CDX and SEQ.NTX on ID, created in the area `wa` has the table open in.
inline void CreateCampaignOrders(kv::xbase::TWorkArea& wa, const std::string& dir) {
  using kv::xbase::IndexFormat;
  for (auto [bag, tag, key] : {std::tuple{"/T.CDX", "ID", "ID"}, {"/T.CDX", "NAME", "NAME"}, {"/SEQ.NTX", "SEQ", "ID"}}) {
    kv::xbase::TIndexCreate c;
    c.bag = dir + bag;
    c.tag = tag;
    c.key = key;
    c.format = std::string(bag).ends_with("NTX") ? IndexFormat::Ntx : IndexFormat::Cdx;
    kv::xbase::OrdCreate(wa, c);
  }
}

// Opens DIR/T.DBF shared (DBFCDX) with those orders.
inline void UseCampaignShared(kv::xbase::TWorkAreas& areas, const std::string& dir) {
  areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
  kv::xbase::OrdListAdd(*areas.Current(), dir + "/SEQ.NTX");
}

// Record numbers visited from GO TOP by SKIP until EOF.
inline std::vector<uint32_t> Walk(kv::xbase::TWorkArea& wa) {
  std::vector<uint32_t> v;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) v.push_back(static_cast<uint32_t>(wa.RecNo()));
  return v;
}

}  // namespace kvidx
