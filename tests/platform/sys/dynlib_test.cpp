// Libraries by absolute path: load, look up, refuse relative names, report what failed.
#include "platform/sys/dynlib.h"

#include <gtest/gtest.h>

using namespace kv::sys;

// Opens the helper library whose absolute path the build gives in KV_SYS_TESTLIB; a failed lookup
// leaves an error, and after Close even a name that resolved before gives nullptr.
TEST(DynamicLibrary, LoadCallUnload) {
  DynamicLibrary lib;
  ASSERT_TRUE(lib.Open(KV_SYS_TESTLIB)) << lib.Error();
  auto add = lib.Function<int (*)(int, int)>("KvTestAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(lib.Symbol("NoSuchExport"), nullptr);
  EXPECT_FALSE(lib.Error().empty());
  lib.Close();
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_EQ(lib.Symbol("KvTestAdd"), nullptr);
}

// Open refuses a bare file name with an error that mentions "absolute", and a missing absolute
// path names the file in its error.
TEST(DynamicLibrary, RefusesRelativeAndMissing) {
  DynamicLibrary lib;
  EXPECT_FALSE(lib.Open("libkv_sys_testlib.so"));
  EXPECT_NE(lib.Error().find("absolute"), std::string::npos);
  EXPECT_FALSE(lib.Open("/nonexistent/libkvcalc.so"));
  EXPECT_NE(lib.Error().find("libkvcalc.so"), std::string::npos);
}
