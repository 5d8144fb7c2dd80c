// Dispatch objects called by name with variant values, the class registry (ProgID -> class identifier
// -> factory) and the running-object table: what an automation client needs of the platform.
//
// A server object answers two calls, as a dispatch interface does:
//   GetIDsOfNames(name, locale) -> member id       (names compare case-blind)
//   Invoke(id, locale, kind, args, result, exception) with kind METHOD, PROPERTYGET, PROPERTYPUT or
//   PROPERTYPUTREF; args arrive last argument first; a property write's value is args[0] and counts as
//   the named argument DISPID_PROPERTYPUT.
// TDispatchObject is the base the in-process servers build on: a table of members, each with what it
// answers to a method call or read (Excel answers a read of a parameterised property called as a
// method, so one handler serves both) and to a write.
//
// Lifetimes: objects are shared pointers, so a wrapper that drops its object releases it; an object the
// running-object table holds lives until it is revoked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/variant.h"

namespace kv::ole {

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 2048;
inline constexpr LCID LOCALE_NEUTRAL = 0;

struct TExcepInfo {
  std::u16string source, description;
};

class TDispatch : public std::enable_shared_from_this<TDispatch> {
 public:
  virtual ~TDispatch() = default;
  virtual HRESULT GetIDsOfNames(const std::u16string& name, LCID lcid, DISPID& id) = 0;
  virtual HRESULT Invoke(DISPID id, LCID lcid, uint16_t kind, std::vector<TVariant>& args, TVariant* result,
                         TExcepInfo* excep) = 0;
  // The server's own name for diagnostics ("Application", "Range").
  virtual std::string TypeName() const { return "Object"; }
};

// An enumerator (what DISPID_NEWENUM answers): Next hands the next element, false at the end.
class TEnumVariant : public TDispatch {
 public:
  explicit TEnumVariant(std::vector<TVariant> items) : items_(std::move(items)) {}
  bool Next(TVariant& out) {
    if (pos_ >= items_.size()) return false;
    out = items_[pos_++];
    return true;
  }
  HRESULT GetIDsOfNames(const std::u16string&, LCID, DISPID&) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, LCID, uint16_t, std::vector<TVariant>&, TVariant*, TExcepInfo*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  std::vector<TVariant> items_;
  size_t pos_ = 0;
};

// A server raises an exception (DISP_E_EXCEPTION with its own text) by throwing this from a member.
struct TOleException {
  std::string description;  // UTF-8
};

// One call as a member handler sees it: the arguments in their written order.
struct TCall {
  std::vector<TVariant> args;  // first argument first (reversed back from the dispatch order)
  uint16_t kind = DISPATCH_METHOD;
  size_t Count() const { return args.size(); }
  const TVariant& Arg(size_t i) const;  // an empty variant past the end
  bool Has(size_t i) const { return i < args.size() && !args[i].IsEmpty(); }
};

class TDispatchObject : public TDispatch {
 public:
  using Getter = std::function<TVariant(TCall&)>;           // a method call or a property read
  using Putter = std::function<void(TCall&, const TVariant&)>;  // a property write (the value apart)

  HRESULT GetIDsOfNames(const std::u16string& name, LCID lcid, DISPID& id) override;
  HRESULT Invoke(DISPID id, LCID lcid, uint16_t kind, std::vector<TVariant>& args, TVariant* result,
                 TExcepInfo* excep) override;
  std::string TypeName() const override { return typeName_; }

 protected:
  explicit TDispatchObject(std::string typeName) : typeName_(std::move(typeName)) {}
  // A member: name (ASCII), what a call or read answers, what a write does (either may be empty).
  // Id 0 is the default member when `isDefault`.
  void Member(const std::string& name, Getter get, Putter put = nullptr, bool isDefault = false);
  // The enumeration of the object (FOR EACH), answered for DISPID_NEWENUM.
  void Enumerate(std::function<std::vector<TVariant>()> fn) { enumerate_ = std::move(fn); }
  // Runs before every member (by its name); what it throws fails the call as the member would.
  virtual void BeforeMember(const std::string& /*name*/) {}

 private:
  struct TMember {
    std::string name;
    Getter get;
    Putter put;
  };
  std::string typeName_;
  std::vector<TMember> members_;  // id = index + 1
  int defaultMember_ = 0;         // id of the default member, 0 = none
  std::function<std::vector<TVariant>()> enumerate_;
};

// ---- registry and running objects -----------------------------------------------------------------------

using TFactory = std::function<PDispatch()>;
// Registers a class under a ProgID with its class identifier ("{...}"); a null factory removes it.
void RegisterClass(const std::string& progId, const std::string& clsid, TFactory factory);
bool IsClassRegistered(const std::string& progId);
// The class identifier of a ProgID or of "{...}" text: S_OK, CO_E_CLASSSTRING (unknown ProgID or bad
// identifier text).
HRESULT CLSIDFromProgID(const std::string& text, std::string& clsid);
// Creates an object of a class identifier: REGDB_E_CLASSNOTREG when no factory, CO_E_SERVER_EXEC_FAILURE
// when the factory gives nothing.
HRESULT CoCreateInstance(const std::string& clsid, PDispatch& out);
// The running-object table, keyed by class identifier.
void RegisterActiveObject(const std::string& clsid, const PDispatch& obj);
void RevokeActiveObject(const std::string& clsid, const TDispatch* obj);
HRESULT GetActiveObject(const std::string& clsid, PDispatch& out);  // MK_E_UNAVAILABLE when none

// ---- the natives of the automation client ----------------------------------------------------------------
// They leave their result code for OLEERROR and, after DISP_E_EXCEPTION, the exception for
// OLEEXCEPTIONSOURCE / OLEEXCEPTIONDESCRIPTION.

// Creates the server of a ProgID or "{CLSID}"; nothing on failure.
PDispatch CREATEOLEOBJECT(const std::string& cProgId);
// Connects to the running server of a ProgID; nothing when none runs.
PDispatch GETOLEOBJECT(const std::string& cProgId);
void OLERELEASEOBJECT(PDispatch& obj);
HRESULT OLEERROR();
std::string OLE2TXTERROR();             // the symbolic name of OLEERROR()
std::string OLEEXCEPTIONSOURCE();       // CP949; "" unless the last result was DISP_E_EXCEPTION
std::string OLEEXCEPTIONDESCRIPTION();  // CP949; likewise
// Sets the state the natives read (the client's dispatch calls leave theirs here too).
void SetLastResult(HRESULT hr, const TExcepInfo* excep = nullptr);

}  // namespace kv::ole
