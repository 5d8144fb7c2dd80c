// The print preview on the headless screen: one page and two side by side, zoom, page moves with their
// beeps, printing all pages or the page shown in copies from its print dialog, the range check, a second
// preview refused, and closing without printing. Pictures of the window are kept under the test's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "common/globals.h"
#include "platform/gdi/emf.h"
#include "platform/win/controls.h"
#include "platform/win/msgbox.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "platform/win/menu.h"
#include "results/preview.h"
#include "results/result_print.h"
#include "results/word_export.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

class PreviewTest : public PrintFixture {
 protected:
  void TearDown() override {
    if (ISPREVIEW()) win::DestroyWindow(GETPRNWND());
    PrintFixture::TearDown();
  }
  // A finished preview job of n pages, "page k" written large on each.
  PPrinter Job(int n, bool lLandscape = false) {
    PPrinter p = PRINTBEGIN("Preview test", false, true);
    if (lLandscape) p->SetLandscape();
    gdi::HFONT big = gdi::CreateFont(-300, 0, 0, 0, 700, false, false, false, 0, 0, 0, 0, 0, "Arial");
    for (int k = 1; k <= n; ++k) {
      p->StartPage();
      p->Say(600, 400, "page " + std::to_string(k), big);
      p->Box(300, 300, p->nVertRes() - 300, p->nHorzRes() - 300);
      p->EndPage();
    }
    gdi::DeleteObject(big);
    return p;
  }
  void Do(int nCmd) {
    win::SendMessage(GETPRNWND(), win::WM_COMMAND, static_cast<win::WPARAM>(nCmd));
    win::headless::RunUntilIdle();
  }
  // Keeps a picture of the preview under the build's test-artefacts, and answers it.
  gdi::Image Shot(const std::string& cName) {
    win::headless::RunUntilIdle();
    const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
    fs::create_directories(out);
    const fs::path shot = dir_ / ("preview-" + cName + ".png");
    win::headless::DumpPng(GETPRNWND(), shot.string());
    std::error_code ec;
    fs::copy_file(shot, out / shot.filename(), fs::copy_options::overwrite_existing, ec);
    return win::headless::WindowImage(GETPRNWND());
  }
  // Where the preview's client area starts in its picture, which holds the frame, title and menu bar too.
  static win::POINT ClientInShot() {
    win::RECT frame;
    win::GetWindowRect(GETPRNWND(), frame);
    win::POINT at{0, 0};
    win::ClientToScreen(GETPRNWND(), at);
    return {at.x - frame.left, at.y - frame.top};
  }
  // Share of dark pixels in a rectangle of the picture (the page's ink).
  static double Ink(const gdi::Image& img, const win::RECT& r) {
    long dark = 0, all = 0;
    for (int y = std::max(0, r.top); y < std::min(img.height, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(img.width, r.right); ++x, ++all) {
        const std::uint32_t px = img.At(x, y);
        if (((px >> 16) & 0xFF) < 100 && ((px >> 8) & 0xFF) < 100 && (px & 0xFF) < 100) ++dark;
      }
    return all ? static_cast<double>(dark) / all : 0;
  }
  int Pages(const fs::path& pdf) {
    return static_cast<int>(PdfPages(pdf).size());
  }
};

TEST_F(PreviewTest, TwoPagesSideBySideZoomAndPrintFromThePreview) {
  PRINTEND();  // nothing current: harmless
  PPrinter job = Job(2);
  KVPREVIEW(job);
  ASSERT_TRUE(ISPREVIEW());
  TPreviewState s = PREVIEWSTATE();
  EXPECT_EQ(s.nPage, 1);
  EXPECT_EQ(s.nPages, 2);
  EXPECT_EQ(s.nZoom, 1) << "a portrait job opens at 50 %";
  EXPECT_FALSE(s.lPage2Shown);
  EXPECT_EQ(s.cPageLabel, "Page number:  1 / 2");
  const int onePageWidth = s.rcPage1.right - s.rcPage1.left;

  Do(kPvTwo);
  s = PREVIEWSTATE();
  ASSERT_TRUE(s.lTwoPages);
  ASSERT_TRUE(s.lPage2Shown);
  EXPECT_LT(s.rcPage1.right, s.rcPage2.left) << "side by side";
  EXPECT_EQ(s.rcPage1.top, s.rcPage2.top);
  EXPECT_EQ(s.rcPage1.right - s.rcPage1.left, s.rcPage2.right - s.rcPage2.left);
  gdi::Image two = Shot("two-pages");
  for (const win::RECT& r : {s.rcPage1, s.rcPage2}) {
    const double ink = Ink(two, r);
    EXPECT_GT(ink, 0.002) << "a page shows nothing";
    EXPECT_LT(ink, 0.5) << "a page is not white paper";
  }

  Do(kPvZoom);
  s = PREVIEWSTATE();
  EXPECT_TRUE(s.lZoomed);
  EXPECT_FALSE(s.lTwoPages) << "zooming leaves two-page mode";
  EXPECT_FALSE(s.lPage2Shown);
  EXPECT_GT(s.rcPage1.right - s.rcPage1.left, 3 * onePageWidth / 2);
  Shot("zoomed");
  Do(kPvZoom);
  EXPECT_FALSE(PREVIEWSTATE().lZoomed);

  // Print: every page; then the page shown (page 2) in two copies.
  Script({Press(1)});
  Do(kPvPrint);
  ASSERT_EQ(Pdfs().size(), 1u);
  EXPECT_EQ(Pages(Pdfs()[0]), 2);
  fs::remove(Pdfs()[0]);
  Do(kPvNext);
  EXPECT_EQ(PREVIEWSTATE().nPage, 2);
  Script({Press(302), Type(501, "2"), Press(1)});
  Do(kPvPrint);
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> copies = PdfPages(Pdfs()[0]);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(Words(copies[0]).find("page 2"), std::string::npos) << copies[0];
  EXPECT_NE(Words(copies[1]).find("page 2"), std::string::npos);
  fs::remove(Pdfs()[0]);

  // Closing deletes the pages and prints nothing.
  win::SendMessage(GETPRNWND(), win::WM_KEYDOWN, win::VK_ESCAPE);
  win::headless::RunUntilIdle();
  EXPECT_FALSE(ISPREVIEW());
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_TRUE(SpoolFiles().empty());
}

// The window's scroll bars have a range only while a zoomed page is larger than the window; a whole page,
// or two side by side (also when the pages were zoomed before), leaves both ranges empty.
TEST_F(PreviewTest, TheScrollBarsHaveARangeOnlyWhileAZoomedPageOverflows) {
  KVPREVIEW(Job(2));
  ASSERT_TRUE(ISPREVIEW());
  struct Step {
    int nCmd;  // 0: as the preview opens
    bool lScrolls;
  };
  for (const Step& st : {Step{0, false}, Step{kPvZoom, true}, Step{kPvZoom, false}, Step{kPvZoom, true},
                         Step{kPvTwo, false}, Step{kPvOne, false}}) {
    if (st.nCmd) Do(st.nCmd);
    int lo = -1, hi = -1;
    ASSERT_TRUE(win::GetScrollRange(GETPRNWND(), win::SB_VERT, &lo, &hi));
    const int vert = hi - lo;
    ASSERT_TRUE(win::GetScrollRange(GETPRNWND(), win::SB_HORZ, &lo, &hi));
    const int horz = hi - lo;
    if (st.lScrolls) {
      EXPECT_GT(vert, 0) << "after command " << st.nCmd << ": a zoomed page taller than the window";
    } else {
      EXPECT_EQ(vert, 0) << "after command " << st.nCmd;
      EXPECT_EQ(horz, 0) << "after command " << st.nCmd;
    }
  }
}

// A zoomed page larger than the window scrolls inside its control, which stays between the tool bar (34
// pixels) and the message bar (22 pixels): at each scroll position both bars keep their own pixels, and the
// part of the page in view changes with the position.
TEST_F(PreviewTest, AZoomedPageScrollsInsideTheRoomBetweenTheToolBarAndTheMessageBar) {
  constexpr int kToolBar = 34, kMsgBar = 22;
  // A page written full, so that any part of it in view shows ink.
  PPrinter job = PRINTBEGIN("Full page", false, true);
  gdi::HFONT font = gdi::CreateFont(-60, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Arial");
  job->StartPage();
  for (int y = 200, k = 1; y < job->nVertRes() - 200; y += 70, ++k)
    job->Say(y, 150 + (k % 7) * 40, "line " + std::to_string(k) + " 0123456789 abcdefghij 0123456789 klmnopqrst uvwxyz", font);
  job->EndPage();
  gdi::DeleteObject(font);
  KVPREVIEW(job);
  ASSERT_TRUE(ISPREVIEW());
  const win::HWND h = GETPRNWND();
  const gdi::Image before = Shot("unzoomed");
  win::RECT client;
  const win::POINT o = ClientInShot();
  const int ox = o.x, oy = o.y;
  // The pixels of the message bar's field right of its text, and of the tool bar right of its controls.
  auto bars = [&](const gdi::Image& img) {
    win::GetClientRect(h, client);
    std::vector<std::uint32_t> px;
    for (int y = client.bottom - kMsgBar + 5; y < client.bottom - 5; ++y)
      for (int x = 400; x < client.right - 300; ++x) px.push_back(img.At(ox + x, oy + y));
    for (int y = 0; y < kToolBar; ++y)
      for (int x = 760; x < client.right - 300; ++x) px.push_back(img.At(ox + x, oy + y));
    return px;
  };
  const std::vector<std::uint32_t> barsBefore = bars(before);
  ASSERT_FALSE(barsBefore.empty());

  Do(kPvFactor1 + 4);  // 250 %
  ASSERT_TRUE(PREVIEWSTATE().lZoomed);
  std::vector<std::uint32_t> seen;  // the middle row of the page control at each position
  for (int pos : {0, 50, 100}) {
    SCOPED_TRACE("scrolled to " + std::to_string(pos));
    win::SendMessage(h, win::WM_VSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, pos));
    win::SendMessage(h, win::WM_HSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, pos / 2));
    const gdi::Image img = Shot("zoomed-" + std::to_string(pos));
    const TPreviewState s = PREVIEWSTATE();
    EXPECT_GE(s.rcPage1.top, kToolBar);
    EXPECT_LE(s.rcPage1.bottom, client.bottom - kMsgBar);
    EXPECT_GE(s.rcPage1.left, 0);
    EXPECT_LE(s.rcPage1.right, client.right);
    const std::vector<std::uint32_t> now = bars(img);
    long changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i) changed += (now[i] & 0xFFFFFF) != (barsBefore[i] & 0xFFFFFF);
    EXPECT_EQ(changed, 0) << "the page drew over the tool bar or the message bar";
    std::vector<std::uint32_t> row;
    const int y = (s.rcPage1.top + s.rcPage1.bottom) / 2;
    for (int x = s.rcPage1.left; x < s.rcPage1.right; ++x) row.push_back(img.At(ox + x, oy + y) & 0xFFFFFF);
    EXPECT_TRUE(row != seen) << "the page did not move inside its control";
    EXPECT_GT(Ink(img, {ox + s.rcPage1.left, oy + s.rcPage1.top, ox + s.rcPage1.right, oy + s.rcPage1.bottom}), 0.001);
    seen = row;
  }
}

// The preview's menu bar answers the mouse (File, then E for Exit, closes the preview), and the keys its Move
// to items show, F5 to F8, move the page's drawing one pixel left, right, up and down.
TEST_F(PreviewTest, TheMenuBarOpensAndTheMoveKeysMoveThePage) {
  KVPREVIEW(Job(2));
  ASSERT_TRUE(ISPREVIEW());
  const win::HWND h = GETPRNWND();
  const struct {
    int vk, left, top;
  } keys[] = {{win::VK_F6, 1, 0}, {win::VK_F6, 2, 0}, {win::VK_F5, 1, 0}, {win::VK_F8, 1, 1}, {win::VK_F7, 1, 0}};
  for (const auto& k : keys) {
    win::SendMessage(h, win::WM_KEYDOWN, static_cast<win::WPARAM>(k.vk));
    const TPreviewState s = PREVIEWSTATE();
    EXPECT_EQ(s.nLeftMargin, k.left) << "after key " << k.vk;
    EXPECT_EQ(s.nTopMargin, k.top) << "after key " << k.vk;
  }
  win::POINT file{10, -win::GetSystemMetrics(win::SM_CYMENU) / 2};
  win::ClientToScreen(h, file);
  Script({Key('E')});
  win::headless::Click(file);
  win::headless::RunUntilIdle();
  EXPECT_FALSE(ISPREVIEW()) << "File > Exit from the menu bar did not close the preview";
  EXPECT_TRUE(SpoolFiles().empty());
}

TEST_F(PreviewTest, MovesBeepWhereThereIsNoPageAndARangeOutsideTheJobIsRefused) {
  KVPREVIEW(Job(1, true));
  EXPECT_EQ(PREVIEWSTATE().nZoom, 2) << "a landscape job opens at 100 %";
  const struct {
    int cmd;
    int page;
  } moves[] = {{kPvTwo, 1}, {kPvNext, 1}, {kPvLast, 1}, {kPvPrev, 1}, {kPvFirst, 1}};
  for (const auto& m : moves) {
    const int before = win::script::BeepCount();
    Do(m.cmd);
    EXPECT_EQ(win::script::BeepCount(), before + 1) << m.cmd;
    EXPECT_EQ(PREVIEWSTATE().nPage, m.page);
    EXPECT_FALSE(PREVIEWSTATE().lTwoPages);
  }
  // Pages 1 to 3 of a one-page job: a beep, the dialog stays; then cancelled.
  const int before = win::script::BeepCount();
  Script({Press(303), Type(402, "3"), Press(1), Press(2)});
  Do(kPvPrint);
  EXPECT_EQ(win::script::BeepCount(), before + 1);
  EXPECT_TRUE(Pdfs().empty());

  // A second preview while this one runs is refused and its pages are deleted.
  PPrinter second = Job(1);
  const std::string page = second->aMeta[0];
  KVPREVIEW(second);
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "A window preview is already running.");
  EXPECT_FALSE(fs::exists(page));
  Do(kPvExit);
  EXPECT_FALSE(ISPREVIEW());
  EXPECT_TRUE(SpoolFiles().empty());
}

// The save-as dialog, switched on as the other dormant buttons are: its button after Printer and its File menu
// item; each page saved as a metafile named file name + page number + ".emf", or the pages as one Word
// document, the format to start with from KVPRINT.INI's DefaultFormat; a name taken asks before it is
// written over. COLORSQTY counts the display's colours: 2 ^ 32 on the headless true-colour screen.
TEST_F(PreviewTest, SaveAsWritesEachPageAsAMetafileOrThePagesAsAWordDocument) {
  EXPECT_EQ(COLORSQTY(), 4294967296.0);
  const fs::path was = fs::current_path();
  fs::current_path(dir_);
  EXPECT_FALSE(SETPREVIEWSAVEAS(true));
  KVPREVIEW(Job(2));
  ASSERT_TRUE(ISPREVIEW());
  TPreviewState st = PREVIEWSTATE();
  ASSERT_EQ(st.aPictures.size(), 12u);
  EXPECT_EQ(st.aPictures[9], "Printer");
  EXPECT_EQ(st.aPictures[10], "Floppy");
  EXPECT_EQ(st.aTips[10], "Save as");
  win::HMENU file = win::GetSubMenu(win::GetMenu(GETPRNWND()), 0);
  EXPECT_EQ(win::GetMenuItemID(file, 1), static_cast<win::UINT>(kPvSaveAs));
  Shot("save-as-button");
  std::string format;
  const auto dialog = [&](const std::string& name) {
    return std::vector<Step>{Look([&](win::HWND d) {
                               format = win::SendMessage(win::GetDlgItem(d, 105), win::BM_GETCHECK) == win::BST_CHECKED
                                            ? "word" : "emf";
                               EXPECT_EQ(ItemText(d, 101), "Preview test");
                               // The dialog as the user sees it, kept under the build folder.
                               const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
                               fs::create_directories(out);
                               win::headless::DumpPng(d, (out / ("preview-save-as-" + format + ".png")).string());
                             }),
                             Type(101, name), Type(102, dir_.string()), Press(1)};
  };
  win::script::ResetMessageBoxes();
  Script(dialog("pages"));
  Do(kPvSaveAs);
  EXPECT_EQ(format, "emf");
  for (const char* page : {"pages1.emf", "pages2.emf"}) {
    SCOPED_TRACE(page);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(gdi::ReadWholeFile((dir_ / page).string(), bytes));
    gdi::EnhMetaFile f;
    EXPECT_TRUE(gdi::ParseEnhMetaFile(bytes, f)) << "a page is a metafile a reader opens";
  }
  EXPECT_FALSE(fs::exists(dir_ / "pages3.emf"));
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("pages1.emf .. pages2.emf"), std::string::npos) << boxes[0].text;
  // The same name again: asked, and No writes nothing.
  const auto before = fs::last_write_time(dir_ / "pages1.emf");
  win::script::AnswerMessageBox(win::IDNO);
  Script(dialog("pages"));
  Do(kPvSaveAs);
  boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("already exists"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(fs::last_write_time(dir_ / "pages1.emf"), before);
  Do(kPvExit);
  // DefaultFormat=2 starts with Word: one document of the pages (in the Korean interface).
  Lang(1);
  std::ofstream(dir_ / "KVPRINT.INI") << "[General]\r\nDefaultFormat=2\r\n";
  KVPREVIEW(Job(2));
  Script(dialog("report"));
  Do(kPvSaveAs);
  EXPECT_EQ(format, "word");
  EXPECT_TRUE(fs::exists(dir_ / "report.docx"));
  boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("report.docx"), std::string::npos) << boxes[0].text;
  Do(kPvExit);
  Lang(2);
  fs::remove(dir_ / "KVPRINT.INI");
  fs::current_path(was);
  SETPREVIEWSAVEAS(false);
}

// The preview's look: KVPRINT.INI in the current folder sets its font, the flat tool bar and the message bar;
// the tool bar shows a picture and a tip per button; the background picture is a resource or a file.
TEST_F(PreviewTest, TheSettingsFileShapesTheToolBarMessageBarAndFont) {
  const fs::path was = fs::current_path();
  fs::current_path(dir_);
  const struct {
    const char* ini;  // nullptr: no file
    bool msgBar, flat;
    const char* face;
  } cases[] = {
      {nullptr, true, false, "Ms Sans Serif"},
      {"[General]\r\nShowMsgBar=0\r\n", false, false, "Ms Sans Serif"},
      {"[General]\r\nShowMsgBar=1\r\nNoBorderMenubar=1\r\nFont=DejaVu Sans\r\nFontSize=12\r\n", true, true,
       "DejaVu Sans"},
      {"[General]\r\nFont=   \r\nFontSize=abc\r\nBackgroundColor=255\r\n", true, false, "Ms Sans Serif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no file");
    fs::remove(dir_ / "KVPRINT.INI");
    if (c.ini) std::ofstream(dir_ / "KVPRINT.INI") << c.ini;
    KVPREVIEW(Job(1));
    ASSERT_TRUE(ISPREVIEW());
    const TPreviewState s = PREVIEWSTATE();
    EXPECT_EQ(s.lMsgBar, c.msgBar);
    EXPECT_EQ(s.cMsg, c.msgBar ? "Preview" : "");
    EXPECT_EQ(s.lFlat, c.flat);
    EXPECT_EQ(s.cFontFace, c.face);
    EXPECT_TRUE(s.lWall) << "the background picture B_WALL2";
    Do(kPvExit);
  }
  fs::current_path(was);
  EXPECT_EQ(READPREVIEWINI((dir_ / "none.ini").string()).nFontSize, 9);

  // Every button has its picture and tip; the zoom button turns into the unzoom one and back.
  KVPREVIEW(Job(2));
  TPreviewState s = PREVIEWSTATE();
  const std::vector<std::string> pictures = {"Top",      "Previous", "Next",    "Bottom",  "Zoom", "Two_Pages",
                                             "B_SETUP", "B_REDUCE", "B_ENLARGE", "Printer", "Exit"};
  EXPECT_EQ(s.aPictures, pictures);
  EXPECT_EQ(s.aTips.front(), "Go to first page");
  EXPECT_EQ(s.aTips.back(), "Exit from preview");
  Do(kPvZoom);
  s = PREVIEWSTATE();
  EXPECT_EQ(s.aPictures[4], "Unzoom");
  EXPECT_EQ(s.aTips[4], "Page unzoom");
  // The mouse over a button shows its message, over the pages the preview's own.
  const win::HWND next = win::GetDlgItem(GETPRNWND(), kPvNext);
  win::SendMessage(next, win::WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(PREVIEWSTATE().cMsg, "Go to next page");
  win::SendMessage(GETPRNWND(), win::WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(PREVIEWSTATE().cMsg, "Preview");
  // A press and release on the button pages on, as the menu does.
  win::SendMessage(next, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(5, 5));
  win::SendMessage(next, win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  win::headless::RunUntilIdle();
  EXPECT_EQ(PREVIEWSTATE().nPage, 2);
  Shot("tool-bar");
  Do(kPvExit);

  // The background picture from a file; a name that is neither file nor resource leaves the plain grey.
  PPrinter job = Job(1);
  fs::copy_file(fs::path(KV_BIN_DIR) / "pictures" / "print" / "b_wall2.bmp", dir_ / "wall.bmp");
  job->cWall = (dir_ / "wall.bmp").string();
  KVPREVIEW(job);
  EXPECT_TRUE(PREVIEWSTATE().lWall);
  Do(kPvExit);
  job = Job(1);
  job->cWall = "NO_SUCH_WALL";
  KVPREVIEW(job);
  EXPECT_FALSE(PREVIEWSTATE().lWall);
  Do(kPvExit);
  EXPECT_TRUE(SpoolFiles().empty());
}

// The zoom box and the Factor menu say the zoom the page is drawn at: a portrait job opens on the whole page
// (50 %); a landscape job opens at 100 % and is drawn so (it used to be drawn whole under a box saying
// 100 %); back to the whole page, the box says 50 % again.
TEST_F(PreviewTest, TheZoomBoxSaysTheZoomThePageIsDrawnAt) {
  const struct {
    bool landscape;
    int cmd;  // 0: as opened
    int shown;
    bool zoomed;
  } steps[] = {{false, 0, 0, false}, {false, kPvZoom, 1, true}, {false, kPvNormal, 0, false},
               {true, 0, 1, true},   {true, kPvNormal, 0, false}, {true, kPvZoom, 1, true}};
  for (const auto& st : steps) {
    SCOPED_TRACE(std::string(st.landscape ? "landscape" : "portrait") + " after " + std::to_string(st.cmd));
    if (st.cmd == 0) {
      if (ISPREVIEW()) Do(kPvExit);
      KVPREVIEW(Job(1, st.landscape));
      win::headless::RunUntilIdle();
    } else {
      Do(st.cmd);
    }
    const win::HWND h = GETPRNWND();
    const int sel = static_cast<int>(win::SendMessage(win::GetDlgItem(h, kPvCombo), win::CB_GETCURSEL));
    EXPECT_EQ(sel, st.shown);
    EXPECT_EQ(PREVIEWSTATE().lZoomed, st.zoomed);
    win::RECT client;
    win::GetClientRect(h, client);
    const win::RECT& page = PREVIEWSTATE().rcPage1;
    // The whole page (50 %) is at most 40 % of the window wide; 100 % is twice that.
    const double share = static_cast<double>(page.right - page.left) / (client.right - client.left);
    if (st.shown == 0) EXPECT_LE(share, 0.41);
    else EXPECT_NEAR(share, 0.8, 0.02);
  }
  Do(kPvExit);
}

// A result page of 100 columns keeps its lines on the page at every zoom step: its text is scaled with the
// page. The font's glyphs are sized to whole pixels, so at 100 % the lines came out wider than the page scaled
// (figures ran past its right edge while 50 % and the PDF fitted): the ink's right edge, as a share of the
// page's width, is now where the page as printed has it, at each step.
TEST_F(PreviewTest, AHundredColumnResultPageKeepsItsLinesOnThePageAtEveryZoom) {
  std::vector<std::string> page = {"Kaplan-Meier"};
  for (int i = 0; i < 40; ++i) {
    std::string line = std::to_string(10 + i) + "   ";
    while (line.size() < 100) line += "0.899, 0.9 ";
    line.resize(99);
    page.push_back(line + "9");
  }
  // The right edge of the darkest ink in a w x h picture, as a share of its width.
  auto rightInk = [](int w, int h, const std::function<bool(int, int)>& dark) {
    for (int x = w - 1; x >= 0; --x)
      for (int y = 0; y < h; ++y)
        if (dark(x, y)) return static_cast<double>(x + 1) / w;
    return 0.0;
  };
  // The page as printed: its PDF read back at 150 dots per inch.
  ASSERT_EQ(PR_REPORT(page, kToPrinter), "");
  ASSERT_EQ(Pdfs().size(), 1u);
  const TGrey printed = PdfGrey(Pdfs()[0], 1, 150);
  ASSERT_GT(printed.w, 0);
  const double paper = rightInk(printed.w, printed.h, [&](int x, int y) { return printed.At(x, y) < 128; });
  ASSERT_GT(paper, 0.6);
  ASSERT_LT(paper, 0.95);
  SETPREVIEWER(KVPREVIEW);
  ASSERT_EQ(PR_REPORT(page, kToPreview), "");
  SETPREVIEWER(nullptr);
  ASSERT_TRUE(ISPREVIEW());
  for (const int step : {1, 2}) {  // 50 % (the whole page) and 100 %, where the page's width is in view
    Do(kPvFactor1 + step - 1);
    const gdi::Image img = Shot("hundred-columns-" + std::to_string(50 * step));
    // The paper inside the page control's one-pixel border, found in the picture by the client area's place
    // there (the page's shadow lies right of it and under it).
    const win::RECT r = PREVIEWSTATE().rcPage1;
    const win::POINT o = ClientInShot();
    const int w = r.right - r.left - 2, h = r.bottom - r.top - 2;
    const double shown = rightInk(w, h, [&](int x, int y) {
      const std::uint32_t px = img.At(o.x + r.left + 1 + x, o.y + r.top + 1 + y);
      return ((px >> 16) & 0xFF) < 128 && ((px >> 8) & 0xFF) < 128 && (px & 0xFF) < 128;
    });
    EXPECT_NEAR(shown, paper, 0.01) << 50 * step << " %: the lines end at " << shown * 100 << " % of the page's width, "
                                    << paper * 100 << " % on paper (page " << w << " pixels wide)";
  }
  Do(kPvExit);
}

// A proportion that carries the pages past the paper says how much of them would be cut and offers to fit
// them: Yes prints every word on the paper (before, 150 % printed a third of the page off the paper unsaid).
TEST_F(PreviewTest, AProportionPastThePaperSaysWhatIsCutAndFits) {
  KVPREVIEW(Job(1));
  Script({Type(105, "150"), Press(1)});
  win::script::AnswerMessageBox(win::IDYES);
  Do(kPvSetup);
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = kv::sys::Cp949ToUtf8(boxes[0].text);
  EXPECT_NE(text.find("150.0"), std::string::npos) << text;
  Script({Press(1)});
  Do(kPvPrint);
  ASSERT_EQ(Pdfs().size(), 1u);
  const auto words = PdfWords(Pdfs()[0]);
  ASSERT_FALSE(words.empty());
  for (const TWord& w : words) {
    EXPECT_LE(w.x1, 595.3) << w.text;
    EXPECT_LE(w.y1, 841.9) << w.text;
  }
  // A proportion that fits asks nothing.
  Script({Type(105, "90"), Press(1)});
  Do(kPvSetup);
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
  Do(kPvExit);
}

// In English the preview's print and page-setup dialogs, captioned in English, label every control in English
// too.
TEST_F(PreviewTest, ThePrintAndPageSetupDialogsSpeakEnglishInEnglish) {
  const int saved = kv::common::NOW_LANG;
  kv::common::NOW_LANG = kv::common::kLangEnglish;
  KVPREVIEW(Job(1));
  const struct {
    int cmd;
    const char* caption;
  } dialogs[] = {{kPvPrint, "Printing"}, {kPvSetup, "Page Setup"}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.caption);
    std::string caption;
    std::vector<std::string> korean;
    int labels = 0;
    Script({Look([&](win::HWND dlg) {
              caption = win::GetWindowText(dlg);
              for (int id = 1; id < 700; ++id) {
                const std::string text = win::GetWindowText(win::GetDlgItem(dlg, id));
                labels += !text.empty();
                if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                  korean.push_back(std::to_string(id) + " " + ItemText(dlg, id));
              }
            }),
            Press(2)});
    Do(d.cmd);
    EXPECT_EQ(caption, d.caption);
    EXPECT_GE(labels, 7);
    EXPECT_TRUE(korean.empty()) << ::testing::PrintToString(korean);
  }
  Do(kPvExit);
  kv::common::NOW_LANG = saved;
}

// The switches shape every preview opened after them: no message bar, menu or background picture, a caption
// of their own, kept on top, a start step, the Word, fax and mail buttons, texts in English while korvex
// speaks Korean, and an action after closing. The fax says why nothing can be sent.
TEST_F(PreviewTest, SwitchesShapeTheNextPreviewAndItsExtraButtonsWork) {
  Lang(1);
  int mailed = 0, closed = 0;
  PPrinter mailedJob;
  RSETMSGBAR(false);
  SETPREVIEWMENUSHOW(false);
  SETDRAWWALL(false);
  SETPREVIEWTITLE("Pages to check");
  RSETSHOWTOP(true);
  SETSTARTFACTOR(3);
  KV_SETWORDEXPORT(true);
  SETSENDFAX(true);
  SETFAXINFO({"02-555-0101", "Clinic"});
  SETEMAILBLOCK([&](const PPrinter& p) { ++mailed, mailedJob = p; });
  SETPRVVALID([&] { ++closed; });
  SETKVPRN32(false);
  PPrinter job = Job(2);
  KVPREVIEW(job);
  win::headless::RunUntilIdle();
  ASSERT_TRUE(ISPREVIEW());
  const TPreviewState st = PREVIEWSTATE();
  EXPECT_FALSE(st.lMsgBar);
  EXPECT_FALSE(st.lWall);
  EXPECT_EQ(st.nZoom, 3);
  EXPECT_FALSE(win::GetMenu(GETPRNWND()));
  EXPECT_EQ(win::GetWindowText(GETPRNWND()), "Pages to check");
  EXPECT_TRUE(win::GetWindowLongPtr(GETPRNWND(), win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
  // The three buttons stand between Printer and Exit, each with its picture.
  ASSERT_EQ(st.aPictures.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(st.aPictures.begin() + 9, st.aPictures.end()),
            (std::vector<std::string>{"Printer", "WORD", "B_FAX", "EMAIL", "Exit"}));
  ASSERT_EQ(st.aTips.size(), 14u);
  EXPECT_EQ(st.aTips[10], "Export to Microsoft Word") << "English texts while korvex speaks Korean";
  EXPECT_EQ(st.aTips[12], "Send via email");
  Shot("switches");

  win::script::ResetMessageBoxes();
  Do(kPvFax);
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("no fax service"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("Clinic (02-555-0101)"), std::string::npos) << boxes[0].text;
  Do(kPvEmail);
  EXPECT_EQ(mailed, 1);
  EXPECT_EQ(mailedJob, job);

  // Word: the file chosen gets the extension and the pages.
  win::script::AnswerFileDialog((dir_ / "pages").string());
  Do(kPvWord);
  boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("pages.docx"), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(fs::exists(dir_ / "pages.docx"));

  Do(kPvExit);
  EXPECT_FALSE(ISPREVIEW());
  EXPECT_EQ(closed, 1) << "the action after closing ran";
  // Back to how korvex starts.
  RSETMSGBAR(true);
  SETPREVIEWMENUSHOW(true);
  SETDRAWWALL(true);
  SETPREVIEWTITLE("");
  RSETSHOWTOP(false);
  SETSTARTFACTOR(0);
  KV_SETWORDEXPORT(false);
  SETSENDFAX(false);
  SETFAXINFO({});
  SETEMAILBLOCK(nullptr);
  SETPRVVALID(nullptr);
  SETKVPRN32(true);
  PPrinter plain = Job(1);
  KVPREVIEW(plain);
  win::headless::RunUntilIdle();
  EXPECT_EQ(PREVIEWSTATE().aPictures.size(), 11u) << "no extra buttons by default";
  EXPECT_TRUE(PREVIEWSTATE().lMsgBar);
  EXPECT_TRUE(win::GetMenu(GETPRNWND()));
  EXPECT_EQ(KV_GL("Preview", "미리보기"), kv::sys::KO("미리보기")) << "Korean as korvex speaks it";
}

// The Word document: a page of the paper's size per page of the job, each one picture of the page, readable
// by a word processor (the package's parts, its relations and the pictures, checked with unzip).
TEST_F(PreviewTest, TheWordExportHoldsOnePicturePerPageOnPagesOfThePapersSize) {
  PPrinter job = Job(2, true);
  const std::string doc = (dir_ / "job.docx").string();
  std::string why;
  ASSERT_TRUE(WORDEXPORT(*job, doc, why)) << why;
  job->End(true);
  const fs::path keep = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
  fs::create_directories(keep);
  std::error_code ec;
  fs::copy_file(doc, keep / "preview-word-export.docx", fs::copy_options::overwrite_existing, ec);
  const fs::path out = dir_ / "unzipped";
  ASSERT_EQ(std::system(("unzip -q -o '" + doc + "' -d '" + out.string() + "'").c_str()), 0);
  for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
                           "word/media/page1.png", "word/media/page2.png"})
    EXPECT_TRUE(fs::exists(out / part)) << part;
  const std::string xml = Slurp((out / "word/document.xml").string());
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<w:drawing>"), 2u);
  EXPECT_EQ(count("w:type=\"page\""), 1u) << "a page break before the second page";
  EXPECT_EQ(count("w:orient=\"landscape\""), 1u) << "the job is landscape";
  const gdi::Image page = gdi::ReadPng((out / "word/media/page2.png").string());
  ASSERT_GT(page.width, page.height);
  long dark = 0;
  for (std::uint32_t px : page.px) dark += (px & 0xFFFFFF) < 0x404040;
  EXPECT_GT(dark, 1000) << "the page's text and frame are in the picture";
  // Nothing to export says why.
  PPrinter empty = Job(0);
  EXPECT_FALSE(WORDEXPORT(*empty, (dir_ / "none.docx").string(), why));
  empty->End(true);
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(fs::exists(dir_ / "none.docx"));
}

// The mail action this system offers: the pages as a PDF handed to the desktop's mail composer (here a
// stand-in xdg-email on PATH that notes its arguments); without the composer the user is told why and where
// the PDF is.
TEST_F(PreviewTest, MailHandsThePagesAsAPdfToTheMailComposer) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path noted = dir_ / "xdg-email.args";
  {
    std::ofstream sh(bin / "xdg-email");
    sh << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << noted.string() << ".part'\nmv '" << noted.string()
       << ".part' '" << noted.string() << "'\n";
  }
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  PPrinter job = Job(3);
  PREVIEWMAIL(job);
  for (int i = 0; i < 500 && !fs::exists(noted); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(noted)) << "the mail composer was not started";
  std::vector<std::string> args;
  std::ifstream in(noted);
  for (std::string l; std::getline(in, l);) args.push_back(l);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--subject");
  EXPECT_EQ(args[1], "Preview test");
  EXPECT_EQ(args[2], "--attach");
  ASSERT_TRUE(fs::exists(args[3])) << args[3];
  EXPECT_EQ(Pages(args[3]), 3) << "every page of the job";
  fs::remove(args[3]);
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());

  ::setenv("PATH", bin.string().c_str(), 1);
  fs::remove(bin / "xdg-email");
  PREVIEWMAIL(job);
  ::setenv("PATH", path.c_str(), 1);
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("xdg-email"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(".PDF"), std::string::npos) << "where the PDF is: " << boxes[0].text;
  job->End(true);
}

}  // namespace
}  // namespace kv::results::testing
