// The automation client: dispatch of messages by name, conversions, errors.
//
// A message M with arguments (Invoke):
//   1. M = "_" + X with at least one argument is a property write of X: X is looked up (locale 2048).
//   2. Otherwise, or when that look-up failed, M itself is looked up (locale 0), underscore included.
//   3. With an id, the call is tried in this order until one succeeds: the property write (writes only;
//      by reference when the first argument is by reference, an object or an array), the method, the
//      property read, and with arguments a property write of M. A write answers the value written.
//      By-reference arguments then receive what the server left in them.
//   4. When nothing succeeded the default property is read; a dispatch object there gets the whole
//      look-up again (collections answer through their default member); anything else is the error.
#include "platform/ole/oleauto.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/xbase/error.h"

namespace kv::ole {

using kv::xbase::KvError;
using kv::xbase::Value;
using kv::xbase::VType;

namespace {

std::function<void(const std::string&)>& DebugOut() {
  static std::function<void(const std::string&)> fn = [](const std::string& s) {
    if (std::getenv("KV_OLE_DEBUG")) std::fputs(s.c_str(), stderr);
  };
  return fn;
}

std::function<void(const std::string&, const std::string&)>& MessageBoxHook() {
  static std::function<void(const std::string&, const std::string&)> fn;
  return fn;
}

void Debug(const std::string& s) {
  if (DebugOut()) DebugOut()(s);
}

// The run-time error of a failed automation call.
[[noreturn]] void Raise(HRESULT hr, const TExcepInfo& ex, const std::string& operation, int subCode = -1) {
  SetLastResult(hr, &ex);
  const bool exception = hr == DISP_E_EXCEPTION;
  KvError e(EG_OLEEXCEPTION, subCode, exception ? FromWide(ex.description) : ResultName(hr), operation,
            exception && !ex.source.empty() ? FromWide(ex.source) : "TOleAuto");
  e.canSubstitute = true;
  throw e;
}

Value ArrayFrom(const TVariant& v, size_t dim, size_t& at) {
  kv::xbase::ValueArray out;
  const size_t n = v.dims.empty() ? v.items.size() : v.dims[dim];
  for (size_t i = 0; i < n; ++i) {
    if (dim + 1 < v.dims.size()) {
      out.push_back(ArrayFrom(v, dim + 1, at));
    } else {
      TOleValue x = at < v.items.size() ? FromVariant(v.items[at]) : TOleValue();
      ++at;
      if (x.IsObject()) Debug("Unexpected type VT_DISPATCH in: ARRAY(0)!\n");
      out.push_back(x.v);
    }
  }
  return Value::Array(std::move(out));
}

}  // namespace

void SetOleDebugOutput(std::function<void(const std::string&)> fn) { DebugOut() = std::move(fn); }
void SetOleMessageBox(std::function<void(const std::string&, const std::string&)> fn) { MessageBoxHook() = std::move(fn); }

TOleValue::TOleValue(const TOleAuto& obj) : o(std::make_shared<TOleAuto>(obj)) {}

TOleAuto& TOleValue::Obj() const {
  if (!o) {
    KvError e(EG_OLEEXCEPTION, -1, "DISP_E_TYPEMISMATCH", "OBJECT", "TOleAuto");
    throw e;
  }
  return *o;
}

TVariant ToVariant(const TOleValue& x) {
  if (x.o) return TVariant::Disp(x.o->hObj);
  if (x.w) {
    TVariant t = ToVariant(TOleValue(x.w->Value));
    const uint16_t vt = x.w->vt;
    if (vt & VT_ARRAY) {
      // A typed array: the elements of an array value, or the bytes / 16-bit units of a text.
      std::vector<TVariant> items;
      const uint16_t et = vt & ~VT_ARRAY;
      if (x.w->Value.IsText()) {
        for (unsigned char c : x.w->Value.Str()) items.push_back(TVariant::I4(c)), items.back().vt = et;
      } else {
        for (const Value& e : x.w->Value.Items()) {
          TVariant ev = ToVariant(TOleValue(e));
          ev.vt = et;
          items.push_back(std::move(ev));
        }
      }
      TVariant a = TVariant::Array(std::move(items));
      a.vt = vt;
      return a;
    }
    double d = 0;
    switch (vt) {
      case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: case VT_DATE:
        t.ToNumber(d);
        t = TVariant::R8(d);
        break;
      case VT_BSTR: t = TVariant::Str(ToWide(x.w->Value.Str())); break;
      case VT_DISPATCH: case VT_UNKNOWN: break;
      case VT_EMPTY: case VT_NULL: t = TVariant(); break;
      default:
        t.ToNumber(d);
        t = TVariant::I8(static_cast<int64_t>(d));
        break;
    }
    t.vt = vt;
    return t;
  }
  const Value& v = x.ref ? *x.ref : x.v;
  switch (v.Type()) {
    case VType::Nil: return {};
    case VType::Logic: return TVariant::Bool(v.Bool());
    case VType::Num: {
      const double d = v.Num();
      if (v.Dec() == 0 && std::isfinite(d) && d == std::floor(d)) {
        if (d >= -2147483648.0 && d <= 2147483647.0) return TVariant::I4(static_cast<int64_t>(d));
        if (std::fabs(d) < 9.2e18) return TVariant::I8(static_cast<int64_t>(d));
      }
      return TVariant::R8(d);
    }
    case VType::Date:
      if (v.Julian() == 0) return {};
      return TVariant::Date(static_cast<double>(v.Julian() - kOleDateJulianOffset));
    case VType::Char: case VType::Memo: return TVariant::Str(ToWide(v.Str()));
    case VType::Array: {
      std::vector<TVariant> items;
      for (const Value& e : v.Items()) items.push_back(ToVariant(TOleValue(e)));
      return TVariant::Array(std::move(items));
    }
    default:
      Debug("Class: 'BLOCK' not suported!\n");
      return {};
  }
}

TOleValue FromVariant(const TVariant& in, const std::string& cClass) {
  const TVariant& v = in.Deref();
  const uint16_t t = in.Type();
  if (t & VT_ARRAY) {
    size_t at = 0;
    return TOleValue(ArrayFrom(v, 0, at));
  }
  switch (t) {
    case VT_EMPTY: case VT_NULL: return TOleValue();
    case VT_I1: case VT_I2: case VT_I4: case VT_UI1: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8:
      return TOleValue(Value::Int(v.i));
    case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: {
      // A whole value keeps no decimals; others the two the runtime gives computed numbers.
      const double d = v.d;
      return TOleValue(d == std::floor(d) && std::fabs(d) < 1e15 ? Value::Num(d, 0) : Value::Num(d, 2));
    }
    case VT_DATE: return TOleValue(Value::Date(static_cast<int64_t>(std::floor(v.d)) + kOleDateJulianOffset));
    case VT_BSTR: return TOleValue(Value::Char(FromWide(v.str)));
    case VT_BOOL: return TOleValue(Value::Logical(v.i != 0));
    case VT_DISPATCH: case VT_UNKNOWN: {
      if (!v.disp) return TOleValue();
      return TOleValue(TOleAuto::New(v.disp, cClass));
    }
    default: {
      char buf[96];
      std::snprintf(buf, sizeof buf, "Unexpected type %p in: FROMVARIANT(%i)!\n",
                    reinterpret_cast<void*>(static_cast<uintptr_t>(t)), static_cast<int>(t));
      Debug(buf);
      return TOleValue();
    }
  }
}

TOleAuto TOleAuto::New(const Value& uObj, const std::string& cClass) {
  if (!uObj.IsChar()) {
    KvError e(0, 0, "Invalid argument to contrustor!", "NEW", "TOleAuto");
    throw e;
  }
  TOleAuto o;
  o.hObj = CREATEOLEOBJECT(uObj.Str());
  o.lIsRelease = false;
  if (!o.hObj) Raise(OLEERROR(), {}, "NEW");
  o.cClassName = uObj.Str();
  return o;
}

TOleAuto TOleAuto::New(PDispatch p, const std::string& cClass) {
  TOleAuto o;
  o.hObj = std::move(p);
  o.lIsRelease = false;
  o.cClassName = cClass.empty() && o.hObj ? o.hObj->TypeName() : cClass;
  return o;
}

TOleAuto TOleAuto::GetActiveObject(const Value& cProgId) {
  TOleAuto o;
  if (!cProgId.IsChar()) {
    if (MessageBoxHook()) MessageBoxHook()("Invalid parameter type to constructor TOleAuto():GetActiveObject()!", "OLE Interface");
    return o;
  }
  o.hObj = GETOLEOBJECT(cProgId.Str());
  o.lIsRelease = false;
  if (!o.hObj) Raise(OLEERROR(), {}, "GETACTIVEOBJECT");
  o.cClassName = cProgId.Str();
  return o;
}

TOleValue TOleAuto::Invoke(const std::string& cName, const std::vector<TOleValue>& args) {
  PDispatch target = hObj;
  if (!target) Raise(E_UNEXPECTED, {}, cName);
  TExcepInfo ex;
  HRESULT hr = DISP_E_UNKNOWNNAME;
  // A property write through the default member chain stops after a few levels (a server whose default
  // member answers itself would otherwise never end).
  for (int depth = 0; depth < 8 && target; ++depth) {
    DISPID id = DISPID_UNKNOWN;
    bool write = false;
    if (cName.size() > 1 && cName[0] == '_' && !args.empty()) {
      write = SUCCEEDED(target->GetIDsOfNames(Utf8ToWide(cName.substr(1)), LOCALE_SYSTEM_DEFAULT, id));
    }
    HRESULT look = write ? S_OK : target->GetIDsOfNames(Utf8ToWide(cName), LOCALE_NEUTRAL, id);
    if (SUCCEEDED(look)) {
      // Arguments, last first; by-reference ones point at storage that is copied back afterwards.
      std::vector<TVariant> store(args.size());
      std::vector<TVariant> dispArgs(args.size());
      for (size_t i = 0; i < args.size(); ++i) {
        store[i] = ToVariant(args[i]);
        dispArgs[args.size() - 1 - i] = args[i].ref ? TVariant::ByRef(&store[i]) : store[i];
      }
      auto copyBack = [&] {
        for (size_t i = 0; i < args.size(); ++i)
          if (args[i].ref) *args[i].ref = FromVariant(store[i]).v;
      };
      TVariant result;
      auto attempt = [&](uint16_t kind) {
        std::vector<TVariant> a = dispArgs;
        result = TVariant();
        ex = {};
        hr = target->Invoke(id, LOCALE_NEUTRAL, kind, a, &result, &ex);
        return SUCCEEDED(hr);
      };
      if (write) {
        const TOleValue& first = args.front();
        const bool byRef = first.ref || first.o || (first.v.IsArray());
        if (attempt(byRef ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT)) {
          copyBack();
          SetLastResult(S_OK);
          return args.front();
        }
        // A server that refused the value itself has answered: trying the name as a method or a read next
        // would report its failure as success.
        if (hr == DISP_E_EXCEPTION) Raise(hr, ex, cName);
      }
      if (attempt(DISPATCH_METHOD) || attempt(DISPATCH_PROPERTYGET)) {
        copyBack();
        SetLastResult(S_OK);
        return FromVariant(result, cClassName + ":" + cName);
      }
      if (hr == DISP_E_EXCEPTION) Raise(hr, ex, cName);  // the server's own failure ends the call
      if (!args.empty() && attempt(DISPATCH_PROPERTYPUT)) {
        copyBack();
        SetLastResult(S_OK);
        return args.front();
      }
    } else {
      hr = look;
    }
    // Nothing served: the default property, when it is an object, gets the whole look-up again.
    std::vector<TVariant> none;
    TVariant def;
    TExcepInfo defEx;
    if (FAILED(target->Invoke(DISPID_VALUE, LOCALE_NEUTRAL, DISPATCH_PROPERTYGET, none, &def, &defEx)) ||
        !def.IsDispatch() || !def.Deref().disp || def.Deref().disp == target)
      break;
    target = def.Deref().disp;
  }
  Raise(hr, ex, cName);
}

TOleAuto TOleAuto::O(const std::string& cName, const std::vector<TOleValue>& args) {
  TOleValue r = Invoke(cName, args);
  if (!r.IsObject()) {
    SetLastResult(DISP_E_TYPEMISMATCH);
    Raise(DISP_E_TYPEMISMATCH, {}, cName);
  }
  return *r.o;
}

TOleValue TOleAuto::OleValue() {
  if (!hObj) Raise(E_UNEXPECTED, {}, "OLEVALUE");
  std::vector<TVariant> none;
  TVariant r;
  TExcepInfo ex;
  HRESULT hr = hObj->Invoke(DISPID_VALUE, LOCALE_NEUTRAL, DISPATCH_PROPERTYGET, none, &r, &ex);
  SetLastResult(hr, &ex);
  if (FAILED(hr)) Raise(hr, ex, "OLEVALUE");
  return FromVariant(r, cClassName + ":OLEVALUE");
}

void TOleAuto::_OleValue(const TOleValue& value) {
  if (!hObj) Raise(E_UNEXPECTED, {}, "_OLEVALUE");
  std::vector<TVariant> a = {ToVariant(value)};
  TExcepInfo ex;
  HRESULT hr = hObj->Invoke(DISPID_VALUE, LOCALE_NEUTRAL, DISPATCH_PROPERTYPUT, a, nullptr, &ex);
  SetLastResult(hr, &ex);
  if (FAILED(hr)) Raise(hr, ex, "_OLEVALUE");
}

TOleValue TOleAuto::Item(const TOleValue& index) { return Invoke("Item", {index}); }

void TOleAuto::SetItem(const TOleValue& index, const TOleValue& value) {
  try {
    Invoke("_Item", {index, value});
  } catch (const KvError&) {
    Invoke("SetItem", {index, value});
  }
}

std::vector<TOleValue> TOleAuto::Each() {
  if (!hObj) Raise(E_UNEXPECTED, {}, "FOR EACH");
  std::vector<TVariant> none;
  TVariant r;
  TExcepInfo ex;
  HRESULT hr = hObj->Invoke(DISPID_NEWENUM, LOCALE_NEUTRAL, DISPATCH_PROPERTYGET, none, &r, &ex);
  if (FAILED(hr)) hr = hObj->Invoke(DISPID_NEWENUM, LOCALE_NEUTRAL, DISPATCH_METHOD, none, &r, &ex);
  SetLastResult(hr, &ex);
  auto* en = SUCCEEDED(hr) && r.IsDispatch() ? dynamic_cast<TEnumVariant*>(r.Deref().disp.get()) : nullptr;
  if (!en) Raise(FAILED(hr) ? hr : DISP_E_TYPEMISMATCH, ex, "FOR EACH");
  std::vector<TOleValue> out;
  for (TVariant v; en->Next(v);) out.push_back(FromVariant(v, cClassName + ":ENUM"));
  return out;
}

Value TOleAuto::Operator(const std::string& cOp, const Value& other) {
  struct TOp {
    const char* op;
    int subCode;
  };
  static const TOp kOps[] = {{"+", 1081}, {"-", 1082},  {"*", 1083},  {"/", 1084},  {"%", 1085}, {"++", 1086},
                             {"--", 1087}, {"^", 1088}, {"=", 1085}, {"==", 1085}, {"!=", 1085}};
  int sub = 0;
  for (const auto& o : kOps)
    if (cOp == o.op) sub = o.subCode;
  auto fail = [&]() -> Value {
    KvError e(kv::xbase::EG_ARG, sub, "argument error", cOp, "BASE");
    throw e;
  };
  if (!sub) return fail();
  Value a;
  try {
    a = OleValue().v;
  } catch (const KvError&) {
    return fail();
  }
  const bool cmp = cOp == "=" || cOp == "==" || cOp == "!=";
  if (cmp) {
    if (a.Type() != other.Type()) return fail();
    bool eq = a.IsNum() ? a.Num() == other.Num() : a.IsText() ? a.Str() == other.Str()
                         : a.IsDate() ? a.Julian() == other.Julian() : a.IsLogical() ? a.Bool() == other.Bool()
                                                                           : a.IsNil();
    return Value::Logical(cOp == "!=" ? !eq : eq);
  }
  if (cOp == "+" && a.IsText() && other.IsText()) return Value::Char(a.Str() + other.Str());
  if (!a.IsNum() || (!other.IsNum() && cOp != "++" && cOp != "--")) return fail();
  const double x = a.Num(), y = other.Num();
  if (cOp == "+") return Value::Num(x + y, a.Dec());
  if (cOp == "-") return Value::Num(x - y, a.Dec());
  if (cOp == "*") return Value::Num(x * y, a.Dec() + other.Dec());
  if (cOp == "/") return Value::Num(y == 0 ? 0 : x / y, 2);
  if (cOp == "%") return Value::Num(y == 0 ? 0 : std::fmod(x, y), a.Dec());
  if (cOp == "^") return Value::Num(std::pow(x, y), 2);
  return Value::Num(cOp == "++" ? x + 1 : x - 1, a.Dec());
}

TOleAuto CREATEOBJECT(const std::string& cProgId) { return TOleAuto::New(cProgId); }
TOleAuto GETACTIVEOBJECT(const std::string& cProgId) { return TOleAuto::GetActiveObject(cProgId); }

}  // namespace kv::ole
