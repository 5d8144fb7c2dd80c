// The resource file: parsing dialogs, menus, string lists and pictures; case-insensitive lookups; the
// current-module switch; malformed files named with file and line; the validator's duplicate and
// missing ids. Not covered here: turning templates into windows (dlg_*_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/window.h"
#include "platform/win/res.h"

namespace kv::win {
namespace {

const char* kSample = R"(// a small module
DIALOG Alert 10, 20, 200, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_SYSMENU
CAPTION "알림"
FONT 9, "굴림"
BEGIN
  LTEXT "&Name:", -1, 5, 5, 40, 10
  EDITTEXT 101, 50, 5, 100, 12, ES_AUTOHSCROLL | NOT WS_BORDER
  DEFPUSHBUTTON "OK", IDOK, 50, 60, 40, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 100, 60, 40, 14, WS_EX_CLIENTEDGE
END

MENU Main {
  POPUP "&File" {
    MENUITEM "&Open", 100
    MENUITEM SEPARATOR
    MENUITEM "E&xit", 101, GRAYED, CHECKED
  }
  MENUITEM "&Help", 200, HELP
}

STRINGTABLE Msgs
BEGIN
  1, "첫째"
  2 "second ""quoted"""
END

BITMAP Btn_Yes "pics/yes.bmp"
CURSOR Hand "hand.bmp", 3, 4
)";

// Each test starts and ends with no module loaded and writes its files into a directory of its
// own.
class ResTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Freeing here keeps a module left by an earlier test from being current, which would break
    // the checks that the first load becomes current.
    FreeAllResources();
    // The random seed and the test name together keep runs and tests from sharing a directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("kvres-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    FreeAllResources();
    std::filesystem::remove_all(dir_);
  }
  // Writes in binary so the parser sees the bytes exactly as given, with no newline translation.
  // Returns the full path, which every load error must begin with.
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = (dir_ / name).string();
    // The temporary stream is destroyed at the end of the statement, so the file is closed and
    // flushed before the path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(ResTest, ParsesDialogsMenusStringsAndPictures) {
  std::string path = Write("korvex.res", kSample);
  std::string err;
  HINSTANCE h = LoadResourceFile(path, &err);
  // A zero handle means the load failed; the message then explains why.
  ASSERT_NE(h, 0u) << err;
  EXPECT_EQ(GetCurrentResources(), h);  // the first module loaded becomes current

  // Any spelling of the name finds the dialog.
  const DlgTemplate* d = FindDialogTemplate(0, "ALERT");
  ASSERT_NE(d, nullptr);
  // Module 0 stands for the current module, so it and the explicit handle must yield the very same
  // template.
  EXPECT_EQ(d, FindDialogTemplate(h, "alert"));
  EXPECT_EQ(d->caption, sys::KO("알림"));
  EXPECT_EQ(d->fontFace, sys::KO("굴림"));
  EXPECT_EQ(d->fontSize, 9);
  // Besides the STYLE list, CAPTION adds WS_CAPTION and FONT adds DS_SETFONT.
  EXPECT_EQ(d->style, 0x80u | WS_POPUP | WS_SYSMENU | WS_CAPTION | 0x40u);  // DS_SETFONT from FONT
  EXPECT_EQ(d->x, 10);
  EXPECT_EQ(d->cy, 80);
  ASSERT_EQ(d->items.size(), 4u);
  EXPECT_EQ(d->items[0].className, "STATIC");
  // The id is kept in 16 bits, so -1 wraps to 65535.
  EXPECT_EQ(d->items[0].id, 65535);  // -1 is the label id
  // A label gets WS_GROUP but not WS_TABSTOP by default.
  EXPECT_EQ(d->items[0].style, WS_CHILD | WS_VISIBLE | WS_GROUP);
  EXPECT_EQ(d->items[1].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x80u);  // NOT took WS_BORDER away
  // The symbolic IDOK resolves to 1.
  EXPECT_EQ(d->items[2].id, 1);
  EXPECT_EQ(d->items[2].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x1u);
  EXPECT_EQ(d->items[3].className, "Button");
  EXPECT_EQ(d->items[3].exStyle, WS_EX_CLIENTEDGE);
  // Items record the 1-based line they came from, which the validator uses in its messages.
  EXPECT_EQ(d->items[3].line, 10);

  const auto* menu = FindMenuTemplate(0, "main");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->size(), 2u);
  EXPECT_EQ((*menu)[0].flags, 0x10u);
  ASSERT_EQ((*menu)[0].items.size(), 3u);
  EXPECT_EQ((*menu)[0].items[1].flags, 0x800u);
  // GRAYED and CHECKED on one item OR their bits together.
  EXPECT_EQ((*menu)[0].items[2].flags, 0x1u | 0x8u);
  EXPECT_EQ((*menu)[1].flags, 0x4000u);

  std::string s;
  // Table names match in any case, and ids index entries within the table.
  ASSERT_TRUE(LoadResString(0, "MSGS", 1, s));
  EXPECT_EQ(s, sys::KO("첫째"));
  ASSERT_TRUE(LoadResString(0, "msgs", 2, s));
  EXPECT_EQ(s, "second \"quoted\"");
  // An id the table lacks returns false rather than an empty string.
  EXPECT_FALSE(LoadResString(0, "msgs", 3, s));

  // A relative picture path resolves against the resource file's directory, not the working
  // directory.
  EXPECT_EQ(FindBitmapPath(0, "btn_yes"), (dir_ / "pics/yes.bmp").string());  // beside the resource file
  const CursorResource* c = FindCursorResource(0, "HAND");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hotSpot.x, 3);
  EXPECT_EQ(c->hotSpot.y, 4);
  EXPECT_EQ(FindDialogTemplate(0, "NoSuch"), nullptr);
}

TEST_F(ResTest, CurrentModuleSwitches) {
  // The error pointer is optional.
  HINSTANCE a = LoadResourceFile(Write("a.res", "DIALOG One 0,0,10,10 BEGIN END"));
  HINSTANCE b = LoadResourceFile(Write("b.res", "DIALOG Two 0,0,10,10 BEGIN END\nDIALOG 12 0,0,5,5 {}"));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // Loading b later does not take the current slot from a.
  EXPECT_NE(FindDialogTemplate(0, "one"), nullptr);
  EXPECT_EQ(FindDialogTemplate(0, "two"), nullptr);
  // Switching returns the module that was current before.
  EXPECT_EQ(SetCurrentResources(b), a);
  EXPECT_NE(FindDialogTemplate(0, "two"), nullptr);
  // A numbered name is found whether written with '#', with a leading zero or plainly.
  EXPECT_NE(FindDialogTemplate(0, "#12"), nullptr);  // numbered names however written
  EXPECT_NE(FindDialogTemplate(0, "012"), nullptr);
  EXPECT_NE(FindDialogTemplate(a, "one"), nullptr);  // an explicit module ignores the switch
  // An unknown handle returns 0 and leaves b current.
  EXPECT_EQ(SetCurrentResources(0x1234), 0u);         // not loaded: nothing changes
  EXPECT_EQ(GetCurrentResources(), b);
  // Freeing the current module hands the current slot to a, which is still loaded. A second free
  // of b then fails.
  EXPECT_TRUE(FreeResourceModule(b));
  EXPECT_EQ(GetCurrentResources(), a);
  EXPECT_FALSE(FreeResourceModule(b));
}

TEST_F(ResTest, MalformedFilesNameFileAndLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  } cases[] = {
      {"DIALOG A 0,0,10,10\nBEGIN\n  LTEXT \"x, 1, 0,0,1,1\nEND", 3, "not closed"},
      {"DIALOG A 0,0,10,10\nBEGIN\n  PUSHBUTTON \"x\", 1, 0,0,1,1, BS_NOSUCH\nEND", 3, "unknown style 'BS_NOSUCH'"},
      {"DIALOG A 0,0,10\nBEGIN END", 2, "',' expected"},
      {"\n\nDIALOG A 0,0,10,10\nBEGIN\n  LTEXT \"a\", 1, 0,0,1,1\n", 6, "END missing"},
      {"WIDGET A", 1, "unknown resource keyword"},
      {"DIALOG A 0,0,10,10 BEGIN END\n\nDIALOG a 0,0,1,1 BEGIN END", 3, "a second dialog named 'a'"},
      {"DIALOG A 0,0,10,10\nBEGIN\n SLIDER 1, 0,0,1,1\nEND", 3, "unknown control 'SLIDER'"},
      {"DIALOG A 0,0,10,10\nBEGIN\n EDITTEXT 70000, 0,0,1,1\nEND", 3, "outside 0 to 65535"},
      {"STRINGTABLE S\nBEGIN\n 1, \"a\"\n 1, \"b\"\nEND", 4, "given twice"},
      {"MENU M BEGIN\n MENUITEM \"a\", 1, BLINKING\nEND", 2, "unknown menu option"},
      {"DIALOG A 0,0,10,10\nFONT 0, \"x\"\nBEGIN END", 2, "font size 0"},
      {"\n#line 99999999999 \"x.krc\"\nWIDGET", 2, "#line number is too large"},
  };
  for (const Case& c : cases) {
    // The same file is overwritten for each case, so its path is the same in every message.
    std::string path = Write("bad.res", c.text);
    std::string err;
    EXPECT_EQ(LoadResourceFile(path, &err), 0u) << c.text;
    std::string where = path + ":" + std::to_string(c.line) + ": ";
    // rfind with position 0 only matches at the start, so this is a starts-with test.
    EXPECT_EQ(err.rfind(where, 0), 0u) << "error: " << err << "\nwanted it to start with " << where;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // No failed load leaves a module behind or makes one current.
  EXPECT_EQ(GetCurrentResources(), 0u);  // nothing half-loaded
  std::string err;
  EXPECT_EQ(LoadResourceFile((dir_ / "absent.res").string(), &err), 0u);
  // A file that cannot be opened still gets a message naming it.
  EXPECT_NE(err.find("absent.res"), std::string::npos);
}

// A picture path the file system refuses to look at (longer than any name may be) is reported as missing.
TEST_F(ResTest, ValidatorTakesUnreadablePathsAsMissing) {
  // The arguments are the text, the name used in messages and the directory that picture paths
  // resolve against.
  auto mod = ParseResources("BITMAP Long \"" + std::string(5000, 'a') + ".bmp\"\n", "l.res", dir_.string());
  std::vector<std::string> problems = ValidateResources(*mod);
  ASSERT_EQ(problems.size(), 1u);
  // The message shows the name upper-cased.
  EXPECT_NE(problems[0].find("bitmap 'LONG'"), std::string::npos) << problems[0];
}

TEST_F(ResTest, ValidatorReportsDuplicateAndMissingIds) {
  // Only yes.bmp exists, so Btn_No is the one missing picture.
  Write("yes.bmp", "BM");
  auto mod = ParseResources(R"(DIALOG Query 0,0,100,100
BEGIN
  LTEXT "a", -1, 0,0,1,1
  LTEXT "b", -1, 0,0,1,1
  EDITTEXT 101, 0,0,1,1
  EDITTEXT 101, 0,0,1,1
  PUSHBUTTON "OK", 1, 0,0,1,1
END
DIALOG Goto 0,0,10,10 MENU Nowhere BEGIN END
BITMAP Btn_Yes "yes.bmp"
BITMAP Btn_No "no.bmp"
)",
                            "q.res", dir_.string());
  std::vector<std::string> problems = ValidateResources(*mod);
  // The two -1 labels are not reported as duplicates. The line-9 menu problem comes before the
  // line-6 duplicate, so the list is not sorted by line.
  ASSERT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
  EXPECT_EQ(problems[0], "q.res:9: dialog 'Goto' names menu 'Nowhere', which does not exist");
  EXPECT_EQ(problems[1], "q.res:6: dialog 'Query': id 101 is used again (first at line 5)");
  EXPECT_NE(problems[2].find("bitmap 'BTN_NO'"), std::string::npos) << problems[2];

  // Dialog names match in any case, and messages use the name as asked. A missing dialog gets no
  // line number; a missing control is placed at its dialog's line.
  std::vector<std::string> missing = CheckFixedIds(*mod, {{"query", {1, 2, 101}}, {"Sort", {1}}});
  ASSERT_EQ(missing.size(), 2u) << ::testing::PrintToString(missing);
  EXPECT_EQ(missing[0], "q.res: dialog 'Sort' is missing");
  EXPECT_EQ(missing[1], "q.res:1: dialog 'query' has no control 2");
}

TEST_F(ResTest, PicturesLoadFromTheFilesTheModuleNames) {
  gdi::Image img(3, 2, false, 0x00FF0000);
  img.At(2, 1) = 0x000000FF;
  ASSERT_TRUE(gdi::WriteBmpFile(img, (dir_ / "logo.bmp").string()));
  // The file starts like a bitmap but holds no valid one.
  Write("broken.bmp", "BM not really");
  // The load succeeds although Bad and Gone are unusable. Those fail only when asked for, below.
  ASSERT_NE(LoadResourceFile(Write("p.res", "BITMAP BackLogo \"logo.bmp\"\nBITMAP Bad \"broken.bmp\"\n"
                                            "CURSOR Lupa \"logo.bmp\", 1, 1\nCURSOR Gone \"gone.bmp\"\n")),
            0u);
  // The object count before and after proves the deleted bitmap and the refused loads leave no GDI
  // object alive.
  long before = gdi::LiveObjectCount();
  HBITMAP b = LoadResBitmap(0, "backlogo");
  ASSERT_NE(b, nullptr);
  gdi::Image back = gdi::GetBitmapImage(b);
  ASSERT_EQ(back.width, 3);
  // The top byte is masked off, so only the colour is compared after the round trip.
  EXPECT_EQ(back.At(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(back.At(2, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_TRUE(gdi::DeleteObject(b));
  EXPECT_EQ(LoadResBitmap(0, "bad"), nullptr);  // a damaged file is refused, not half read
  EXPECT_EQ(LoadResBitmap(0, "none"), nullptr);
  EXPECT_EQ(gdi::LiveObjectCount(), before);

  HCURSOR c = LoadResCursor(0, "LUPA");
  ASSERT_NE(c, nullptr);
  // The same handle returned by name shows that cursors are loaded once and then reused.
  EXPECT_EQ(LoadCursor(0, 0, "lupa"), c);
  EXPECT_EQ(LoadResCursor(0, "gone"), nullptr);
  ShutdownWindowSystem();
}

}  // namespace
}  // namespace kv::win
