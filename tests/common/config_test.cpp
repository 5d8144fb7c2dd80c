// korvex.ini: defaults on a fresh or damaged file, the settings' round trip, hand-edited files kept,
// the recent-table pick, the data folder fallback, the [FONT] group and GETINI.
#include "common/config.h"

#include <gtest/gtest.h>

#include "home.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/settings.h"
#include "common/globals.h"
#include "common/lifecycle.h"

using namespace kv::common;

namespace {

class Config : public kvtest::HomeTest {
 protected:
  std::string Load() {
    TKorvexIni ini;
    std::string recent = LOADSETTINGS(ini);
    ini.Flush();
    return recent;
  }
  void ExpectDefaults() {
    EXPECT_EQ(NOW_DRIVE, kv::sys::CurrentFolder() + "/");
    EXPECT_EQ(CRDDDRIVER, "DBFCDX");
    EXPECT_EQ(CFORMATDATE, "yyyy-mm-dd");
    EXPECT_EQ(NEDITDIR, 2);
    EXPECT_EQ(CYESLOGIC, ".T.");
    EXPECT_EQ(CNOLOGIC, ".F.");
    EXPECT_EQ(CFONTNAME, "Arial");
    EXPECT_EQ(NFONTSIZE, 12);
    EXPECT_TRUE(LFONTBOLD);
    EXPECT_EQ(NBACKCOLOR, 16777215u);
    EXPECT_EQ(NFORECOLOR, 0u);
    EXPECT_EQ(NOW_LANG, 1);
    EXPECT_EQ(SYS_MIS, 0.0);
    EXPECT_EQ(AMSG_[57], MESSAGE(1)[57]);
  }
};

TEST_F(Config, FreshStartWritesEveryKeyWithItsDefault) {
  EXPECT_EQ(Load(), "");
  ExpectDefaults();
  EXPECT_EQ(Read("korvex.ini"),
            "[MRU-Databases]\r\n1=\r\n\r\n"
            "[Path]\r\nDirectory=" + kv::sys::CurrentFolder() + "/\r\n\r\n"
            "[Configuration]\r\nDriver RDD=DBFCDX\r\nDate Format=yyyy-mm-dd\r\nEdit by=2\r\nTrue=.T.\r\nFalse=.F.\r\n\r\n"
            "[Font]\r\nFont Name=Arial\r\nFont Size=12\r\nFont Bold=.T.\r\nBack Color=16777215\r\nFore Color=0\r\n\r\n"
            "[Language]\r\nLang Type=1\r\n\r\n"
            "[Missing]\r\nMiss Value=0\r\n");
}

TEST_F(Config, DamagedFilesGiveTheDefaults) {
  const std::string files[] = {
      "",                                                   // empty
      std::string("\x00\x01\xFF\xFE\x80garbage\x00[\n=\n", 16),  // binary
      "[Configuration]\r\nDriver R",                        // truncated inside a key
      "[Configuration",                                     // truncated inside a header
  };
  for (const auto& bytes : files) {
    kv::common::RESETGLOBALS();
    Write("korvex.ini", bytes);
    EXPECT_EQ(Load(), "");
    ExpectDefaults();
  }
}

TEST_F(Config, RoundTripIncludingAFractionalMissingValue) {
  Load();
  std::filesystem::create_directories(Path("data"));
  NOW_DRIVE = home_ + "/data/";
  CRDDDRIVER = "DBFNTX";
  CFORMATDATE = "dd.mm.yyyy";
  NEDITDIR = 3;
  CYESLOGIC = kv::sys::KO("예");
  CNOLOGIC = kv::sys::KO("아니오");
  CFONTNAME = kv::sys::KO("굴림체");
  NFONTSIZE = 10;
  LFONTBOLD = false;
  NBACKCOLOR = 12632256;
  NFORECOLOR = 255;
  NOW_LANG = 2;
  SYS_MIS = -9.5;
  ASSERT_TRUE(SAVESETTINGS());
  EXPECT_NE(Read("korvex.ini").find("Miss Value=-9.5\r\n"), std::string::npos);

  RESETGLOBALS();
  Load();
  EXPECT_EQ(NOW_DRIVE, home_ + "/data/");
  EXPECT_EQ(CRDDDRIVER, "DBFNTX");
  EXPECT_EQ(CFORMATDATE, "dd.mm.yyyy");
  EXPECT_EQ(NEDITDIR, 3);
  EXPECT_EQ(CYESLOGIC, kv::sys::KO("예"));
  EXPECT_EQ(CNOLOGIC, kv::sys::KO("아니오"));
  EXPECT_EQ(CFONTNAME, kv::sys::KO("굴림체"));
  EXPECT_EQ(NFONTSIZE, 10);
  EXPECT_FALSE(LFONTBOLD);
  EXPECT_EQ(NBACKCOLOR, 12632256u);
  EXPECT_EQ(NFORECOLOR, 255u);
  EXPECT_EQ(NOW_LANG, 2);
  EXPECT_EQ(SYS_MIS, -9.5);  // not -9: the code keeps its fraction across a start
  EXPECT_EQ(AMSG_[57], "Statistical Error");
}

TEST_F(Config, MissingValueTexts) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"-9", -9}, {"-99.99", -99.99}, {" 999 ", 999}, {"abc", 0}, {"", 0}, {"1e3", 1}};
  for (const auto& c : cases) {
    Write("korvex.ini", std::string("[Missing]\nMiss Value=") + c.text + "\n");
    RESETGLOBALS();
    Load();
    EXPECT_EQ(SYS_MIS, c.value) << c.text;
  }
  EXPECT_EQ(NUMTEXT(-99.99), "-99.99");
  EXPECT_EQ(NUMTEXT(0.1), "0.1");
  EXPECT_EQ(NUMTEXT(-0.0), "0");
  EXPECT_EQ(NUMTEXT(16777215), "16777215");
}

TEST_F(Config, HandEditedFileSurvivesASave) {
  const std::string edited =
      "; my own notes\r\n"
      "[Mine]\r\n"
      "   odd    =   spacing  \r\n"
      "\r\n"
      "[configuration]\r\n"
      "  driver rdd   =  DBFNTX\r\n"
      "; keep this comment\r\n"
      "Date Format = \"DD/MM/AAAA\"\r\n"
      "\r\n"
      "[Trailing]\r\n"
      "x = 1\r\n";
  Write("korvex.ini", edited);
  Load();
  EXPECT_EQ(CRDDDRIVER, "DBFNTX");
  EXPECT_EQ(CFORMATDATE, "dd/mm/yyyy");  // quotes dropped, lower-cased, "a" read as "y"
  ASSERT_TRUE(SAVESETTINGS());
  std::string after = Read("korvex.ini");
  EXPECT_EQ(after.find("; my own notes\r\n[Mine]\r\n   odd    =   spacing  \r\n\r\n[configuration]\r\n"), 0u);
  // An unchanged value keeps its line as written; a changed one is rewritten in place.
  EXPECT_NE(after.find("  driver rdd   =  DBFNTX\r\n; keep this comment\r\nDate Format=dd/mm/yyyy\r\n"), std::string::npos);
  EXPECT_NE(after.find("\r\n[Trailing]\r\nx = 1\r\n"), std::string::npos);
  EXPECT_EQ(kv::sys::Profile::Parse(after).Keys("configuration").size(), 5u);  // no duplicate keys
}

TEST_F(Config, RecentTablePick) {
  Write("there.dbf", "");
  struct Case {
    std::string section;
    std::string expected;
  } cases[] = {
      {"1=" + home_ + "/gone.dbf\n2=" + home_ + "/there.dbf\n3=/x.dbf\n", home_ + "/there.dbf"},
      {"1=\n2=" + home_ + "/there.dbf\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    Write("korvex.ini", "[MRU-Databases]\n" + c.section);
    EXPECT_EQ(Load(), c.expected) << c.section;
  }
  std::string all;
  for (int i = 1; i <= 25; ++i) all += std::to_string(i) + "=/gone" + std::to_string(i) + ".dbf\n";
  Write("korvex.ini", "[MRU-Databases]\n" + all);
  EXPECT_EQ(Load(), "/gone19.dbf");  // all 19 missing: the last one read is passed on
}

TEST_F(Config, DataFolderFallsBackToTheCurrentFolder) {
  Write("afile", "");
  for (const std::string& dir : {std::string("/no/such/folder/"), home_ + "/afile", std::string("C:\\KORVEX\\"), std::string()}) {
    Write("korvex.ini", "[Path]\nDirectory=" + dir + "\n");
    RESETGLOBALS();
    Load();
    EXPECT_EQ(NOW_DRIVE, kv::sys::CurrentFolder() + "/") << dir;
  }
  std::filesystem::create_directories(Path("d"));
  Write("korvex.ini", "[Path]\nDirectory=" + home_ + "/d\n");
  Load();
  EXPECT_EQ(NOW_DRIVE, home_ + "/d/");
}

// Without a configured folder the data folder is where korvex was started, not the program folder; a
// start folder that cannot take files gives the home folder.
TEST_F(Config, DataFolderDefaultsToTheStartFolderThenHome) {
  const std::string start = Path("work"), home = Path("user"), locked = Path("locked");
  for (const std::string& d : {start, home, locked}) std::filesystem::create_directories(d);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  struct Case {
    std::string cwd, want;
  };
  // A probe cannot tell a read-only folder from a writable one when the tests run as root.
  const bool root = geteuid() == 0;
  const std::vector<Case> cases = {{start, start}, {locked, root ? locked : home}};
  for (const Case& c : cases) {
    std::filesystem::current_path(c.cwd);
    RESETGLOBALS();
    Write("korvex.ini", "");
    Load();
    EXPECT_EQ(NOW_DRIVE, c.want + "/") << c.cwd;
    EXPECT_NE(NOW_DRIVE, home_ + "/");
  }
  std::filesystem::current_path(home_);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

TEST_F(Config, FontGroupSharesTheFontSection) {
  Write("korvex.ini", "[Font]\r\nFont Name=Arial\r\n\r\n[Language]\r\nLang Type=2\r\n");
  TFontInfo f = READFONTGROUP();
  EXPECT_EQ(f.nHeight, -21);
  EXPECT_EQ(f.nWidth, -9);
  EXPECT_EQ(f.nWeight, 400);
  EXPECT_EQ(f.nOutPrecision, 3);
  EXPECT_EQ(f.nClipPrecision, 2);
  EXPECT_EQ(f.nQuality, 1);
  EXPECT_EQ(f.nPitchFamily, 34);
  EXPECT_EQ(f.cFaceName, "Arial");
  EXPECT_FALSE(f.lItalic || f.lUnderline || f.lStrikeOut || f.lBold);
  f.nHeight = -16;
  f.lItalic = true;
  f.cFaceName = kv::sys::KO("굴림");
  ASSERT_TRUE(WRITEFONTGROUP(f));
  std::string text = Read("korvex.ini");
  // [Font] and [FONT] are one section: the keys join the existing header, none is added.
  EXPECT_EQ(text.find("[FONT]"), std::string::npos);
  EXPECT_NE(text.find("HEIGHT=-16\r\n"), std::string::npos);
  EXPECT_NE(text.find("ITALIC=.T.\r\n"), std::string::npos);
  TFontInfo g = READFONTGROUP();
  EXPECT_EQ(g.nHeight, -16);
  EXPECT_TRUE(g.lItalic);
  EXPECT_EQ(g.cFaceName, kv::sys::KO("굴림"));
}

TEST_F(Config, GetIni) {
  Write("korvex.ini", "[Query]\nRows = 25.7\nName = \"q1\"\n");
  EXPECT_EQ(GETINI("QUERY", "rows", 10), 25);
  EXPECT_EQ(GETINI("Query", "Name", "x"), "q1");
  EXPECT_EQ(GETINI("Query", "Missing", 10), 10);
  EXPECT_EQ(GETINI("Query", "Missing", "x"), "x");
}

TEST_F(Config, UnwritableFileStillLoads) {
  // /proc takes no files: the settings load with their defaults and saving reports failure, no crash.
  setenv("KORVEX_HOME", "/proc", 1);
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(CRDDDRIVER, "DBFCDX");
  EXPECT_FALSE(SAVESETTINGS());
}

TEST_F(Config, SetGlobalsFallsBackToTheCdxDriver) {
  CFORMATDATE = "dd/mm/yyyy";
  CRDDDRIVER = "SIXNSX";
  SETGLOBALS();
  EXPECT_EQ(CRDDDRIVER, "DBFCDX");
  EXPECT_EQ(kv::xbase::Settings().defaultDriver, "DBFCDX");
  EXPECT_EQ(kv::xbase::Settings().dateFormat, "DD/MM/YYYY");
  CRDDDRIVER = "DBFNTX";
  int refreshed = 0;
  LIFECYCLEHOOKS().refreshWindows = [&] { ++refreshed; };
  SETGLOBALS();
  LIFECYCLEHOOKS().refreshWindows = nullptr;
  EXPECT_EQ(kv::xbase::Settings().defaultDriver, "DBFNTX");
  EXPECT_EQ(refreshed, 1);
}

TEST_F(Config, OptionsDialogAnswers) {
  Load();
  NOW_LANG = 2;
  TConfigAnswer a = CONFIGANSWER();
  EXPECT_EQ(a.cLanguage, "English");
  EXPECT_EQ(DATEFORMATS().size(), 17u);
  EXPECT_EQ(DATEFORMATS().front(), "yyyy-mm-dd");
  EXPECT_EQ(DATEFORMATS().back(), "dd-mm-yy");

  // OK at once keeps English; the texts are trimmed and the [Configuration] keys written at once.
  a.cYes = "  Yes ";
  a.cNo = "No  ";
  a.cDateFormat = "dd.mm.yyyy";
  a.nEditDir = 3;
  APPCONFIGAPPLY(a);
  EXPECT_EQ(NOW_LANG, 2);
  EXPECT_EQ(CYESLOGIC, "Yes");
  EXPECT_EQ(CNOLOGIC, "No");
  EXPECT_EQ(kv::xbase::Settings().dateFormat, "DD.MM.YYYY");
  kv::sys::Profile p = kv::sys::Profile::Load(Path("korvex.ini"));
  EXPECT_EQ(p.Get("Configuration", "True"), "Yes");
  EXPECT_EQ(p.Get("Configuration", "Edit by"), "3");
  EXPECT_EQ(p.Get("Language", "Lang Type"), "1");  // the language waits for the exit procedure

  // Default: Korean at the next start, and the format and texts reset.
  a.lDefault = true;
  APPCONFIGAPPLY(a);
  EXPECT_EQ(NOW_LANG, 1);
  EXPECT_EQ(CFORMATDATE, "yyyy-mm-dd");
  EXPECT_EQ(NEDITDIR, 1);
  EXPECT_EQ(CYESLOGIC, ".T.");
  EXPECT_EQ(AMSG_[57], MESSAGE(1)[57]);  // built at start-up (Korean defaults here) and not rebuilt
}

}  // namespace
