// The frequency list on a database window, in a font of one width; its Print: "DLG_PRSTRUC" opens with the printer checked and
// hands the list to the printer; to a file, the open table itself is refused, an existing file is kept
// when the user will not overwrite it, and the file written holds the list under its headings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/ops/field_stats.h"
#include "data/window_fields.h"
#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/xbase/dbf_workarea.h"
#include "tests/data/dbwindow_script.h"

namespace x = kv::xbase;
namespace w = kv::win;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FreqOutput : public kvdlg::DbWindowScript {
 protected:
  void SetUp() override {
    DbWindowScript::SetUp();
    path = dir / "T.DBF";
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"ID", 'N', 3, 0}, {"G", 'C', 10, 0}}, "DBFCDX");
    x::TWorkAreas areas;
    areas.Use(path, "MK", true, false, false, "DBFCDX");
    const char* groups[] = {"b", "a", "", "b", "b"};
    for (int i = 0; i < 5; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("ID", x::Value::Int(i + 1));
      areas.Current()->FieldPutByName("G", x::Value::Char(groups[i]));
    }
    areas.CloseAll();
    kv::data::SETFREQPRINTER([this](const std::vector<std::string>& aLines, const std::string& cTitle,
                                    const std::string& cField, const std::string&, const std::string&) {
      printed.push_back(cTitle + "|" + cField + "|" + std::to_string(aLines.size()));
    });
  }
  void TearDown() override {
    kv::data::SETFREQPRINTER(nullptr);
    DbWindowScript::TearDown();
  }
  std::string path;
  std::vector<std::string> printed;
};

TEST_F(FreqOutput, PrinterByDefaultAndAFileThatIsNeverTheOpenTable) {
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  int column = 0;
  for (int c = 1; c <= 4 && !column; ++c)
    if (kv::data::BRWFLD(*o, c) == "G") column = c;
  ASSERT_GT(column, 0);
  const std::string table = ReadAll(path);
  const std::string kept = dir / "kept.txt", out = dir / "out.txt";
  std::ofstream(kept) << "mine";
  // The table itself (refused), an existing file (not overwritten), then a new file.
  w::script::AnswerFileDialog(path);
  w::script::AnswerFileDialog(kept);
  w::script::AnswerFileDialog(out);
  w::script::AnswerMessageBox(w::IDOK);
  w::script::AnswerMessageBox(w::IDNO);
  auto checked = [](w::HWND d, int id) {
    return w::SendMessage(w::GetDlgItem(d, id), w::BM_GETCHECK) == static_cast<w::LRESULT>(w::BST_CHECKED);
  };
  // The lines are columns of characters: the list shows them in a font of one width.
  const auto listFont = [](w::HWND d) {
    kv::gdi::LOGFONT lf;
    const auto f = w::HandleFrom<kv::gdi::HFONT>(w::SendMessage(w::GetDlgItem(d, 101), w::WM_GETFONT));
    return kv::gdi::GetObject(f, lf) ? lf.lfFaceName : std::string("(none)");
  };
  Script({Look([&](w::HWND d) {
            EXPECT_EQ(w::SendMessage(w::GetDlgItem(d, 101), w::LB_GETCOUNT), 3);
            EXPECT_EQ(listFont(d), "Courier New");
          }),
          Press(102),
          Look([&](w::HWND d) {
            EXPECT_TRUE(checked(d, 101)) << "the printer is checked when the choice opens";
            EXPECT_FALSE(checked(d, 102));
          }),
          Press(102), Press(1),
          // Back at the list, which still holds the frame off: Print again, to the printer this time.
          Look([&](w::HWND d) {
            EXPECT_EQ(w::SendMessage(w::GetDlgItem(d, 101), w::LB_GETCOUNT), 3);
            EXPECT_FALSE(w::IsWindowEnabled(frame->hWnd));
          }),
          Press(102), Press(1), Press(2)});
  try {
    kv::data::STATFLD(*o, column);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << " at step " << next_ << " in " << Text(w::GetActiveWindow(), 0);
  }
  EXPECT_TRUE(Done());
  EXPECT_EQ(printed, (std::vector<std::string>{"T.DBF|G|3"}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"You can not output to the currently open database!",
                                              kept + " already exists.\r\nOverwrite existing file?"}));
  std::vector<std::string> titles;
  for (const auto& d : w::script::TakeCommonDialogs()) titles.push_back(d.kind + " " + d.title);
  EXPECT_EQ(titles, std::vector<std::string>(3, "save Frequency Output File"));
  EXPECT_EQ(ReadAll(path), table) << "the open table is left as it was";
  EXPECT_EQ(ReadAll(kept), "mine");
  const std::string text = ReadAll(out);
  EXPECT_EQ(text.substr(0, 25), "T.DBF\r\n\r\nFieldname: G\r\n\r\n");
  const std::string rule(50, '-');
  EXPECT_NE(text.find("Relative F.\r\n" + rule + "\r\n  Missing            1           0.2000\r\n"
                      "  a                  1           0.2000\r\n  b                  3           0.6000\r\n" + rule + "\r\n"),
            std::string::npos)
      << text;
  Close(o);
}

}  // namespace
