// What the database window says when the user's action can not be done, in its box's own text and in the
// interface's language: a damaged table names its file and the damage, a folder named like a table says it
// is a folder, a replaced value that does not fit names the table and the field, and a clipboard range that
// is no range says what to correct.
#include "dbwindow_fixture.h"

namespace kvdata::dbwin {

namespace {

const std::pair<int, const char*> kLanguages[] = {{kv::common::kLangEnglish, "English"}, {kv::common::kLangKorean, "Korean"}};

std::string Utf8(const std::string& cp949) { return kv::sys::Cp949ToUtf8(cp949); }

// The database error box's first line in each language.
std::string Head(int lang) {
  return lang == kv::common::kLangEnglish ? "The table operation could not be completed." : "데이터베이스 작업을 마치지 못했습니다.";
}

}  // namespace

// A table whose header claims more records than the file holds, or whose last record is cut short, opens no
// window; the error box says so itself, with the file and the reason, and Details keep the engine's line.
TEST_F(DbWindowDialogs, ADamagedTablesBoxNamesTheFileAndTheReason) {
  struct Case {
    const char* what;
    std::function<void(const std::string& table)> damage;
  } cases[] = {
      {"nine records claimed, five in the file",
       [](const std::string& t) {
         std::string b = ReadAll(t);
         b[4] = 9;
         WriteAll(t, b);
       }},
      {"the last record cut short",
       [](const std::string& t) { std::filesystem::resize_file(t, std::filesystem::file_size(t) - 3); }},
  };
  for (const auto& [lang, language] : kLanguages) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + ": " + c.what);
      kv::common::NOW_LANG = lang;
      const std::string path = dir / ("D" + std::to_string(&c - cases) + std::to_string(lang) + ".DBF");
      MakeTable(path, "DBFCDX", kFive);
      c.damage(path);
      std::string said;
      w::headless::OnIdle([&] {
        w::HWND d = w::GetActiveWindow();
        if (!d || d == frame->hWnd || w::GetWindowText(d) != "Korvex for Windows") return false;
        said = w::GetDlgItemText(d, 101);
        w::SendMessage(d, w::WM_COMMAND, 102);  // Details
        return true;
      });
      auto o = Open(path);
      w::headless::ClearIdleScripts();
      EXPECT_TRUE(!o || !o->oDbfWnd) << "no window";
      EXPECT_EQ(Utf8(said), Head(lang) + "\r\n" + path + "\r\n" +
                                (lang == kv::common::kLangEnglish
                                     ? "Corruption detected: record count beyond the end of the file (byte 4)"
                                     : "파일이 손상되었습니다: 레코드 수가 파일의 끝을 넘습니다 (바이트 4)"));
      const std::vector<std::string> details = Boxes();
      ASSERT_EQ(details.size(), 1u);
      EXPECT_NE(details[0].find("/32001  Corruption detected: record count beyond the end of the file (byte 4): " + path),
                std::string::npos)
          << "the engine's line: " << details[0];
    }
  }
}

// A folder given as a table (on the command line, in File > Open, from the recent list) opens nothing and
// says that it is a folder.
TEST_F(DbWindow, AFolderNamedLikeATableSaysItIsAFolder) {
  const std::string folder = dir / "DIR.DBF";
  std::filesystem::create_directories(folder);
  for (const auto& [lang, language] : kLanguages) {
    SCOPED_TRACE(language);
    kv::common::NOW_LANG = lang;
    for (bool fromList : {false, true}) {
      auto o = DBFOPEN(folder, {}, fromList);
      w::headless::RunUntilIdle();
      EXPECT_TRUE(!o || !o->oDbfWnd) << "no window";
      const std::vector<std::string> said = Boxes();
      ASSERT_EQ(said.size(), 1u) << fromList;
      EXPECT_EQ(Utf8(said[0]), folder + (lang == kv::common::kLangEnglish ? " is a folder, not a table file."
                                                                          : " : 테이블 파일이 아니라 폴더입니다."));
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// Data > Replace For with a text longer than its field: the error box names the table and the field in the
// interface's language, and the table stays as it was.
TEST_F(DbWindowDialogs, AReplacedValueThatDoesNotFitNamesTheTableAndTheField) {
  const std::string path = dir / "R.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  for (const auto& [lang, language] : kLanguages) {
    SCOPED_TRACE(language);
    kv::common::NOW_LANG = lang;
    std::string said;
    int step = 0;
    w::HWND replace{};
    w::headless::OnIdle([&] {
      // Back from the error box the Replace dialog is acted on whichever window the screen made active.
      w::HWND d = step == 2 ? (w::IsWindow(replace) ? replace : w::HWND{}) : w::GetActiveWindow();
      if (!d || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
      switch (step++) {
        case 0:
          replace = d;
          w::SetDlgItemText(d, 102, "\"ABCDEFGHIJKL\"");  // NAME, the first field, holds ten characters
          w::SendMessage(d, w::WM_COMMAND, 1);
          return true;
        case 1:
          EXPECT_EQ(w::GetWindowText(d), "Korvex for Windows");
          said = w::GetDlgItemText(d, 101);
          w::SendMessage(d, w::WM_COMMAND, 1);
          return true;
        case 2:  // the dialog stayed for the value to be mended
          w::SendMessage(d, w::WM_COMMAND, 2);
          return true;
        default: return false;
      }
    });
    REPLACEFOR(*o);
    w::headless::ClearIdleScripts();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(Utf8(said), Head(lang) + "\r\n" + path + "\r\n" +
                              (lang == kv::common::kLangEnglish ? "Data width error: NAME"
                                                               : "데이터 폭 오류: NAME 필드에 들어가지 않는 값입니다"));
  }
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFCDX"),
            (std::vector<std::string>{Row("Dan", 50), Row("bob", 20), Row("Eve", 40), Row("Al", 10), Row("Cy", 30)}));
}

// Clipboard Copy with records from 61 to 6 is refused with what to correct, the last record's entry taking
// the focus; the range mended copies.
TEST_F(DbWindowDialogs, ClipboardCopyOfARangeThatIsNoRangeSaysWhatToCorrect) {
  const std::string path = dir / "C.DBF";
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 1; i <= 80; ++i) rows.emplace_back("p" + std::to_string(i), i);
  MakeTable(path, "DBFCDX", rows);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  int step = 0;
  std::vector<std::string> refused;
  bool focused = false;
  w::headless::OnIdle([&] {
    w::HWND d = w::GetActiveWindow();
    if (!d || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
    switch (step++) {
      case 0:
        w::SetDlgItemText(d, 102, "61");
        w::SetDlgItemText(d, 104, "6");
        w::SendMessage(d, w::WM_COMMAND, 1);
        return true;
      case 1:  // still up, refused
        refused = Boxes();
        focused = w::GetFocus() == w::GetDlgItem(d, 104);
        w::SetDlgItemText(d, 104, "62");
        w::SendMessage(d, w::WM_COMMAND, 1);
        return true;
      default: return false;
    }
  });
  EXPECT_TRUE(CLIPCOPY(*o));
  w::headless::ClearIdleScripts();
  EXPECT_EQ(step, 2);
  EXPECT_EQ(refused, std::vector<std::string>{
                         "The last record (6) comes before the first (61): enter a last record from 61 to 80."});
  EXPECT_TRUE(focused) << "the entry to correct has the focus";
  kv::classes::TClipBoard clip(o->oDbfWnd->hWnd);
  ASSERT_TRUE(clip.Open());
  EXPECT_EQ(clip.GetText().value_or("(no text)"), "p61\t61\tmemo p61\r\np62\t62\tmemo p62");
  clip.Close();
  Close(o);
}

}  // namespace kvdata::dbwin
