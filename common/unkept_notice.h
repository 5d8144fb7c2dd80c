// What an import or a paste tells of the characters it brought into a table that the table's code page
// (CP949) has no code for: each was stored as "?", and the closing message says how many.
#pragma once

#include <cstdint>
#include <string>

namespace kv::common {

// One line in the interface's language; "" when there were none.
std::string UnkeptNotice(int64_t nChars);

}  // namespace kv::common
