// Profile files: Windows lookup rules, integer reads, and writes that keep everything else of the file.
#include "platform/sys/ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "scratch.h"

using namespace kv::sys;

// Sections and keys match whatever their case and surrounding spaces; one pair of matching quotes
// is stripped while a lone quote stays; the first of two equal keys wins; lines before any section
// and lines without '=' give no keys.
TEST(Profile, LookupRules) {
  Profile p = Profile::Parse(
      "; korvex settings\r\n"
      "stray line before any section\r\n"
      "[Font]\r\n"
      "  Font Name  =  Arial  \r\n"
      "Quoted=\"  padded  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Empty=\r\n"
      "Font Name=second one is ignored\r\n"
      "no equals sign\r\n"
      "[FONT]\r\n"
      "HEIGHT=-21\r\n"
      "[ Path ]\r\n"
      "Directory=/data/\r\n");
  EXPECT_EQ(p.Get("font", "FONT NAME"), "Arial");
  EXPECT_EQ(p.Get("Font", "Quoted"), "  padded  ");
  EXPECT_EQ(p.Get("Font", "Single"), "x");
  EXPECT_EQ(p.Get("Font", "Half"), "\"open");
  EXPECT_EQ(p.Get("Font", "Empty"), "");
  EXPECT_EQ(p.Get("Path", "directory"), "/data/");
  EXPECT_EQ(p.Get("Font", "Missing"), std::nullopt);
  EXPECT_EQ(p.Get("Nothing", "Font Name"), std::nullopt);
  // A comment line gives no key, even when asked for by its whole text.
  EXPECT_EQ(p.Get("Font", "; korvex settings"), std::nullopt);
  // [Font] and [FONT] are one name: the first section of that name is the one read.
  EXPECT_EQ(p.Get("FONT", "HEIGHT"), std::nullopt);
}

// Leading spaces and a sign are read, a fraction is cut toward zero ("-9.5" gives -9), "0x" reads
// hex, trailing junk ends the number, no digits gives 0, and a value past the int range stops at
// 2147483647.
TEST(Profile, IntegerReads) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"12", 12}, {"  -21", -21}, {"-9.5", -9}, {"3.99", 3}, {"+7", 7}, {"0x1F", 31},
               {"abc", 0}, {"", 0},        {"12abc", 12}, {"99999999999", 2147483647L}};
  for (const auto& c : cases) EXPECT_EQ(ProfileTextToInt(c.text), c.value) << c.text;
}

// A write touches only its own line: the found key is rewritten as "name=value" in the caller's
// spelling, a new key goes after the section's last non-blank line, and a new section is appended
// after a blank line, the old last line gaining its CRLF.
TEST(Profile, WriteKeepsEveryOtherLine) {
  kvtest::Scratch dir;
  const std::string original =
      "; hand-edited\r\n"
      "[Other]\r\n"
      "  Weird   Spacing   =  kept as is  \r\n"
      "\r\n"
      "[Configuration]\r\n"
      "Driver RDD = DBFNTX\r\n"
      "; a comment inside\r\n"
      "\r\n"
      "[Tail]\r\n"
      "x=1";
  dir.Write("k.ini", original);
  std::string file = dir / "k.ini";
  ASSERT_TRUE(WriteProfileString(file, "CONFIGURATION", "driver rdd", "DBFCDX"));
  ASSERT_TRUE(WriteProfileString(file, "Configuration", "Edit by", "2"));
  ASSERT_TRUE(WriteProfileString(file, "Missing", "Miss Value", "-9.5"));
  EXPECT_EQ(dir.Read("k.ini"),
            "; hand-edited\r\n"
            "[Other]\r\n"
            "  Weird   Spacing   =  kept as is  \r\n"
            "\r\n"
            "[Configuration]\r\n"
            "driver rdd=DBFCDX\r\n"
            "; a comment inside\r\n"
            "Edit by=2\r\n"
            "\r\n"
            "[Tail]\r\n"
            "x=1\r\n"
            "\r\n"
            "[Missing]\r\n"
            "Miss Value=-9.5");
  // The spaces inside a key's name must match, the spaces around it need not; "-9.5" read as an
  // integer gives -9, and an absent key gives the default.
  EXPECT_EQ(GetProfileString(file, "other", "weird   spacing", "?"), "kept as is");
  EXPECT_EQ(GetProfileInt(file, "Missing", "Miss Value", 0), -9);
  EXPECT_EQ(GetProfileInt(file, "Missing", "Absent", 42), 42);
}

// Line breaks in a value are written as spaces, so the text parsed again cannot open a section or
// key of its own.
TEST(Profile, LineEndsInsideAValueCannotForgeKeys) {
  Profile p;
  p.Set("MRU-Databases", "1", "/d/a\n[Path]\nDirectory=/evil/");
  Profile q = Profile::Parse(p.Text());
  EXPECT_FALSE(q.HasSection("Path"));
  EXPECT_EQ(q.Get("MRU-Databases", "1"), "/d/a [Path] Directory=/evil/");
}

// Added lines take the file's own line ending, here LF.
TEST(Profile, UnixLineEndsStayUnix) {
  kvtest::Scratch dir;
  dir.Write("u.ini", "[A]\nk=1\n");
  ASSERT_TRUE(WriteProfileString(dir / "u.ini", "A", "j", "2"));
  EXPECT_EQ(dir.Read("u.ini"), "[A]\nk=1\nj=2\n");
}

// Every section of that name goes, in any case; DeleteKey can empty a section and still leave its
// header.
TEST(Profile, DeleteSectionAndKey) {
  kvtest::Scratch dir;
  dir.Write("m.ini", "[MRU-Databases]\r\n1=/a.dbf\r\n2=/b.dbf\r\n[Path]\r\nDirectory=/d/\r\n[mru-databases]\r\n3=x\r\n");
  ASSERT_TRUE(DeleteProfileSection(dir / "m.ini", "MRU-Databases"));
  EXPECT_EQ(dir.Read("m.ini"), "[Path]\r\nDirectory=/d/\r\n");
  Profile p = Profile::Load(dir / "m.ini");
  p.DeleteKey("path", "DIRECTORY");
  EXPECT_EQ(p.Keys("Path").size(), 0u);
  EXPECT_TRUE(p.HasSection("PATH"));
}

// A missing or binary file reads as the default, while a last line cut off without its ending
// still gives its value.
TEST(Profile, MissingDamagedAndBinaryFilesGiveDefaults) {
  kvtest::Scratch dir;
  EXPECT_EQ(GetProfileString(dir / "none.ini", "A", "k", "def"), "def");
  dir.Write("bin.ini", std::string("\x00\xff\xfe[\x01\x02\n=\n[A\nk", 14));
  EXPECT_EQ(GetProfileString(dir / "bin.ini", "A", "k", "def"), "def");
  dir.Write("trunc.ini", "[A]\r\nk=va");
  EXPECT_EQ(GetProfileString(dir / "trunc.ini", "A", "k", "def"), "va");
  // Writing into a binary file keeps its bytes and adds the key.
  ASSERT_TRUE(WriteProfileString(dir / "bin.ini", "A", "k", "v"));
  EXPECT_EQ(GetProfileString(dir / "bin.ini", "A", "k", "def"), "v");
}

// With the folder at mode 0500 the write fails and the file keeps its old value.
TEST(Profile, UnwritableFolderReportsFailure) {
  // /proc takes no new files, even for root.
  EXPECT_FALSE(WriteProfileString("/proc/korvex-test.ini", "A", "k", "2"));
  if (geteuid() == 0) return;  // root ignores the mode bits below
  kvtest::Scratch dir;
  dir.Write("ro.ini", "[A]\nk=1\n");
  chmod(dir.path().c_str(), 0500);
  EXPECT_FALSE(WriteProfileString(dir / "ro.ini", "A", "k", "2"));
  EXPECT_EQ(GetProfileString(dir / "ro.ini", "A", "k", ""), "1");
}
