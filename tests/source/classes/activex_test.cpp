// TKvActiveX hosting a control class by ProgID: the control is made in its window at once or when its
// dialog starts, its members are called by name, it fills the host when the host is resized, it paints
// with its window, and a name that names no control says why.
#include <gtest/gtest.h>

#include "classes_fixture.h"
#include "platform/activex/activex.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"
#include "platform/xbase/error.h"
#include "source/classes/activex.h"
#include "source/classes/dialog.h"

namespace kv::classes::testing {

namespace {

namespace ole = kv::ole;

// A control that fills its place with one colour and counts calls of its method "Ping".
class TSwatch : public ole::TActiveXControl {
 public:
  TSwatch() : TActiveXControl("Swatch") {
    Member("Colour", [this](ole::TCall&) { return ole::TVariant::I4(colour); },
           [this](ole::TCall&, const ole::TVariant& v) {
             double d = 0;
             v.ToNumber(d);
             colour = static_cast<gdi::COLORREF>(d);
             Invalidate();
           });
    Member("Ping", [this](ole::TCall& c) { pings += static_cast<int>(c.Count()) + 1; return ole::TVariant::I4(pings); });
  }
  void Draw(gdi::HDC dc, const gdi::RECT& rc) override {
    gdi::HBRUSH b = gdi::CreateSolidBrush(colour);
    gdi::FillRect(dc, rc, b);
    gdi::DeleteObject(gdi::HGDIOBJ(b));
    last = rc;
  }
  gdi::COLORREF colour = gdi::RGB(0, 0, 255);
  int pings = 0;
  gdi::RECT last{};
};

class ActiveXTest : public ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    ole::RegisterControl("Test.Swatch", "{6E1C4B2A-0000-4000-8000-000000000001}", [this] {
      made_ = std::make_shared<TSwatch>();
      return made_;
    });
  }
  void TearDown() override {
    ole::RegisterControl("Test.Swatch", "{6E1C4B2A-0000-4000-8000-000000000001}", nullptr);
    made_.reset();
    ClassesTest::TearDown();
  }
  std::shared_ptr<TSwatch> made_;
};

TEST_F(ActiveXTest, AControlMadeInAWindowIsCalledByNameFillsItsHostAndPaints) {
  PWindow owner = Plain(nullptr, 0, 0, 299, 399);
  auto ax = TKvActiveX::New(owner, "Test.Swatch");
  ASSERT_TRUE(ax->hWnd);
  ASSERT_TRUE(ax->hActiveX);
  ASSERT_TRUE(made_);
  EXPECT_EQ(ax->Do("Ping").v.Num(), 1);
  EXPECT_EQ(ax->Do("Ping", {1, 2, 3, 4}).v.Num(), 5);  // at most three arguments reach the control
  ax->SetProp("Colour", static_cast<int>(gdi::RGB(255, 0, 0)));
  EXPECT_EQ(ax->GetProp("Colour").v.Num(), gdi::RGB(255, 0, 0));

  // Its place starts as the host's, 0, 0 to 200, 200, and follows the host.
  win::RECT r;
  win::GetClientRect(ax->hActiveX, r);
  EXPECT_EQ(r.right, 201);
  EXPECT_EQ(r.bottom, 201);
  ax->Move(0, 0, 320, 180, true);
  win::GetClientRect(ax->hActiveX, r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 180);
  win::headless::RunUntilIdle();
  EXPECT_EQ(made_->last.right, 320);
  const gdi::Image img = win::headless::WindowImage(owner->hWnd);
  EXPECT_EQ(img.At(300, 170) & 0xFFFFFF, 0xFF0000u);  // red where the control is
  EXPECT_NE(img.At(350, 250) & 0xFFFFFF, 0xFF0000u);  // not outside it

  // The control lives as long as its window.
  std::weak_ptr<TSwatch> weak = made_;
  made_.reset();
  owner->End();
  win::headless::RunUntilIdle();
  EXPECT_FALSE(ole::ActiveXControl(ax->hActiveX));
  ax.reset();
  owner.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(ActiveXTest, AControlOfADialogIsMadeWhenTheDialogStarts) {
  TDialog::Args a;
  a.nTop = 0, a.nLeft = 0, a.nBottom = 200, a.nRight = 300;
  a.lPixel = true;
  auto dlg = TDialog::New(a);
  auto ax = TKvActiveX::New(dlg, "Test.Swatch");
  EXPECT_FALSE(ax->hActiveX);  // the dialog has no window yet
  EXPECT_FALSE(made_);
  dlg->bInit = [&](TWindow&) {
    EXPECT_TRUE(ax->hActiveX);
    EXPECT_TRUE(made_);
    EXPECT_EQ(ax->Do("Ping").v.Num(), 1);
    dlg->End(1);
  };
  dlg->Activate();
  EXPECT_TRUE(made_);
}

TEST_F(ActiveXTest, ANameThatIsNoControlSaysWhyOnFirstUse) {
  struct Case {
    std::string progId;
    std::string why;
  };
  // "Test.Server" is a class whose objects are no controls.
  ole::RegisterClass("Test.Server", "{6E1C4B2A-0000-4000-8000-000000000002}",
                     [] { return std::make_shared<ole::TEnumVariant>(std::vector<ole::TVariant>{}); });
  for (const Case& c : {Case{"No.Such.Control", "CO_E_CLASSSTRING"}, Case{"Test.Server", "DISP_E_UNKNOWNINTERFACE"}}) {
    PWindow owner = Plain();
    auto ax = TKvActiveX::New(owner, c.progId);
    EXPECT_TRUE(ax->hWnd) << c.progId;
    EXPECT_FALSE(ax->hActiveX) << c.progId;
    try {
      ax->GetProp("Colour");
      ADD_FAILURE() << c.progId << ": no error";
    } catch (const xbase::KvError& e) {
      EXPECT_EQ(e.description, c.progId + ": " + c.why);
    }
    owner->End();
  }
  ole::RegisterClass("Test.Server", "{6E1C4B2A-0000-4000-8000-000000000002}", nullptr);
}

}  // namespace

}  // namespace kv::classes::testing
