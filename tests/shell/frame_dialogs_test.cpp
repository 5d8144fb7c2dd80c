// The frame's own dialogs as a user meets them: the exit question, the start dialog's three choices, the
// frame font from korvex.ini, and the whole frame with its message bar below the documents.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "platform/gdi/image.h"
#include "platform/ole/xl_server.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/xls/kvxls.h"
#include "common/config.h"
#include "common/globals.h"
#include "common/lifecycle.h"
#include "platform/win/headless.h"
#include "platform/xbase/dates.h"
#include "shell/frame.h"
#include "shell/menu_actions.h"
#include "shell/registry.h"
#include "shell/table_actions.h"
#include "shell/transfer_actions.h"
#include "shell/wiring.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/meter.h"
#include "tests/data/dialog_script.h"
#include "tests/shell/test_home.h"

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
using namespace kv::shell;
using namespace kv::common;

class FrameDialogs : public kvdlg::DialogScript, public kvshell::TestHome {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    MakeHome("kvframedlg_");
    RecordTableOpens();
  }
  void TearDown() override {
    SETDBFBUILDER(nullptr);
    kv::data::SETDBFWINDOWHOOKS({});
    RemoveHome();
    DialogScript::TearDown();
  }
  kv::gdi::Image gdi_image_;
  // The frame as the main window, tables opened by the database window itself; and its end.
  static std::shared_ptr<kv::classes::TMdiFrame> OpenFrame() {
    kv::classes::TMdiFrame::Args fa;
    auto frame = kv::classes::TMdiFrame::New(fa);
    SETWNDMAIN(frame);
    WIREDATABASEWINDOWS();
    SETDBFOPENER(nullptr);
    return frame;
  }
  static void CloseFrame(const std::shared_ptr<kv::classes::TMdiFrame>& frame) {
    kv::xbase::WorkAreas().CloseAll();
    w::DestroyWindow(frame->hWnd);
    SETWNDMAIN(nullptr);
  }
  // A table of one numeric field A holding the values, in a work-area set of its own.
  static void NumberTable(const std::string& path, const std::vector<int>& values) {
    kv::xbase::DbCreate(path, std::vector<kv::xbase::TFieldSpec>{{"A", 'N', 8, 0}});
    kv::xbase::TWorkAreas areas;
    areas.Use(path, "FILL", true);
    for (int v : values) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("A", kv::xbase::Value::Int(v));
    }
    areas.CloseAll();
  }
  // The values of field A, read shared in a work-area set of its own.
  static std::vector<double> NumbersOf(const std::string& path) {
    kv::xbase::TWorkAreas areas;
    areas.Use(path, "READ", false, true, true);
    std::vector<double> values;
    for (areas.Current()->GoTop(); !areas.Current()->Eof(); areas.Current()->Skip(1))
      values.push_back(areas.Current()->FieldGetByName("A").Num());
    areas.CloseAll();
    return values;
  }
};

TEST_F(FrameDialogs, TheExitQuestionAnswersYesOnlyForYes) {
  struct Case {
    int lang;
    Step answer;
    bool yes;
    std::string title, text, yesLabel;
  } cases[] = {
      {kLangEnglish, Press(1), true, "Quit Korvex for Windows", "Are You Sure To Exit?", "&Yes"},
      {kLangEnglish, Press(2), false, "Quit Korvex for Windows", "Are You Sure To Exit?", "&Yes"},
      {kLangEnglish, Key(w::VK_ESCAPE), false, "Quit Korvex for Windows", "Are You Sure To Exit?", "&Yes"},
      {kLangEnglish, Key(w::VK_RETURN), true, "Quit Korvex for Windows", "Are You Sure To Exit?", "&Yes"},
      {kLangKorean, Press(1), true, "Korvex for Windows", kv::sys::Utf8ToCp949("종료하시겠습니까?"),
       kv::sys::Utf8ToCp949("예")},
  };
  for (auto& c : cases) {
    NOW_LANG = c.lang;
    std::string title, text, yesLabel;
    Script({Look([&](w::HWND d) {
              title = w::GetWindowText(d);
              text = Text(d, 110);
              yesLabel = Text(d, 1);
            }),
            c.answer});
    EXPECT_EQ(EXITYN(), c.yes) << c.text;
    EXPECT_TRUE(Done());
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(yesLabel, c.yesLabel);
  }
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty()) << "the dialog, not a message box";
}

TEST_F(FrameDialogs, ClosingWithATableOpenAsksInTheExitDialog) {
  auto frame = OpenFrame();
  const std::string t = (home / "t.dbf").string();
  kv::xbase::DbCreate(t, std::vector<kv::xbase::TFieldSpec>{{"A", 'N', 8, 0}});
  ASSERT_NE(DBFOPEN(t), nullptr);
  std::string text;
  Script({Look([&](w::HWND d) { text = Text(d, 110); }), Press(2)});
  EXPECT_FALSE(SHUTDOWN());
  EXPECT_EQ(text, "Are you sure to exit?");
  EXPECT_EQ(COUNTAREAS(), 1) << "No keeps everything open";
  Script({Press(1)});
  EXPECT_TRUE(SHUTDOWN());
  w::headless::RunUntilIdle();
  EXPECT_EQ(COUNTAREAS(), 0);
  w::DestroyWindow(frame->hWnd);
  SETWNDMAIN(nullptr);
}

// A filter offers to keep its records as a table of their own: the Save as DBF dialog writes them, the
// window's filter goes off and the new table opens in a window of its own.
TEST_F(FrameDialogs, AFilterOffersToSaveItsRecordsAsATable) {
  auto frame = OpenFrame();
  WIRETRANSFERACTIONS();
  const std::string t = (home / "f.dbf").string(), saved = (home / "data" / "big.dbf").string();
  NumberTable(t, {1, 2, 3, 4});
  auto o = DBFOPEN(t);
  ASSERT_TRUE(o && o->oDbfWnd);
  std::string title;
  Script({Look([&](w::HWND d) { title = w::GetWindowText(d); }), Type(120, saved), Press(1)});
  EXPECT_TRUE(kv::data::FILTER(*o, "A > 2"));
  w::headless::RunUntilIdle();
  EXPECT_TRUE(Done());
  EXPECT_EQ(title, "Save as DBF");
  EXPECT_FALSE(o->lFiltered) << "the filter is off";
  EXPECT_EQ(COUNTAREAS(), 2) << "the saved table opened beside it";
  EXPECT_EQ(NumbersOf(saved), (std::vector<double>{3, 4}));
  kv::data::SETFILTERSAVEASK(nullptr);
  CloseFrame(frame);
}

// File > Open and the recent-tables list open as the database window opens a table: a recent table that is
// gone asks whether to drop it from the list, and a workbook chosen under the open dialog's Excel filter
// becomes the table of its name, which opens in its own window.
TEST_F(FrameDialogs, OpenAndTheRecentListOpenAsTheDatabaseWindowDoes) {
  auto frame = OpenFrame();
  WIRETABLEACTIONS();
  WIRETRANSFERACTIONS();
  const std::string gone = (home / "gone.dbf").string();
  w::script::AnswerMessageBox(w::IDNO);
  RUNMENUACTION("DBFOPEN", gone);
  std::vector<w::MessageBoxCall> boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Delete this file in the menu?");
  EXPECT_EQ(boxes[0].caption, "File Name: " + gone);
  EXPECT_EQ(COUNTAREAS(), 0);

  const std::string t = (home / "src.dbf").string(), book = (home / "book.xls").string();
  NumberTable(t, {10, 20, 30});
  {
    kv::xbase::TWorkAreas areas;
    areas.Use(t, "SRC", false, true, true);
    ASSERT_TRUE(kv::results::KV_DBF2XLS(book, areas.Current()));
    areas.CloseAll();
  }
  const bool server = kv::ole::xl::SpreadsheetServerRegistered();
  kv::ole::xl::RegisterSpreadsheetServer(true);
  kv::ole::xl::SetSpreadsheetViewer("none");
  w::script::AnswerFileDialog(book, 2);
  RUNMENUACTION("DBFOPEN", "");
  w::headless::RunUntilIdle();
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty());
  const std::string made = (home / "book.DBF").string();
  ASSERT_TRUE(fs::exists(made));
  EXPECT_EQ(COUNTAREAS(), 1) << "the new table opened";
  EXPECT_EQ(NumbersOf(made), (std::vector<double>{10, 20, 30}));
  kv::ole::xl::RegisterSpreadsheetServer(server);
  kv::data::SETWORKBOOKOPEN(nullptr);
  kv::data::SETFILTERSAVEASK(nullptr);
  CloseFrame(frame);
}

// Options applies its settings to the windows already open: a database window's grid shows its dates in
// the new format at once. Without the refresh the grid keeps the old picture until something else draws it.
TEST_F(FrameDialogs, OptionsRedrawTheOpenDatabaseWindowsWithTheNewSettings) {
  auto frame = OpenFrame();
  const std::string t = (home / "d.dbf").string();
  kv::xbase::DbCreate(t, std::vector<kv::xbase::TFieldSpec>{{"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
  {
    auto& areas = kv::xbase::WorkAreas();
    areas.Use(t, "D_FILL", true);
    for (int i = 0; i < 3; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("D", kv::xbase::STOD("20261215"));
      areas.Current()->FieldPutByName("L", kv::xbase::Value::Logical(i % 2 == 0));
    }
    areas.CloseArea();
  }
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  ASSERT_NE(DBFOPEN(t), nullptr);
  const w::HWND grid = GETWNDBRW()->hWnd;
  auto picture = [&] {
    w::headless::RunUntilIdle();
    return w::headless::WindowImage(grid);
  };
  const kv::gdi::Image first = picture();
  TConfigAnswer a = CONFIGANSWER();
  a.cDateFormat = "dd.mm.yyyy";
  a.cYes = "Yes";
  a.cNo = "No";
  LIFECYCLEHOOKS().refreshWindows = nullptr;
  APPCONFIGAPPLY(a);
  EXPECT_EQ(kv::gdi::CountDifferentPixels(picture(), first, 0), 0) << "nothing else redraws the grid";
  LIFECYCLEHOOKS().refreshWindows = REFRESHWINDOWS;
  a.cDateFormat = "yyyy/mm/dd";
  APPCONFIGAPPLY(a);
  const kv::gdi::Image after = picture();
  EXPECT_GT(kv::gdi::CountDifferentPixels(after, first, 0), 0) << "the grid shows the new format";
  LIFECYCLEHOOKS().refreshWindows = nullptr;
  kv::xbase::WorkAreas().CloseAll();
  w::DestroyWindow(frame->hWnd);
  SETWNDMAIN(nullptr);
}

TEST_F(FrameDialogs, TheStartDialogsChoicesOpenANewTableAStructureOrAFile) {
  const std::string built = (home / "data" / "BUILT.DBF").string();
  const std::string picked = (home / "data" / "PICKED.DBF").string();
  std::ofstream(built) << "x";
  std::ofstream(picked) << "x";
  struct Case {
    std::vector<Step> steps;
    bool builderAnswers;
    std::vector<std::string> opens;  // "NEW": the ready-made table
  } cases[] = {
      {{Press(1)}, true, {"NEW"}},
      {{Press(102), Press(1)}, true, {built}},
      {{Press(102), Press(1)}, false, {picked}},  // the structure editor cancelled: the file dialog asks
      {{Press(103), Press(1)}, true, {picked}},
      {{Press(103), Press(2)}, true, {}},
      {{Key(w::VK_ESCAPE)}, true, {}},
  };
  for (auto& c : cases) {
    opened.clear();
    SETDBFBUILDER([&c, built] { return c.builderAnswers ? built : std::string(); });
    w::script::AnswerFileDialog(picked);
    Script(c.steps);
    STARTMENU();
    EXPECT_TRUE(Done());
    w::script::ResetCommonDialogs();
    ASSERT_EQ(opened.size(), c.opens.size());
    for (size_t i = 0; i < opened.size(); ++i) {
      if (c.opens[i] == "NEW") EXPECT_EQ(fs::path(opened[i]).filename(), "DATA001.DBF");
      else EXPECT_EQ(opened[i], c.opens[i]);
    }
  }
}

TEST_F(FrameDialogs, ANewStructureComesFromTheMenusStructureEditorWhenNoneIsInstalled) {
  const std::string built = (home / "data" / "MENUBUILT.DBF").string();
  std::ofstream(built) << "x";
  std::string argument;
  SETMENUACTION("DBFBUILD", [&](const TMenuCall& c) {
    argument = c.cArg;
    return built;
  });
  opened.clear();
  Script({Press(102), Press(1)});
  STARTMENU();
  SETMENUACTION("DBFBUILD", nullptr);
  EXPECT_EQ(argument, "NEW");
  EXPECT_EQ(opened, std::vector<std::string>{built});
}

TEST_F(FrameDialogs, TheFrameFontComesFromTheFontGroup) {
  TFontInfo info;
  info.nHeight = -16, info.nWidth = 0, info.nWeight = 700, info.lItalic = true, info.cFaceName = "Courier New";
  info.lBold = false;  // the weight carries boldness
  auto f = FRAMEFONT(info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->nInpHeight, -16);
  EXPECT_EQ(f->nWeight, 700);
  EXPECT_TRUE(f->lItalic);
  EXPECT_TRUE(f->lBold);
  EXPECT_EQ(f->cFaceName, "Courier New");
  // The defaults of a fresh korvex.ini make a font too.
  EXPECT_NE(FRAMEFONT(TFontInfo{}), nullptr);
}

// The frame as korvex shows it: the splash closes by itself, the start dialog is cancelled, and the frame
// holds the wallpaper with the message bar below it (the picture is kept under the build folder).
TEST_F(FrameDialogs, TheFrameShowsItsMessageBarBelowTheDocuments) {
  gdi_image_ = {};
  int barTop = -1, clientBottom = -2, frameHeight = 0;
  std::vector<std::string> items;
  bool windowsReachTheFrame = false;
  Script({Key(w::VK_ESCAPE),  // the start dialog (the splash closes by itself)
          Look([&](w::HWND) {
            auto frame = GETWNDMAIN();
            ASSERT_TRUE(frame && frame->oMsgBar);
            // With no table open yet, a typed-table wizard's window still finds the frame to stand in.
            const auto& hooks = kv::data::detail::Hooks();
            windowsReachTheFrame = hooks.frame && hooks.frame() == frame;
            w::RECT br, cr;
            w::GetWindowRect(frame->oMsgBar->hWnd, br);
            w::GetWindowRect(frame->oWndClient->hWnd, cr);
            barTop = br.top, clientBottom = cr.bottom;
            w::POINT end{0, br.bottom};
            w::ScreenToClient(frame->hWnd, end);
            frameHeight = frame->GetCliRect().Height() - end.y;
            items = std::static_pointer_cast<kv::classes::TMsgBar>(frame->oMsgBar)->ItemTexts();
            gdi_image_ = w::headless::WindowImage(frame->hWnd);
            frame->End();
          })});
  WIREDATABASEWINDOWS();  // as korvex wires them before its frame
  MAIN("", "");
  EXPECT_TRUE(Done());
  EXPECT_TRUE(windowsReachTheFrame) << "database windows made before any table opened found no frame";
  EXPECT_EQ(clientBottom, barTop) << "the documents end where the message bar begins";
  EXPECT_EQ(frameHeight, 0) << "the bar sits on the frame's bottom edge";
  EXPECT_EQ(items.size(), 5u) << "keyboard state, date and clock";
  ASSERT_GT(gdi_image_.width, 0);
  const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
  fs::create_directories(out);
  EXPECT_TRUE(kv::gdi::WritePng(gdi_image_, (out / "frame.png").string()));
}

}  // namespace
