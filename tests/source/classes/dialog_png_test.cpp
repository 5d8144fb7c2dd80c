// A dialog holding every control class of the window classes, drawn in both languages with the fake-metrics
// face (exact PNG goldens) and with the real Korean face (golden compared with a tolerance); the stock
// controls' values; tooltips that follow the mouse.
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "golden_png.h"
#include "platform/sys/cp949.h"
#include "source/classes/bitmap.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"
#include "source/classes/stock/meter.h"
#include "source/classes/stock/statics.h"

namespace kv::classes {
namespace {

using namespace kv::win;

// Builds one modeless dialog holding a label, check box, two-radio group, group box, list box,
// combo box, meter, painted bitmap and OK and Cancel buttons, with captions from a Texts set in
// English or Korean, and compares its image with PNG goldens. The values the controls bind are
// fixture fields, so a test can read them after the dialog changes them. Tests end the dialog and
// run the queue until idle; fonts made with TFont::New are then ended too, as the fixture's
// teardown counts live drawing objects. A separate test follows tooltips across plain child
// windows.
struct Texts {
  std::string title, name, group, ok, cancel, check, one, two, list1, list2, combo;
};
Texts English() {
  return {"Every control", "Name:", "Options", "&OK", "&Cancel", "&Exact test", "&One-sided", "&Two-sided",
          "Mean", "Median", "Pearson"};
}
Texts Korean() {
  return {sys::KO("모든 컨트롤"), sys::KO("이름:"), sys::KO("선택"), sys::KO("확인"), sys::KO("취소"),
          sys::KO("정확 검정"), sys::KO("단측"), sys::KO("양측"), sys::KO("평균"), sys::KO("중앙값"),
          sys::KO("피어슨")};
}

class DialogPngTest : public testing::ClassesTest {
 protected:
  // The dialog, modeless and shown; the values bound to its controls live in the test.
  std::shared_ptr<TDialog> Build(const Texts& t, const std::shared_ptr<TFont>& font) {
    TDialog::Args a;
    a.nWidth = 300, a.nHeight = 210;
    a.cTitle = t.title;
    a.oFont = font;
    auto d = TDialog::New(a);
    TSay::Args say;
    say.nRow = 8, say.nCol = 8, say.lPixel = true, say.cText = t.name, say.oWnd = d, say.oFont = font;
    TSay::New(say);
    TCheckBox::Args chk;
    chk.nRow = 48, chk.nCol = 14, chk.lPixel = true, chk.nWidth = 120, chk.cCaption = t.check, chk.oWnd = d;
    chk.oFont = font;
    // The check box reads and writes the exact field, which starts true.
    chk.bSetGet = [this](const xbase::Value* p) {
      if (p) exact = *p;
      return exact;
    };
    TCheckBox::New(chk);
    // sided starts at 2, so the second radio is the checked one after activation.
    auto group = TRadMenu::New([this](const xbase::Value* p) {
      if (p) sided = *p;
      return sided;
    });
    for (int i = 1; i <= 2; ++i) {
      TRadio::Args r;
      r.nRow = 3 + i, r.nCol = 14, r.lPixel = true, r.nHeight = 18, r.nWidth = 110;  // rows of 18 pixels
      // Only the first radio starts the group; nPos 1 and 2 are the values written to sided.
      r.cCaption = i == 1 ? t.one : t.two, r.nPos = i, r.oRadMenu = group, r.oWnd = d, r.lGroup = i == 1;
      radios.push_back(TRadio::New(r));
    }
    // The group box fills its rectangle: made after the controls it frames, it lies under them.
    TGroup::Args grp;
    grp.nTop = 30, grp.nLeft = 6, grp.nBottom = 110, grp.nRight = 150, grp.lPixel = true, grp.cLabel = t.group;
    grp.oWnd = d, grp.oFont = font;
    TGroup::New(grp);
    TListBox::Args lb;
    lb.nRow = 30, lb.nCol = 160, lb.lPixel = true, lb.nWidth = 130, lb.nHeight = 50, lb.oWnd = d;
    lb.aItems = {t.list1, t.list2}, lb.oFont = font;
    // While stat is NIL the getter reports the second item, so the list starts on it; t is
    // captured by copy because the lambda is called after Build returns.
    lb.bSetGet = [this, t](const xbase::Value* p) {
      if (p) stat = *p;
      return stat.IsNil() ? xbase::Value::Char(t.list2) : stat;
    };
    TListBox::New(lb);
    // The combo box copies every list box argument, its column, width, font and parent included,
    // and changes only row, height, items and binding.
    TComboBox::Args cb = lb;
    // The combo's getter ignores any value it is given and always returns its one item.
    cb.nRow = 90, cb.nHeight = 20, cb.aItems = {t.combo}, cb.bSetGet = [t](const xbase::Value*) {
      return xbase::Value::Char(t.combo);
    };
    TComboBox::New(cb);
    TMeter::Args m;
    m.nRow = 120, m.nCol = 8, m.lPixel = true, m.nWidth = 140, m.nHeight = 14, m.nTotal = 4, m.oWnd = d;
    m.oFont = font;
    meter = TMeter::New(m);
    TBitmap::Args bmp;
    bmp.nTop = 120, bmp.nLeft = 160, bmp.nWidth = 40, bmp.nHeight = 24, bmp.lPixel = true, bmp.oWnd = d;
    bmp.lNoBorder = false;
    auto picture = TBitmap::New(bmp);
    // Four 10-pixel stripes fill the 40-pixel width, from RGB(0, 120, 255) at i = 0 to RGB(180,
    // 120, 75) at i = 3; each brush is deleted at once so no drawing object outlives the paint.
    picture->bPainted = [](HDC dc, TWindow&) {
      for (int i = 0; i < 4; ++i) {
        HBRUSH b = gdi::CreateSolidBrush(gdi::RGB(60 * i, 120, 255 - 60 * i));
        gdi::FillRect(dc, RECT{i * 10, 0, i * 10 + 10, 24}, b);
        gdi::DeleteObject(b);
      }
      return kNil;
    };
    TButton::Args ok;
    ok.nRow = 160, ok.nCol = 60, ok.lPixel = true, ok.nWidth = 80, ok.nHeight = 24, ok.cCaption = t.ok;
    ok.oWnd = d, ok.lDefault = true, ok.oFont = font;
    TButton::New(ok);
    TButton::Args cancel = ok;
    // Cancel copies OK's size and font, moves to column 160 and trades lDefault for lCancel.
    cancel.nCol = 160, cancel.cCaption = t.cancel, cancel.lDefault = false, cancel.lCancel = true;
    TButton::New(cancel);
    TDialog::ActivateArgs act;
    act.lModal = false;
    // Modeless, so Activate returns and the meter can be set on the shown dialog.
    d->Activate(act);
    meter->Set(3);
    // Lets the queued painting finish before the caller takes an image.
    headless::RunUntilIdle();
    return d;
  }
  // Initial bound values: the check box checked, option 2, and no list selection yet.
  xbase::Value exact = xbase::Value::Logical(true), sided = xbase::Value::Int(2), stat;
  std::vector<std::shared_ptr<TRadio>> radios;
  std::shared_ptr<TMeter> meter;
};

TEST_F(DialogPngTest, EveryControlInBothLanguagesWithTheFakeFace) {
  struct Case {
    const char* golden;
    Texts texts;
  };
  for (const Case& c : {Case{"classes-dialog-en.png", English()}, Case{"classes-dialog-ko.png", Korean()}}) {
    TFont::Args fa;
    fa.cFaceName = gdi::kFakeFace;
    fa.nHeight = -12;
    auto font = TFont::New(fa);
    auto d = Build(c.texts, font);
    ASSERT_NE(d->hWnd, HWND{});
    // radios holds only this pass's two radios, because it is cleared at the end of each pass.
    EXPECT_TRUE(radios[1]->lIsChecked()) << "the group's variable holds 2";
    EXPECT_FALSE(radios[0]->lIsChecked());
    // The fake face gives exact metrics, so this image, without its caption, must match the golden
    // pixel for pixel.
    kv::testing::ExpectMatchesGolden(kv::testing::WithoutCaption(headless::WindowImage(d->hWnd)), c.golden);
    // The dialog is ended and its messages run before the font it uses is ended.
    d->End(2);
    headless::RunUntilIdle();
    font->End();
    radios.clear();
  }
}

TEST_F(DialogPngTest, EveryControlWithTheRealKoreanFace) {
  auto d = Build(Korean(), KV_FONT(9));
  // The real face is compared with a tolerance rather than exactly, on the whole image including
  // the caption.
  kv::testing::ExpectMatchesGolden(headless::WindowImage(d->hWnd), "classes-dialog-ko-real.png", 48, 400);
  d->End(2);
  headless::RunUntilIdle();
}

TEST_F(DialogPngTest, TheStockControlsKeepTheirValues) {
  TFont::Args fa;
  fa.cFaceName = gdi::kFakeFace;
  auto font = TFont::New(fa);
  auto d = Build(English(), font);
  // Controls are listed in creation order: label, check box, two radios, group box, then the list
  // box at 5.
  auto list = std::dynamic_pointer_cast<TListBox>(d->aControls[5]);
  ASSERT_FALSE(std::dynamic_pointer_cast<TComboBox>(d->aControls[5]));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetPos(), 2) << "the bound value selects its item";
  list->Select(1);
  // The selection notification, sent to the dialog, is what writes item 1, Mean, into stat.
  SendMessage(d->hWnd, WM_COMMAND, MAKEWPARAM(list->nId, LBN_SELCHANGE), LFromWnd(list->hWnd));
  EXPECT_EQ(stat.Str(), "Mean");
  // nActual keeps the 3 passed to Set after activation.
  EXPECT_EQ(meter->nActual, 3);
  d->End(2);
  headless::RunUntilIdle();
  font->End();
}

TEST_F(DialogPngTest, TooltipsFollowTheMouseFromWindowToWindow) {
  PWindow parent = Plain(nullptr, 0, 0, 199, 299);
  // Three sibling children: one with a fixed tooltip, one whose tooltip comes from a block, and
  // one with none.
  PWindow a = Plain(parent, 10, 10, 49, 99), b = Plain(parent, 60, 10, 99, 99), plain = Plain(parent, 110, 10, 149, 99);
  a->cToolTip = "first";
  b->bToolTip = [] { return std::string("second"); };
  auto move = [&](const PWindow& w) { SendMessage(w->hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); };
  move(a);
  HWND tipA = CurrentToolTip();
  ASSERT_NE(tipA, HWND{});
  move(a);
  EXPECT_EQ(CurrentToolTip(), tipA) << "moving within the same window keeps the tooltip";
  move(b);
  EXPECT_FALSE(IsWindow(tipA)) << "the first tooltip closes";
  EXPECT_NE(CurrentToolTip(), HWND{}) << "and the second opens at once";
  move(plain);
  EXPECT_EQ(CurrentToolTip(), HWND{}) << "a window without a tooltip closes it";
  move(a);
  EXPECT_NE(CurrentToolTip(), HWND{});
  // The tooltip also closes when its window loses the focus, not only when the mouse moves away.
  SendMessage(a->hWnd, WM_KILLFOCUS);
  EXPECT_EQ(CurrentToolTip(), HWND{}) << "losing the focus closes it";
}

}  // namespace
}  // namespace kv::classes
