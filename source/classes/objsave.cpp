// The object-save record, written and read.
#include "source/classes/objsave.h"

namespace kv::classes {

namespace {
// Appends n as two bytes, low byte first, so 300 becomes 0x2C then 0x01; a length above 65535
// appends nothing and gives false, which makes every caller give up the whole record.
bool PutLen(std::string& out, size_t n) {
  if (n > 0xFFFF) return false;
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>((n >> 8) & 0xFF);
  return true;
}
// The comma expression appends the text only after its length went in, so a text too long to
// measure leaves `out` untouched and answers false.
bool PutText(std::string& out, std::string_view t) { return PutLen(out, t.size()) && (out += t, true); }

struct Reader {
  std::string_view s;
  size_t at = 0;
  // Reads the two-byte length at `at` and moves past it; fewer than two bytes left gives
  // std::nullopt with `at` unchanged.
  std::optional<size_t> Len() {
    if (at + 2 > s.size()) return std::nullopt;
    size_t n = static_cast<unsigned char>(s[at]) | (static_cast<size_t>(static_cast<unsigned char>(s[at + 1])) << 8);
    at += 2;
    return n;
  }
  // A length that reaches past the end of the record gives std::nullopt; `at` has then already
  // moved past the length bytes, so the reader is no longer usable.
  std::optional<std::string> Text() {
    auto n = Len();
    if (!n || at + *n > s.size()) return std::nullopt;
    std::string t(s.substr(at, *n));
    at += *n;
    return t;
  }
};
}  // namespace

// The body is built first because the record's outer length counts all of it, so a body over 65535
// bytes fails here even when each of its parts fits.
std::optional<std::string> OBJSAVE(const SavedObject& o) {
  std::string body;
  if (!PutText(body, o.cClassName) || !PutLen(body, o.aProperties.size())) return std::nullopt;
  for (const SavedProperty& p : o.aProperties) {
    if (!PutText(body, p.cName)) return std::nullopt;
    body += p.cType;
    if (!PutText(body, p.cValue)) return std::nullopt;
  }
  std::string rec = "O";
  if (!PutLen(rec, body.size())) return std::nullopt;
  return rec + body;
}

std::optional<SavedObject> OBJLOAD(std::string_view cRecord) {
  if (cRecord.empty() || cRecord[0] != 'O') return std::nullopt;
  Reader r{cRecord, 1};
  auto total = r.Len();
  // The outer length must reach exactly to the end of the text: a record cut short and one with
  // bytes after it are both rejected.
  if (!total || r.at + *total != cRecord.size()) return std::nullopt;
  SavedObject o;
  auto cls = r.Text();
  auto count = r.Len();
  if (!cls || !count) return std::nullopt;
  o.cClassName = *cls;
  for (size_t i = 0; i < *count; ++i) {
    SavedProperty p;
    auto name = r.Text();
    // The type letter is one raw byte after the name, so the record must still have a byte left
    // for it here.
    if (!name || r.at >= cRecord.size()) return std::nullopt;
    p.cName = *name;
    p.cType = cRecord[r.at++];
    auto value = r.Text();
    if (!value) return std::nullopt;
    p.cValue = *value;
    o.aProperties.push_back(std::move(p));
  }
  // Checks that the properties used up the whole body, so a count that is too small for the bytes
  // present is rejected.
  if (r.at != cRecord.size()) return std::nullopt;
  return o;
}

}  // namespace kv::classes
