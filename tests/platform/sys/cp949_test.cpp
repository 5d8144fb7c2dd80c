// CP949 <-> UTF-8 at the edges: Hangul (KS X 1001 and the UHC extension), ASCII, damaged input.
#include "platform/sys/cp949.h"

#include <gtest/gtest.h>

using namespace kv::sys;
using namespace kv::sys::literals;

// Expected bytes from: printf '똠방각하 한글' | iconv -f UTF-8 -t CP949 | xxd
TEST(Cp949, KoreanBothWays) {
  const std::string cp = "\x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF \xC7\xD1\xB1\xDB";
  EXPECT_EQ(Utf8ToCp949("똠방각하 한글"), cp);
  EXPECT_EQ(Cp949ToUtf8(cp), "똠방각하 한글");
  EXPECT_EQ(KO("한글"), "\xC7\xD1\xB1\xDB");
  EXPECT_EQ("한글"_cp949, KO("한글"));
  EXPECT_EQ(KO("한글").size(), 4u);  // two bytes a syllable: report padding counts on it
}

TEST(Cp949, AsciiAndEmptyPassThrough) {
  EXPECT_EQ(Utf8ToCp949(""), "");
  EXPECT_EQ(Cp949ToUtf8(""), "");
  std::string withNul("a\0b", 3);
  EXPECT_EQ(Utf8ToCp949(withNul), withNul);
  EXPECT_EQ(Cp949ToUtf8("Korvex 1.0\r\n"), "Korvex 1.0\r\n");
}

TEST(Cp949, BadInputBecomesQuestionMarks) {
  // A lone lead byte at the end, and a lead byte followed by an invalid trail byte.
  EXPECT_EQ(Cp949ToUtf8("A\xC7"), "A?");
  EXPECT_EQ(Cp949ToUtf8("\xFF\xFF" "B"), "??B");
  // A character CP949 cannot hold (an emoji) is one '?', the rest survives.
  EXPECT_EQ(Utf8ToCp949("a😀한"), "a?\xC7\xD1");
  // A broken UTF-8 sequence.
  EXPECT_EQ(Utf8ToCp949("x\xE2\x82y"), "x??y");
}

TEST(Cp949, LongTextCrossesBufferBoundaries) {
  std::string utf8;
  for (int i = 0; i < 3000; ++i) utf8 += "가a";
  std::string cp = Utf8ToCp949(utf8);
  EXPECT_EQ(cp.size(), 9000u);
  EXPECT_EQ(Cp949ToUtf8(cp), utf8);
}

TEST(Cp949, LeadByte) {
  EXPECT_TRUE(IsCp949LeadByte(0xC7));
  EXPECT_TRUE(IsCp949LeadByte(0x81));
  EXPECT_FALSE(IsCp949LeadByte('A'));
  EXPECT_FALSE(IsCp949LeadByte(0x80));
  EXPECT_FALSE(IsCp949LeadByte(0xFF));
}
