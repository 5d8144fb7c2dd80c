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
#include "tests/data/dialog_script.h"
#include "tests/shell/test_home.h"

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
using namespace kv::shell;

// The caption is drawn by the window system with an installed face: blanked.
kv::gdi::Image WithoutCaption(kv::gdi::Image img) {
  const int rows = w::GetSystemMetrics(w::SM_CYCAPTION) + w::GetSystemMetrics(w::SM_CYFRAME) + 2;
  for (int y = 0; y < rows && y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.At(x, y) = 0;
  return img;
}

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
    steps.push_back(Look([&](w::HWND d) { shot = WithoutCaption(w::headless::WindowImage(d)); }));
    steps.push_back(Key(w::VK_ESCAPE));
    Script(steps);
    c.open();
    EXPECT_TRUE(Done());
    ASSERT_GT(shot.width, 0);
    if (real) kv::gdi::WritePng(shot, (out / (std::string("real-") + c.golden)).string());
    else kv::testing::ExpectMatchesGolden(shot, c.golden);
  }
}

}  // namespace
