// The page-layout print class: rules and boxes by cells, overstruck and centred texts, the blank that keeps a
// page in place, pictures at their print size, the test sheets, the spreadsheet mirror, and fonts released at
// the end. Pages are read back from the PDF printer (pdftotext, pdftoppm) or from the page files themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "results/kvprint.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

namespace gdi = kv::gdi;

struct TText {
  std::string text;
  int x = 0, y = 0;
};
struct TPageRead {
  std::vector<TText> texts;
  gdi::RECT bounds{};
};

// The texts of a page file (each text record's characters and reference point) and its bounds.
TPageRead ReadPage(const std::string& file) {
  TPageRead r;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  gdi::EnhMetaFile emf;
  if (!gdi::ParseEnhMetaFile(bytes, emf)) return r;
  r.bounds = emf.header.bounds;
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  for (const auto& rec : emf.records) {
    if (rec.type != gdi::emf::EMR_EXTTEXTOUTW) continue;
    TText t;
    t.x = static_cast<int>(u32(rec.at + 36));
    t.y = static_cast<int>(u32(rec.at + 40));
    const std::uint32_t n = u32(rec.at + 44), off = u32(rec.at + 48);
    std::u16string u;
    for (std::uint32_t i = 0; i < n; ++i) u += static_cast<char16_t>(bytes[rec.at + off + 2 * i] | bytes[rec.at + off + 2 * i + 1] << 8);
    for (char16_t c : u) t.text += c < 128 ? static_cast<char>(c) : '?';
    r.texts.push_back(t);
  }
  return r;
}

class KvPrintTest : public PrintFixture {
 protected:
  void TearDown() override {
    KV_SETEXCELFILE({}, true);
    KV_SETEMFAUTOMARGIN(true);
    PrintFixture::TearDown();
  }
  // The page files of a job as they are closed.
  std::vector<TPageRead> pages_;
  void Watch(TKvPrint& p) {
    p.oPrn->bAfterEndPage = [this](const std::string& f) { pages_.push_back(ReadPage(f)); };
  }
  static int Count(const TPageRead& page, const std::string& text) {
    int n = 0;
    for (const TText& t : page.texts) n += t.text == text;
    return n;
  }
};

TEST_F(KvPrintTest, BoxTypesDrawOnlyTheirSides) {
  const struct {
    int type;
    bool left, top, right, bottom;
  } cases[] = {
      {0, true, true, true, true},   {1, false, true, true, true},  {2, true, false, true, true},
      {3, true, true, false, true},  {4, true, true, true, false},  {14, false, true, false, true},
      {16, true, false, true, false}, {20, false, false, false, false},
  };
  auto p = TKvPrint::New();
  for (const auto& c : cases) {
    p->StartPage();
    p->Box(10, 10, 40, 60, 30, 0, c.type);
    p->EndPage();
  }
  // The sides' middles in pixels of a 100-dpi picture of the page.
  const double k = 100.0 / p->oPrn->nLogPixelX();
  const int l = static_cast<int>(p->Col(10) * k), r = static_cast<int>(p->Col(60) * k), t = static_cast<int>(p->Row(10) * k),
            b = static_cast<int>(p->Row(40) * k);
  p->End();
  ASSERT_EQ(Pdfs().size(), 1u);
  int page = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    const TGrey g = PdfGrey(Pdfs()[0], ++page, 100);
    ASSERT_GT(g.w, 0);
    const auto dark = [&](int x, int y) {
      for (int dy = 0; dy <= 4; ++dy)
        for (int dx = 0; dx <= 4; ++dx)
          if (g.At(x + dx, y + dy) < 128) return true;
      return false;
    };
    EXPECT_EQ(dark(l, (t + b) / 2), c.left);
    EXPECT_EQ(dark((l + r) / 2, t), c.top);
    EXPECT_EQ(dark(r, (t + b) / 2), c.right);
    EXPECT_EQ(dark((l + r) / 2, b), c.bottom);
  }
}

TEST_F(KvPrintTest, OverstrikesAndTheBlankThatKeepsThePageInPlace) {
  for (const bool margin : {true, false}) {
    SCOPED_TRACE(margin ? "corner blank on" : "corner blank off");
    pages_.clear();
    KV_SETEMFAUTOMARGIN(margin);
    auto p = TKvPrint::New();
    Watch(*p);
    p->StartPage();
    p->Say(20, 20, "SAY", 3);
    p->KvCmSay(10, 5, "KVCMSAY", {}, std::nullopt, 3);
    p->KvCmSay(12, 5, "ONCE");
    p->EndPage();
    p->End();
    ASSERT_EQ(pages_.size(), 1u);
    const TPageRead& page = pages_[0];
    // Say strikes nTimes in all, one pixel down and right each time; the centimetre primitive once more.
    EXPECT_EQ(Count(page, "SAY"), 3);
    EXPECT_EQ(Count(page, "KVCMSAY"), 4);
    EXPECT_EQ(Count(page, "ONCE"), 1);
    std::vector<std::pair<int, int>> at;
    for (const TText& t : page.texts)
      if (t.text == "SAY") at.emplace_back(t.x, t.y);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[1], std::make_pair(at[0].first + 1, at[0].second + 1));
    EXPECT_EQ(at[2], std::make_pair(at[0].first + 2, at[0].second + 2));
    EXPECT_EQ(Count(page, " ") > 0 && page.bounds.left == 0 && page.bounds.top == 0, margin);
  }
}

TEST_F(KvPrintTest, CentredTextsAndTheRaisedBox) {
  auto p = TKvPrint::New();
  const double pt = 72.0 / p->oPrn->nLogPixelX();
  const double middle = p->nHorzRes * pt / 2;
  p->StartPage();
  p->CenterSay(5, "CENTRED", 1);
  p->pCenterSay(p->Row(10), "PIXELROW", 3);
  p->CSay(15, "CSAY");
  p->CSay(20, "SHIFTED", 1, 10);
  p->CISay(25, "INVERSE");
  p->SBox(40, 10, 60, 40, 12, gdi::RGB(200, 200, 200));
  const int boxLeft = p->Col(10), boxRight = p->Col(40), boxMiddle = p->Row(50), dpi = p->nDPI;
  p->EndPage();
  p->End();
  ASSERT_EQ(Pdfs().size(), 1u);
  std::map<std::string, double> centre, left;
  for (const TWord& w : PdfWords(Pdfs()[0])) left[w.text] = w.x;
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* word : {"CENTRED", "PIXELROW", "CSAY", "SHIFTED", "INVERSE"}) EXPECT_TRUE(left.count(word)) << word;
  // Centred words start left of the middle by about half their width; the shifted one 10 characters right.
  const TGrey strip = PdfGrey(Pdfs()[0], 1, dpi, {0, boxMiddle, p->nHorzRes, 1});
  ASSERT_EQ(strip.w, p->nHorzRes);
  EXPECT_LT(left["CENTRED"], middle);
  EXPECT_GT(left["CENTRED"], middle - 7 * p->nColPlus * pt);
  EXPECT_NEAR(left["SHIFTED"] - left["CSAY"], 8.5 * p->nColPlus * pt, 2.0);
  // The raised box: thin left rule, right rule 3 pixels thicker, grey inside.
  const auto run = [&](int from) {
    int n = 0;
    while (from + n < strip.w && strip.At(from + n, 0) < 100) ++n;
    return n;
  };
  EXPECT_NEAR(run(boxLeft), 12, 1);
  EXPECT_NEAR(run(boxRight), 15, 1);
  EXPECT_GT(strip.At((boxLeft + boxRight) / 2, 0), 150);
  EXPECT_LT(strip.At((boxLeft + boxRight) / 2, 0), 230);
  // White letters on a black bar: the band above the letters (inside the text's cell) is black, where the
  // same band over black letters is white.
  const TGrey all = PdfGrey(Pdfs()[0], 1, 300);
  const double k = 300.0 / 72;
  const auto band = [&](const std::string& word, int nRow) {
    long dark = 0, cells = 0;
    const int x0 = static_cast<int>(left[word] * k), y0 = static_cast<int>(p->Row(nRow) * pt * k);
    for (int x = x0 + 2; x < x0 + 60; ++x) dark += all.At(x, y0 + 1) < 128, ++cells;
    return static_cast<double>(dark) / cells;
  };
  EXPECT_GT(band("INVERSE", 25), 0.9);
  EXPECT_LT(band("CSAY", 15), 0.1);
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
}

TEST_F(KvPrintTest, PicturesAtTheirPrintSizeOrNamedWhenMissing) {
  gdi::Image black(30, 20, false, 0);
  const std::string bmp = (dir_ / "black.bmp").string();
  ASSERT_TRUE(gdi::WriteBmpFile(black, bmp));
  auto p = TKvPrint::New();
  const int dpi = p->nDPI;
  const struct {
    int mul, div, w, h;  // the size expected: the bitmap's x dpi / 75, times mul or divided by div
  } cases[] = {{0, 1, 30 * dpi / 75, 20 * dpi / 75}, {2, 1, 2 * 30 * dpi / 75, 2 * 20 * dpi / 75},
               {0, 2, 30 * dpi / 75 / 2, 20 * dpi / 75 / 2}};
  for (const auto& c : cases) {
    p->StartPage();
    EXPECT_TRUE(p->SayBitmap(10, 10, bmp, c.div, c.mul));
    p->EndPage();
  }
  p->StartPage();
  EXPECT_FALSE(p->SayBitmap(10, 10, (dir_ / "missing.bmp").string()));
  p->EndPage();
  const int x = p->Col(10), y = p->Row(10);
  p->End();
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("missing.bmp"), std::string::npos);
  ASSERT_EQ(Pdfs().size(), 1u);
  int page = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // One row and one column through the picture at the printer's own resolution.
    const TGrey row = PdfGrey(Pdfs()[0], ++page, dpi, {0, y + c.h / 2, x + 2 * c.w + 10, 1});
    const TGrey col = PdfGrey(Pdfs()[0], page, dpi, {x + c.w / 2, 0, 1, y + 2 * c.h + 10});
    int w = 0, h = 0;
    for (int i = 0; i < row.w; ++i) w += row.At(i, 0) < 128;
    for (int i = 0; i < col.h; ++i) h += col.At(0, i) < 128;
    // The renderer smooths a stretched picture's edges by a few pixels.
    EXPECT_NEAR(w, c.w, 2 + c.w / 25);
    EXPECT_NEAR(h, c.h, 2 + c.h / 25);
  }
}

TEST_F(KvPrintTest, TestSheetsAndTheSpreadsheetMirror) {
  {
    auto p = TKvPrint::New();
    p->StartPage();
    p->DrawForm();
    p->EndPage();
    p->StartPage();
    p->cmDrawForm();
    p->EndPage();
    p->End();
  }
  // Without a mirror file no spreadsheet is written.
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_NE(e.path().extension(), ".xls") << e.path();
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  ASSERT_EQ(lines.size(), 90u);
  std::string row;
  for (int k = 0; k < 18; ++k) row += "123456789*";
  EXPECT_EQ(Words(lines[0]), "* * * * * * * * * * * * * * * * * *");
  EXPECT_EQ(Words(lines[1]), row);
  EXPECT_EQ(Words(lines[89]), row);
  const std::vector<std::string> marks = NonEmptyLines(pages[1]);
  ASSERT_GE(marks.size(), 50u);
  EXPECT_EQ(Words(marks[0]).substr(0, 11), "0 10 20 30 ");
  EXPECT_EQ(Words(marks[10]).substr(0, 3), "50 ");

  // With a mirror file every text placed by cells lands in the spreadsheet as well.
  for (const fs::path& f : Pdfs()) fs::remove(f);
  const std::string xls = (dir_ / "mirror.xls").string();
  KV_SETEXCELFILE(xls);
  {
    auto p = TKvPrint::New();
    p->StartPage();
    p->Say(2, 3, "MIRRORED");
    p->Say(4, 1, "ALSO");
    p->EndPage();
    p->End();
  }
  const std::string sheet = Slurp(xls);
  EXPECT_NE(sheet.find("MIRRORED"), std::string::npos);
  EXPECT_NE(sheet.find("ALSO"), std::string::npos);
  // A mirror that cannot be written is told; the page still prints.
  for (const fs::path& f : Pdfs()) fs::remove(f);
  KV_SETEXCELFILE((dir_ / "no such folder" / "x.xls").string());
  {
    auto p = TKvPrint::New();
    p->StartPage();
    p->Say(2, 3, "PRINTED");
    p->EndPage();
    p->End();
  }
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("x.xls"), std::string::npos);
  ASSERT_EQ(Pdfs().size(), 1u);
  EXPECT_EQ(Words(PdfPages(Pdfs()[0]).at(0)), "PRINTED");
}

TEST_F(KvPrintTest, EveryFontIsReleasedAtTheEnd) {
  const long before = gdi::LiveObjectCount();
  for (int ctor = 0; ctor < 3; ++ctor) {
    SCOPED_TRACE(ctor);
    auto p = ctor == 0 ? TKvPrint::New() : ctor == 1 ? TKvPrint::KoinNew(false, 10) : TKvPrint::CmNew(false, 10, {}, 60, " x", {}, 80, 120);
    p->Kv_Font(12, "Arial", true);
    HFONT wide = p->Kv_Font2(12, "Arial");
    p->ReBuild(30);
    p->StartPage();
    p->Say(1, 1, "FONTS", 1, false, std::nullopt, 40);
    p->CmSay(3, 1, "WIDE", 1, false, std::nullopt, wide);
    p->CmSay(4, 1, "POINTS", 1, false, std::nullopt, 14, "Arial", 20);
    p->EndPage();
    EXPECT_EQ(p->aFonts.size(), 2u);
    p->End();
    EXPECT_TRUE(p->aFonts.empty());
  }
  EXPECT_EQ(gdi::LiveObjectCount(), before) << "drawing objects left behind";
  ASSERT_EQ(Pdfs().size(), 3u);
}

}  // namespace
}  // namespace kv::results::testing
