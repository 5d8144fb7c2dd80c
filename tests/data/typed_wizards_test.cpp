// The typed-table wizards: each asks the table's size in its dialog (refusing fewer than 2 with its own
// message and staying), makes the work table of its fields with one blank record per row in the program
// folder, and opens it in the typed window of its test (a window of its own while the frame waits), whose
// Execute hands the window to the test; the cross table's missing-value code is back to 0 afterwards.
#include "data/typed_wizards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "platform/xbase/dbf_workarea.h"
#include "tests/data/dbwindow_script.h"

namespace x = kv::xbase;
namespace w = kv::win;

namespace {

class TypedWizards : public kvdlg::DbWindowScript {};

TEST_F(TypedWizards, EachAsksItsSizeAndOpensItsTypedTable) {
  struct Case {
    std::function<void()> wizard;
    const char* title;  // of the typed window
    const char* refusal;
    std::vector<std::string> fields;
    int rows;
    bool lMeans, lCorr;
  } cases[] = {
      {kv::data::TMKCROSS, "Cross Tabulation", "Cross information was invalid!", {"A1", "A2", "A3", "A4"}, 3, false, false},
      {kv::data::TMKMEAN, "Group Means Comparison", "Group number must be at least 2.", {"NUMBER", "MEAN", "SD"}, 3, true, false},
      {kv::data::TMKCORR, "Comparing Correlation Coefficients", "Nnumbers of Correlation Coefficient must be at least 2.",
       {"NUMBER", "PEARSON_R"}, 3, false, true},
  };
  std::shared_ptr<kv::data::TDBFOpen> opened;
  int executed = 0;
  kv::data::TDbfWindowHooks h;
  static std::shared_ptr<kv::classes::TMdiFrame> gFrame;
  gFrame = frame;
  h.frame = [] { return gFrame; };
  h.bRegister = [&](const std::shared_ptr<kv::data::TDBFOpen>& o) { opened = o; };
  h.bTypedExecute = [&](kv::data::TDBFOpen&) { ++executed; };
  kv::data::SETDBFWINDOWHOOKS(h);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    opened.reset();
    const bool cross = c.fields.size() == 4;
    // The buttons in the user's language; a size of 1 refused with the wizard's message; then 3 (by 4
    // columns for the cross table).
    std::vector<Step> steps = {Look([](w::HWND d) {
                                 EXPECT_EQ(w::GetDlgItemText(d, 1), "OK");
                                 EXPECT_EQ(w::GetDlgItemText(d, 2), "Cancel");
                               }),
                               Type(101, "1"), Press(1), Type(101, "3")};
    if (cross) steps.push_back(Type(102, "4"));
    steps.push_back(Press(1));
    Script(steps);
    c.wizard();
    w::headless::RunUntilIdle();
    EXPECT_TRUE(Done());
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.refusal});
    ASSERT_TRUE(opened && opened->oDbfWnd);
    EXPECT_EQ(opened->oDbfWnd->GetText(), c.title);
    // A window of its own (a child of the frame would lie under its client area, taking no input while
    // the frame waits), shown.
    const auto style = static_cast<w::DWORD>(w::GetWindowLongPtr(opened->oDbfWnd->hWnd, w::GWL_STYLE));
    EXPECT_FALSE(style & w::WS_CHILD);
    EXPECT_TRUE(w::IsWindowVisible(opened->oDbfWnd->hWnd));
    EXPECT_FALSE(w::IsWindowEnabled(frame->hWnd)) << "the frame waits";
    EXPECT_TRUE(w::IsWindowEnabled(opened->oDbfWnd->hWnd));
    EXPECT_TRUE(opened->lCross);
    EXPECT_EQ(opened->lMeans, c.lMeans);
    EXPECT_EQ(opened->lCorr, c.lCorr);
    EXPECT_EQ(kv::common::SYS_MIS, 0) << "the missing-value code is back";
    x::TWorkArea* wa = x::WorkAreas().ByAlias(opened->cAlias);
    ASSERT_TRUE(wa);
    EXPECT_EQ(std::filesystem::path(wa->FileName()).parent_path(), std::filesystem::path(kv::common::DIRPRG()));
    std::vector<std::string> names;
    for (int i = 1; i <= wa->FieldCount(); ++i) names.push_back(wa->FieldName(i));
    EXPECT_EQ(names, c.fields);
    EXPECT_EQ(wa->LastRec(), c.rows);
    const std::string alias = opened->cAlias;
    kv::data::TYPEDEXECUTE(*opened);
    w::headless::RunUntilIdle();
    EXPECT_FALSE(x::WorkAreas().ByAlias(alias)) << "the window closed its work area";
  }
  EXPECT_EQ(executed, 3);
  // Cancel makes nothing.
  opened.reset();
  Script({Press(2)});
  kv::data::TMKMEAN();
  w::headless::RunUntilIdle();
  EXPECT_FALSE(opened);
  gFrame.reset();
}

}  // namespace
