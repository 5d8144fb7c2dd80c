// The shared small dialogs as a user meets them: the database error box and its details, the one-line
// question, the blank refusals, the splash picture and the wait box.
#include "data/small_dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "data/ops/bulk_ops.h"
#include "data/shared_use.h"
#include "data/ops/tableops.h"
#include "platform/gdi/gdi.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "platform/sys/cp949.h"
#include "common/globals.h"
#include "tests/data/data_test_util.h"
#include "tests/data/dialog_script.h"

namespace {

using namespace kv::data;
using kvdlg::DialogScript;
namespace w = kv::win;

class SmallDialogs : public DialogScript {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
  }
  void TearDown() override {
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    DialogScript::TearDown();
  }
};

TEST_F(SmallDialogs, TheDatabaseErrorBoxShowsItsDetailsOnlyOnRequest) {
  struct Case {
    int press;
    bool details;
  } cases[] = {{1, false}, {w::VK_ESCAPE, false}, {102, true}};
  for (const Case& c : cases) {
    std::string shown;
    Script({Look([&](w::HWND d) { shown = Text(d, 101); }),
            c.press == w::VK_ESCAPE ? Key(w::VK_ESCAPE) : Press(c.press)});
    DBFALERT(2, 0, "DBFCDX", 1012, "Corruption detected", "/data/T.DBF");
    EXPECT_TRUE(Done());
    EXPECT_EQ(shown, "The table operation could not be completed.\r\n/data/T.DBF\r\nCorruption detected");
    auto boxes = w::script::TakeMessageBoxes();
    if (!c.details) {
      EXPECT_TRUE(boxes.empty()) << c.press;
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Korvex for Windows: Error description");
    EXPECT_EQ(boxes[0].text, "Error DBFCDX/1012  Corruption detected: /data/T.DBF");
  }
}

// The box says itself which file the operation failed on and why, in the interface's language: a table
// whose header claims more records than the file holds, opened as the database window opens it, and a
// replace whose value does not fit its field. The Details keep the engine's line with the file.
TEST_F(SmallDialogs, TheDatabaseErrorBoxNamesTheFileAndTheReasonInTheInterfacesLanguage) {
  kvdata::TempDir dir;
  const std::string damaged = dir / "SALES.DBF";
  std::string bytes = kvdata::DbfBytes({{"KNAME", 'C', 3}}, 3);
  bytes[4] = 9;  // nine records claimed, three in the file
  kvdata::WriteAll(damaged, bytes);
  const std::string narrow = dir / "NAMES.DBF";
  kvdata::WriteAll(narrow, kvdata::DbfBytes({{"KNAME", 'C', 3}}, 2));
  const auto open = [&] { EXPECT_FALSE(OPENDBF(damaged)); };
  const auto replace = [&] {
    auto& areas = kv::xbase::WorkAreas();
    areas.Use(narrow, "NAMES", true, false, false, "DBFCDX");
    const ops::TBulkResult r = ops::ReplaceFor(*areas.Current(), "KNAME", "\"ABCDEFG\"", ops::BulkScope(0, 0, ""));
    ASSERT_TRUE(r.error.has_value());
    DBFALERT(*r.error);
    areas.CloseAll();
  };
  struct Case {
    int lang;
    std::function<void()> fail;
    std::string file, head, reason;
  } cases[] = {
      {kv::common::kLangEnglish, open, damaged, "The table operation could not be completed.",
       "Corruption detected: record count beyond the end of the file (byte 4)"},
      {1, open, damaged, "데이터베이스 작업을 마치지 못했습니다.",
       "파일이 손상되었습니다: 레코드 수가 파일의 끝을 넘습니다 (바이트 4)"},
      {kv::common::kLangEnglish, replace, narrow, "The table operation could not be completed.",
       "Data width error: KNAME"},
      {1, replace, narrow, "데이터베이스 작업을 마치지 못했습니다.", "데이터 폭 오류: KNAME 필드에 들어가지 않는 값입니다"},
  };
  for (const Case& c : cases) {
    kv::common::NOW_LANG = c.lang;
    std::string shown;
    Script({Look([&](w::HWND d) { shown = Text(d, 101); }), Press(102)});
    c.fail();
    EXPECT_TRUE(Done()) << c.reason;
    EXPECT_EQ(kv::sys::Cp949ToUtf8(shown), c.head + "\r\n" + c.file + "\r\n" + c.reason);
    auto boxes = w::script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.reason;
    EXPECT_NE(boxes[0].text.find(": " + c.file), std::string::npos) << boxes[0].text;
  }
}

// A damaged index met by a table operation: the box names the index file and what was found wrong with it
// in the interface's language, and the Details keep the engine's line with that finding (the file is in
// the box). The fixture is a fresh index of a three-record table with one page offset made to point past
// the end of the file: in a CDX the root of its one tag (the first four bytes of the tag's header, the
// page after the file's header), in an NTX the root in the file's header (bytes 4 to 7).
TEST_F(SmallDialogs, TheDatabaseErrorBoxSaysWhatIsWrongWithADamagedIndex) {
  kvdata::TempDir dir;
  const std::string table = dir / "NAMES.DBF";
  struct Case {
    std::string bag;
    std::size_t rootAt;
    uint32_t badRoot;
    std::string finding, korean;
  } cases[] = {
      {dir / "ORD.CDX", 1024, 65536, "node pointer out of range (byte 65536)",
       "노드 위치가 파일의 범위를 벗어났습니다 (바이트 65536)"},
      {dir / "ORD.NTX", 4, 16384, "page pointer out of range (byte 16384)",
       "페이지 위치가 파일의 범위를 벗어났습니다 (바이트 16384)"},
  };
  auto& areas = kv::xbase::WorkAreas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bag);
    kvdata::WriteAll(table, kvdata::DbfBytes({{"KNAME", 'C', 3}}, 3));
    areas.Use(table, "NAMES", true, false, false, "DBFCDX");
    kv::xbase::TIndexCreate spec;
    spec.bag = c.bag;
    spec.key = "KNAME";
    kv::xbase::OrdCreate(*areas.Current(), spec);
    areas.CloseAll();
    std::string bytes = kvdata::ReadAll(c.bag);
    ASSERT_LT(c.rootAt + 4, bytes.size());
    uint32_t root = 0;
    std::memcpy(&root, bytes.data() + c.rootAt, 4);
    ASSERT_TRUE(root > 0 && root < bytes.size()) << "the root page lies in the file: " << root;
    std::memcpy(bytes.data() + c.rootAt, &c.badRoot, 4);  // little-endian, as the files are
    kvdata::WriteAll(c.bag, bytes);
    ASSERT_TRUE(ops::Reopen(areas, "NAMES", table, true, "DBFCDX", c.bag).Ok());
    const ops::TOpResult r = ops::Filter(*areas.Current(), "KNAME = \"B\"");
    areas.CloseAll();
    ASSERT_TRUE(r.error.has_value());
    for (int lang : {kv::common::kLangEnglish, 1}) {
      kv::common::NOW_LANG = lang;
      const bool english = lang == kv::common::kLangEnglish;
      std::string shown;
      Script({Look([&](w::HWND d) { shown = Text(d, 101); }), Press(102)});
      DBFALERT(*r.error);
      EXPECT_TRUE(Done());
      EXPECT_EQ(kv::sys::Cp949ToUtf8(shown),
                english ? "The table operation could not be completed.\r\n" + c.bag +
                              "\r\nCorruption detected on auto-open index file: " + c.finding
                        : "데이터베이스 작업을 마치지 못했습니다.\r\n" + c.bag + "\r\n인덱스 파일이 깨졌습니다: " + c.korean);
      auto boxes = w::script::TakeMessageBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes[0].text),
                std::string(english ? "Error" : "오류") + " DBFIDX/1012  Corruption detected on auto-open index file: " + c.finding);
    }
  }
}

// A damaged memo or index met while the user works is said with the file and the damage in the
// interface's language (for an index, what was found wrong with it, which the runtime keeps apart from
// its description).
TEST_F(SmallDialogs, ADamagedFileMetAtWorkIsSaidInTheInterfacesLanguage) {
  kv::xbase::KvError memo(kv::xbase::EG_CORRUPTION, 32001, "Corruption detected: memo pointer past the end of the memo file (byte 1024)",
                          "read", "DBF");
  memo.fileName = "/data/M.FPT";
  kv::xbase::KvError index(kv::xbase::EG_CORRUPTION, 1012, "Corruption detected on auto-open index file",
                           "page pointer out of range (byte 16384)", "DBFIDX");
  index.fileName = "/data/T.NTX";
  struct Case {
    const kv::xbase::KvError& error;
    int lang;
    const char* want;
  } cases[] = {
      {memo, kv::common::kLangEnglish,
       "/data/M.FPT corrupted, cannot read.\r\nCorruption detected: memo pointer past the end of the memo file (byte 1024)"},
      {memo, 1, "/data/M.FPT 깨져서 읽을 수 없슴\r\n파일이 손상되었습니다: 메모 위치가 메모 파일의 끝을 넘습니다 (바이트 1024)"},
      {index, kv::common::kLangEnglish,
       "/data/T.NTX corrupted, cannot read.\r\nCorruption detected on auto-open index file: page pointer out of range (byte 16384)"},
      {index, 1, "/data/T.NTX 깨져서 읽을 수 없슴\r\n인덱스 파일이 깨졌습니다: 페이지 위치가 파일의 범위를 벗어났습니다 (바이트 16384)"},
  };
  for (const Case& c : cases) {
    kv::common::NOW_LANG = c.lang;
    DAMAGEALERT(c.error);
    auto boxes = w::script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes[0].text), c.want);
  }
}

TEST_F(SmallDialogs, AnErrorObjectIsReportedAndAMissingOneNamesTheDamagedIndex) {
  const kv::xbase::KvError made = CHKERROR(nullptr, "/data/T.CDX");
  EXPECT_EQ(made.description, "Corruption detected on auto-open index file");
  EXPECT_EQ(made.osCode, 1012);
  EXPECT_EQ(made.severity, 2);
  EXPECT_EQ(made.fileName, "/data/T.CDX");
  kv::xbase::KvError given(21, 1001, "Open error", "USE", "DBFNTX");
  EXPECT_EQ(CHKERROR(&given, "/x").description, "Open error");
  Script({Press(102)});
  DBFALERT(made);
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // Severity 2: "Error"; the runtime's subsystem "BASE"; no subcode: "/???".
  EXPECT_EQ(boxes[0].text, "Error BASE/???  Corruption detected on auto-open index file: /data/T.CDX");
}

TEST_F(SmallDialogs, TheOneLineQuestionAnswersTheTrimmedTextOrNothingAfterCancel) {
  struct Case {
    std::string preset;
    std::vector<Step> steps;
    std::string answer;
  } cases[] = {
      {"", {Type(102, "  Region 3  "), Press(1)}, "Region 3"},
      {"kept", {Press(1)}, "kept"},
      {"", {Type(102, "typed"), Press(2)}, ""},
      {"", {Type(102, "typed"), Key(w::VK_ESCAPE)}, ""},
      {"", {Type(102, "지역"), Key(w::VK_RETURN)}, kv::sys::Utf8ToCp949("지역")},
  };
  for (auto& c : cases) {
    std::string title, prompt;
    std::vector<Step> steps{Look([&](w::HWND d) {
      title = w::GetWindowText(d);
      prompt = Text(d, 101);
    })};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    Script(steps);
    EXPECT_EQ(GETMISC({}, {}, c.preset), c.answer);
    EXPECT_TRUE(Done());
    EXPECT_EQ(title, "Please Enter Information");
    EXPECT_EQ(prompt, "Enter a value below:");
  }
  Script({Look([&](w::HWND d) {
            EXPECT_EQ(w::GetWindowText(d), "Name");
            EXPECT_EQ(Text(d, 101), "Alias:");
          }),
          Press(1)});
  EXPECT_EQ(GETMISC("Name", "Alias:", "X"), "X");
}

TEST_F(SmallDialogs, BlankEntriesAndFileNamesAreRefusedInWords) {
  struct Case {
    bool file;
    std::string value;
    bool ok;
    std::string text, caption;
  } cases[] = {
      {false, "", false, "Entry may not be blank", "Confirm"},
      {false, "   ", false, "Entry may not be blank", "Confirm"},
      {false, "x", true, "", ""},
      {true, "", false, "Entry may not be blank", "Confirm"},
      {true, "/data/", false, "The Filename is blank", "Confirm"},
      {true, "/data/a.dbf", true, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.file ? BLANKFILE(c.value) : BLANKEDIT(c.value), c.ok) << c.value;
    auto boxes = w::script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), c.ok ? 0u : 1u) << c.value;
    if (!c.ok) {
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, c.caption);
    }
  }
  kv::common::NOW_LANG = kv::common::kLangKorean;
  EXPECT_FALSE(BLANKFILE("/data/"));
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kv::sys::Utf8ToCp949("파일명을 입력하십시오"));
  EXPECT_EQ(boxes[0].caption, kv::sys::Utf8ToCp949("파일명"));
  SHOWHELP();
  boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kv::sys::Utf8ToCp949("도움말 파일이 없습니다."));
}

TEST_F(SmallDialogs, TheSplashShowsItsPictureCentredAndClosesByItself) {
  w::RECT shownAt{};
  const std::uint32_t start = w::GetTickCount();
  Script({Look([&](w::HWND d) { w::GetWindowRect(d, shownAt); })});
  EXPECT_TRUE(MSGLOGO("Start_QX", 2));
  EXPECT_TRUE(Done());
  EXPECT_GE(w::GetTickCount() - start, 2000u) << "it stays two seconds";
  EXPECT_EQ(shownAt.Width(), 362) << "the picture and a pixel each way";
  EXPECT_EQ(shownAt.Height(), 202);
  EXPECT_EQ(shownAt.left, (1024 - 362) / 2);
  EXPECT_EQ(shownAt.top, (768 - 202) / 2);

  // A click on the picture closes it at once; a name that is neither file nor picture shows nothing.
  const std::uint32_t before = w::GetTickCount();
  Script({[](w::HWND d) {
    w::headless::ClickWindow(w::GetDlgItem(d, 101), {10, 10});
    return true;
  }});
  EXPECT_TRUE(MSGLOGO("Start_QX", 0));
  EXPECT_LT(w::GetTickCount() - before, 1000u);
  Script({});
  EXPECT_FALSE(MSGLOGO("NoSuchPicture", 2));
}

TEST_F(SmallDialogs, TheWaitBoxRunsItsActionOnceWhileItShowsTheText) {
  struct Case {
    std::string text, shown;
  } cases[] = {{"", "Wait please..."}, {"Sorting the table by AGE and WEIGHT, please wait", ""}};
  for (auto& c : cases) {
    const std::string want = c.shown.empty() ? c.text : c.shown;
    int runs = 0;
    std::string seen;
    int width = 0;
    MSGBRUN(
        [&](w::HWND d) {
          ++runs;
          seen = Text(d, 101);
          EXPECT_TRUE(w::IsWindowVisible(d));
          w::RECT r;
          w::GetWindowRect(d, r);
          width = r.Width();
        },
        c.text);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, want);
    // 65 pixels and the text's width in the box's font.
    w::HDC dc = w::GetDC(w::HWND{});
    kv::gdi::SIZE sz;
    auto f = kv::classes::TFont::New([] {
      kv::classes::TFont::Args a;
      a.cFaceName = "MS Sans Serif";
      a.nHeight = -12;
      return a;
    }());
    kv::gdi::SelectObject(dc, f->hFont);
    kv::gdi::GetTextExtentPoint32(dc, want, sz);
    w::ReleaseDC(w::HWND{}, dc);
    EXPECT_EQ(width, 65 + sz.cx);
  }
}

}  // namespace
