// How a stored value leaves korvex as text (see text_out.h).
#include "platform/xbase/text_out.h"

#include <cstring>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"

namespace kv::xbase {

std::string NulsAsBlanks(std::string s) {
  // Only the padding: a NUL inside the text is the text's own.
  for (size_t i = s.size(); i > 0 && (s[i - 1] == '\0' || s[i - 1] == ' '); --i) s[i - 1] = ' ';
  return s;
}

std::string EveryNulAsBlank(std::string s, bool* inner) {
  // A text without a NUL comes back untouched; *inner is only ever set, never cleared.
  if (!std::memchr(s.data(), 0, s.size())) return s;
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == '\0' || s[end - 1] == ' ')) --end;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\0') continue;
    if (i < end && inner) *inner = true;
    s[i] = ' ';
  }
  return s;
}

bool IsBlankLogicalByte(uint8_t b) {
  switch (b) {
    case 'T': case 't': case 'Y': case 'y': case 'F': case 'f': case 'N': case 'n': return false;
    default: return true;
  }
}

bool FieldNoValue(TWorkArea& wa, int pos) {
  if (pos < 1 || pos > wa.FieldCount() || wa.Eof()) return false;
  const TFieldDesc& f = wa.FieldDescAt(pos);
  if (f.type != 'L') return wa.FieldBlank(pos);
  // With a null bit the NULL state decides; without one, the stored byte does.
  if (f.nullBit >= 0) return wa.FieldGet(pos).IsNil();
  return IsBlankLogicalByte(wa.RecordBuffer()[f.offset]);
}

std::string DateTextWithCentury(const Value& d) {
  RuntimeSettings& s = Settings();
  const bool century = s.century;
  // SET CENTURY is switched on only around DTOC and put back after it.
  s.century = true;
  std::string out = DTOC(d);
  s.century = century;
  return out;
}

double SheetSerialOf(double days) {
  if (days < 2) return 0;
  // Days 2 (1900-01-01) gives serial 1 and days 60 gives 59; from 61 on both agree.
  return days < 61 ? days - 1 : days;
}

double ModelSerialOf(double sheetSerial) {
  // Serial 59 gives back 60 days; any serial from 60 up to below 61 gives 0.
  if (sheetSerial < 1 || (sheetSerial >= 60 && sheetSerial < 61)) return 0;
  return sheetSerial < 60 ? sheetSerial + 1 : sheetSerial;
}

}  // namespace kv::xbase
