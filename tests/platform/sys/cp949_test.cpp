// CP949 <-> UTF-8 at the edges: Hangul (KS X 1001 and the UHC extension), ASCII, damaged input.
#include "platform/sys/cp949.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// Every '?' the conversion makes is counted (a character CP949 has no code for, a byte of a broken sequence),
// a '?' of the text itself is not, and the count starts afresh at each call; so do the counts over the
// converter's buffers of a long text.
TEST(Cp949, TheCharactersNotKeptAreCounted) {
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "\xC3\xBC\xED\x95\x9C";  // "ü한": one kept, one not
  const struct {
    std::string utf8, cp949;
    size_t unkept;
  } cases[] = {
      {"M\xC3\xBCller", "M?ller", 1},
      {"a😀한", "a?\xC7\xD1", 1},
      {"x\xE2\x82y", "x??y", 2},
      {"why?", "why?", 0},
      {"", "", 0},
      {"한글", "\xC7\xD1\xB1\xDB", 0},
      {many, [] {
         std::string cp;
         for (int i = 0; i < 1500; ++i) cp += "?\xC7\xD1";
         return cp;
       }(), 1500},
  };
  for (const auto& c : cases) {
    size_t unkept = 99;
    EXPECT_EQ(Utf8ToCp949(c.utf8, &unkept), c.cp949) << c.utf8.substr(0, 20);
    EXPECT_EQ(unkept, c.unkept) << c.utf8.substr(0, 20);
  }
}

// Damaged CP949: each byte that starts no character is one '?', and decoding resumes at the next byte.
// A2 E8 is a lead byte with a trail byte that makes no character; iconv swallows both before refusing.
TEST(Cp949, DamagedCp949IsOneQuestionMarkPerBadByte) {
  struct Case {
    std::string cp949, utf8;
  } cases[] = {
      {"\xA2\xE8", "??"},
      {"ab\xA2\xE8", "ab??"},
      {"\xC7\xD1\xA2\xE8", "한??"},
      {"\xA2\xE8 \xC7\xD1", "?? 한"},
      {"\x80z", "?z"},
      {"\xC7", "?"},
      {"\xC7\x41\xC7\xD1", "?A한"},  // a lead byte before ASCII keeps the ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp949ToUtf8(c.cp949), c.utf8);
    EXPECT_EQ(NativeName(c.cp949), c.utf8);
    // Mended in place: the same '?' in CP949, every good byte kept.
    size_t replaced = 0;
    EXPECT_EQ(Cp949Mended(c.cp949, &replaced), Utf8ToCp949(c.utf8)) << c.utf8;
    EXPECT_EQ(replaced, static_cast<size_t>(std::count(c.utf8.begin(), c.utf8.end(), '?'))) << c.utf8;
  }
  EXPECT_EQ(Cp949Mended("\xB0\xA1" "ab"), "\xB0\xA1" "ab");
  // Every placement of the bad pair in a long text that crosses the converter's buffers.
  std::string text(3000, 'x');
  for (size_t at : {size_t{0}, size_t{1023}, size_t{1024}, size_t{2998}}) {
    std::string t = text;
    t[at] = '\xA2';
    t[at + 1] = '\xE8';
    std::string want = text;
    want[at] = want[at + 1] = '?';
    EXPECT_EQ(Cp949ToUtf8(t), want) << at;
  }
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
