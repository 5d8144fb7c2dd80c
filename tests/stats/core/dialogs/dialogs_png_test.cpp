// Three dialogs as the user sees them, in both languages, drawn with the fake-metrics face so that the
// pictures hold on any machine: a list dialog, a dialog of pairs and radios, and a calculator.
#include "golden_png.h"
#include "platform/gdi/gdi.h"
#include "source/classes/font.h"
#include "stats/core/dialogs/calc_dialogs.h"
#include "stats/core/dialogs/form_dialog.h"
#include "tests/stats/core/dialogs/dialogs_fixture.h"

namespace kv::stats::dialogs::testing {
namespace {

class DialogPictures : public DialogsFixture {};

TEST_F(DialogPictures, ListPairAndCalculatorDialogsInBothLanguages) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 6; ++i) rows.push_back({std::to_string(i), std::to_string(i * 2), i % 2 ? "y" : "n", "abc" + std::to_string(i % 3)});
  Table("AGE:N:4,WEIGHT:N:6:1,DEAD:C:1,CLINIC:C:4", rows);
  kv::classes::TFont::Args fa;
  fa.cFaceName = gdi::kFakeFace;
  fa.nHeight = -12;
  SETDIALOGFONT(kv::classes::TFont::New(fa));
  struct Case {
    const char* golden;
    int lang;
    std::function<void()> open;
    std::vector<Step> before;  // what the user did before the picture
  };
  const std::vector<Case> cases = {
      {"stats-askbox-en.png", 2, [] { KVXASK("desc"); }, {Mark(120, "WEIGHT")}},
      {"stats-askbox-ko.png", 1, [] { KVXASK("desc"); }, {Mark(120, "WEIGHT")}},
      {"stats-asklife-en.png", 2, [] { KVXASK("Life"); }, {Choose(110, "AGE"), Choose(120, "DEAD")}},
      {"stats-asklife-ko.png", 1, [] { KVXASK("Life"); }, {Choose(110, "AGE"), Choose(120, "DEAD")}},
      {"stats-statable2-en.png", 2, [] { STATABLE(2); }, {Type(101, "2.228"), Type(102, "10"), Press(1)}},
      {"stats-statable2-ko.png", 1, [] { STATABLE(2); }, {Type(101, "2.228"), Type(102, "10"), Press(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Lang(c.lang);
    std::vector<Step> steps = c.before;
    gdi::Image shot;
    steps.push_back(Look([&](HWND dlg) {
      shot = kv::testing::WithoutCaption(win::headless::WindowImage(dlg));
    }));
    steps.push_back(Key(win::VK_ESCAPE));
    Script(steps);
    c.open();
    ASSERT_GT(shot.width, 0);
    kv::testing::ExpectMatchesGolden(shot, c.golden);
  }
  SETDIALOGFONT(nullptr);
}

}  // namespace
}  // namespace kv::stats::dialogs::testing
