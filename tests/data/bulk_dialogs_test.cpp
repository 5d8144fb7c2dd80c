// The Data menu's bulk dialogs on a database window: each expression button opens the expression builder
// under its own title with the entry's text, and what the builder accepts goes back into that entry; a
// condition built there deletes the records it names.
#include "data/bulk_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/lang.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "tests/data/dbwindow_script.h"

namespace x = kv::xbase;
namespace w = kv::win;

namespace {

class BulkDialogs : public kvdlg::DbWindowScript {
 protected:
  void SetUp() override {
    DbWindowScript::SetUp();
    path = dir / "T.DBF";
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}}, "DBFCDX");
    x::TWorkAreas areas;
    areas.Use(path, "MK", true, false, false, "DBFCDX");
    for (int i = 1; i <= 5; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("NAME", x::Value::Char("n" + std::to_string(i)));
      areas.Current()->FieldPutByName("AGE", x::Value::Int(i * 10));
    }
    areas.CloseAll();
  }
  std::string path;
};

TEST_F(BulkDialogs, EachExpressionButtonOpensTheBuilderAndItsAnswerFillsTheEntry) {
  struct Case {
    std::function<void(kv::data::TDBFOpen&)> run;
    int button, entry;
    const char* title;
  } cases[] = {
      {[](kv::data::TDBFOpen& o) { kv::data::APPENDFROM(o); }, 110, 109, "Append from... FOR condition"},
      {[](kv::data::TDBFOpen& o) { kv::data::COPYTO(o); }, 110, 109, "Copy to... FOR condition"},
      {[](kv::data::TDBFOpen& o) { kv::data::DELETEFOR(o); }, 102, 101, "Delete records FOR condition"},
      {[](kv::data::TDBFOpen& o) { kv::data::REPLACEFOR(o); }, 104, 103, "Replace records FOR condition"},
      {[](kv::data::TDBFOpen& o) { kv::data::REPLACEFOR(o); }, 112, 102, "Replace Expression"},
  };
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Script({Type(c.entry, "AGE"), Press(c.button),
            Look([&](w::HWND d) {
              EXPECT_EQ(w::GetWindowText(d), c.title);
              EXPECT_EQ(Text(d, 101), "AGE") << "the entry's text";
            }),
            Type(101, "AGE > 20"), Press(1),
            Look([&](w::HWND d) { EXPECT_EQ(Text(d, c.entry), "AGE > 20"); }), Press(2)});
    c.run(*o);
    EXPECT_TRUE(Done());
  }
  // Built in the builder, the condition names two records: the question says how many, and its default
  // (Enter: No) deletes nothing and keeps the dialog; Yes deletes them and the count is told after.
  w::script::TakeMessageBoxes();
  Script({Press(102), Type(101, "AGE > 20 .AND. NAME <> 'n5'"), Press(1), Press(1), Press(2)});
  EXPECT_FALSE(kv::data::DELETEFOR(*o));
  EXPECT_TRUE(Done());
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "2 records will be deleted.\r\nDo you want to continue?");
  EXPECT_EQ(w::MessageBoxDefaultAnswer(boxes[0].type), w::IDNO);
  EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 5) << "No deletes nothing";
  w::script::AnswerMessageBox(w::IDYES);
  Script({Type(101, "AGE > 20 .AND. NAME <> 'n5'"), Press(1)});
  EXPECT_TRUE(kv::data::DELETEFOR(*o));
  EXPECT_TRUE(Done());
  boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "2 records deleted.");
  Close(o);
  x::TWorkAreas areas;
  areas.Use(path, "RB", true, true, false, "DBFCDX");
  std::string names;
  for (x::TWorkArea& wa = *areas.Current(); !wa.Eof(); wa.Skip()) names += x::ALLTRIM(wa.FieldGetByName("NAME").Str()) + " ";
  EXPECT_EQ(names, "n1 n2 n5 ");
}

// Copy To and Append From start in the folder of the window's own table (not the data folder another table
// was opened from), in their folder entry and in their file dialog; Copy To gives a name typed without an
// extension the extension of its kind and keeps one typed.
TEST_F(BulkDialogs, CopyAndAppendStartBesideTheTableAndCopyAddsTheExtension) {
  const std::filesystem::path tables = dir / "tables";
  std::filesystem::create_directories(tables);
  std::filesystem::copy_file(path, tables / "T.DBF");
  auto o = Window((tables / "T.DBF").string());
  ASSERT_TRUE(o && o->oDbfWnd);
  ASSERT_NE(kv::common::NOW_DRIVE, tables.string() + "/") << "the data folder is elsewhere";
  w::script::TakeCommonDialogs();
  Script({Look([&](w::HWND d) { EXPECT_EQ(Text(d, 106), tables.string()); }), Press(108), Press(2)});
  kv::data::APPENDFROM(*o);
  EXPECT_TRUE(Done());
  auto shown = w::script::TakeCommonDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].folder, tables.string()) << "the file dialog starts beside the table";

  struct Case {
    int kindButton;
    const char* typed;
    const char* written;
  } cases[] = {
      {101, "OUT", "OUT.dbf"},
      {102, "FIXED", "FIXED.sdf"},
      {103, "LIST", "LIST.txt"},
      {103, "NAMES.csv", "NAMES.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Script({Look([&](w::HWND d) { EXPECT_EQ(Text(d, 106), tables.string()); }), Press(c.kindButton), Type(107, c.typed),
            Press(1)});
    EXPECT_TRUE(kv::data::COPYTO(*o));
    EXPECT_TRUE(Done());
    EXPECT_TRUE(std::filesystem::exists(tables / c.written));
    EXPECT_TRUE(Boxes().empty());
  }
  Close(o);
  x::TWorkAreas areas;
  areas.Use((tables / "OUT.dbf").string(), "RB", true, true, false, "DBFCDX");
  EXPECT_EQ(areas.Current()->LastRec(), 5) << "every record copied";
}

// A name Copy To refuses (here a folder's) is said, and the File entry takes the focus back with what it holds
// selected, as the keyboard puts it there: the name typed next replaces it.
TEST_F(BulkDialogs, CopyToRefusingANameSelectsItForTheNextOne) {
  std::filesystem::create_directories(dir / "adir.dbf");
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  Script({Type(106, dir.Path()), Type(107, "adir.dbf"), Press(1),
          Look([&](w::HWND d) {
            const w::HWND entry = w::GetDlgItem(d, 107);
            EXPECT_EQ(w::GetFocus(), entry);
            w::DWORD from = 0, to = 0;
            w::SendMessage(entry, w::EM_GETSEL, reinterpret_cast<w::WPARAM>(&from), reinterpret_cast<w::LPARAM>(&to));
            EXPECT_EQ(from, 0u);
            EXPECT_EQ(to, 8u) << "the whole name selected";
          }),
          TypeOn("OZ"), Look([&](w::HWND d) { EXPECT_EQ(Text(d, 107), "OZ"); }), Press(1)});
  EXPECT_TRUE(kv::data::COPYTO(*o));
  EXPECT_TRUE(Done());
  const std::vector<std::string> said = Boxes();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "adir.dbf is a folder, not a table file.");
  EXPECT_TRUE(std::filesystem::exists(dir / "OZ.dbf"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "adir.dbf"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "adir.dbf"));
  Close(o);
}

// Another user browsing the table keeps it: Append From has the table alone only while it runs and the
// window holds it shared again afterwards; Replace For and Delete For run under the file lock beside the
// other user, who reads what they wrote; the pack after the delete, which needs the table alone, says that
// another user has it open and leaves the deleted records marked and hidden.
TEST_F(BulkDialogs, AnotherUserBrowsingIsNeverLockedOutAndSeesTheCommandsWork) {
  const std::string source = dir / "S.DBF";
  std::filesystem::copy_file(path, source);
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  Script({Type(107, "S.DBF"), Press(1)});
  EXPECT_TRUE(kv::data::APPENDFROM(*o));
  EXPECT_TRUE(Done());
  EXPECT_FALSE(o->lExclusive) << "shared again after the append";
  x::TWorkAreas other;
  ASSERT_NO_THROW(other.Use(path, "OTHER", true, true, false, "DBFCDX")) << "another user opens the table";
  x::TWorkArea& theirs = *other.Current();
  EXPECT_EQ(theirs.LastRec(), 10);

  Script({Pick(101, 1), Type(102, "AGE + 1"), Type(103, "AGE > 30"), Press(1)});
  EXPECT_EQ(kv::data::REPLACEFOR(*o), "");
  EXPECT_TRUE(Done());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(o->lExclusive);
  std::string ages;
  for (theirs.GoTop(); !theirs.Eof(); theirs.Skip()) ages += x::ALLTRIM(x::STR(theirs.FieldGetByName("AGE"))) + " ";
  EXPECT_EQ(ages, "10 20 30 41 51 10 20 30 41 51 ");

  w::script::AnswerMessageBox(w::IDYES);
  Script({Type(101, "AGE < 15"), Press(1)});
  EXPECT_TRUE(kv::data::DELETEFOR(*o));
  EXPECT_TRUE(Done());
  // Only marked, the records are not said to be deleted: the pack's refusal says how many stay marked.
  std::vector<std::string> said = Boxes();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], path + " can not open exclusively\r\nAnother window or another user has the table open.\r\n"
                     "2 records marked deleted.\r\nThe deleted records stay in the file, marked and hidden.\r\n"
                     "Try again when it has been closed there.");
  EXPECT_FALSE(o->lExclusive);
  // The same in Korean; the records marked before are not counted again.
  kv::common::NOW_LANG = kv::common::kLangKorean;
  w::script::AnswerMessageBox(w::IDYES);
  Script({Type(101, "AGE < 25"), Press(1)});
  EXPECT_TRUE(kv::data::DELETEFOR(*o));
  EXPECT_TRUE(Done());
  said = Boxes();
  kv::common::NOW_LANG = kv::common::kLangEnglish;
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[1].find(kv::common::CP949TEXT("자료 2개에 삭제 표시를 했습니다.\r\n삭제한 자료는 표시만 되어 숨겨진 채로 남습니다.")),
            std::string::npos) << said[1];
  EXPECT_EQ(said[1].find(kv::common::CP949TEXT("삭제했습니다")), std::string::npos) << said[1];
  other.CloseAll();
  x::TWorkAreas after;
  after.Use(path, "AFTER", true, true, false, "DBFCDX");
  int marked = 0;
  for (int64_t r = 1; r <= after.Current()->LastRec(); ++r) {
    after.Current()->GoTo(r);
    marked += after.Current()->Deleted() ? 1 : 0;
  }
  EXPECT_EQ(after.Current()->LastRec(), 10);
  EXPECT_EQ(marked, 4) << "the four records are marked deleted, not packed";
  after.CloseAll();
  Close(o);
}

}  // namespace
