// SETLANG and the message table in both languages; Korean texts checked byte for byte in CP949.
#include "common/lang.h"

#include <gtest/gtest.h>

#include "common/globals.h"

using namespace kv::common;

namespace {

// One row per message number, holding the expected English text and the expected Korean bytes.
struct Expected {
  int n;
  const char* english;
  const char* korean;  // CP949 bytes
};

// English: the table as written. Korean: each text of the table converted with
//   printf '%s' '<text>' | iconv -f UTF-8 -t CP949
// (glibc iconv), written out as bytes.
const Expected kTable[] = {
    {1, " Working on Statistics...", " \xC5\xEB\xB0\xE8 \xC3\xB3\xB8\xAE \xC0\xDB\xBE\xF7 \xC1\xDF ..."},
    {2, "Field : ", "\xBA\xAF\xBC\xF6\xB8\xED: "},
    {3, "Number", "\xC0\xDA\xB7\xE1\xBC\xF6"},
    {4, "Sum", "\xC7\xD5\xB0\xE8"},
    {5, "Minimum", "\xC3\xD6\xBC\xD2\xB0\xAA"},
    {6, "Maximum", "\xC3\xD6\xB4\xEB\xB0\xAA"},
    {7, "Mean", "\xC6\xF2\xB1\xD5\xB0\xAA"},
    {8, "Median", "\xC1\xDF\xBE\xD3\xB0\xAA"},
    {9, "Variance", "\xBA\xD0\xBB\xEA"},
    {10, "SD", "\xC7\xA5\xC1\xD8\xC6\xED\xC2\xF7"},
    {11, "SE", "\xC7\xA5\xC1\xD8\xBF\xC0\xC2\xF7"},
    {12, "Range", "\xB9\xFC\xC0\xA7"},
    {13, "P Variance", "\xB8\xF0\xBA\xD0\xBB\xEA"},
    {14, "P SD", "\xB8\xF0\xC7\xA5\xC1\xD8\xC6\xED\xC2\xF7"},
    {15, "CV", "\xBA\xAF\xC0\xCC\xB0\xE8\xBC\xF6"},
    {16, "Skewness", "\xC6\xED\xC6\xF7\xB5\xB5"},
    {17, "P Skewness", "\xB8\xF0\xC6\xED\xC6\xF7\xB5\xB5\xB0\xE8\xBC\xF6"},
    {18, "Kurtosis", "\xC3\xB7\xB5\xB5"},
    {19, "P Ku. Coeff.", "\xB8\xF0\xC3\xB7\xB5\xB5\xB0\xE8\xBC\xF6"},
    {20, "P Kurtosis", "\xB8\xF0\xC3\xB7\xB5\xB5"},
    {21, "P Value:", "\xC8\xAE  \xB7\xFC:"},
    {22, "Decision:", "\xB0\xE1  \xB7\xD0:"},
    {23, "Statistic:", "\xC5\xEB\xB0\xE8\xB7\xAE:"},
    {24, "Degree F:", "\xC0\xDA\xC0\xAF\xB5\xB5:"},
    {25, "Significance (0.05):", "\xC0\xAF\xC0\xC7\xBC\xF6\xC1\xD8 (\xA5\xE1= 0.05):"},
    {26, "significant.", "\xC0\xD6\xBD\xC0\xB4\xCF\xB4\xD9."},
    {27, "NOT significant.", "\xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9."},
    {28, "Statistic:", "\xC5\xEB \xB0\xE8 \xB7\xAE:"},
    {29, "P Value:", "\xC8\xAE    \xB7\xFC:"},
    {30, "Decision:", "\xB0\xE1    \xB7\xD0:"},
    {31, "Variable: ", "\xBA\xAF \xBC\xF6 \xB8\xED: "},
    {32, "Sample N: ", "\xC7\xA5\xBA\xBB\xC5\xA9\xB1\xE2: "},
    {33, " The difference between groups is ", " \xBA\xF1\xB1\xB3 \xC1\xFD\xB4\xDC \xB0\xA3\xBF\xA1 \xC5\xEB\xB0\xE8\xC0\xFB\xC0\xB8\xB7\xCE \xC0\xAF\xC0\xC7\xC7\xD1 \xC2\xF7\xC0\xCC\xB0\xA1 "},
    {34, "TEST", "\xB0\xCB\xC1\xA4\xB9\xFD"},
    {35, "TEST", "\xB0\xCB \xC1\xA4 \xB9\xFD"},
    {36, "Correlation Coefficient:", "\xBB\xF3\xB0\xFC\xB0\xE8\xBC\xF6:"},
    {37, " The two variables are ", " \xB5\xCE \xBA\xAF\xBC\xF6 \xB0\xA3\xBF\xA1 "},
    {38, "positively ", "\xBE\xE7\xC0\xC7 "},
    {39, "negatively ", "\xC0\xBD\xC0\xC7 "},
    {40, "correlated.", "\xBB\xF3\xB0\xFC\xB0\xFC\xB0\xE8\xB0\xA1 \xC0\xD6\xBD\xC0\xB4\xCF\xB4\xD9."},
    {41, "NOT correlated.", "\xBB\xF3\xB0\xFC\xB0\xFC\xB0\xE8\xB0\xA1 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9."},
    {42, "Sample number is too small!", "\xC7\xA5\xBA\xBB\xC5\xA9\xB1\xE2\xB0\xA1 \xB3\xCA\xB9\xAB \xC0\xDB\xBD\xC0\xB4\xCF\xB4\xD9!"},
    {43, "Sample number is too large!", "\xC7\xA5\xBA\xBB\xC5\xA9\xB1\xE2\xB0\xA1 \xB3\xCA\xB9\xAB \xC5\xAE\xB4\xCF\xB4\xD9!"},
    {44, "No items to select.......", "\xBF\xF8\xC7\xCF\xB4\xC2 \xBC\xB1\xC5\xC3 \xC7\xD7\xB8\xF1\xC0\xCC \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9."},
    {45, "No file in use....", "\xBB\xE7\xBF\xEB \xC1\xDF\xC0\xCE Korvex \xC6\xC4\xC0\xCF\xC0\xCC \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9."},
    {46, "Could not read file......", "\xC6\xC4\xC0\xCF\xC0\xBB \xC0\xD0\xC0\xBB \xBC\xF6 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9."},
    {47, "Could not find files.....", "\xBF\xF8\xC7\xCF\xB4\xC2 \xC6\xC4\xC0\xCF\xC0\xCC \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9....."},
    {48, "File name is not valid...", "\xC6\xC4\xC0\xCF\xB8\xED\xC0\xCC \xBA\xCE\xC0\xFB\xC0\xFD\xC7\xD5\xB4\xCF\xB4\xD9......"},
    {49, "Same file already exists...", "\xB0\xB0\xC0\xBA \xC6\xC4\xC0\xCF\xB8\xED\xC0\xCC \xC1\xB8\xC0\xE7\xC7\xD5\xB4\xCF\xB4\xD9."},
    {50, "Drive name is not valid!", "\xB5\xE5\xB6\xF3\xC0\xCC\xBA\xEA\xB8\xED \xC0\xD4\xB7\xC2\xC0\xCC \xC0\xDF\xB8\xF8\xB5\xC7\xBE\xFA\xBD\xC0\xB4\xCF\xB4\xD9."},
    {51, "Write protect on the diskette!", "\xB5\xF0\xBD\xBA\xC5\xA9\xBF\xA1 \xBE\xB2\xB1\xE2\xB9\xE6\xC1\xF6 \xC0\xE5\xC4\xA1\xB0\xA1 \xC0\xD6\xBD\xC0\xB4\xCF\xB4\xD9."},
    {52, "Drive is not ready........", "\xB5\xE5\xB6\xF3\xC0\xCC\xBA\xEA\xB0\xA1 \xC1\xD8\xBA\xF1\xB5\xC7\xC1\xF6 \xBE\xCA\xBE\xD2\xBD\xC0\xB4\xCF\xB4\xD9."},
    {53, "Disk is not formatted!", "\xB5\xF0\xBD\xBA\xC5\xA9\xB0\xA1 \xC6\xF7\xB8\xCB\xB5\xC7\xC1\xF6 \xBE\xCA\xBE\xD2\xBD\xC0\xB4\xCF\xB4\xD9."},
    {54, "Your printer is not ready!", "\xC7\xC1\xB8\xB0\xC5\xCD\xB0\xA1 \xC4\xD1\xC1\xF6\xC1\xF6 \xBE\xCA\xBE\xD2\xBD\xC0\xB4\xCF\xB4\xD9!"},
    {55, "Could not find string!", "\xB0\xCB\xBB\xF6\xB5\xC7\xC1\xF6 \xBE\xCA\xBD\xC0\xB4\xCF\xB4\xD9!"},
    {56, "Could not find string any more", "\xB4\xF5 \xC0\xCC\xBB\xF3 \xB0\xCB\xBB\xF6\xB5\xC7\xC1\xF6 \xBE\xCA\xBD\xC0\xB4\xCF\xB4\xD9!"},
    {57, "Statistical Error", "\xC5\xEB\xB0\xE8 \xC3\xB3\xB8\xAE \xBF\xC0\xB7\xF9"},
};

}  // namespace

// MESSAGE(2) is English and MESSAGE(1) is Korean. Korean entries are compared as raw bytes, so the
// table must give exactly these CP949 bytes.
TEST(MessageTable, EnglishAndKoreanByteForByte) {
  TMessageTable english = MESSAGE(2), korean = MESSAGE(1);
  // A row dropped from kTable fails here, instead of silently checking fewer entries.
  ASSERT_EQ(std::size(kTable), 57u);
  for (const auto& e : kTable) {
    // The table is indexed by message number, starting at 1.
    EXPECT_EQ(english[e.n], e.english) << "entry " << e.n;
    EXPECT_EQ(korean[e.n], e.korean) << "entry " << e.n;
  }
}

// 3 and 0 are both "other values", so they must give the Korean entries.
TEST(MessageTable, LanguageChoice) {
  // Without an argument English; 2 English; every other value Korean.
  EXPECT_EQ(MESSAGE()[57], "Statistical Error");
  EXPECT_EQ(MESSAGE(3)[57], MESSAGE(1)[57]);
  EXPECT_EQ(MESSAGE(0)[42], MESSAGE(1)[42]);
  EXPECT_EQ(MESSAGE(1)[26], "\xC0\xD6\xBD\xC0\xB4\xCF\xB4\xD9.");  // "있습니다."
}

// Indexing is checked, so both 0 and 58 throw. Entry 33 can be assigned, and the sentence is built
// from entries 30, 33 and 26.
TEST(MessageTable, NumberedOneToFiftySevenAndEntry33IsWritable) {
  TMessageTable t = MESSAGE(2);
  EXPECT_THROW(t[0], std::out_of_range);
  EXPECT_THROW(t[58], std::out_of_range);
  t[33] = " The difference between group distribution(medians) is ";
  EXPECT_EQ(t[30] + t[33] + t[26], "Decision: The difference between group distribution(medians) is significant.");
}

// SETLANG returns the first text converted to CP949 for Korean, or the second for English. The
// optional third argument overrides NOW_LANG, which is saved and restored so later tests see it
// unchanged.
TEST(SetLang, PicksByLanguage) {
  int saved = NOW_LANG;
  NOW_LANG = 1;
  EXPECT_EQ(SETLANG("예", "Yes"), "\xBF\xB9");  // printf '예' | iconv -t CP949
  EXPECT_EQ(SETLANG("예", "Yes", 2), "Yes");
  NOW_LANG = 2;
  EXPECT_EQ(SETLANG("예", "Yes"), "Yes");
  EXPECT_EQ(SETLANG("예", "Yes", 1), "\xBF\xB9");
  // An out-of-range language still gives a text (the Korean one, as MESSAGE does).
  EXPECT_EQ(SETLANG("예", "Yes", 7), "\xBF\xB9");
  NOW_LANG = saved;
}

// Inner and outer spaces are kept in both languages.
TEST(SetLang, PaddingKeptAndCp949PassesThrough) {
  EXPECT_EQ(SETLANG(" 확  률: ", " P Value: ", 2), " P Value: ");
  EXPECT_EQ(SETLANG(" 확  률: ", " P Value: ", 1), " \xC8\xAE  \xB7\xFC: ");
  // A text already in CP949 (assembled from table data) is not converted a second time.
  const std::string cp949 = "\xC8\xAE\xB7\xFC";
  // Bytes that are already CP949 come back unchanged.
  EXPECT_EQ(SETLANG(cp949, "P", 1), cp949);
  // CP949TEXT returns a reference, so the same address on both calls shows the cached entry is
  // reused.
  EXPECT_EQ(&CP949TEXT("통계"), &CP949TEXT("통계"));  // converted once, cached
}
