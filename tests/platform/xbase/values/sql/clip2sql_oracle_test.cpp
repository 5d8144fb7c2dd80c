// CLIP2SQL escapes texts exactly as the MySQL client library's escaping function does: every byte value
// and a set of awkward texts are escaped by both and compared.
#include <gtest/gtest.h>
#include <mysql.h>

#include <string>
#include <vector>

#include "platform/sys/cp949.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::xbase {
namespace {

// mysql_real_escape_string on a handle that never connects (its escaping needs no server).
std::string ClientEscape(const std::string& s) {
  static MYSQL* handle = [] {
    mysql_library_init(0, nullptr, nullptr);
    return mysql_init(nullptr);
  }();
  std::vector<char> buf(s.size() * 2 + 1);
  unsigned long n = mysql_real_escape_string(handle, buf.data(), s.data(), static_cast<unsigned long>(s.size()));
  return "'" + std::string(buf.data(), n) + "'";
}

TEST(Clip2SqlOracle, EveryByteEscapesAsTheClientLibraryDoes) {
  for (int b = 0; b < 128; ++b) {
    std::string s = "a" + std::string(1, static_cast<char>(b)) + "z";
    EXPECT_EQ(CLIP2SQL(Value::Char(s)), ClientEscape(s)) << "byte " << b;
  }
  for (const std::string& s : {std::string("it's \"quoted\" \\ back"), std::string("\0\n\r\x1a", 4),
                               std::string("'; DROP TABLE x; --"), kv::sys::KO("김 'O\\Neil' 한글")})
    EXPECT_EQ(CLIP2SQL(Value::Char(s)), ClientEscape(s));
}

}  // namespace
}  // namespace kv::xbase
