// Automation values: the variant that crosses a dispatch interface (type code + value), result codes and
// their symbolic names, automation dates and UTF-16 strings.
//
// Strings inside a variant are UTF-16, as automation strings are; the system's texts are CP949 and pass
// through ToWide/FromWide at the interface, so Korean text keeps its meaning both ways.
// Dates are days since 30 December 1899 (a Julian day number less 2415019); the time of day is the
// fraction, which interface values drop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ole {

using HRESULT = int32_t;
using DISPID = int32_t;
using LCID = uint32_t;

// Result codes (their standard values) that OLE2TXTERROR names.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = static_cast<HRESULT>(0x8002000C);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);
inline constexpr HRESULT OLE_E_WRONGCOMPOBJ = static_cast<HRESULT>(0x8004000E);
inline constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// The symbolic name of a result code ("S_OK", "DISP_E_EXCEPTION", ...; "Unknown error" for any other).
std::string ResultName(HRESULT hr);

// Variant type codes (the automation values).
enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_PTR = 26,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

class TDispatch;
using PDispatch = std::shared_ptr<TDispatch>;

// Julian day of an automation date's day 0 (30 December 1899).
inline constexpr int64_t kOleDateJulianOffset = 2415019;

struct TVariant {
  uint16_t vt = VT_EMPTY;
  int64_t i = 0;           // integer types, VT_BOOL (-1 true, 0 false), VT_ERROR (the code)
  double d = 0;            // VT_R4, VT_R8, VT_CY, VT_DECIMAL, VT_DATE
  std::u16string str;      // VT_BSTR
  PDispatch disp;          // VT_DISPATCH and VT_UNKNOWN (null for a null interface)
  std::vector<TVariant> items;  // VT_ARRAY: the elements, row-major; dims their extents
  std::vector<size_t> dims;
  TVariant* ref = nullptr;      // VT_BYREF: the caller's storage

  static TVariant Empty() { return {}; }
  static TVariant Null() { return Of(VT_NULL); }
  static TVariant I4(int64_t v) { TVariant x = Of(VT_I4); x.i = v; return x; }
  static TVariant I8(int64_t v) { TVariant x = Of(VT_I8); x.i = v; return x; }
  static TVariant R8(double v) { TVariant x = Of(VT_R8); x.d = v; return x; }
  static TVariant Bool(bool b) { TVariant x = Of(VT_BOOL); x.i = b ? -1 : 0; return x; }
  static TVariant Date(double days) { TVariant x = Of(VT_DATE); x.d = days; return x; }
  static TVariant Str(std::u16string s) { TVariant x = Of(VT_BSTR); x.str = std::move(s); return x; }
  static TVariant Utf8(std::string_view s);  // a string from UTF-8 (the servers' own texts)
  static TVariant Disp(PDispatch p) { TVariant x = Of(VT_DISPATCH); x.disp = std::move(p); return x; }
  static TVariant Array(std::vector<TVariant> items);            // one dimension
  static TVariant Array2(size_t rows, size_t cols, std::vector<TVariant> items);  // two, row-major
  static TVariant ByRef(TVariant* target) { TVariant x = Of(static_cast<uint16_t>(target->vt | VT_BYREF)); x.ref = target; return x; }
  static TVariant Of(uint16_t vt) { TVariant x; x.vt = vt; return x; }

  // The value behind a by-reference variant (itself otherwise).
  const TVariant& Deref() const { return (vt & VT_BYREF) && ref ? *ref : *this; }
  TVariant& Deref() { return (vt & VT_BYREF) && ref ? *ref : *this; }
  uint16_t Type() const { return static_cast<uint16_t>(Deref().vt & ~VT_BYREF); }
  bool IsEmpty() const { return Type() == VT_EMPTY || Type() == VT_NULL; }
  bool IsNumber() const;  // any integer, real, currency, decimal or date
  bool IsString() const { return Type() == VT_BSTR; }
  bool IsDispatch() const { return Type() == VT_DISPATCH || Type() == VT_UNKNOWN; }

  // Coercions a server makes of its arguments (VariantChangeType's spirit): a number from a number,
  // boolean, date or numeric string; false when the value cannot be one.
  bool ToNumber(double& out) const;
  bool ToBool(bool& out) const;
  std::string ToUtf8() const;  // a string as UTF-8; numbers in their shortest exact form
};

// UTF-16 <-> UTF-8 and UTF-16 <-> CP949 (the system's code page).
std::u16string Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::u16string_view s);
std::u16string ToWide(std::string_view cp949);
std::string FromWide(std::u16string_view s);

// Case-blind comparison of member names, as dispatch name look-ups are.
bool SameName(std::u16string_view a, std::string_view asciiName);

}  // namespace kv::ole
