// The database error box's own text: the data runtime's reasons a user can meet, raised by the runtime
// itself, said with the file in the interface's language; Korean never shows the runtime's English reason.
#include "common/table_error_text.h"

#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "home.h"

namespace {

namespace x = kv::xbase;
using kv::common::NOW_LANG;

class TableErrorText : public kvtest::HomeTest {
 protected:
  void TearDown() override {
    x::WorkAreas().CloseAll();
    NOW_LANG = kv::common::kLangKorean;
    HomeTest::TearDown();
  }
  // The error fn raises (a failed test when it raises none).
  static x::KvError Raised(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const x::KvError& e) {
      return e;
    }
    ADD_FAILURE() << "no error raised";
    return x::KvError(0, 0, "", "");
  }
  // A table of one field open in the selected area.
  x::TWorkArea& Open(const std::string& name) {
    x::DbCreate(Path(name), {{"NAME", 'C', 10, 0}});
    x::WorkAreas().Use(Path(name), {}, true, false);
    return *x::WorkAreas().Current();
  }
};

// What the user does that the runtime refuses (a structure the table can not have, a table copied or
// appended onto itself, a file that is not there): the box names the file and says why in Korean, and in
// English with the runtime's own words; its details keep the runtime's line in both. Korean phrases as
// written for the box, CP949 from UTF-8 here.
TEST_F(TableErrorText, EachRefusalAUserMeetsIsSaidInTheInterfacesLanguage) {
  std::vector<x::TFieldSpec> tooLong, tooMany;
  for (int i = 0; i < 300; ++i) tooLong.push_back({"F" + std::to_string(i), 'C', 255, 0});
  for (int i = 0; i < 2047; ++i) tooMany.push_back({"F" + std::to_string(i), 'C', 1, 0});
  struct Case {
    const char* file;
    std::function<void(const std::string& path)> raise;
    const char* english;
    const char* korean;
  } cases[] = {
      {"NAMES.DBF", [](const std::string& p) { x::DbCreate(p, {{"1ST", 'C', 5, 0}}); }, "Bad field name: 1ST",
       "1ST: 필드 이름으로 쓸 수 없는 이름입니다"},
      {"TWICE.DBF", [](const std::string& p) { x::DbCreate(p, {{"A", 'C', 5, 0}, {"A", 'N', 5, 0}}); },
       "Duplicate field name: A", "A: 같은 이름의 필드가 이미 있습니다"},
      {"WIDE.DBF", [](const std::string& p) { x::DbCreate(p, {{"CODE", 'N', 300, 0}}); }, "Bad length for field CODE",
       "CODE 필드의 길이가 그 형에 맞지 않습니다"},
      {"DECS.DBF", [](const std::string& p) { x::DbCreate(p, {{"AMT", 'N', 5, 4}}); }, "Bad decimals for field AMT",
       "AMT 필드의 소수 자릿수가 길이에 맞지 않습니다"},
      {"TYPE.DBF", [](const std::string& p) { x::DbCreate(p, {{"ODD", 'Z', 5, 0}}); }, "Bad field type for field ODD",
       "ODD 필드의 형을 알 수 없습니다"},
      {"LONG.DBF", [&](const std::string& p) { x::DbCreate(p, tooLong); }, "Record longer than 65,535 bytes",
       "레코드 길이가 65,535바이트를 넘습니다"},
      {"MANY.DBF", [&](const std::string& p) { x::DbCreate(p, tooMany); }, "Too many fields", "필드가 너무 많습니다"},
      {"NONE.DBF", [](const std::string& p) { x::DbCreate(p, std::vector<x::TFieldSpec>{}); }, "A table needs at least one field",
       "테이블에는 필드가 하나 이상 있어야 합니다"},
      {"COPY.DBF", [&](const std::string& p) { x::DbCopyTo(Open("COPY.DBF"), p, {}, {}); },
       "A table cannot be copied onto itself", "테이블을 그 테이블 자신에 복사할 수 없습니다"},
      {"SELF.DBF", [&](const std::string& p) { x::DbAppendFrom(Open("SELF.DBF"), p, {}, {}); },
       "A table cannot be appended to itself", "테이블을 그 테이블 자신에 추가할 수 없습니다"},
      {"GONE.DBF", [](const std::string& p) { x::WorkAreas().Use(p, {}, true); }, "No such file or directory",
       "파일이나 폴더가 없습니다"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Path(c.file);
    const x::KvError e = Raised([&] { c.raise(path); });
    x::WorkAreas().CloseAll();
    EXPECT_EQ(e.fileName, path) << "the error names the file";
    NOW_LANG = kv::common::kLangEnglish;
    EXPECT_EQ(kv::common::TABLEERRORTEXT(e), "The table operation could not be completed.\r\n" + path + "\r\n" + c.english);
    NOW_LANG = kv::common::kLangKorean;
    EXPECT_EQ(kv::sys::Cp949ToUtf8(kv::common::TABLEERRORTEXT(e)),
              std::string("데이터베이스 작업을 마치지 못했습니다.\r\n") + path + "\r\n" + c.korean);
    // The details keep the engine's line: its reason as it gave it, in Korean too.
    EXPECT_EQ(kv::sys::Cp949ToUtf8(kv::common::MSGERRORTEXT(e.severity, e.osCode, e.subSystem, e.subCode, e.description,
                                                            e.fileName)),
              std::string(e.severity > 1 ? "오류 " : e.osCode == 0 ? "주의 " : "(DOS 오류 " + std::to_string(e.osCode) + ") ") +
                  e.subSystem + "/" + std::to_string(e.subCode) + "  " + c.english + ": " + path);
  }
}

// Reasons a user meets that a test can not easily bring about (a full disk, another user's index update, a
// key the program can not evaluate) are said in Korean as well; one the book does not know stays as it is.
TEST_F(TableErrorText, ReasonsOfTheSystemAndTheIndexesAreSaidInKorean) {
  const std::pair<const char*, const char*> cases[] = {
      {"No space left on device", "디스크에 남은 공간이 없습니다"},
      {"Permission denied", "접근 권한이 없습니다"},
      {"Read-only file system", "읽기 전용 파일 시스템입니다"},
      {"Too many open files", "열린 파일이 너무 많습니다"},
      {"Input/output error", "입출력 오류입니다"},
      {"Is a directory", "파일이 아니라 폴더입니다"},
      {"Index file is being updated by another user", "다른 사용자가 인덱스 파일을 고치고 있습니다"},
      {"Invalid key type (a key must be character, numeric, date or logical)",
       "인덱스 키의 형이 잘못되었습니다 (문자, 숫자, 날짜, 논리형이어야 합니다)"},
      {"Invalid key length 300", "인덱스 키의 길이(300)가 잘못되었습니다"},
      {"A DBT memo cannot hold the byte 0x1A (Ctrl-Z)", "DBT 메모에는 0x1A(Ctrl-Z) 바이트를 넣을 수 없습니다"},
      {"Alias already in use: SALES", "이미 쓰이고 있는 별칭입니다: SALES"},
      // A damaged index's whole reason: the finding in Korean with its byte, or the byte alone for a
      // finding the book does not know.
      {"Corruption detected on auto-open index file: record number 12 beyond the table (byte 0)",
       "인덱스 파일이 깨졌습니다: 12번 레코드가 테이블에 없습니다 (바이트 0)"},
      {"Corruption detected on auto-open index file: key length does not fit the key type of tag NAME (byte 0)",
       "인덱스 파일이 깨졌습니다: NAME 태그의 키 길이가 키의 형에 맞지 않습니다 (바이트 0)"},
      {"Corruption detected on auto-open index file: something else (byte 7)", "인덱스 파일이 깨졌습니다 (바이트 7)"},
      {"Something the book does not know", "Something the book does not know"},
  };
  for (const auto& [english, korean] : cases) {
    NOW_LANG = kv::common::kLangKorean;
    EXPECT_EQ(kv::sys::Cp949ToUtf8(kv::common::TABLEREASON(english)), korean);
    NOW_LANG = kv::common::kLangEnglish;
    EXPECT_EQ(kv::common::TABLEREASON(english), english);
  }
}

}  // namespace
