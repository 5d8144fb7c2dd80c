// Three of the frame's dialogs as the user sees them, in both languages, drawn with the fake-metrics face so
// that the pictures hold on any machine: the exit question, the one-line question and the options.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "data/small_dialogs.h"
#include "golden_png.h"
#include "platform/gdi/gdi.h"
#include "common/config.h"
#include "common/globals.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/registry.h"
#include "shell/wiring.h"
#include "common/lifecycle.h"
#include "controls/grid/cellpaint.h"
#include "platform/sys/instances.h"
#include "platform/win/headless.h"
#include "platform/xbase/dbf_workarea.h"
#include "source/classes/stock/mdi.h"
#include <fstream>
#include "tests/data/dialog_script.h"
#include "tests/shell/test_home.h"

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
using namespace kv::shell;
using namespace kv::common;

class FrameGoldens : public kvdlg::DialogScript, public kvshell::TestHome {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    MakeHome("kvframegold_");
    RESETGLOBALS();
    kv::classes::TFont::Args fa;
    fa.cFaceName = kv::gdi::kFakeFace;
    fa.nHeight = -12;
    font = kv::classes::TFont::New(fa);
    kv::data::SETSMALLDIALOGFONT(font->hFont);
  }
  void TearDown() override {
    kv::data::SETSMALLDIALOGFONT({});
    RemoveHome();
    DialogScript::TearDown();
  }
  std::shared_ptr<kv::classes::TFont> font;
};

TEST_F(FrameGoldens, ExitQuestionOneLineQuestionAndOptionsInBothLanguages) {
  struct Case {
    const char* golden;
    int lang;
    std::function<void()> open;
    std::vector<Step> before;
  };
  const std::vector<Case> cases = {
      {"frame-exit-en.png", kLangEnglish, [] { EXITYN(); }, {}},
      {"frame-exit-ko.png", kLangKorean, [] { EXITYN(); }, {}},
      {"frame-getmisc-en.png", kLangEnglish, [] { kv::data::GETMISC({}, {}, "Region 3"); }, {}},
      {"frame-getmisc-ko.png", kLangKorean, [] { kv::data::GETMISC({}, {}, "Region 3"); }, {}},
      {"frame-option-en.png", kLangEnglish, [] { APPCONFIG(); }, {}},
      {"frame-option-ko.png", kLangKorean, [] { APPCONFIG(); }, {}},
  };
  // Each dialog twice: with the fake face against its golden, then with the installed faces as a picture
  // under the build folder to be looked at.
  const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
  fs::create_directories(out);
  for (bool real : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    kv::data::SETSMALLDIALOGFONT(real ? kv::win::HFONT{} : font->hFont);
    NOW_LANG = c.lang;
    CFORMATDATE = "yyyy-mm-dd", CYESLOGIC = ".T.", CNOLOGIC = ".F.", NEDITDIR = 2;
    kv::gdi::Image shot;
    std::vector<Step> steps = c.before;
    steps.push_back(Look([&](w::HWND d) { shot = kv::testing::WithoutCaption(w::headless::WindowImage(d)); }));
    steps.push_back(Key(w::VK_ESCAPE));
    Script(steps);
    c.open();
    EXPECT_TRUE(Done());
    ASSERT_GT(shot.width, 0);
    if (real) kv::gdi::WritePng(shot, (out / (std::string("real-") + c.golden)).string());
    else kv::testing::ExpectMatchesGolden(shot, c.golden);
  }
}

// After korvex's start-up every grid row is its text height and 6 pixels: a database window's grid of four
// records in the fake-metrics face, with the row height the start-up gave.
TEST_F(FrameGoldens, GridRowsHaveTheirStartUpHeight) {
  std::ofstream(home / "korvex.ini") << "[Language]\nLang Type=2\n[FONT]\nFACENAME=" << kv::gdi::kFakeFace
                                     << "\nHEIGHT=-16\nWIDTH=0\n";
  kv::controls::SETHPLUS(1);
  WIRELIFECYCLE();
  APP_INIT();
  EXPECT_EQ(kv::controls::nBrwRowPlus(), 6);
  const std::string t = (home / "data" / "rows.dbf").string();
  kv::xbase::DbCreate(t, std::vector<kv::xbase::TFieldSpec>{{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}});
  {
    auto& areas = kv::xbase::WorkAreas();
    areas.Use(t, "ROWS_FILL", true);
    for (int i = 1; i <= 4; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("NAME", kv::xbase::Value::Char("row " + std::to_string(i)));
      areas.Current()->FieldPutByName("AGE", kv::xbase::Value::Int(10 * i));
    }
    areas.CloseArea();
  }
  kv::classes::TMdiFrame::Args fa;
  fa.nRight = 499, fa.nBottom = 299;
  auto frame = kv::classes::TMdiFrame::New(fa);
  SETWNDMAIN(frame);
  WIREDATABASEWINDOWS();
  SETDBFOPENER(nullptr);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  ASSERT_NE(DBFOPEN(t), nullptr);
  w::headless::RunUntilIdle();
  const kv::gdi::Image grid = w::headless::WindowImage(GETWNDBRW()->hWnd);
  kv::testing::ExpectMatchesGolden(grid, "grid-rows-startup.png");
  const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
  fs::create_directories(out);
  kv::gdi::WritePng(grid, (out / "grid-rows-startup.png").string());
  kv::xbase::WorkAreas().CloseAll();
  w::DestroyWindow(frame->hWnd);
  SETWNDMAIN(nullptr);
  LIFECYCLEHOOKS() = TLifecycleHooks();
  kv::controls::SETHPLUS(1);
  kv::sys::ReleaseFolders();
}

}  // namespace
