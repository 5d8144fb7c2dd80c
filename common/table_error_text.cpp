// The database error box's own text (see table_error_text.h).
#include "common/table_error_text.h"

#include <regex>

#include "common/globals.h"
#include "common/lang.h"
#include "common/reason_text.h"
#include "platform/xbase/index_key.h"

namespace kv::common {

namespace {

// The data runtime's reasons (the whole description) that reach the user, and their Korean.
const TReasonBook& TableReasons() {
  // Built on first use and shared afterwards. Patterns must match the whole description, so "Data
  // type error: AMOUNT" hits only the first entry, with {1} = "AMOUNT". Several English reasons
  // deliberately share one Korean sentence, such as the two exclusive-use forms and the busy or
  // in-use system errors.
  static const TReasonBook book = {
      {R"(Data type error: (.+))", "데이터 형 오류: {1} 필드의 형에 맞지 않는 값입니다"},
      {R"(Data type error)", "데이터 형 오류: 필드의 형에 맞지 않는 값입니다"},
      {R"(Data width error: (.+))", "데이터 폭 오류: {1} 필드에 들어가지 않는 값입니다"},
      {R"(Data width error)", "데이터 폭 오류: 필드에 들어가지 않는 값입니다"},
      {R"(Table is read-only)", "읽기 전용 테이블입니다"},
      {R"(Lock required)", "레코드 잠금이 필요합니다"},
      {R"(Append lock failed)", "레코드를 추가할 잠금을 얻지 못했습니다"},
      {R"(Work area not in use)", "사용 중인 작업 영역이 아닙니다"},
      {R"(No table in use)", "사용 중인 테이블이 없습니다"},
      {R"(Table is full)", "테이블이 가득 찼습니다"},
      {R"(Exclusive use required)", "테이블을 단독으로 열어야 합니다"},
      {R"(Exclusive use of the table is required)", "테이블을 단독으로 열어야 합니다"},
      {R"(File is in use by another)", "다른 사용자가 쓰고 있는 파일입니다"},
      {R"(Could not write memo file)", "메모 파일을 쓸 수 없습니다"},
      {R"(Could not read memo file)", "메모 파일을 읽을 수 없습니다"},
      {R"(Record number out of range)", "레코드 번호가 범위를 벗어났습니다"},
      {R"(Open error)", "열기 오류"},
      {R"(Create error)", "만들기 오류"},
      {R"(Corruption detected)", "파일이 손상되었습니다"},
      {R"(Corruption detected on auto-open index file)", "인덱스 파일이 깨졌습니다"},
      {R"(A table cannot be copied onto itself)", "테이블을 그 테이블 자신에 복사할 수 없습니다"},
      {R"(A table cannot be appended to itself)", "테이블을 그 테이블 자신에 추가할 수 없습니다"},
      {R"(A table cannot be sorted onto itself)", "테이블을 그 테이블 자신에 정렬해 넣을 수 없습니다"},
      {R"(A memo field cannot be a sort key)", "메모 필드로는 정렬할 수 없습니다"},
      {R"(SORT needs at least one key field)", "정렬할 키 필드가 하나 이상 있어야 합니다"},
      {R"(A table needs at least one field)", "테이블에는 필드가 하나 이상 있어야 합니다"},
      {R"(Too many fields)", "필드가 너무 많습니다"},
      {R"(Bad field name: (.+))", "{1}: 필드 이름으로 쓸 수 없는 이름입니다"},
      {R"(Duplicate field name: (.+))", "{1}: 같은 이름의 필드가 이미 있습니다"},
      {R"(Bad length for field (.+))", "{1} 필드의 길이가 그 형에 맞지 않습니다"},
      {R"(Bad decimals for field (.+))", "{1} 필드의 소수 자릿수가 길이에 맞지 않습니다"},
      {R"(Bad field type for field (.+))", "{1} 필드의 형을 알 수 없습니다"},
      {R"(Record longer than 65,535 bytes)", "레코드 길이가 65,535바이트를 넘습니다"},
      {R"(No such record: (\d+))", "{1}번 레코드가 없습니다"},
      {R"(Could not lock the new file)", "새 파일을 잠그지 못했습니다"},
      {R"(No free work area)", "빈 작업 영역이 없습니다"},
      {R"(Alias already in use: (.+))", "이미 쓰이고 있는 별칭입니다: {1}"},
      {R"(Invalid alias: (.+))", "별칭으로 쓸 수 없는 이름입니다: {1}"},
      {R"(A DBT memo cannot hold the byte 0x1A \(Ctrl-Z\))", "DBT 메모에는 0x1A(Ctrl-Z) 바이트를 넣을 수 없습니다"},
      {R"(Index file is read-only)", "읽기 전용 인덱스 파일입니다"},
      {R"(Index file is being updated by another user)", "다른 사용자가 인덱스 파일을 고치고 있습니다"},
      {R"(Index file is open in the other format)", "인덱스 파일이 다른 형식으로 열려 있습니다"},
      {R"(Invalid key type \(a key must be character, numeric, date or logical\))",
       "인덱스 키의 형이 잘못되었습니다 (문자, 숫자, 날짜, 논리형이어야 합니다)"},
      {R"(FOR condition is not logical)", "FOR 조건이 논리식이 아닙니다"},
      {R"(Invalid index expression length)", "인덱스 표현식의 길이가 잘못되었습니다"},
      {R"(Invalid key length (\d+))", "인덱스 키의 길이({1})가 잘못되었습니다"},
      {R"(Key and FOR expressions too long for a CDX tag)", "키 표현식과 FOR 조건이 CDX 태그에 넣기에 너무 깁니다"},
      {R"(A tag of the index has a key this program cannot evaluate)", "인덱스에 이 프로그램이 계산할 수 없는 키의 태그가 있습니다"},
      {R"(No controlling order)", "지정된 인덱스 순서가 없습니다"},
      // The operating system's reasons, as the runtime passes them on (the C library's English words).
      {R"(No such file or directory)", "파일이나 폴더가 없습니다"},
      {R"(Permission denied)", "접근 권한이 없습니다"},
      {R"(Operation not permitted)", "허용되지 않은 작업입니다"},
      {R"(Read-only file system)", "읽기 전용 파일 시스템입니다"},
      {R"(No space left on device)", "디스크에 남은 공간이 없습니다"},
      {R"(Disk quota exceeded)", "디스크 할당량을 넘었습니다"},
      {R"(File too large)", "파일이 너무 큽니다"},
      {R"(Too many open files)", "열린 파일이 너무 많습니다"},
      {R"(Too many open files in system)", "시스템에 열린 파일이 너무 많습니다"},
      {R"(Is a directory)", "파일이 아니라 폴더입니다"},
      {R"(Not a directory)", "경로 중간에 폴더가 아닌 것이 있습니다"},
      {R"(File name too long)", "파일 이름이 너무 깁니다"},
      {R"(Input/output error)", "입출력 오류입니다"},
      {R"(Resource temporarily unavailable)", "다른 사용자가 쓰고 있는 파일입니다"},
      {R"(Device or resource busy)", "다른 사용자가 쓰고 있는 파일입니다"},
      {R"(Stale file handle)", "네트워크의 파일이 더 이상 그 자리에 없습니다"},
  };
  // Every call returns the same instance, so the patterns are compiled only once.
  return book;
}

// What the runtime found wrong in a damaged table or memo file (the detail of "Corruption detected: ...
// (byte n)"), and its Korean.
const TReasonBook& DamageDetails() {
  // These patterns are matched only against the captured detail, not the whole description, and
  // only by TABLEREASON's damage branch.
  static const TReasonBook book = {
      {R"(record count beyond the end of the file)", "레코드 수가 파일의 끝을 넘습니다"},
      {R"(record past the end of the file)", "레코드가 파일의 끝에서 잘렸습니다"},
      {R"(file ends inside a block of (\d+) bytes)", "{1}바이트 블록의 중간에서 파일이 끝납니다"},
      {R"(file is shorter than a table header)", "파일이 테이블 헤더보다 짧습니다"},
      {R"(header length beyond the end of the file)", "헤더 길이가 파일의 끝을 넘습니다"},
      {R"(header length too small)", "헤더 길이가 너무 작습니다"},
      {R"(header not fully read)", "헤더를 끝까지 읽지 못했습니다"},
      {R"(unknown table version byte)", "알 수 없는 테이블 버전 바이트입니다"},
      {R"(record length too small)", "레코드 길이가 너무 작습니다"},
      {R"(field descriptor runs past the header)", "필드 설명이 헤더를 넘습니다"},
      {R"(field with an empty name)", "이름이 없는 필드가 있습니다"},
      {R"(unknown field type)", "알 수 없는 필드 형입니다"},
      {R"(field of length 0)", "길이가 0인 필드가 있습니다"},
      {R"(field (.+) has a length its type does not allow)", "{1} 필드의 길이가 그 형에 맞지 않습니다"},
      {R"(fields are longer than the record length)", "필드 길이의 합이 레코드 길이를 넘습니다"},
      {R"(field list has no terminator)", "필드 목록에 끝 표시가 없습니다"},
      {R"(table without fields)", "필드가 없는 테이블입니다"},
      {R"(record length does not equal the sum of the field lengths)", "레코드 길이가 필드 길이의 합과 다릅니다"},
      {R"(_NullFlags too short for its fields)", "_NullFlags 필드가 필드 수보다 짧습니다"},
      {R"(bad memo block size)", "메모 블록 크기가 잘못되었습니다"},
      {R"(memo file full: no block pointer past its end)", "메모 파일이 가득 찼습니다"},
      {R"(memo file shorter than its header)", "메모 파일이 헤더보다 짧습니다"},
      {R"(memo length past the end of the memo file)", "메모 길이가 메모 파일의 끝을 넘습니다"},
      {R"(memo pointer outside the memo file)", "메모 위치가 메모 파일 밖에 있습니다"},
      {R"(memo pointer past the end of the memo file)", "메모 위치가 메모 파일의 끝을 넘습니다"},
      {R"(memo without an end marker)", "메모에 끝 표시가 없습니다"},
      {R"(next free memo block past the end of the memo file)", "다음 빈 메모 블록이 메모 파일의 끝을 넘습니다"},
      {R"(the memo file (.+) belongs to another table)", "메모 파일 {1}은(는) 다른 테이블의 것입니다"},
  };
  return book;
}

// What the runtime found wrong in a damaged index file (the finding it keeps beside "Corruption detected on
// auto-open index file"), and its Korean.
const TReasonBook& IndexDamageDetails() {
  // These patterns are matched only against the finding captured after the index-corruption text.
  static const TReasonBook book = {
      {R"(file shorter than its header)", "파일이 헤더보다 짧습니다"},
      {R"(not a compound compact index)", "복합 인덱스(CDX) 파일이 아닙니다"},
      {R"(neither an NTX nor a CDX index)", "NTX 인덱스도 CDX 인덱스도 아닙니다"},
      {R"(bad NTX signature)", "NTX 인덱스의 표시가 잘못되었습니다"},
      {R"(bad tag directory key length)", "태그 목록의 키 길이가 잘못되었습니다"},
      {R"(unsupported page length)", "지원하지 않는 페이지 길이입니다"},
      {R"(bad key length)", "키 길이가 잘못되었습니다"},
      {R"(no key expression)", "키 표현식이 없습니다"},
      {R"(expression outside the pool)", "표현식이 표현식 영역 밖에 있습니다"},
      {R"(key size disagrees with the item size)", "키 크기가 항목 크기와 맞지 않습니다"},
      {R"(page capacity does not fit a page)", "페이지에 들어갈 항목 수가 페이지 크기에 맞지 않습니다"},
      {R"(key decimals beyond the key size)", "키의 소수 자릿수가 키 크기를 넘습니다"},
      {R"(key length does not fit the key type of tag (.+))", "{1} 태그의 키 길이가 키의 형에 맞지 않습니다"},
      {R"(tag directory too long)", "태그 목록이 너무 깁니다"},
      {R"(tag header pointer out of range)", "태그 헤더 위치가 파일의 범위를 벗어났습니다"},
      {R"(tag header beyond the end of the file)", "태그 헤더가 파일의 끝을 넘습니다"},
      {R"(tag header listed twice)", "같은 태그 헤더가 두 번 들어 있습니다"},
      {R"(node pointer out of range)", "노드 위치가 파일의 범위를 벗어났습니다"},
      {R"(page pointer out of range)", "페이지 위치가 파일의 범위를 벗어났습니다"},
      {R"(page beyond the end of the file)", "페이지가 파일의 끝을 넘습니다"},
      {R"(index tree too deep)", "인덱스 트리가 너무 깊습니다"},
      {R"(node reached twice \(a cycle\))", "같은 노드에 두 번 이릅니다 (순환)"},
      {R"(page reached twice \(a cycle\))", "같은 페이지에 두 번 이릅니다 (순환)"},
      {R"(page loop: a page pointer leads back to a header)", "페이지 순환: 페이지 위치가 헤더로 되돌아갑니다"},
      {R"(page loop: the order's root is a header)", "페이지 순환: 순서의 루트가 헤더입니다"},
      {R"(page loop: a page points back to one above it)", "페이지 순환: 페이지가 그 위의 페이지를 가리킵니다"},
      {R"(the chain of leaves runs in a loop)", "잎 페이지의 연결이 순환합니다"},
      {R"(the chain of leaves reaches an interior node)", "잎 페이지의 연결이 내부 노드에 이릅니다"},
      {R"(empty interior node)", "키가 없는 내부 노드가 있습니다"},
      {R"(more keys than a node holds)", "노드에 들어갈 수 있는 것보다 키가 많습니다"},
      {R"(more keys than a leaf holds)", "잎 페이지에 들어갈 수 있는 것보다 키가 많습니다"},
      {R"(more keys than a page holds)", "페이지에 들어갈 수 있는 것보다 키가 많습니다"},
      {R"(bad leaf bit widths)", "잎 페이지의 비트 폭이 잘못되었습니다"},
      {R"(key longer than the tag's key length)", "키가 태그의 키 길이보다 깁니다"},
      {R"(key bytes overlap the entry array)", "키 바이트가 항목 배열과 겹칩니다"},
      {R"(item offset outside the page)", "항목 위치가 페이지 밖에 있습니다"},
      {R"(a page's entries do not fit it)", "페이지의 항목이 페이지에 다 들어가지 않습니다"},
      {R"(the free list names a page in use)", "빈 페이지 목록에 쓰이고 있는 페이지가 있습니다"},
      {R"(record number (\d+) beyond the table)", "{1}번 레코드가 테이블에 없습니다"},
      {R"(keys of records beyond the end of the table)", "테이블에 없는 레코드의 키가 있습니다"},
      {R"(key count differs from the table's records)", "키의 수가 테이블의 레코드 수와 다릅니다"},
      {R"(the index was being changed when its writer stopped)", "인덱스를 고치던 프로그램이 도중에 멈췄습니다"},
      {R"(the index was made while other users had its table open)",
       "다른 사용자가 테이블을 열고 있는 동안 만들어진 인덱스입니다"},
  };
  return book;
}

// The Korean of a finding "what (byte n)": the book's sentence and the byte; empty when the book does not
// know it (the Details line gives the runtime's own words).
std::string SayFinding(const TReasonBook& book, const std::string& what, const std::string& byte) {
  // Korean() returns its input when no pattern matches, so equality with `what` is the "unknown"
  // test. For "record past the end of the file" with byte "512", the result is the book's sentence
  // followed by " (바이트 512)".
  const std::string korean = book.Korean(what);
  if (korean == what) return {};
  return korean + " (" + CP949TEXT("바이트 ") + byte + ")";
}

// The runtime keeps a damaged index's finding in the operation field; other errors use that field
// for the operation name.
bool IsIndexFinding(const kv::xbase::KvError& e) {
  return e.description == kv::xbase::kIndexCorruptText && !e.operation.empty();
}

}  // namespace

std::string TABLEREASON(const std::string& cDescription) {
  // In English the description is already final, so none of the pattern work below is done.
  if (NOW_LANG == kLangEnglish) return cDescription;
  // For "Corruption detected: record count beyond the end of the file (byte 4)", m[1] is the
  // detail text and m[2] is "4".
  static const std::regex damage(R"(Corruption detected: (.+) \(byte (\d+)\))");
  static const std::regex indexDamage(std::string(kv::xbase::kIndexCorruptText) + R"(: (.+) \(byte (\d+)\))");
  std::smatch m;
  if (std::regex_match(cDescription, m, damage)) {
    // A detail the book does not know stays out: the Details line gives the runtime's own words.
    const std::string finding = SayFinding(DamageDetails(), m[1].str(), m[2].str());
    // An unknown detail still yields the generic damaged-file sentence with its byte, so the
    // Korean text keeps the position.
    if (finding.empty()) return CP949TEXT("파일이 손상되었습니다") + " (" + CP949TEXT("바이트 ") + m[2].str() + ")";
    return CP949TEXT("파일이 손상되었습니다") + ": " + finding;
  }
  // This matches ENGINEREASON's joined form, but only when the finding ends with " (byte n)". A
  // finding without a byte falls through to the whole-reason lookup and is returned as it is.
  if (std::regex_match(cDescription, m, indexDamage)) {
    const std::string finding = SayFinding(IndexDamageDetails(), m[1].str(), m[2].str());
    // The language is not English at this point, so Say gives the book's Korean sentence for the
    // index-corruption text.
    const std::string head = TableReasons().Say(kv::xbase::kIndexCorruptText);
    // As with table damage, an unknown finding keeps only its byte after the generic Korean head.
    return finding.empty() ? head + " (" + CP949TEXT("바이트 ") + m[2].str() + ")" : head + ": " + finding;
  }
  // All other reasons go through a whole-text lookup; an unknown one is returned as the runtime
  // gave it.
  return TableReasons().Say(cDescription);
}

std::string ENGINEREASON(const kv::xbase::KvError& oError) {
  // The index finding is joined with ": " so TABLEREASON's index pattern can split it again.
  if (IsIndexFinding(oError)) return oError.description + ": " + oError.operation;
  return oError.description;
}

std::string DETAILSUBJECT(const kv::xbase::KvError& oError) {
  // For a damaged index the finding ends the details line; the file is already named in the box's
  // own text.
  if (IsIndexFinding(oError)) return oError.operation;
  // An error without a file name falls back to the operation, which may itself be empty.
  return oError.fileName.empty() ? oError.operation : oError.fileName;
}

std::string TABLEERRORTEXT(const kv::xbase::KvError& oError) {
  // The heading always comes first and is already CP949 through SETLANG.
  std::string s = SETLANG("데이터베이스 작업을 마치지 못했습니다.", "The table operation could not be completed.");
  // Lines are joined with CR LF as the box expects. An empty file name or an empty description
  // adds no line.
  if (!oError.fileName.empty()) s += "\r\n" + oError.fileName;
  // The reason first goes through ENGINEREASON so a damaged index's finding is included, then
  // through TABLEREASON for the interface's language.
  if (!oError.description.empty()) s += "\r\n" + TABLEREASON(ENGINEREASON(oError));
  return s;
}

std::string MSGERRORTEXT(int severity, int osCode, std::string_view subSystem, int subCode,
                         std::string_view description, std::string_view fileOrOperation) {
  // The Korean interface says the kind in Korean; the rest is the engine's line as it gave it, the reason in
  // its own words (the box's text says it in the interface's language).
  std::string s = severity > 1   ? SETLANG("오류 ", "Error ")
                  : osCode == 0  ? SETLANG("주의 ", "Attention ")
                                 : SETLANG("(DOS 오류 ", "(DOS Error ") + std::to_string(osCode) + ") ";
  s += subSystem.empty() ? std::string("???") : std::string(subSystem);
  s += subCode ? "/" + std::to_string(subCode) : std::string("/???");
  // The description is left untranslated here; the box's own text carries the interface-language
  // reason.
  s += "  " + std::string(description);
  // ": " is added only when a file name or operation was given, so the line never ends in a bare
  // colon.
  if (!fileOrOperation.empty()) s += ": " + std::string(fileOrOperation);
  return s;
}

}  // namespace kv::common
