// The automation client against a test server registered by ProgID: dispatch by name and its order of
// attempts, conversions both ways, the default-member recursion, FOR EACH, by-reference arguments,
// errors (unknown ProgID, server exceptions, operators) and the running-object table.
#include <gtest/gtest.h>

#include "platform/ole/oleauto.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/error.h"

namespace kv::ole {
namespace {

using kv::xbase::KvError;
using kv::xbase::Value;

// A server that records how each member was called.
class TTestServer : public TDispatchObject {
 public:
  // The setter of Visible appends to this log, so a test can see which writes actually reached the
  // server.
  std::vector<std::string> log;
  bool visible = false;
  TVariant last;
  double number = 5;
  // The name given here is reported as the error's subSystem when a member throws.
  TTestServer() : TDispatchObject("TestServer") {
    // Visible has both a getter and a setter. The setter converts the incoming variant with ToBool
    // into b, which starts out false.
    Member("Visible", [this](TCall&) { return TVariant::Bool(visible); },
           [this](TCall&, const TVariant& v) {
             bool b = false;
             v.ToBool(b);
             visible = b;
             log.push_back("put Visible");
           });
    Member("Workbooks", [](TCall&) {
      // Each read of Workbooks makes a new server, not the registered instance, so it only checks
      // how the chained class name is built.
      return TVariant::Disp(std::shared_ptr<TDispatch>(new TTestServer()));
    });
    Member("Echo", [this](TCall& c) {
      // The argument is kept exactly as it arrived, so a test can check which variant type the
      // conversion produced.
      last = c.Arg(0);
      return c.Arg(0);
    });
    Member("Fail", [](TCall&) -> TVariant { throw TOleException{"Server said no"}; });
    Member("Picky", [](TCall&) { return TVariant::I4(1); },
           [](TCall&, const TVariant&) { throw TOleException{"Value refused"}; });
    Member("SetRef", [](TCall& c) {
      // The server writes through Deref, which reaches the caller's by-reference slot.
      if (!c.args.empty()) c.args[0].Deref() = TVariant::I4(42);
      return TVariant::Bool(true);
    });
    Member("ReadOnly", [](TCall&) { return TVariant::I4(7); });  // no write
    Member("_Odd", [](TCall&) { return TVariant::Utf8("underscore kept"); });
    // The fourth argument marks Number as the default member. The operator test acts on its value
    // 5: + 2 gives 7, ++ gives 6 and == 5 is true.
    Member("Number", [this](TCall&) { return TVariant::R8(number); }, nullptr, true);
  }
};

// A collection whose default member is an object that has the member the caller asked for.
class TCollection : public TDispatchObject {
 public:
  TCollection() : TDispatchObject("Collection") {
    // Inner is the collection's default member. Names the collection lacks, such as Echo, are
    // passed on to the object it returns.
    Member("Inner", [](TCall&) { return TVariant::Disp(std::make_shared<TTestServer>()); }, nullptr, true);
    Member("Item", [](TCall& c) {
      double d = 0;
      c.Arg(0).ToNumber(d);
      // The argument is converted to a number and multiplied by 10, so Item(3) returns 30.
      return TVariant::I4(static_cast<int64_t>(d) * 10);
    });
    // These three values, of different types, are what FOR EACH yields, in this order.
    Enumerate([] { return std::vector<TVariant>{TVariant::I4(1), TVariant::Utf8("two"), TVariant::Bool(true)}; });
  }
};

class OleAutoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory registers the instance in the running-object table and keeps it in server. This
    // lets tests inspect the exact object that CREATEOBJECT reached.
    RegisterClass("Test.Server", "{11111111-2222-3333-4444-555555555555}", [this] {
      server = std::make_shared<TTestServer>();
      RegisterActiveObject("{11111111-2222-3333-4444-555555555555}", server);
      return server;
    });
    RegisterClass("Test.Collection", "{11111111-2222-3333-4444-666666666666}",
                  [] { return std::make_shared<TCollection>(); });
  }
  void TearDown() override {
    // Revoking and unregistering with nullptr clears the process-wide registrations, so the next
    // test starts with none left over.
    RevokeActiveObject("{11111111-2222-3333-4444-555555555555}", nullptr);
    RegisterClass("Test.Server", "{11111111-2222-3333-4444-555555555555}", nullptr);
    RegisterClass("Test.Collection", "{11111111-2222-3333-4444-666666666666}", nullptr);
  }
  std::shared_ptr<TTestServer> server;
};

TEST_F(OleAutoTest, UnderscoreWithAValueWritesThePropertyAndChainedObjectsNameTheirParent) {
  TOleAuto o = CREATEOBJECT("Test.Server");
  EXPECT_EQ(o.cClassName, "Test.Server");
  // A leading underscore together with a value makes this a property write to Visible.
  TOleValue written = o.Invoke("_Visible", {Value::Logical(true)});
  EXPECT_TRUE(server->visible);
  EXPECT_EQ(server->log, std::vector<std::string>{"put Visible"});
  EXPECT_TRUE(written.v.Bool());  // a write answers the value written
  TOleAuto books = o.O("Workbooks");
  // The chained object's class name is its parent's name, a colon, and the member that produced
  // it.
  EXPECT_EQ(books.cClassName, "Test.Server:Workbooks");
  // Without a value, the name is looked up whole, underscore included.
  EXPECT_EQ(o.Invoke("_Odd").v.Str(), "underscore kept");
}

TEST_F(OleAutoTest, ValuesConvertBothWays) {
  TOleAuto o = CREATEOBJECT("Test.Server");
  const int64_t jan1st2000 = kv::xbase::Value::Date(2451545).Julian();  // 2000-01-01
  struct TCase {
    Value in;
    uint16_t vt;
    double num;
  } cases[] = {
      {Value::Date(jan1st2000), VT_DATE, 36526},
      {Value::Logical(true), VT_BOOL, -1},
      {Value::Logical(false), VT_BOOL, 0},
      {Value::Int(12), VT_I4, 12},
      {Value::Int(5000000000LL), VT_I8, 5e9},
      {Value::Num(1.25, 2), VT_R8, 1.25},
      {Value(), VT_EMPTY, 0},
  };
  // OLE dates count days from 1899-12-30, so 36526 is the expected value. VT_BOOL true is -1, and
  // 5e9 does not fit in 32 bits, so it goes as VT_I8.
  for (const auto& c : cases) {
    TOleValue back = o.Invoke("Echo", {c.in});
    EXPECT_EQ(server->last.Type(), c.vt);
    double d = 0;
    server->last.ToNumber(d);
    EXPECT_EQ(d, c.num);
    // Numbers may come back as a different numeric kind, so an equal numeric value is also
    // accepted.
    EXPECT_TRUE(back.v.SameAs(c.in) || (c.in.IsNum() && back.v.Num() == c.in.Num()));
  }
  // Korean text crosses as UTF-16 and comes back as the same CP949 bytes.
  const std::string korean = kv::sys::KO("한글 자료");
  TOleValue t = o.Invoke("Echo", {Value::Char(korean)});
  EXPECT_EQ(server->last.Deref().str, u"한글 자료");
  EXPECT_EQ(t.v.Str(), korean);
  // An array passes as a one-dimensional array of variants; a typed wrapper keeps its type.
  o.Invoke("Echo", {Value::Array({Value::Int(1), Value::Char("a")})});
  EXPECT_EQ(server->last.Type(), VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(server->last.items.size(), 2u);
  o.Invoke("Echo", {VTWrapper{VT_I2, Value::Int(3)}});
  EXPECT_EQ(server->last.Type(), VT_I2);
  // A date comes back without its time of day.
  TOleValue d = FromVariant(TVariant::Date(36526.75));
  EXPECT_EQ(d.v.Julian(), jan1st2000);
}

TEST_F(OleAutoTest, ByReferenceArgumentsReceiveWhatTheServerLeft) {
  TOleAuto o = CREATEOBJECT("Test.Server");
  Value slot = Value::Int(1);
  // ByRef passes the slot's address, and what the server left in the argument is copied back into
  // slot.
  o.Invoke("SetRef", {TOleValue::ByRef(&slot)});
  EXPECT_EQ(slot.Num(), 42);
}

TEST_F(OleAutoTest, DefaultMemberRecursionItemAndForEach) {
  TOleAuto coll = CREATEOBJECT("Test.Collection");
  // Echo is not the collection's: its default member (an object) answers it.
  EXPECT_EQ(coll.Invoke("Echo", {Value::Int(9)}).v.Num(), 9);
  EXPECT_EQ(coll.Item(Value::Int(3)).v.Num(), 30);
  auto items = coll.Each();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].v.Num(), 1);
  EXPECT_EQ(items[1].v.Str(), "two");
  EXPECT_TRUE(items[2].v.Bool());
}

TEST_F(OleAutoTest, FailuresRaiseErrorsWithTheServersTextOrTheResultName) {
  TOleAuto o = CREATEOBJECT("Test.Server");
  try {
    o.Invoke("Fail");
    FAIL() << "no error";
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_OLEEXCEPTION);
    EXPECT_EQ(e.description, "Server said no");
    EXPECT_EQ(e.operation, "Fail");
    EXPECT_EQ(e.subSystem, "TestServer");
  }
  // These functions report the last failure, so they are checked after the exception has been
  // caught.
  EXPECT_EQ(OLEERROR(), DISP_E_EXCEPTION);
  EXPECT_EQ(OLE2TXTERROR(), "DISP_E_EXCEPTION");
  EXPECT_EQ(OLEEXCEPTIONDESCRIPTION(), "Server said no");

  struct TBad {
    std::string progId;
    std::string description;
  } bad[] = {{"No.Such.Server", "CO_E_CLASSSTRING"}, {"{bad}", "CO_E_CLASSSTRING"},
             {"{99999999-2222-3333-4444-555555555555}", "REGDB_E_CLASSNOTREG"}};
  for (const auto& b : bad) {
    try {
      CREATEOBJECT(b.progId);
      FAIL() << b.progId;
    } catch (const KvError& e) {
      EXPECT_EQ(e.genCode, EG_OLEEXCEPTION);
      EXPECT_EQ(e.subCode, -1);
      EXPECT_EQ(e.description, b.description);
      EXPECT_EQ(e.subSystem, "TOleAuto");
    }
  }
  // A write the server refuses fails with its text; it is not retried as a call or a read that succeeds.
  try {
    o.Invoke("_Picky", {2});
    FAIL() << "no error";
  } catch (const KvError& e) {
    EXPECT_EQ(e.description, "Value refused");
    EXPECT_EQ(e.operation, "_Picky");
  }
  try {
    o.Invoke("NoSuchMember");
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.description, "DISP_E_UNKNOWNNAME");
  }
  try {
    TOleAuto::New(Value::Int(3));
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, 0);
    EXPECT_EQ(e.description, "Invalid argument to contrustor!");
    EXPECT_EQ(e.subSystem, "TOleAuto");
  }
}

TEST_F(OleAutoTest, OperatorsActOnTheDefaultValueAndNameTheirSubcode) {
  TOleAuto o = CREATEOBJECT("Test.Server");
  EXPECT_EQ(o.Operator("+", Value::Int(2)).Num(), 7);
  EXPECT_EQ(o.Operator("++").Num(), 6);
  EXPECT_TRUE(o.Operator("==", Value::Int(5)).Bool());
  struct TCase {
    std::string op;
    int sub;
  } cases[] = {{"+", 1081}, {"-", 1082}, {"*", 1083}, {"/", 1084}, {"%", 1085}, {"^", 1088}, {"==", 1085}};
  for (const auto& c : cases) {
    try {
      o.Operator(c.op, Value::Char("x"));
      FAIL() << c.op;
    } catch (const KvError& e) {
      EXPECT_EQ(e.subSystem, "BASE");
      EXPECT_EQ(e.genCode, 1);
      EXPECT_EQ(e.subCode, c.sub) << c.op;
    }
  }
}

TEST_F(OleAutoTest, GetActiveObjectReachesTheRunningServerOrSaysWhy) {
  TOleAuto created = CREATEOBJECT("Test.Server");
  TOleAuto active = GETACTIVEOBJECT("Test.Server");
  // The same handle shows that GETACTIVEOBJECT returns the instance CREATEOBJECT registered, not a
  // new one.
  EXPECT_EQ(active.hObj, created.hObj);
  RevokeActiveObject("{11111111-2222-3333-4444-555555555555}", nullptr);
  try {
    GETACTIVEOBJECT("Test.Server");
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.description, "MK_E_UNAVAILABLE");
  }
  // A non-text name: the message box, and an object without an interface.
  std::vector<std::pair<std::string, std::string>> boxes;
  // The hook collects the messages instead of showing them. It is reset afterwards so later code
  // gets the default behaviour.
  SetOleMessageBox([&](const std::string& t, const std::string& c) { boxes.push_back({t, c}); });
  // A non-text name does not throw: it shows one message and returns an object that is not valid.
  TOleAuto none = TOleAuto::GetActiveObject(Value::Int(1));
  SetOleMessageBox(nullptr);
  EXPECT_FALSE(none.Valid());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Invalid parameter type to constructor TOleAuto():GetActiveObject()!");
  EXPECT_EQ(boxes[0].second, "OLE Interface");
}

}  // namespace
}  // namespace kv::ole
