// The tab strip: widths, drawing spans and click areas (a Korean prompt counted in bytes, a picture taking
// two cells), hot keys, arrows wrapping, clicks that change or keep the selection, the change block, the
// dialog code, and both styles as PNG goldens with the fake face; plus the edit-rectangle, client-rectangle,
// scroll-bar and error-mode helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/kv95htab.h"
#include "controls/wndhelpers.h"
#include "golden_png.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/res.h"
#include "source/classes/dialog.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/window.h"

namespace kv::controls {
namespace {

using namespace kv::win;

// Dialog TABS holds the strip as control 110 of class KV95HTAB (240 x 40 dialog units) with edit
// 111 beneath it; Strip finds the strip by that id.
constexpr const char* kRes = R"(
DIALOG TABS 0, 0, 260, 60
STYLE WS_POPUP | WS_VISIBLE
BEGIN
  CONTROL "", 110, "KV95HTAB", 0, 0, 0, 240, 40
  EDITTEXT 111, 0, 44, 40, 12
END
)";

// A 4 x 4 picture of four colour squares (white top-left, taken as the transparent colour), as a .bmp file.
std::string PictureFile() {
  std::string path = (std::filesystem::temp_directory_path() / "kv-tab-picture.bmp").string();
  // A 54-byte BMP header is followed by four rows of 4 pixels x 3 bytes = 12 bytes. That is
  // already a multiple of 4, so the rows need no padding.
  std::vector<unsigned char> b(54 + 4 * 12, 0);
  auto put32 = [&](size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  // The header fields sit at their standard BMP offsets: file size, pixel-data offset 54,
  // info-header size 40, width and height 4, one plane, 24 bits per pixel and the pixel-data size.
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 4);
  b[26] = 1, b[28] = 24;
  put32(34, 4 * 12);
  const std::uint32_t rows[4][4] = {{0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00}, {0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00},
                                    {0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000}, {0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000}};
  // rows[0] is written first and so becomes the bottom row; rows[2] and rows[3] form the top, with
  // the white entries at the left. The highest byte of each value is written first.
  for (int y = 0; y < 4; ++y)  // bottom-up rows, blue-green-red bytes
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c)
        b[54 + static_cast<size_t>(y * 12 + x * 3 + c)] = static_cast<unsigned char>(rows[y][x] >> (8 * (2 - c)));
  // The same temporary path is written again on every call.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  return path;
}

class TabStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install(640, 480);
    RegisterControlClasses();
    RegisterDialogClass();
    start_ = gdi::LiveObjectCount();
    // The resources are parsed and made current before any dialog exists, so TDialog can load TABS
    // by name.
    module_ = AddResourceModule(ParseResources(kRes, "tabs.krc", "/tmp"));
    SetCurrentResources(module_);
  }
  void TearDown() override {
    headless::ClearIdleScripts();
    ShutdownWindowSystem();
    classes::ResetWindowModule();
    classes::ResetFontCache();
    // The resource module is freed only after the window system, and the dialogs made from it, are
    // shut down.
    FreeResourceModule(module_);
    EXPECT_EQ(gdi::LiveObjectCount(), start_) << "drawing objects leaked";
  }
  // A modeless dialog holding a strip of the prompts, drawn with the fake face 7 pixels wide.
  std::shared_ptr<Kv95HTab> Strip(std::vector<std::string> prompts, std::vector<std::string> bmps = {},
                                  std::string style = "UP") {
    classes::TDialog::Args a;
    a.cResName = "TABS";
    dlg_ = classes::TDialog::New(a);
    // Redefine takes over control 110 of the dialog; its change block records each new nOption in
    // changes_.
    auto t = Kv95HTab::Redefine(110, dlg_, {}, [this](Kv95HTab& s) { changes_.push_back(s.nOption); },
                                std::move(prompts), std::move(bmps), style);
    classes::TFont::Args f;
    f.cFaceName = gdi::kFakeFace;
    f.nHeight = -12;
    f.nWidth = 7;
    f.lBold = true;
    t->oFont = classes::TFont::New(f);
    // The second font reuses the same arguments with underline added, so oFont and oUFont differ
    // only in that.
    f.lUnderline = true;
    t->oUFont = classes::TFont::New(f);
    classes::TDialog::ActivateArgs act;
    // Modeless, so Activate returns and the test can drive the strip.
    act.lModal = false;
    dlg_->Activate(act);
    headless::RunUntilIdle();
    return t;
  }
  std::shared_ptr<classes::TDialog> dlg_;
  std::vector<int> changes_;
  HINSTANCE module_{};
  long start_ = 0;
};

TEST_F(TabStripTest, WidthsSpansAndClickAreas) {
  auto t = Strip({"&Data", sys::KO("결과"), "Tab"}, {"", "", PictureFile()});
  int h = t->GetCliRect().bottom;
  // Each cell is 7 pixels: "&Data" is 4 cells (28), the Korean prompt is 4 bytes (28), and "Tab"
  // is 3 cells plus 2 for the picture (35).
  EXPECT_EQ(t->aTabLen, (std::vector<int>{28, 28, 35})) << "the ampersand takes no cell, a picture two";
  EXPECT_EQ(NGETTABLEN(t->aTabLen, 0), 0);
  // NGETTABLEN sums the first n widths: 0 for none, and 28 + 28 = 56 for two.
  EXPECT_EQ(NGETTABLEN(t->aTabLen, 2), 56);
  struct Case {
    int tab, drawLeft, drawRight, clickLeft, clickRight;
  } cases[] = {{1, 15, 43, 0, 58}, {2, 73, 101, 58, 116}, {3, 131, 166, 116, 181}};
  for (const Case& c : cases) {
    EXPECT_EQ(t->TabSpan(c.tab), (std::array<int, 2>{c.drawLeft, c.drawRight})) << c.tab;
    // Each area is {top, left, bottom, right}; with style UP, the click rows are the strip's last
    // 25, from h - 25 to h - 1.
    EXPECT_EQ(t->aArea[static_cast<size_t>(c.tab) - 1], (std::array<int, 4>{h - 25, c.clickLeft, h - 1, c.clickRight}))
        << c.tab;
  }
  // Only "&Data" gives a hot key; "Tab" has no ampersand either.
  EXPECT_EQ(t->aHotKey, (std::vector<std::array<int, 2>>{{'D', 1}})) << "a Korean prompt without & has no hot key";
  // Along the top the click rows are 1 to 25.
  auto top = Strip({"&One", "&Two"}, {}, "DOWN");
  EXPECT_EQ(top->nTabStyle, 1);
  EXPECT_EQ(top->aArea[1], (std::array<int, 4>{1, 51, 25, 102}));
}

// Starting on tab 1: L selects tab 3, the arrows wrap at both ends, Up and Down step back and
// forward, and clicks outside any tab or on the selected tab change nothing.
TEST_F(TabStripTest, KeysAndClicksChangeTheSelectionAndRunTheChangeBlock) {
  auto t = Strip({"&Data", "&Result", "&Log"});
  int h = t->GetCliRect().bottom;
  struct Step {
    const char* what;
    std::function<void()> act;
    int option;
  } steps[] = {
      {"hot key L", [&] { t->KeyDown('L', 0); }, 3},
      {"no hot key", [&] { t->KeyDown('Q', 0); }, 3},
      {"Right on the last", [&] { t->KeyDown(VK_RIGHT, 0); }, 1},
      {"Left on the first", [&] { t->KeyDown(VK_LEFT, 0); }, 3},
      {"Up", [&] { t->KeyDown(VK_UP, 0); }, 2},
      {"Down", [&] { t->KeyDown(VK_DOWN, 0); }, 3},
      {"click on tab 1", [&] { headless::ClickWindow(t->hWnd, POINT{20, h - 10}); }, 1},
      {"click on the selected tab", [&] { headless::ClickWindow(t->hWnd, POINT{20, h - 10}); }, 1},
      {"click above the tabs", [&] { headless::ClickWindow(t->hWnd, POINT{100, 2}); }, 1},
      {"click right of the last tab", [&] { headless::ClickWindow(t->hWnd, POINT{235, h - 10}); }, 1},
      {"click on tab 2's slanted end", [&] { headless::ClickWindow(t->hWnd, POINT{59, h - 10}); }, 2},
  };
  std::vector<int> expectChanges;
  int last = 1;
  // expectChanges gets one entry for each step whose option differs from the one before, which is
  // what changes_ must match.
  for (const Step& s : steps) {
    s.act();
    headless::RunUntilIdle();
    EXPECT_EQ(t->nOption, s.option) << s.what;
    if (s.option != last) expectChanges.push_back(s.option), last = s.option;
  }
  EXPECT_EQ(changes_, expectChanges) << "the change block runs once per change, never for the same tab";
  // The last change went from tab 1 to tab 2.
  EXPECT_EQ(t->nOldOption, 1);
  EXPECT_EQ(t->GetDlgCode(0), classes::Reply::Num(4));
  EXPECT_EQ(ISHAN(0xB0), 1);
  EXPECT_EQ(ISHAN('A'), 0);
}

TEST_F(TabStripTest, BothStylesLookAsTheGoldensShow) {
  // Each style builds its own dialog and closes it with End(2) before the next, so only one strip
  // is drawn at a time.
  for (const char* style : {"UP", "DOWN"}) {
    auto t = Strip({"&Data", sys::KO("결과"), "Pic"}, {"", "", PictureFile()}, style);
    // One Right moves the selection to tab 2 before the snapshot.
    t->KeyDown(VK_RIGHT, 0);
    headless::RunUntilIdle();
    // The golden's name follows nTabStyle, so "DOWN" must have set it to 1.
    kv::testing::ExpectMatchesGolden(headless::WindowImage(t->hWnd),
                                     std::string("controls-tabstrip-") + (t->nTabStyle ? "down" : "up") + ".png");
    dlg_->End(2);
    headless::RunUntilIdle();
  }
}

TEST_F(TabStripTest, EditRectangleClientRectangleScrollBarsAndErrorMode) {
  HWND parent = CreateWindowEx(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, 0, 0, 0, nullptr);
  HWND edit = CreateWindowEx(0, "EDIT", "abc", WS_CHILD | WS_VISIBLE, 0, 0, 200, 21, parent, 0, 0, nullptr);
  // OGETRECT orders the client rectangle as top, left, bottom, right: 21 and 200 for the 200 x 21
  // edit.
  EXPECT_EQ(OGETRECT(edit), (std::array<int, 4>{0, 0, 21, 200}));
  int paints = 0;
  headless::RunUntilIdle();
  // Invalidating and then validating leaves the update region empty, so GetUpdateRect below shows
  // whether KV_SGRECT asked for a repaint.
  InvalidateRect(edit, nullptr, false);
  ValidateRect(edit, nullptr);
  // With 3 and 24, the formatting rectangle becomes top 3, bottom 21, left 0 and right 200 - 24 =
  // 176.
  KV_SGRECT(edit, 3, 24);
  RECT fr{};
  SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(fr.left, 0);
  EXPECT_EQ(fr.top, 3);
  EXPECT_EQ(fr.right, 176);
  EXPECT_EQ(fr.bottom, 21);
  RECT upd{};
  EXPECT_FALSE(GetUpdateRect(edit, &upd, false)) << "no repaint asked";
  (void)paints;
  KV_SGRECT(edit, 0x10003, 0);  // 16-bit: the top is 3 again
  SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(fr.top, 3);
  // A null window answers all zeros.
  EXPECT_EQ(OGETRECT(HWND{}), (std::array<int, 4>{0, 0, 0, 0}));

  HWND bar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 210, 0, 16, 80, parent, 0, 0,
                            nullptr);
  // The plain call answers no value, and the range then reads back as set.
  EXPECT_FALSE(SETSCROLLRANGE(bar, 2, 0, 100, true).has_value());
  EXPECT_EQ(GETSCROLLRANGE(bar, 2), (std::array<int, 2>{0, 100}));
  EXPECT_EQ(SETSCROLLPOS(bar, 2, 40, true), 0);
  // SETSCROLLPOS answers the previous position: 0 at first, then the 40 just set.
  EXPECT_EQ(SETSCROLLPOS(bar, 2, 70, true), 40) << "the position the thumb had";
  EXPECT_EQ(GETSCROLLPOS(bar, 2), 70);
  // The information calls never reach a page size: nothing changes and false is answered.
  EXPECT_FALSE(SETSCROLLINFO(bar, 2, 10, true));
  // With the extra flags, the calls answer false or 0 and leave the range at 0 to 100 and the
  // position at 70.
  EXPECT_EQ(SETSCROLLRANGE(bar, 2, 5, 50, true, true, true), std::optional<bool>(false));
  EXPECT_EQ(SETSCROLLPOS(bar, 2, 10, true, false, true), 0);
  EXPECT_EQ(GETSCROLLRANGE(bar, 2), (std::array<int, 2>{0, 100}));
  EXPECT_EQ(GETSCROLLPOS(bar, 2), 70);

  SETERRORMODE(1);
  // ERRORMODE reads back what SETERRORMODE set.
  EXPECT_EQ(ERRORMODE(), 1);
  SETERRORMODE(0);
  EXPECT_EQ(ERRORMODE(), 0);
  // Destroying the parent also destroys its edit and scroll-bar children.
  DestroyWindow(parent);
}

}  // namespace
}  // namespace kv::controls
