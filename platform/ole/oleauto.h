// TOleAuto: the late-bound automation client. A message the class does not define is sent to the server
// by name (Invoke/Get/Set): a method call, a property read or a property write, arguments and results
// converted between xBase values and variants; object results come back as new TOleAuto, so calls chain:
//
//   TOleAuto oExcel = CREATEOBJECT("Excel.Application");
//   TOleAuto oBook = oExcel.O("Workbooks").O("Open", {cFile});
//   oExcel.Invoke("_Visible", {Value::Logical(true)});      // "_" + name with a value: a property write
//
// Failures raise KvError of general code 1001 (EG_OLEEXCEPTION) whose description is the server's own
// exception text, else the symbolic name of the result code; callers that can go on without a server
// catch it.
//
// Interface value -> variant: NIL empty; logical boolean (-1/0); a whole number with no decimals 4-byte
// (8-byte when it does not fit) integer, any other number 8-byte real; date days since 1899-12-30
// (Julian - 2415019; the empty date is empty); text and memo a UTF-16 string; TOleAuto the dispatch
// interface; VTWrapper a value of exactly its type; an array a one-dimensional array of variants.
// Variant -> interface value: integers, reals, currency, decimal numbers; date the date of its whole
// days; string text (CP949); boolean logical; dispatch a TOleAuto; arrays nested arrays (a 2-D array
// rows of columns).
//
// Unlike the classic wrapper, a TOleAuto releases its server when the last copy goes (shared ownership),
// so a failed run leaves no server object behind; servers that own processes end them on Quit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ole/dispatch.h"
#include "platform/xbase/value.h"

namespace kv::ole {

inline constexpr int EG_OLEEXCEPTION = 1001;

class TOleAuto;

// A value of an exact automation type (VTWrapper); passed as an argument it becomes that variant.
struct VTWrapper {
  uint16_t vt = VT_EMPTY;
  kv::xbase::Value Value;
};

// An interface value crossing to or from a server.
struct TOleValue {
  kv::xbase::Value v;                  // an xBase value (NIL for an object)
  std::shared_ptr<TOleAuto> o;         // an automation object
  std::optional<VTWrapper> w;          // a typed value
  kv::xbase::Value* ref = nullptr;     // by reference: receives what the server leaves in it

  TOleValue() = default;
  TOleValue(kv::xbase::Value x) : v(std::move(x)) {}  // NOLINT: values pass as they are
  TOleValue(const char* s) : v(kv::xbase::Value::Char(s)) {}
  TOleValue(const std::string& s) : v(kv::xbase::Value::Char(s)) {}
  TOleValue(double d) : v(kv::xbase::Value::Num(d, 2)) {}
  TOleValue(int n) : v(kv::xbase::Value::Int(n)) {}
  TOleValue(bool b) : v(kv::xbase::Value::Logical(b)) {}
  TOleValue(const TOleAuto& obj);
  TOleValue(VTWrapper x) : w(std::move(x)) {}
  static TOleValue ByRef(kv::xbase::Value* p) { TOleValue x; x.ref = p; return x; }

  bool IsObject() const { return o != nullptr; }
  TOleAuto& Obj() const;  // raises when the value is no object
};

class TOleAuto {
 public:
  PDispatch hObj;            // the dispatch interface
  bool lIsRelease = true;    // kept for the interface's shape: ownership is shared (see above)
  std::string cClassName;    // ProgID, given class, or parent class + ":" + message

  TOleAuto() = default;
  // A text is a ProgID or "{CLSID}": the server is created. Anything else: "Invalid argument to
  // contrustor!" (general code 0, subsystem "TOleAuto").
  static TOleAuto New(const kv::xbase::Value& uObj, const std::string& cClass = {});
  static TOleAuto New(const std::string& cProgId) { return New(kv::xbase::Value::Char(cProgId)); }
  // An existing interface (not created here).
  static TOleAuto New(PDispatch p, const std::string& cClass);
  // Connects to a running server. A non-text argument shows "Invalid parameter type to constructor
  // TOleAuto():GetActiveObject()!" titled "OLE Interface" and answers an object without interface.
  static TOleAuto GetActiveObject(const kv::xbase::Value& cProgId);
  static TOleAuto GetActiveObject(const std::string& cProgId) {
    return GetActiveObject(kv::xbase::Value::Char(cProgId));
  }

  bool Valid() const { return hObj != nullptr; }

  // Sends a message by name (the dispatch of messages the class does not define): see oleauto.cpp.
  TOleValue Invoke(const std::string& cName, const std::vector<TOleValue>& args = {});
  TOleValue Get(const std::string& cName, const std::vector<TOleValue>& args = {}) { return Invoke(cName, args); }
  TOleValue Set(const std::string& cName, const std::vector<TOleValue>& args = {}) { return Invoke(cName, args); }
  // The same, for a result that must be an object.
  TOleAuto O(const std::string& cName, const std::vector<TOleValue>& args = {});
  // A property write by name: Invoke("_" + name, {value}).
  void Put(const std::string& cName, const TOleValue& value) { Invoke("_" + cName, {value}); }

  // The server object's default property (dispatch id 0).
  TOleValue OleValue();
  void _OleValue(const TOleValue& value);
  // [] with one argument: Item(index); with two, the write Item(index, value), else SetItem(index, value).
  TOleValue Item(const TOleValue& index);
  void SetItem(const TOleValue& index, const TOleValue& value);
  // FOR EACH: the elements the server's enumerator hands out, in order.
  std::vector<TOleValue> Each();
  // An operator on OleValue: "+", "-", "*", "/", "%", "^", "++", "--", "=", "==", "!=". A failing one
  // raises an argument error of subsystem "BASE", general code 1, subcode 1081-1088.
  kv::xbase::Value Operator(const std::string& cOp, const kv::xbase::Value& other = {});
};

TOleAuto CREATEOBJECT(const std::string& cProgId);
TOleAuto GETACTIVEOBJECT(const std::string& cProgId);

// Conversions (exposed for the servers' and the tests' use).
TVariant ToVariant(const TOleValue& x);
TOleValue FromVariant(const TVariant& v, const std::string& cClass = {});

// Where the client's diagnostics go ("Class: '%s' not suported!\n", "Unexpected type %p in: %s(%i)!\n");
// the debug output by default (standard error when KV_OLE_DEBUG is set, else nowhere).
void SetOleDebugOutput(std::function<void(const std::string&)> fn);
// The platform message box (text, title; a stop box) the client shows; the wiring installs it, and
// without one the box is dropped.
void SetOleMessageBox(std::function<void(const std::string& cText, const std::string& cTitle)> fn);

}  // namespace kv::ole
