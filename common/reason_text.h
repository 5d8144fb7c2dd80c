// Reasons in the interface's language. The layers below the interface (readers, the expression runtime)
// say why something failed in English, for the test faces and the logs; a box on a Korean screen shows the
// same reason as a Korean sentence. A book holds the reasons a layer gives and their Korean forms.
#pragma once

#include <initializer_list>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace kv::common {

class TReasonBook {
 public:
  // {English, Korean}: the English is a pattern over the whole reason; in the Korean, {1}, {2}... stand for
  // the pieces the pattern takes (a number, a name), {R1}... for a piece that is itself a reason of the book
  // (put in Korean in its turn). Both UTF-8.
  TReasonBook(std::initializer_list<std::pair<const char*, const char*>> aReasons);

  // cReason as the interface's language says it: unchanged in English; in Korean the book's Korean sentence
  // in CP949, or cReason as it is when the book does not know it.
  std::string Say(const std::string& cReason) const;
  // The Korean form whatever the language.
  std::string Korean(const std::string& cReason) const;

 private:
  struct TReason {
    std::regex english;
    const char* korean;
  };
  std::vector<TReason> reasons_;
};

}  // namespace kv::common
