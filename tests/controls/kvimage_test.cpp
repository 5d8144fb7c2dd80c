// The image control, the progress bar wrapper and the progress dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/kvimage.h"
#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"

namespace kv::controls {
namespace {

// The fixture gives each test an 800 by 600 headless screen, the control and dialog classes and an
// empty message box log. It also makes a temporary folder that TearDown deletes, and TearDown
// checks that the count of live drawing objects matches the count at start.
class KvImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Install(800, 600);
    win::RegisterControlClasses();
    win::RegisterDialogClass();
    win::script::ResetMessageBoxes();
    // This snapshot lets TearDown spot any bitmap or other drawing object a test failed to
    // release.
    start_ = gdi::LiveObjectCount();
    // The random seed and the test name both go into the folder name, so tests never read each
    // other's pictures.
    dir_ = std::filesystem::temp_directory_path() /
           ("kvimg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // This clears a loader a test may have installed, so later tests load images the default way.
    SetImageLibLoader(nullptr);
    win::ShutdownWindowSystem();
    classes::ResetWindowModule();
    classes::ResetFontCache();
    std::filesystem::remove_all(dir_);
    EXPECT_EQ(gdi::LiveObjectCount(), start_) << "drawing objects leaked";
  }
  // Picture writes a solid w by h image as PNG or BMP and returns the path in CP949, the form the
  // control calls take; callers convert it back with Cp949ToUtf8 where UTF-8 is needed.
  std::string Picture(const char* name, int w, int h, bool png) {
    gdi::Image img(w, h, false, 0x112233);
    std::string p = (dir_ / name).string();
    if (png) EXPECT_TRUE(gdi::WritePng(img, p));
    else EXPECT_TRUE(gdi::WriteBmpFile(img, p));
    return sys::Utf8ToCp949(p);
  }
  std::filesystem::path dir_;
  long start_ = 0;
};

TEST_F(KvImageTest, ImagesComeFromTheResourceFirstThenFromFilesOfEitherKind) {
  auto mod = std::make_shared<win::ResourceModule>();
  mod->bitmaps["LOGO"] = sys::Cp949ToUtf8(Picture("r.bmp", 3, 3, false));
  win::HINSTANCE h = win::AddResourceModule(mod);
  win::SetCurrentResources(h);
  // The resource name is written "Logo" while the key is "LOGO". The expected width of 3, not 7,
  // shows the 3 by 3 resource bitmap wins over the 7 by 5 file.
  auto both = TKvImage::Define("Logo", Picture("f.png", 7, 5, true));
  EXPECT_EQ(PBMPWIDTH(both->hBitmap), 3);
  // With no resource name, the bitmap comes from the PNG file, so its 7 by 5 size shows through.
  auto png = TKvImage::Define({}, Picture("g.png", 7, 5, true));
  EXPECT_EQ(PBMPWIDTH(png->hBitmap), 7);
  EXPECT_EQ(PBMPHEIGHT(png->hBitmap), 5);
  // Both images end before the module is freed, so the leak check in TearDown sees their bitmaps
  // released.
  both->End();
  png->End();
  win::FreeResourceModule(h);

  std::string broken = (dir_ / "broken.png").string();
  { std::ofstream(broken) << "not a picture"; }
  // A file that is not a picture gives a null bitmap quietly: the single box taken below comes
  // from the loader failure alone.
  EXPECT_EQ(NVIEWLIBLOAD(sys::Utf8ToCp949(broken), 1), gdi::HBITMAP{});
  // A loader returning 2 makes even a valid BMP fail, and the code shows up in the error box.
  SetImageLibLoader([](std::string_view) { return 2L; });
  EXPECT_EQ(NVIEWLIBLOAD(Picture("x.bmp", 2, 2, false), 1), gdi::HBITMAP{});
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error code: 2 loading KvImage32.dll");
}

TEST_F(KvImageTest, WithoutAPictureOnlyThePaintedClosureRuns) {
  classes::TWindow::Args w;
  w.nTop = 0, w.nLeft = 0, w.nBottom = 99, w.nRight = 99, w.lPixel = true, w.nStyle = win::WS_POPUP | win::WS_VISIBLE;
  auto parent = classes::TWindow::New(w);
  classes::TBitmap::Args a;
  a.oWnd = parent, a.lPixel = true, a.nWidth = 40, a.nHeight = 40, a.cBmpFile = "missing.png";
  auto img = TKvImage::New(a);
  int painted = 0;
  img->bPainted = [&](gdi::HDC, classes::TWindow&) {
    ++painted;
    return classes::kNil;
  };
  // Refresh only queues the paint. RunUntilIdle delivers it, so the closure runs although no
  // bitmap was loaded.
  img->Refresh();
  win::headless::RunUntilIdle();
  EXPECT_EQ(img->hBitmap, gdi::HBITMAP{});
  EXPECT_GE(painted, 1);
}

TEST_F(KvImageTest, TheProgressDialogShowsItsMeterOrBarAndItsCancelButton) {
  int cancelled = 0;
  TKvMeta::Args a;
  // The settings are type 2 with a Cancel button and a range of 0 to 40.
  a.cTitle = "Copying", a.cText = "rows", a.nTotal = 40, a.nType = 2, a.lCancel = true;
  a.bCancel = [&] { ++cancelled; };
  auto bar = TKvMeta::New(a);
  ASSERT_TRUE(bar->oDlg->hWnd);
  EXPECT_EQ(win::GetWindowText(bar->oDlg->hWnd), "Copying");
  // 99 is beyond the total of 40, so the position must stop at 40.
  bar->SetData(99);
  EXPECT_EQ(win::SendMessage(bar->oProgress->hWnd, win::PBM_GETPOS), 40) << "the bar clamps to its range";
  // Ending the dialog from outside is refused while the meter is running.
  bar->oDlg->End(2);
  win::headless::RunUntilIdle();
  EXPECT_TRUE(win::IsWindow(bar->oDlg->hWnd)) << "the user cannot close it";
  win::HWND cancel{};
  for (auto& c : bar->oDlg->aControls)
    if (c->cCaption == "&Cancel") cancel = c->hWnd;
  ASSERT_TRUE(cancel);
  // This fakes a click as a WM_COMMAND carrying the button's id and notification code 0, which is
  // the code a button sends when clicked.
  win::SendMessage(bar->oDlg->hWnd, win::WM_COMMAND, win::MAKEWPARAM(win::GetDlgCtrlID(cancel), 0),
                   win::ToLParam(cancel));
  EXPECT_EQ(cancelled, 1);
  // End destroys the dialog and clears oDlg.
  bar->End();
  EXPECT_FALSE(bar->oDlg);

  TKvMeta::Args m;
  // Giving a row and column selects the meter form, whose title is left empty.
  m.cTitle = "Ignored", m.cText = "pages", m.nTotal = 4, m.nRow = 40, m.nCol = 60;
  auto meter = TKvMeta::New(m);
  EXPECT_EQ(win::GetWindowText(meter->oDlg->hWnd), "") << "opened at a row and column: the title stays empty";
  meter->SetData(3);
  EXPECT_EQ(meter->oMeter->nActual, 3);
  meter->End();
}

}  // namespace
}  // namespace kv::controls
