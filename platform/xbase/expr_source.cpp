// The one-table expression context.
#include "platform/xbase/expr_source.h"

#include <cctype>

namespace kv::xbase {

TRecordSource* TSingleAreaContext::AreaByAlias(std::string_view alias) {
  // Both sides are upper-cased byte by byte, so "cust" finds an area opened as "CUST"; the lengths
  // must match first.
  if (alias.size() != alias_.size()) return nullptr;
  for (size_t i = 0; i < alias.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(alias[i])) != std::toupper(static_cast<unsigned char>(alias_[i])))
      return nullptr;
  return area_;
}

}  // namespace kv::xbase
