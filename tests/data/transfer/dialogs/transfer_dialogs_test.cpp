// File > Save As and File > Import as a user answers their dialogs on the headless screen: the file each
// answer writes, with the kind chosen; the names completed into the data folder; the refusals (the table
// itself as target, a file in use, a missing file to import, an existing file kept, a table named in another
// case) with their messages; Cancel writing nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/globals.h"
#include "data/dbfopen.h"
#include "data/transfer/dialogs/transfer_dialogs.h"
#include "data/transfer/import_reason.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "tests/data/dialog_script.h"
#include "tests/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
namespace x = kv::xbase;

class TransferDialogs : public kvdlg::DialogScript {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    // Where an ordinary user reaches it too: one test imports as that user.
    home_ = fs::path(reach_.Path()) / "home";
    fs::remove_all(home_);
    fs::create_directories(home_ / "data");
    ::setenv("KORVEX_HOME", home_.c_str(), 1);
    kv::common::NOW_DRIVE = (home_ / "data").string() + "/";
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    table_ = (home_ / "data" / "t.dbf").string();
    x::DbCreate(table_, std::vector<x::TFieldSpec>{{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}});
    auto& areas = x::WorkAreas();
    areas.Use(table_, "T", true);
    for (int i = 1; i <= 2; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("NAME", x::Value::Char("n" + std::to_string(i)));
      areas.Current()->FieldPutByName("AGE", x::Value::Int(20 * i));
    }
    areas.Current()->GoTop();
    self_.cAlias = "T";
  }
  void TearDown() override {
    x::WorkAreas().CloseAll();
    ::unsetenv("KORVEX_HOME");
    fs::remove_all(home_);
    DialogScript::TearDown();
  }
  std::string D(const std::string& name) const { return (home_ / "data" / name).string(); }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : w::script::TakeMessageBoxes()) out.push_back(b.text);
    return out;
  }
  // The table exported as CSV (File > Save As > Text, the proposed name) in English, then in Korean (the
  // second round replaces the file): the file written, and the closing message in each language (UTF-8).
  void TextExportSays(const std::string& csv, const std::string& english, const std::string& korean) {
    for (int lang : {kv::common::kLangEnglish, kv::common::kLangKorean}) {
      SCOPED_TRACE(lang == kv::common::kLangEnglish ? "English" : "Korean");
      kv::common::NOW_LANG = lang;
      w::script::ResetMessageBoxes();
      w::script::AnswerMessageBox(w::IDYES);
      Script({Press(1)});
      kv::data::DBF2TXT(self_);
      EXPECT_TRUE(Done());
      EXPECT_EQ(Slurp(D("t.csv")), csv);
      const std::vector<std::string> boxes = BoxTexts();
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes.back()), lang == kv::common::kLangEnglish ? english : korean);
    }
  }
  kv::test::TReachableFolder reach_;
  fs::path home_;
  std::string table_;
  kv::data::TDBFOpen self_;
};

// Every export with the answers a user gives: the file written and how it begins.
TEST_F(TransferDialogs, ExportsWriteTheFileTheAnswersName) {
  struct TCase {
    const char* what;
    std::function<void(kv::data::TDBFOpen&)> open;
    std::vector<Step> steps;
    std::string file;   // in the data folder
    std::string begins;
  };
  const std::vector<TCase> cases = {
      {"text, the proposed CSV", kv::data::DBF2TXT, {Press(1)}, "t.csv", "\"NAME\",\"AGE\"\r\n\"n1\",20\r\n"},
      {"text, TAB kind", kv::data::DBF2TXT, {Press(102), Press(1)}, "t.txt", "\"NAME\"\t\"AGE\"\r\n"},
      {"text, a name without folder or extension", kv::data::DBF2TXT, {Press(103), Type(110, "out"), Press(1)},
       "out.PRN", "\"NAME\" \"AGE\""},
      {"HTML, the proposed name", kv::data::DBF2HTML, {Press(1)}, "t.HTM", "<"},
      {"worksheet, the proposed .xls", kv::data::DBF2XLS, {Press(1)}, "t.xls", std::string("\x09\x00\x04\x00", 4)},
      {"DBF copy", [](kv::data::TDBFOpen& o) { EXPECT_EQ(kv::data::DBF2DBF(o), kv::common::NOW_DRIVE + "copy.DBF"); },
       {Type(120, "copy"), Press(1)}, "copy.DBF", std::string(1, '\x03')},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    w::script::ResetMessageBoxes();
    Script(c.steps);
    c.open(self_);
    EXPECT_TRUE(Done());
    const std::string bytes = Slurp(D(c.file));
    ASSERT_FALSE(bytes.empty()) << D(c.file) << " not written";
    EXPECT_EQ(bytes.substr(0, c.begins.size()), c.begins);
    // The end is told: how many records went to which file.
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "2 records written to " + D(c.file));
  }
  // Under a filter the count is of the records written, in the interface's language.
  kv::common::NOW_LANG = kv::common::kLangKorean;
  x::WorkAreas().Select("T");
  x::WorkAreas().Current()->SetFilter("AGE > 30");
  for (auto export_ : {kv::data::DBF2XLS, kv::data::DBF2TXT}) {
    w::script::ResetMessageBoxes();
    w::script::AnswerMessageBox(w::IDYES);  // the file of the first round is replaced
    Script({Press(1)});
    export_(self_);
    EXPECT_TRUE(Done());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes[1]), "1개 레코드를 " + D(export_ == kv::data::DBF2XLS ? "t.xls" : "t.csv") +
                                                  " 파일에 저장했습니다.");
  }
  // The DBF copy holds the records.
  x::WorkAreas().Use(D("copy.DBF"), "C", true);
  EXPECT_EQ(x::WorkAreas().Current()->LastRec(), 2);
}

// A NUL byte inside a text is written as a blank, and the closing message says how many values held one,
// in the interface's language.
TEST_F(TransferDialogs, TheClosingMessageSaysHowManyTextsHeldANul) {
  x::TWorkArea& wa = *x::WorkAreas().Current();
  wa.GoTo(2);
  ASSERT_TRUE(wa.RLock());
  wa.FieldPutByName("NAME", x::Value::Char(std::string("n\0\0x", 4)));
  wa.Unlock();
  wa.GoTop();
  TextExportSays("\"NAME\",\"AGE\"\r\n\"n1\",20\r\n\"n  x\",40\r\n",
                 "2 records written to " + D("t.csv") +
                     "\r\n1 value held a NUL character inside its text, which this file cannot hold: written as a blank.",
                 "2개 레코드를 " + D("t.csv") +
                     " 파일에 저장했습니다.\r\n텍스트 안에 NUL 문자가 든 값 1개는 이 파일에 담을 수 없어 그 문자를 빈칸으로 "
                     "저장했습니다.");
}

// Refusals keep the dialog open with their message, and what was there stays; Cancel writes nothing.
// korvex hides deleted records (SET DELETED ON): an export that cannot mark them leaves them out and its
// closing message says how many, in the interface's language.
TEST_F(TransferDialogs, TheClosingMessageSaysHowManyDeletedRecordsWereLeftOut) {
  x::TWorkArea& wa = *x::WorkAreas().Current();
  wa.GoTo(1);
  ASSERT_TRUE(wa.RLock());
  wa.Delete();
  wa.Unlock();
  wa.GoTop();
  const bool was = x::Settings().deleted;
  x::Settings().deleted = true;
  TextExportSays("\"NAME\",\"AGE\"\r\n\"n2\",40\r\n",
                 "1 record written to " + D("t.csv") + "\r\n1 deleted record was left out: this file cannot mark them.",
                 "1개 레코드를 " + D("t.csv") +
                     " 파일에 저장했습니다.\r\n삭제 표시된 레코드 1개는 이 파일에 표시할 수 없어 저장하지 않았습니다.");
  x::Settings().deleted = was;
}

TEST_F(TransferDialogs, RefusalsSayWhyAndWriteNothing) {
  std::ofstream(D("keep.csv")) << "kept";
  x::DbCreate(D("KEEP.DBF"), std::vector<x::TFieldSpec>{{"K", 'C', 4, 0}});
  x::DbCreate(D("IN.DBF"), std::vector<x::TFieldSpec>{{"K", 'C', 4, 0}});
  const std::string kept = Slurp(D("KEEP.DBF")), keptIn = Slurp(D("IN.DBF"));
  std::ofstream(D("in.csv")) << "A,B\n1,2\n";
  fs::create_directory(D("dir.csv"));
  struct TCase {
    const char* what;
    std::function<void()> open;
    std::vector<int> answers;  // queued message-box answers
    std::vector<Step> steps;
    std::vector<std::string> boxes;
  };
  const std::vector<TCase> cases = {
      {"the table itself as the copy",
       [&] { EXPECT_EQ(kv::data::DBF2DBF(self_), ""); }, {},
       {Type(120, "t.dbf"), Press(1), Press(2)}, {"Output file can not overwrite the current database!"}},
      {"an empty name", [&] { kv::data::DBF2TXT(self_); }, {},
       {Look([](w::HWND d) { w::SetDlgItemText(d, 110, ""); }), Press(1), Press(2)},
       {"Please enter a File Name!"}},
      {"an existing file, not overwritten", [&] { kv::data::DBF2TXT(self_); }, {w::IDNO},
       {Type(110, D("keep.csv")), Press(1), Press(2)}, {D("keep.csv") + " already exists!\r\nOverwrite?"}},
      {"a table of the same name in another case, not overwritten",
       [&] { EXPECT_EQ(kv::data::DBF2DBF(self_), ""); }, {w::IDNO},
       {Type(120, "keep.dbf"), Press(1), Press(2)}, {D("KEEP.DBF") + " already exists!\r\nOverwrite?"}},
      {"an import over a table of the same name in another case, not overwritten",
       [&] { EXPECT_EQ(kv::data::TEXT2DBF(), ""); }, {w::IDNO},
       {Type(110, D("in.csv")), Press(1)}, {"That File already exists - Overwrite it?"}},
      {"a table in use as the target", [&] { kv::data::DBF2TXT(self_); }, {},
       {Press(104), Type(110, table_), Press(1), Press(2)}, {table_ + " already in use!"}},
      {"a missing file to import", [&] { EXPECT_EQ(kv::data::TEXT2DBF(), ""); }, {},
       {Type(110, D("none.csv")), Press(1), Press(2)}, {"Import file does not exist!"}},
      {"a folder to import", [&] { EXPECT_EQ(kv::data::TEXT2DBF(), ""); }, {},
       {Type(110, D("dir.csv")), Press(1), Press(2)}, {D("dir.csv") + " is a folder, not a file."}},
      {"cancelled", [&] { kv::data::DBF2TXT(self_); }, {}, {Press(2)}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    w::script::ResetMessageBoxes();
    for (int a : c.answers) w::script::AnswerMessageBox(a);
    Script(c.steps);
    c.open();
    EXPECT_TRUE(Done());
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
  EXPECT_EQ(Slurp(D("keep.csv")), "kept");
  EXPECT_EQ(Slurp(D("KEEP.DBF")), kept);
  EXPECT_EQ(Slurp(D("IN.DBF")), keptIn);
  EXPECT_FALSE(fs::exists(D("t.csv"))) << "cancelled: nothing written";
  EXPECT_FALSE(fs::exists(D("none.DBF")));
  EXPECT_FALSE(fs::exists(D("dir.DBF")));
}

// File > Import over a table the user may not write (mode 444, with its memo file, in a folder the user may
// write), the overwrite question answered Yes: the text import and the workbook import alike say that the
// table is read-only and open nothing, and the table, its mode and its memo file stay as they were (an
// import once renamed a new table over it and deleted the memo file). Run as nobody: root writes any file.
TEST_F(TransferDialogs, AnImportOverATableTheUserMayNotWriteIsRefused) {
  const std::string ro = D("RO.DBF");
  x::DbCreate(ro, std::vector<x::TFieldSpec>{{"NAME", 'C', 6, 0}, {"NOTE", 'M', 10, 0}});
  {
    x::TWorkAreas areas;
    areas.Use(ro, "RO", false, false, false);
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("NOTE", x::Value::Char("a memo of the table"));
    areas.CloseAll();
  }
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(home_ / "data"))
    if (x::UPPER(e.path().stem().string()) == "RO") files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 2u) << "the table and its memo file";
  std::vector<std::string> bytes;
  for (const auto& f : files) {
    bytes.push_back(Slurp(f));
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
  }
  std::ofstream(D("RO.csv")) << "A,B\n1,2\n";
  std::ofstream(D("book.csv")) << "A,B\n1,2\n";
  ::chmod(home_.c_str(), 0777);
  ::chmod((home_ / "data").c_str(), 0777);
  kv::ole::xl::RegisterSpreadsheetServer(true);
  const pid_t child = ::fork();
  if (child == 0) {
    if (!kv::test::DropRoot()) ::_exit(100);
    // Each import: what it opened, and the refusal said after the overwrite question. The child ends here
    // whatever happens: it never goes back to the test.
    int faults = 0;
    try {
      auto refused = [&] {
        const std::vector<std::string> boxes = BoxTexts();
        return boxes.size() >= 2 && boxes[1].rfind("The table is read-only: it can not be changed.", 0) == 0;
      };
      w::script::ResetMessageBoxes();
      w::script::AnswerMessageBox(w::IDYES);
      if (!kv::data::IMPORTTXT(D("RO.csv"), 1).empty()) faults |= 1;
      if (!refused()) faults |= 2;
      w::script::AnswerMessageBox(w::IDYES);
      if (!kv::data::OPENWORKBOOK(D("book.csv"), ro).empty()) faults |= 4;
      if (!refused()) faults |= 8;
    } catch (...) {
      faults |= 16;
    }
    ::_exit(faults);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  kv::ole::xl::RegisterSpreadsheetServer(false);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 4: the text, the workbook import opened a table; 2, 8: said nothing of it; 16: threw";
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_TRUE(Slurp(files[i]) == bytes[i]);
    EXPECT_EQ(fs::status(files[i]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

// Import Excel File with a mistyped target (a folder that is not there): the box says so in the
// interface's language, and the dialog stays for the name put right.
TEST_F(TransferDialogs, ExcelImportToAMistypedTargetSaysWhyAndStaysOpen) {
  std::ofstream(D("book.csv")) << "NAME,AGE\nann,30\n";
  std::ofstream(D("book.xls")) << "not a workbook";
  struct TCase {
    int lang;
    std::string book, target, box;  // the box in UTF-8
  } cases[] = {
      {kv::common::kLangKorean, D("book.csv"), D("nodir/out.dbf"), "폴더가 없습니다: " + D("nodir")},
      {kv::common::kLangEnglish, D("book.csv"), D("nodir/out.dbf"), "The folder does not exist: " + D("nodir")},
      {kv::common::kLangKorean, D("book.xls"), D("out.dbf"), "Excel 파일을 변환하는 중에 오류가 생겼습니다."},
  };
  kv::ole::xl::RegisterSpreadsheetServer(true);  // the conversion that fails is the spreadsheet's
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.target);
    kv::common::NOW_LANG = c.lang;
    w::script::ResetMessageBoxes();
    // Press(2) reaches the dialog only when the box left it open.
    Script({Type(110, c.book), Type(120, c.target), Press(1), Press(2)});
    EXPECT_EQ(kv::data::XLS2DBF(), "");
    EXPECT_TRUE(Done());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes[0]).substr(0, c.box.size()), c.box);
    EXPECT_FALSE(fs::exists(c.target));
  }
  kv::ole::xl::RegisterSpreadsheetServer(false);
}

// A failed import says why after its headline, in the interface's language: the text import names the
// line it stopped at, and a refused workbook (a zip bomb, a shared text the file lacks, a sheet wider than a
// table) its reason, in Korean where the interface speaks Korean.
TEST_F(TransferDialogs, AFailedImportSaysWhyInTheInterfacesLanguage) {
  std::ofstream(D("nul.csv"), std::ios::binary) << std::string("NAME,AGE\nann,30\nbob,4\0\n", 23);
  const std::string corpus = std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_xlsx/";
  struct TCase {
    int lang;
    std::string file, box;  // the first box's text in UTF-8 from its start (a workbook's: a piece of its reason)
    bool text;              // Import Text File, else Import Excel File
    std::string caption;    // its title
  } cases[] = {
      {kv::common::kLangEnglish, D("nul.csv"),
       "Some error occurred in process of Conversion.\r\nCheck the original Import File\r\n\r\n"
       "Reason: line 3 holds a NUL byte (a text file has none)", true, "File Import Problem"},
      {kv::common::kLangKorean, D("nul.csv"),
       "파일을 변환하는 중에 오류가 생겼습니다.\r\n원래의 가져올 파일을 확인하십시오.\r\n\r\n"
       "원인: 3번째 줄에 NUL 문자가 있습니다 (텍스트 파일에는 없는 문자입니다)", true, "파일 가져오기 문제"},
      // "원인: " and then the reason in Korean
      {kv::common::kLangKorean, corpus + "zip-bomb.xlsx", "압축을 풀면", false, "Excel 가져오기 문제"},
      {kv::common::kLangKorean, corpus + "shared-text-out-of-range.xlsx", "공유 텍스트", false, "Excel 가져오기 문제"},
      {kv::common::kLangKorean, corpus + "huge-dimensions.xlsx", "원인: ", false, "Excel 가져오기 문제"},
  };
  kv::ole::xl::RegisterSpreadsheetServer(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    kv::common::NOW_LANG = c.lang;
    w::script::ResetMessageBoxes();
    if (c.text) {
      Script({Type(110, c.file), Press(1)});
      EXPECT_EQ(kv::data::TEXT2DBF(), "");
    } else {
      Script({Type(110, c.file), Type(120, D("out.dbf")), Press(1), Press(2)});
      EXPECT_EQ(kv::data::XLS2DBF(), "");
    }
    EXPECT_TRUE(Done());
    const std::vector<w::MessageBoxCall> boxes = w::script::TakeMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    const std::string box = kv::sys::Cp949ToUtf8(boxes[0].text);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes[0].caption), c.caption);
    if (!c.text) {
      // The reason in Korean: after its word, no English sentence (a run of three English words).
      const size_t at = box.find("원인: ");
      ASSERT_NE(at, std::string::npos) << box;
      EXPECT_NE(box.find(c.box, at), std::string::npos) << box;
      EXPECT_FALSE(std::regex_search(box.substr(at), std::regex("[a-z]+ [a-z]+ [a-z]+"))) << box;
    } else {
      EXPECT_EQ(box.substr(0, c.box.size()), c.box) << box;
    }
  }
  kv::ole::xl::RegisterSpreadsheetServer(false);
  kv::common::NOW_LANG = kv::common::kLangEnglish;
}

// Every reason the readers give, in Korean: a table of each form with the pieces it names, and a reason
// wrapped in another; English stays as it is.
TEST_F(TransferDialogs, ImportReasonsInKorean) {
  struct TCase {
    std::string english, korean;
  } cases[] = {
      {"line 12 is longer than a line korvex imports, memos included (50527105 bytes)",
       "12번째 줄이 가져올 수 있는 줄의 길이(메모 포함 50527105 바이트)보다 깁니다"},
      {"the first line has 300 cells, more fields than a table holds (255)",
       "첫째 줄의 칸이 300개로, 테이블이 가질 수 있는 필드 수(255)보다 많습니다"},
      {"column 4 holds a cell of 300 characters, longer than a character field (254)",
       "4번째 열에 300자인 값이 있어 문자 필드의 길이(254)를 넘습니다"},
      {"'/d/표.xlsx' could not be opened: the sheet has a value in column IW (row 2), more columns than a table has fields (255)",
       "'/d/표.xlsx' 파일을 열 수 없습니다: 시트의 IW열(2행)에 값이 있어, 열이 테이블이 가질 수 있는 필드 수(255)보다 많습니다"},
      {"'b.xlsx' could not be opened: the cell at B7 names a shared text the workbook does not hold (the workbook is damaged)",
       "'b.xlsx' 파일을 열 수 없습니다: B7 셀이 Excel 파일에 없는 공유 텍스트를 가리킵니다 (Excel 파일이 손상되었습니다)"},
      {"Cannot access '/w/_tmp_.txt': row 3 holds more text than the import takes in one row (195457 bytes)",
       "'/w/_tmp_.txt' 파일을 만드는 중에 문제가 생겼습니다: 3행의 텍스트가 가져오기가 한 행에서 받는 길이(195457 바이트)보다 "
       "깁니다"},
      {"the workbook is damaged (no end-of-file record)", "Excel 파일이 손상되었습니다 (파일 끝 레코드가 없습니다)"},
      {"The workbook '/d/b.xlsx' could not be read: the cell at B2 names a shared text by 'abc', which is no number "
       "(the workbook is damaged)",
       "'/d/b.xlsx' Excel 파일을 읽을 수 없습니다: B2 셀이 숫자가 아닌 'abc'(으)로 공유 텍스트를 가리킵니다 (Excel 파일이 "
       "손상되었습니다)"},
      {"the workbook is damaged (a cell lies past the last column of its sheet)",
       "Excel 파일이 손상되었습니다 (셀이 시트의 마지막 열 너머에 있습니다)"},
      {"something no reader says", "something no reader says"},
  };
  for (const TCase& c : cases) {
    kv::common::NOW_LANG = kv::common::kLangKorean;
    EXPECT_EQ(kv::sys::Cp949ToUtf8(kv::data::IMPORTREASON(c.english)), c.korean);
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    EXPECT_EQ(kv::data::IMPORTREASON(c.english), c.english);
  }
}

// The import dialogs are titled in the interface's language; Import Text File keeps its one title in both.
TEST_F(TransferDialogs, ImportDialogsAreTitledInTheInterfacesLanguage) {
  struct TCase {
    int lang;
    bool text;
    std::string caption;  // UTF-8
  } cases[] = {
      {kv::common::kLangKorean, false, "Excel 파일 가져오기"},
      {kv::common::kLangEnglish, false, "Import Excel File"},
      {kv::common::kLangKorean, true, "Import Text File"},
      {kv::common::kLangEnglish, true, "Import Text File"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.caption);
    kv::common::NOW_LANG = c.lang;
    std::string shown;
    Script({[&](w::HWND d) {
              shown = kv::sys::Cp949ToUtf8(w::GetWindowText(d));
              return true;
            },
            Press(2)});
    EXPECT_EQ(c.text ? kv::data::TEXT2DBF() : kv::data::XLS2DBF(), "");
    EXPECT_TRUE(Done());
    EXPECT_EQ(shown, c.caption);
  }
  kv::common::NOW_LANG = kv::common::kLangEnglish;
}

// Import Text File: the file typed in, the first line as field names or as data.
TEST_F(TransferDialogs, TextImportTakesTheFirstLineAsTheAnswerSays) {
  std::ofstream(D("in.csv")) << "NAME,AGE\nann,30\nbob,40\n";
  struct TCase {
    std::vector<Step> steps;
    long long records;
    std::string firstField;
  };
  const std::vector<TCase> cases = {
      {{Type(110, D("in.csv")), Press(1)}, 2, "NAME"},
      {{Press(104), Type(110, D("in.csv")), Press(1)}, 3, ""},
  };
  for (const TCase& c : cases) {
    w::script::ResetMessageBoxes();
    w::script::AnswerMessageBox(w::IDYES);  // the second run replaces the first table
    Script(c.steps);
    const std::string made = kv::data::TEXT2DBF();
    EXPECT_TRUE(Done());
    ASSERT_EQ(made, D("in.DBF"));
    auto& areas = x::WorkAreas();
    areas.Use(made, "IMP", true);
    EXPECT_EQ(areas.Current()->LastRec(), c.records);
    if (!c.firstField.empty()) {
      EXPECT_EQ(areas.Current()->FieldName(1), c.firstField);
    }
    areas.CloseArea();
  }
}

}  // namespace

#include "common/files.h"
#include "platform/ole/xl_book.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/paths.h"

namespace {

// A summary table saved to a new workbook: headings in row 3, names in column A, numbers as numbers with
// their format, a text as text, and a blank figure an empty cell (never 0).
TEST_F(TransferDialogs, ASummaryGoesToANewWorkbookBlanksStayingEmpty) {
  kv::ole::xl::SetSpreadsheetViewer("none");
  const bool registered = kv::ole::xl::SpreadsheetServerRegistered();
  kv::ole::xl::RegisterSpreadsheetServer(true);
  kv::data::TSummary s;
  s.cTitle = "Table A";
  s.aCols = {"Group", "Mean"};
  s.aRows = {"AGE", "WEIGHT"};
  s.aValues = {{x::Value::Char("g1"), x::Value::Char("g2")}, {x::Value::Num(41.25, 2), x::Value()}};
  kv::data::SUMM2WKS(s);
  EXPECT_TRUE(BoxTexts().empty());
  const std::string file = kv::sys::JoinPath(kv::common::DIRPRG(), "_tmp_summary.xlsx");
  kv::ole::xl::TBook book;
  std::string why;
  ASSERT_TRUE(kv::ole::xl::ReadBook(file, book, why)) << why;
  const kv::ole::xl::TSheet& sh = book.ActiveSheet();
  auto text = [&](int r, int c) {
    const kv::ole::xl::TCell* cell = sh.Find(r, c);
    return cell ? kv::ole::xl::CellText(*cell) : std::string("<none>");
  };
  EXPECT_EQ(text(1, 1), "Table A");
  EXPECT_EQ(text(3, 2), "Group");
  EXPECT_EQ(text(3, 3), "Mean");
  EXPECT_EQ(text(4, 1), "AGE");
  EXPECT_EQ(text(5, 2), "g2");
  EXPECT_EQ(text(4, 3), "41.25");
  const kv::ole::xl::TCell* blank = sh.Find(5, 3);
  EXPECT_TRUE(!blank || blank->kind == kv::ole::xl::TCell::Empty) << "a blank figure stays blank";
  kv::ole::xl::EndSpreadsheetServers();
  kv::ole::xl::RegisterSpreadsheetServer(registered);
  kv::ole::xl::SetSpreadsheetViewer("");
  fs::remove(file);
}

}  // namespace
