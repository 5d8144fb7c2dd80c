// Import reasons in the interface's language (see import_reason.h).
#include "data/transfer/import_reason.h"

#include "common/reason_text.h"

namespace kv::data {

namespace {

// The reasons as the readers word them (the whole text), and their Korean.
const kv::common::TReasonBook& Reasons() {
  // The import's reasons and their Korean are built once, on the first call, and shared by every
  // later call. Each pattern must match a reader's English text whole, with its brackets escaped,
  // so "the workbook is damaged (no end-of-file record)" finds only its own entry and not the
  // plain "the workbook is damaged". In a template, {1}, {2} and {3} take the pattern's groups in
  // order. Where a second group holds a reason that a server message wraps, the template marks it
  // {R2} instead of {2}. If a reader changes its wording by a single character, the reason is no
  // longer found.
  static const kv::common::TReasonBook book = {
      // The text import.
      {R"(cannot open (.+))", "{1} 파일을 열 수 없습니다"},
      {R"(the file is empty)", "파일이 비어 있습니다"},
      {R"(line (\d+) is longer than a line korvex imports, memos included \((\d+) bytes\))",
       "{1}번째 줄이 가져올 수 있는 줄의 길이(메모 포함 {2} 바이트)보다 깁니다"},
      {R"(line (\d+) holds a NUL byte \(a text file has none\))",
       "{1}번째 줄에 NUL 문자가 있습니다 (텍스트 파일에는 없는 문자입니다)"},
      {R"(the file could not be read to its end)", "파일을 끝까지 읽을 수 없습니다"},
      {R"(the first line is empty)", "첫째 줄이 비어 있습니다"},
      {R"(the first line has (\d+) cells, more fields than a table holds \((\d+)\))",
       "첫째 줄의 칸이 {1}개로, 테이블이 가질 수 있는 필드 수({2})보다 많습니다"},
      {R"(column (\d+) holds a cell of (\d+) characters, longer than a character field \((\d+)\))",
       "{1}번째 열에 {2}자인 값이 있어 문자 필드의 길이({3})를 넘습니다"},
      {R"(cannot open the file again)", "파일을 다시 열 수 없습니다"},
      {R"(Data width error: (.+))", "데이터 폭 오류: {1}"},
      {R"(cannot create (.+))", "{1} 파일을 만들 수 없습니다"},
      {R"((.+) is read-only: it is not replaced)", "{1} 파일은 읽기 전용이므로 바꾸지 않습니다"},
      // The spreadsheet server around the workbook reader.
      {R"('(.+)' could not be opened: (.+))", "'{1}' 파일을 열 수 없습니다: {R2}"},
      {R"(no file name)", "파일 이름이 없습니다"},
      {R"(Cannot access '(.+)': (.+))", "'{1}' 파일을 만드는 중에 문제가 생겼습니다: {R2}"},
      {R"(The sheet '(.+)' could not be read: (.+))", "'{1}' 시트를 읽을 수 없습니다: {R2}"},
      {R"(The workbook '(.+)' could not be read: (.+))", "'{1}' Excel 파일을 읽을 수 없습니다: {R2}"},
      // The workbook reader.
      {R"(cannot open the file)", "파일을 열 수 없습니다"},
      {R"(cannot create the file)", "파일을 만들 수 없습니다"},
      {R"(cannot write the file)", "파일을 쓸 수 없습니다"},
      {R"(the file is not a workbook)", "Excel 파일이 아닙니다"},
      {R"(the workbook has no sheet)", "Excel 파일에 시트가 없습니다"},
      {R"(the workbook has no part (.+))", "Excel 파일에 {1} 부분이 없습니다"},
      {R"(the workbook's part (.+) cannot be read)", "Excel 파일의 {1} 부분을 읽을 수 없습니다"},
      {R"(the workbook's part (.+) inflates beyond what its size in the file allows \(a damaged or hostile file\))",
       "Excel 파일의 {1} 부분이 압축을 풀면 파일 속 크기로 보아 있을 수 없을 만큼 커집니다 (손상되었거나 악의적인 파일입니다)"},
      {R"(the workbook's part (.+) is damaged)", "Excel 파일의 {1} 부분이 손상되었습니다"},
      {R"(the workbook is damaged)", "Excel 파일이 손상되었습니다"},
      {R"(the workbook is damaged \(a record runs past the end of the file\))",
       "Excel 파일이 손상되었습니다 (레코드가 파일 끝을 넘습니다)"},
      {R"(the workbook is damaged \(a cell record is too short\))", "Excel 파일이 손상되었습니다 (셀 레코드가 너무 짧습니다)"},
      {R"(the workbook is damaged \(no end-of-file record\))", "Excel 파일이 손상되었습니다 (파일 끝 레코드가 없습니다)"},
      {R"(the workbook is damaged \(a cell lies past the last column of its sheet\))",
       "Excel 파일이 손상되었습니다 (셀이 시트의 마지막 열 너머에 있습니다)"},
      {R"(the workbook file can no longer be read)", "Excel 파일을 더 이상 읽을 수 없습니다"},
      {R"(the workbook changed while it was read)", "읽는 동안 Excel 파일이 바뀌었습니다"},
      {R"(a cell at ([A-Z]+\d+) holds more text than a cell can \((\d+) characters\))",
       "{1} 셀의 텍스트가 한 셀에 담을 수 있는 길이({2}자)보다 깁니다"},
      {R"(row (\d+) holds more than a row can)", "{1}행에 한 행이 담을 수 있는 것보다 많은 내용이 있습니다"},
      {R"(the cell at ([A-Z]+\d+) names a shared text by '(.*)', which is no number \(the workbook is damaged\))",
       "{1} 셀이 숫자가 아닌 '{2}'(으)로 공유 텍스트를 가리킵니다 (Excel 파일이 손상되었습니다)"},
      {R"(the cell at ([A-Z]+\d+) names a shared text the workbook does not hold \(the workbook is damaged\))",
       "{1} 셀이 Excel 파일에 없는 공유 텍스트를 가리킵니다 (Excel 파일이 손상되었습니다)"},
      {R"(the sheet has a value in column ([A-Z]+) \(row (\d+)\), more columns than a table has fields \((\d+)\))",
       "시트의 {1}열({2}행)에 값이 있어, 열이 테이블이 가질 수 있는 필드 수({3})보다 많습니다"},
      {R"(row (\d+) holds more text than the import takes in one row \((\d+) bytes\))",
       "{1}행의 텍스트가 가져오기가 한 행에서 받는 길이({2} 바이트)보다 깁니다"},
      {R"(the sheet could not be written)", "시트를 쓸 수 없습니다"},
      {R"(shared text (\d+) is longer than a cell can hold)", "공유 텍스트 {1}번이 한 셀에 담을 수 있는 길이보다 깁니다"},
  };
  // The same book is returned each time, so the patterns are compiled into the book only once.
  return book;
}

}  // namespace

// Choosing the interface's language and matching the detail against the patterns both happen in
// the book's Say. This function only hands it the import's reasons. The result therefore depends
// on the detail being the complete text that a reader put into cDetail.
std::string IMPORTREASON(const std::string& cDetail) { return Reasons().Say(cDetail); }

}  // namespace kv::data
