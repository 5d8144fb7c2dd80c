// The package of an .xlsx: a zip of XML parts, each inflated under a cap on its size (kMinPartCap and
// kMaxPartRatio of xl_book.h, so that a zip bomb is refused as it inflates), and a callback-driven parse of a
// part; the pieces the workbook reader (xl_xlsx.cpp), the sheet walk and the chart reader read parts with.
#pragma once

#include <functional>
#include <string>

typedef struct zip zip_t;

namespace kv::ole::xl {

namespace detail {
// One entry of an open zip, whole; false when missing, unreadable or inflating beyond the cap on a part
// (kMinPartCap, kMaxPartRatio of xl_book.h); ReadEntryCapped says why.
bool ReadEntry(zip_t* z, const std::string& name, std::string& out);
bool ReadEntryCapped(zip_t* z, const std::string& name, std::string& out, std::string& why);
// The entry's inflated bytes in pieces to `take` (false stops), under the same cap.
bool StreamEntry(zip_t* z, const std::string& name, const std::function<bool(const char*, size_t)>& take,
                 std::string& why);
// A small callback-driven parse: start(name, attrs), end(name), text(chars); names without their prefix.
struct TXml {
  std::function<void(const std::string&, const char**)> start;
  std::function<void(const std::string&)> end;
  std::function<void(const char*, int)> text;
};
std::string Local(const char* n);
bool Parse(const std::string& doc, TXml& h);
// An entry parsed as it inflates, never whole in memory; `stop` (checked after each piece) ends it early.
bool ParseEntry(zip_t* z, const std::string& name, TXml& h, std::string& why, const std::function<bool()>& stop = {});
const char* Attr(const char** a, const char* name);
}  // namespace detail

}  // namespace kv::ole::xl
