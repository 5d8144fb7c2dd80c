// Fonts: KV_FONT's descriptions (installed, missing and special faces), the font cache and use counts, the
// nSize rounding, fonts from descriptions (and descriptions of the wrong shape), the face map.
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/error.h"

namespace kv::classes {
namespace {

using testing::ClassesTest;

// Asked reads the LOGFONT back from the handle, so the checks see what was requested from the font
// system rather than the object's own fields.
gdi::LOGFONT Asked(const std::shared_ptr<TFont>& f) {
  gdi::LOGFONT lf;
  EXPECT_TRUE(gdi::GetObject(f->hFont, lf));
  return lf;
}

// Each case gives a KV_FONT call and the LOGFONT it must produce. 9 points gives -12, 10 points
// -13 and 12 points -15. An installed or given face has charset and pitch values different from
// the default face. Vertical sets escapement 900, except on the bar-code face.
TEST_F(ClassesTest, KvFontDescribesTheFaceAsInstalledOrAsGiven) {
  struct Case {
    const char* what;
    std::shared_ptr<TFont> font;
    int height, weight, charSet, pitch, escapement;
    std::string face;
  };
  const std::string gulimche = sys::KO("굴림체");
  std::vector<Case> cases = {
      {"the defaults", KV_FONT(), -13, 400, 129, 49, 0, gulimche},
      {"9 points", KV_FONT(9), -12, 400, 129, 49, 0, gulimche},
      {"installed Arial, bold", KV_FONT(9, "Arial", true), -12, 700, 0, 34, 0, "Arial"},
      {"a face not installed", KV_FONT(12, "NoSuchFace"), -15, 400, 0, 34, 0, "NoSuchFace"},
      {"vertical", KV_FONT(10, {}, false, false, false, true), -13, 400, 129, 49, 900, gulimche},
      {"bar code ignores the vertical flag", KV_FONT(10, "3 of 9 Barcode", false, false, false, true), -13, 400, 0,
       82, 0, "3 of 9 Barcode"},
      {"numerals", KV_FONT(10, "combinumerals"), -13, 400, 2, 2, 0, "combinumerals"},
  };
  for (const Case& c : cases) {
    gdi::LOGFONT lf = Asked(c.font);
    EXPECT_EQ(lf.lfHeight, c.height) << c.what;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.what;
    EXPECT_EQ(lf.lfCharSet, c.charSet) << c.what;
    EXPECT_EQ(lf.lfPitchAndFamily, c.pitch) << c.what;
    EXPECT_EQ(lf.lfEscapement, c.escapement) << c.what;
    EXPECT_EQ(lf.lfFaceName, c.face) << c.what;
    // A count of 0 shows that KV_FONT does not add its fonts to the cache.
    EXPECT_EQ(c.font->nCount, 0) << c.what;
    EXPECT_GT(c.font->nInpHeight, 0) << c.what << ": the object holds the measured height";
    EXPECT_EQ(c.font->lBold, c.weight != 400) << c.what;
  }
  EXPECT_NE(KV_FONT()->hFont, KV_FONT()->hFont) << "every call makes a new handle";
}

// New with identical Args returns the cached object, and its count rises to 2. The first End keeps
// the handle; the second deletes it, nulls hFont and empties the cache.
TEST_F(ClassesTest, TheCacheSharesAFontAndItsHandleGoesWithTheLastUse) {
  TFont::Args a;
  a.cFaceName = "Courier New";
  a.nHeight = -12;
  auto one = TFont::New(a);
  auto two = TFont::New(a);
  EXPECT_EQ(one, two);
  EXPECT_EQ(one->nCount, 2);
  EXPECT_TRUE(one->lNew == false) << "the second New found it in the cache";
  HFONT h = one->hFont;
  one->End();
  EXPECT_EQ(gdi::GetObjectType(h), gdi::OBJ_FONT);
  one->End();
  EXPECT_EQ(gdi::GetObjectType(h), 0);
  EXPECT_EQ(one->hFont, HFONT{});
  EXPECT_TRUE(FontCache().empty());

  // A stock face is not marked for deletion, and its handle remains a font after End.
  a.cFaceName = "ansi_var_font";  // a stock font: never deleted, never cached
  auto stock = TFont::New(a);
  EXPECT_FALSE(stock->lDestroy);
  stock->End();
  EXPECT_EQ(gdi::GetObjectType(stock->hFont), gdi::OBJ_FONT);
}

TEST_F(ClassesTest, NSizeRoundsToQuartersAsTheClassDoes) {
  struct Case {
    int height;
    double size;
  };
  // -height x 72 / 96: a fraction of exactly .25 loses it, any other fraction gains .25.
  for (Case c : {Case{-13, 10.0}, Case{-12, 9.0}, Case{-16, 12.0}, Case{-15, 11.0}, Case{-14, 10.75},
                 Case{-11, 8.0}, Case{-20, 15.0}}) {
    // For example, -14 gives 14*72/96 = 10.5, whose .5 gains .25 for 10.75, and -15 gives 11.25,
    // which loses its .25 for 11.0.
    TFont f;
    f.nInpHeight = c.height;
    EXPECT_DOUBLE_EQ(f.nSize(), c.size) << c.height;
  }
}

// A 14-element description shares its object just as Args do, but its handle remains a font after
// both Ends. Descriptions of the wrong shape raise EG_ARG with 1-based element numbers, so index
// 13 is reported as element 14 and index 0 as element 1.
TEST_F(ClassesTest, FontsFromDescriptionsKeepTheirHandleAndBadShapesAreRefused) {
  FontDesc d{-13LL, 0LL, 0LL, 0LL, 400LL, false, false, false, 129LL, 3LL, 2LL, 1LL, 49LL, std::string("Arial")};
  auto f = TFont::New(d);
  auto g = TFont::New(d);
  EXPECT_EQ(f, g);
  EXPECT_EQ(f->nCount, 2);
  f->End();
  f->End();
  EXPECT_EQ(gdi::GetObjectType(f->hFont), gdi::OBJ_FONT) << "a font from a description keeps its handle";

  struct Bad {
    FontDesc desc;
    std::string message;
  };
  FontDesc wrongFace = d;
  wrongFace[13] = 12LL;
  FontDesc textHeight = d;
  textHeight[0] = std::string("big");
  std::vector<Bad> bad = {
      {FontDesc(d.begin(), d.end() - 1), "a font description has 14 elements, this one has 13"},
      {FontDesc{}, "a font description has 14 elements, this one has 0"},
      {wrongFace, "element 14 of a font description must be the face name"},
      {textHeight, "element 1 of a font description must be a number"},
  };
  for (const Bad& b : bad) {
    try {
      TFont::New(b.desc);
      ADD_FAILURE() << b.message;
    } catch (const xbase::KvError& e) {
      EXPECT_EQ(e.genCode, xbase::EG_ARG);
      EXPECT_EQ(e.description, b.message);
    }
  }
}

// KV_CHANGEFONTWIDTH at 200 doubles nInpWidth, and KV_CHANGEFONTHEIGHT at 50 halves the height;
// each remakes the handle. KV_CLONEFONT carries the changed width into the clone's LOGFONT.
TEST_F(ClassesTest, WidthAndHeightChangesRemakeTheHandle) {
  auto f = KV_FONT(10, gdi::kFakeFace);
  int w = static_cast<int>(f->nWidth()), h = f->nHeight();
  HFONT before = f->hFont;
  KV_CHANGEFONTWIDTH(f, 200);
  EXPECT_EQ(f->nInpWidth, w * 2);
  EXPECT_NE(f->hFont, before);
  KV_CHANGEFONTHEIGHT(f, 50);
  EXPECT_EQ(f->nHeight(), h / 2);
  auto clone = KV_CLONEFONT(f);
  EXPECT_EQ(Asked(clone).lfWidth, w * 2);
  EXPECT_EQ(clone->cFaceName, gdi::kFakeFace);
  clone->End();
}

TEST_F(ClassesTest, KvFontScalesItsMeasuredHeightAndWidthAndAPrinterScalesNew) {
  auto plain = KV_FONT(10, gdi::kFakeFace);
  auto scaled = KV_FONT(10, gdi::kFakeFace, false, false, false, false, 200, 50);
  EXPECT_EQ(Asked(scaled).lfHeight, plain->nInpHeight * 2) << "the measured height times the percentage";
  EXPECT_EQ(scaled->nInpHeight, plain->nInpHeight * 2);
  // The width is the new height halved, times 50/100.
  EXPECT_EQ(scaled->nInpWidth, scaled->nInpHeight / 2 * 50 / 100) << "then the width of the new font, halved";
  TFont::Args a;
  a.cFaceName = "Arial";
  a.nHeight = -10;
  a.nDevicePixelsPerInch = 600;
  auto printer = TFont::New(a);
  // 600/72 times -10 is about -83.3, which truncates to -83.
  EXPECT_EQ(printer->nInpHeight, static_cast<int>(600 / 72.0 * -10));
  printer->End();
}

// MapFaceName maps face names to installed faces, and the lowercase "courier new" shows that the
// match ignores case.
TEST_F(ClassesTest, TheFaceMapNamesTheInstalledFaces) {
  struct Case {
    const char* windowsFace;
    const char* installed;
  };
  for (Case c : {Case{"굴림체", "NanumGothicCoding"}, Case{"굴림", "NanumGothic"}, Case{"Arial", "Liberation Sans"},
                 Case{"courier new", "Liberation Mono"}})
    EXPECT_EQ(gdi::MapFaceName(c.windowsFace, 0), c.installed) << c.windowsFace;
}

// SetFont raises the count to 2. After the caller's End it is 1, so destroying the window releases
// the last use and deletes the handle.
TEST_F(ClassesTest, AWindowRaisesTheUseCountOfItsFontAndLowersItWhenItEnds) {
  PWindow w = Plain();
  TFont::Args a;
  a.cFaceName = "Arial";
  a.nHeight = -13;
  auto f = TFont::New(a);
  w->SetFont(f);
  EXPECT_EQ(f->nCount, 2);
  f->End();  // the caller lets its own use go
  HFONT h = f->hFont;
  DestroyWindow(w->hWnd);
  EXPECT_EQ(gdi::GetObjectType(h), 0) << "the window's end was the last use";
}

}  // namespace
}  // namespace kv::classes
