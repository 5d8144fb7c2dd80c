// Heading files: the exact bytes written, a round trip, the files of another structure or damaged lines
// that are dropped, the marker after a structure change, and the field dictionary.
#include "data/heading_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data_test_util.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"

namespace x = kv::xbase;
using namespace kv::data;
using kvdata::ReadAll;
using kvdata::TempDir;
using kvdata::WriteAll;

namespace {

// The table's fields in the order LOADHD is given them; a heading file fits only if it has one
// line per field, each naming one of these, plus the closing blank column.
const std::vector<std::string> kFields = {"NAME", "AGE"};
const char kSep = '\x03';

// One heading line of four pieces (heading, width, picture, field) joined by kSep and ended by CR
// LF; for example, Line("N", "90", " ", "NAME") gives N, 90, a blank and NAME.
std::string Line(const std::string& h, const std::string& w, const std::string& p, const std::string& f) {
  return h + kSep + w + kSep + p + kSep + f + "\r\n";
}

// Only the table's own name loses what follows its first dot, so a dotted folder keeps its dot and
// a name with no extension simply gains one.
TEST(HeadingFile, NameComesFromTheTablesOwnNameNotItsFolder) {
  EXPECT_EQ(CGETHDRNAME("/no/such/sales.dbf"), "/no/such/sales.DBH");
  EXPECT_EQ(CGETHDRNAME("/no/such.folder/sales.2024.dbf"), "/no/such.folder/sales.DBH");
  EXPECT_EQ(CGETHDRNAME("/no/such/SALES"), "/no/such/SALES.DBH");
  EXPECT_EQ(CGETHDMNAME("/no/such/sales.dbf"), "/no/such/sales.HDM");
}

TEST(HeadingFile, WrittenLineByLineAndReadBack) {
  TempDir dir;
  const std::string t = dir / "people.dbf";
  // Columns swapped by the user, a Korean heading (CP949) and a picture.
  std::vector<THeadingColumn> cols = {{"Age", 40, "999", "AGE"}, {"\xc0\xcc\xb8\xa7", 90, "", "NAME"}, {"", 1, "", ""}};
  ASSERT_TRUE(WRITEDBH(t, cols));
  // The file opens with its signature line, and every empty piece is written as a single blank.
  EXPECT_EQ(ReadAll(dir / "people.DBH"), std::string("Korvex File \x1a\r\n") + Line("Age", "40", "999", "AGE") +
                                             Line("\xc0\xcc\xb8\xa7", "90", " ", "NAME") + Line(" ", "1", " ", " "));
  // Reading back turns those blanks into empty strings again, so the columns compare equal to what
  // was written.
  THeadingLoad back = LOADHD(t, kFields);
  EXPECT_TRUE(back.lFound);
  EXPECT_FALSE(back.lDeleted);
  EXPECT_EQ(back.aColumns, cols);
  // Only the heading file is left in the folder after the write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
}

TEST(HeadingFile, FilesThatDoNotFitTheTableAreDropped) {
  struct Case {
    const char* what;
    std::string body;
    // Counts the columns already taken from the file when a bad line stopped the loading, so a
    // fault after the first line keeps one.
    size_t kept;  // columns applied before the loading stopped
  } cases[] = {
      {"one line fewer", Line("Age", "40", " ", "AGE") + Line(" ", "1", " ", " "), 0},
      {"one line more",
       Line("A", "40", " ", "AGE") + Line("N", "90", " ", "NAME") + Line("X", "9", " ", "NAME") + Line(" ", "1", " ", " "),
       0},
      {"another table's fields", Line("City", "40", " ", "CITY") + Line("Zip", "90", " ", "ZIP") + Line(" ", "1", " ", " "),
       0},
      {"field gone after the first", Line("N", "90", " ", "NAME") + Line("Old", "40", " ", "OLD") + Line(" ", "1", " ", " "),
       1},
      {"a line of three pieces", Line("N", "90", " ", "NAME") + "Age\x03" "40\x03" "AGE\r\n" + Line(" ", "1", " ", " "), 1},
  };
  // Each case gets its own folder; the file is written with a lowercase extension, which LOADHD
  // still finds, marks deleted and removes.
  for (const auto& c : cases) {
    TempDir dir;
    const std::string t = dir / "people.dbf";
    WriteAll(dir / "people.dbh", std::string("Korvex File \x1a\r\n") + c.body);
    THeadingLoad r = LOADHD(t, kFields);
    EXPECT_TRUE(r.lDeleted) << c.what;
    EXPECT_EQ(r.aColumns.size(), c.kept) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "people.dbh")) << c.what;
  }
  TempDir none;
  // With no heading file at all, nothing is found and nothing is reported deleted.
  EXPECT_FALSE(LOADHD(none / "t.dbf", kFields).lFound);
}

TEST(HeadingFile, SavedOnlyWhenAHeadingOrWidthChangedAndNeverAfterAStructureChange) {
  TempDir dir;
  const std::string t = dir / "people.dbf";
  std::vector<THeadingColumn> cols = {{"NAME", 90, "", "NAME"}, {"AGE", 40, "", "AGE"}, {"", 1, "", ""}};
  const std::vector<std::pair<std::string, int>> opened = {{"NAME", 90}, {"AGE", 40}, {"", 1}};
  // Columns identical to those the table opened with are not saved and no file is written.
  EXPECT_FALSE(SAVEHEADER(t, cols, opened));
  EXPECT_FALSE(std::filesystem::exists(dir / "people.DBH"));

  // A width changed from 40 to 55 is enough to save.
  cols[1].nWidth = 55;
  EXPECT_TRUE(SAVEHEADER(t, cols, opened));
  EXPECT_TRUE(std::filesystem::exists(dir / "people.DBH"));

  // The marker file beside the table makes SAVEHEADER refuse, and it removes both the saved
  // headings and the marker.
  WriteAll(dir / "people.HDM", "");
  EXPECT_FALSE(SAVEHEADER(t, cols, opened));
  EXPECT_FALSE(std::filesystem::exists(dir / "people.DBH"));
  EXPECT_FALSE(std::filesystem::exists(dir / "people.HDM"));
}

TEST(HeadingFile, FieldDictionaryHasOneRecordPerFieldWithItsHeading) {
  TempDir dir;
  std::vector<x::TFieldSpec> st = {{"NAME", 'C', 120, 0}, {"AGE", 'N', 3, 0}, {"BMI", 'N', 6, 2}};
  // The headings are given in another order than the structure, so they are matched to fields by
  // name.
  HDR2DBF(dir.Path(), "PEOPLE", st, {{"Age", 40, "", "AGE"}, {"Name", 90, "", "NAME"}, {"", 1, "", ""}});
  x::TWorkAreas areas;
  areas.Use(dir / "PEOPLE.HDF");
  x::TWorkArea& wa = *areas.Current();
  ASSERT_EQ(wa.LastRec(), 3);
  struct Row {
    const char* name;
    const char* type;
    double width;
    const char* label;
  } rows[] = {{"NAME", "C", 0, "Name"}, {"AGE", "N", 3, "Age"}, {"BMI", "N", 6, ""}};  // 120 does not fit N2
  for (const auto& r : rows) {
    // Field 1 holds the name, 2 the type, 3 the width and 5 the heading; the character fields are
    // padded, hence the trimming.
    EXPECT_EQ(x::ALLTRIM(wa.FieldGet(1).Str()), r.name);
    EXPECT_EQ(wa.FieldGet(2).Str(), r.type);
    EXPECT_EQ(wa.FieldGet(3).Num(), r.width) << r.name;
    EXPECT_EQ(x::ALLTRIM(wa.FieldGet(5).Str()), r.label);
    wa.Skip();
  }
}

}  // namespace
