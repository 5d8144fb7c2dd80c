// Dispatch objects, the class registry and the running-object table.
#include "platform/ole/dispatch.h"
#include "platform/sys/cp949.h"

#include <algorithm>
#include <cctype>

namespace kv::ole {

// Deref follows a by-reference argument to the value it points at. Past the end, Arg hands back
// one shared static empty variant, so handlers can read optional arguments without checking Count
// first.
const TVariant& TCall::Arg(size_t i) const {
  static const TVariant kEmpty;
  return i < args.size() ? args[i].Deref() : kEmpty;
}

// Ids are positions plus one, in the order members are registered: the first member is id 1. A
// later member marked isDefault replaces an earlier default, and Invoke maps DISPID_VALUE to it.
void TDispatchObject::Member(const std::string& name, Getter get, Putter put, bool isDefault) {
  members_.push_back({name, std::move(get), std::move(put)});
  if (isDefault) defaultMember_ = static_cast<int>(members_.size());
}

// The first registered member with a matching name wins, so a duplicate registered later can not
// be reached by name. Example: with members "Value" and "Item", "item" gives id 2.
HRESULT TDispatchObject::GetIDsOfNames(const std::u16string& name, LCID, DISPID& id) {
  for (size_t i = 0; i < members_.size(); ++i) {
    if (SameName(name, members_[i].name)) {
      id = static_cast<DISPID>(i + 1);
      return S_OK;
    }
  }
  id = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT TDispatchObject::Invoke(DISPID id, LCID, uint16_t kind, std::vector<TVariant>& args, TVariant* result,
                                TExcepInfo* excep) {
  // The enumeration is answered for any kind except a write, before the member table is used. Each
  // call builds a new enumerator from what enumerate_ returns at that moment.
  if (id == DISPID_NEWENUM) {
    if (!enumerate_ || (kind & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
    if (result) *result = TVariant::Disp(std::make_shared<TEnumVariant>(enumerate_()));
    return S_OK;
  }
  // With no default member, defaultMember_ is 0, and the range check below fails it as
  // DISP_E_MEMBERNOTFOUND.
  if (id == DISPID_VALUE) id = defaultMember_;
  if (id < 1 || id > static_cast<DISPID>(members_.size())) return DISP_E_MEMBERNOTFOUND;
  TMember& m = members_[static_cast<size_t>(id - 1)];
  TCall call;
  call.kind = kind;
  // Dispatch order puts the last argument first. Example: [value, index] becomes call.args [index,
  // value], so the written value is back().
  call.args.assign(args.rbegin(), args.rend());
  try {
    // BeforeMember runs inside the try, so a TOleException it throws becomes DISP_E_EXCEPTION just
    // as a member's would.
    BeforeMember(m.name);
    if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (!m.put) return DISP_E_MEMBERNOTFOUND;
      // A write needs at least its value.
      if (call.args.empty()) return DISP_E_BADPARAMCOUNT;
      TVariant value = call.args.back().Deref();  // the written value is the named last argument
      call.args.pop_back();
      m.put(call, value);
      return S_OK;
    }
    // METHOD and PROPERTYGET share the getter; call.kind lets a handler tell them apart.
    if (!m.get) return DISP_E_MEMBERNOTFOUND;
    TVariant r = m.get(call);
    // The getter runs even when result is null; its answer is then dropped.
    if (result) *result = std::move(r);
    return S_OK;
  } catch (const TOleException& e) {
    // Only TOleException is turned into a result code; any other exception leaves Invoke.
    if (excep) {
      excep->source = Utf8ToWide(typeName_);
      excep->description = Utf8ToWide(e.description);
    }
    return DISP_E_EXCEPTION;
  }
}

// ---- registry ----------------------------------------------------------------------------------------------

namespace {

struct TClass {
  std::string clsid;
  TFactory factory;
};

// Reg() builds one instance on first use. Both maps are keyed upper-cased, so look-ups ignore
// Latin case. lastResult and lastExcep hold what OLEERROR and its companions read.
struct TRegistry {
  std::map<std::string, TClass> byProgId;                 // upper-cased ProgID
  std::map<std::string, TFactory> byClsid;                 // upper-cased "{...}"
  std::vector<std::pair<std::string, PDispatch>> running;  // clsid, object
  HRESULT lastResult = S_OK;
  TExcepInfo lastExcep;
};
TRegistry& Reg() {
  static TRegistry r;
  return r;
}

// Checks only the shape: 38 characters, braces at 0 and 37, dashes at 9, 14, 19 and 24, hex digits
// elsewhere.
bool ClsidText(const std::string& s) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

}  // namespace

void RegisterClass(const std::string& progId, const std::string& clsid, TFactory factory) {
  auto& r = Reg();
  if (!factory) {
    r.byProgId.erase(kv::sys::UpperLatin(progId));
    r.byClsid.erase(kv::sys::UpperLatin(clsid));
    return;
  }
  // The factory is copied here before it is moved into byClsid below; swapping these two lines
  // would store an empty factory under the ProgID.
  r.byProgId[kv::sys::UpperLatin(progId)] = {kv::sys::UpperLatin(clsid), factory};
  r.byClsid[kv::sys::UpperLatin(clsid)] = std::move(factory);
}

bool IsClassRegistered(const std::string& progId) { return Reg().byProgId.count(kv::sys::UpperLatin(progId)) != 0; }

HRESULT CLSIDFromProgID(const std::string& text, std::string& clsid) {
  // Text opening with '{' is taken as the identifier itself and need not be registered;
  // CoCreateInstance then reports REGDB_E_CLASSNOTREG for it.
  if (!text.empty() && text.front() == '{') {
    if (!ClsidText(text)) return CO_E_CLASSSTRING;
    clsid = kv::sys::UpperLatin(text);
    return S_OK;
  }
  auto it = Reg().byProgId.find(kv::sys::UpperLatin(text));
  if (it == Reg().byProgId.end()) return CO_E_CLASSSTRING;
  clsid = it->second.clsid;
  return S_OK;
}

HRESULT CoCreateInstance(const std::string& clsid, PDispatch& out) {
  out.reset();
  auto it = Reg().byClsid.find(kv::sys::UpperLatin(clsid));
  if (it == Reg().byClsid.end()) return REGDB_E_CLASSNOTREG;
  out = it->second();
  return out ? S_OK : CO_E_SERVER_EXEC_FAILURE;
}

void RegisterActiveObject(const std::string& clsid, const PDispatch& obj) {
  // Registering the same object again drops its earlier entry, so it appears once and moves to the
  // end, where GetActiveObject finds it first.
  RevokeActiveObject(clsid, obj.get());
  Reg().running.emplace_back(kv::sys::UpperLatin(clsid), obj);
}

void RevokeActiveObject(const std::string& clsid, const TDispatch* obj) {
  auto& run = Reg().running;
  const std::string key = kv::sys::UpperLatin(clsid);
  // A null obj revokes every object of the class.
  run.erase(std::remove_if(run.begin(), run.end(),
                           [&](const auto& e) { return e.first == key && (!obj || e.second.get() == obj); }),
            run.end());
}

HRESULT GetActiveObject(const std::string& clsid, PDispatch& out) {
  out.reset();
  // The most recently registered object of the class answers, as the running-object table does.
  const std::string key = kv::sys::UpperLatin(clsid);
  for (auto it = Reg().running.rbegin(); it != Reg().running.rend(); ++it) {
    if (it->first == key) {
      out = it->second;
      return S_OK;
    }
  }
  return MK_E_UNAVAILABLE;
}

// ---- natives -----------------------------------------------------------------------------------------------

void SetLastResult(HRESULT hr, const TExcepInfo* excep) {
  Reg().lastResult = hr;
  // The exception is kept only with DISP_E_EXCEPTION; any other result clears it.
  Reg().lastExcep = excep && hr == DISP_E_EXCEPTION ? *excep : TExcepInfo{};
}

PDispatch CREATEOLEOBJECT(const std::string& cProgId) {
  std::string clsid;
  HRESULT hr = CLSIDFromProgID(cProgId, clsid);
  PDispatch obj;
  // When the ProgID look-up fails, creation is skipped and CO_E_CLASSSTRING is the recorded
  // result.
  if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, obj);
  SetLastResult(hr);
  return SUCCEEDED(hr) ? obj : nullptr;
}

PDispatch GETOLEOBJECT(const std::string& cProgId) {
  std::string clsid;
  HRESULT hr = CLSIDFromProgID(cProgId, clsid);
  PDispatch obj;
  if (SUCCEEDED(hr)) hr = GetActiveObject(clsid, obj);
  SetLastResult(hr);
  return SUCCEEDED(hr) ? obj : nullptr;
}

// This drops only the caller's reference; the running-object table or other holders keep the
// object alive.
void OLERELEASEOBJECT(PDispatch& obj) {
  obj.reset();
  SetLastResult(S_OK);
}

HRESULT OLEERROR() { return Reg().lastResult; }
std::string OLE2TXTERROR() { return ResultName(Reg().lastResult); }
std::string OLEEXCEPTIONSOURCE() {
  return Reg().lastResult == DISP_E_EXCEPTION ? FromWide(Reg().lastExcep.source) : std::string();
}
std::string OLEEXCEPTIONDESCRIPTION() {
  return Reg().lastResult == DISP_E_EXCEPTION ? FromWide(Reg().lastExcep.description) : std::string();
}

}  // namespace kv::ole
