// The notice of characters CP949 could not keep.
#include "common/unkept_notice.h"

#include "common/lang.h"

namespace kv::common {

std::string UnkeptNotice(int64_t nChars) {
  // Zero or a negative count gives the empty string.
  if (nChars <= 0) return {};
  const std::string n = std::to_string(nChars);
  // The English text agrees in number: 1 gives "1 character is ... hold it", 3 gives "3 characters
  // are ... hold them".
  return SETLANG("테이블의 코드 페이지(CP949)에 없는 문자 " + n + "개는 테이블에 담을 수 없어 \"?\"로 저장했습니다.",
                 n + (nChars == 1 ? " character is" : " characters are") +
                     " not in the table's code page (CP949), which cannot hold " + (nChars == 1 ? "it" : "them") +
                     ": stored as \"?\".");
}

}  // namespace kv::common
