// Automation values and result-code names.
#include "platform/ole/variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ole/utf8_append.h"
#include "platform/sys/cp949.h"

namespace kv::ole {

// Looks the code up in a fixed table, one entry at a time. S_OK is the table's only success code,
// so any other success code, like any unlisted failure, answers "Unknown error".
std::string ResultName(HRESULT hr) {
  struct TName {
    HRESULT hr;
    const char* name;
  };
  static const TName kNames[] = {
      {S_OK, "S_OK"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
      {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
      {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
      {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
      {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
      {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
      {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
      {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
      {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
      {DISP_E_UNKNOWNLCID, "DISP_E_UNKNOWNLCID"},
      {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
      {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
      {OLE_E_WRONGCOMPOBJ, "OLE_E_WRONGCOMPOBJ"},
      {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {MK_E_UNAVAILABLE, "MK_E_UNAVAILABLE"},
      {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {CO_E_SERVER_EXEC_FAILURE, "CO_E_SERVER_EXEC_FAILURE"},
  };
  for (const auto& n : kNames)
    if (n.hr == hr) return n.name;
  return "Unknown error";
}

// The UTF-8 text becomes UTF-16 through Utf8ToWide, so malformed bytes become '?' as they do
// there.
TVariant TVariant::Utf8(std::string_view s) { return Str(Utf8ToWide(s)); }

TVariant TVariant::Array(std::vector<TVariant> items) {
  TVariant x = Of(VT_ARRAY | VT_VARIANT);
  // A single extent equal to the element count: three items give dims {3}.
  x.dims = {items.size()};
  x.items = std::move(items);
  return x;
}

TVariant TVariant::Array2(size_t rows, size_t cols, std::vector<TVariant> items) {
  TVariant x = Of(VT_ARRAY | VT_VARIANT);
  x.dims = {rows, cols};
  x.items = std::move(items);
  // Padding with empty variants, or dropping the excess, keeps exactly rows*cols elements; 2 rows
  // by 3 columns from 4 items keeps the 4 and adds 2 empty ones.
  x.items.resize(rows * cols);
  return x;
}

// Booleans, strings and empty values are not numbers here, though ToNumber still converts them.
bool TVariant::IsNumber() const {
  switch (Type()) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: case VT_DATE:
      return true;
    default:
      return false;
  }
}

bool TVariant::ToNumber(double& out) const {
  const TVariant& v = Deref();
  // Type() looks through a by-reference variant, so the switch and v both see the referenced
  // value; integer types fall to the default and read i, the others read d.
  switch (Type()) {
    case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: case VT_DATE: out = v.d; return true;
    // Any nonzero i gives -1, the automation value of true.
    case VT_BOOL: out = v.i ? -1 : 0; return true;
    case VT_BSTR: {
      std::string s = WideToUtf8(v.str);
      // Only blanks are trimmed, not tabs. "  12.5 " becomes "12.5", which strtod reads whole,
      // giving 12.5; "12abc" stops early and "inf" is not finite, so both fail, as does an
      // all-blank string.
      size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
      if (a == std::string::npos) return false;
      s = s.substr(a, b - a + 1);
      char* end = nullptr;
      double d = std::strtod(s.c_str(), &end);
      if (end != s.c_str() + s.size() || !std::isfinite(d)) return false;
      out = d;
      return true;
    }
    // Empty counts as 0, but VT_NULL reaches the default, is no number, and fails.
    case VT_EMPTY: out = 0; return true;
    default:
      if (IsNumber()) {
        out = static_cast<double>(v.i);
        return true;
      }
      return false;
  }
}

bool TVariant::ToBool(bool& out) const {
  double d = 0;
  // Only a string equal to TRUE or FALSE in any case is read as a word; any other string, such as
  // "1", must parse as a number, nonzero meaning true.
  if (Type() == VT_BSTR) {
    std::string s = WideToUtf8(Deref().str);
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s == "TRUE") return out = true, true;
    if (s == "FALSE") return out = false, true;
  }
  if (!ToNumber(d)) return false;
  out = d != 0;
  return true;
}

std::string TVariant::ToUtf8() const {
  const TVariant& v = Deref();
  switch (Type()) {
    case VT_EMPTY: case VT_NULL: return {};
    case VT_BSTR: return WideToUtf8(v.str);
    case VT_BOOL: return v.i ? "TRUE" : "FALSE";
    default: break;
  }
  double d = 0;
  if (!ToNumber(d)) return {};
  char buf[40];
  // Keeps the first precision whose text reads back as d: 0.1 stops at 1, 2.25 at 3.
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

std::u16string Utf8ToWide(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = '?';
    // The lead byte gives the sequence length: 110xxxxx two, 1110xxxx three, 11110xxx four; a
    // stray continuation byte or an invalid lead byte counts as one byte and becomes '?'.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (n == 1) {
      cp = c < 0x80 ? c : '?';
    } else if (i + n <= s.size()) {
      cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
      // The low six bits of each following byte are appended: C3 A9 gives (0x03 << 6) | 0x29 =
      // 0xE9.
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    } else {
      // A sequence cut short by the end of the text yields one '?' and resumes at the next byte.
      n = 1;
    }
    i += n;
    // Code points past 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string WideToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // Only a high surrogate followed at once by a low one is joined; a lone surrogate goes to
    // AppendUtf8 as its own value.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Both ways pass through UTF-8, so one pair of UTF-8 converters serves CP949 too.
std::u16string ToWide(std::string_view cp949) { return Utf8ToWide(kv::sys::Cp949ToUtf8(cp949)); }
std::string FromWide(std::u16string_view s) { return kv::sys::Utf8ToCp949(WideToUtf8(s)); }

bool SameName(std::u16string_view a, std::string_view b) {
  // Names are compared unit for unit, so lengths must match; only ASCII letters are folded, so
  // u"VISIBLE" matches "Visible".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char16_t>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != static_cast<unsigned char>(y)) return false;
  }
  return true;
}

}  // namespace kv::ole
