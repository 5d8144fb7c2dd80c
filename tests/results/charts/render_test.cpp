// The chart renderer: a kept picture of every chart kind in both languages (columns, bars across, stacked
// bars, lines, pie, scatter with a fitted line, survival steps, box plot, error bars, area), and bad input
// (no series, one point, 10,000 categories, NaN, Korean labels) drawn without a crash, to PNG, EMF and PDF.
// KV_UPDATE_GOLDEN=1 writes the kept pictures afresh (look at them before keeping them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>
#include <map>

#include "common/globals.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "platform/sys/cp949.h"
#include "results/charts/chart_render.h"

namespace {

namespace fs = std::filesystem;
namespace gdi = kv::gdi;
namespace ch = kv::charts;
using kv::sys::KO;

std::shared_ptr<gdi::Image> Render(const ch::TChartData& c, int w = 640, int h = 400) {
  auto img = std::make_shared<gdi::Image>(w, h, false, 0xFFFFFF);
  gdi::HDC dc = gdi::CreateSurfaceDC(img, {0, 0}, gdi::Region(gdi::RECT{0, 0, w, h}));
  ch::DRAWCHART(dc, gdi::RECT{0, 0, w, h}, c);
  gdi::DeleteDC(dc);
  return img;
}

ch::TSeriesData S(const std::string& name, std::vector<double> y, std::vector<double> x = {}) {
  ch::TSeriesData s;
  s.name = name;
  s.y = std::move(y);
  s.x = std::move(x);
  return s;
}

// The texts of each chart in the two languages.
struct TTexts {
  std::string title, x, y, a, b;
  std::vector<std::string> cats;
};
TTexts Texts(bool korean) {
  if (korean)
    return {KO("성별 빈도"), KO("집단"), KO("빈도"), KO("남자"), KO("여자"), {KO("서울"), KO("부산"), KO("대구"), KO("광주")}};
  return {"Frequency by Sex", "Group", "Count", "Male", "Female", {"Seoul", "Busan", "Daegu", "Gwangju"}};
}

std::vector<std::pair<std::string, ch::TChartData>> Kinds(bool korean) {
  const TTexts t = Texts(korean);
  std::vector<std::pair<std::string, ch::TChartData>> out;
  auto base = [&](ch::TChartType type) {
    ch::TChartData c;
    c.type = type;
    c.title = t.title;
    c.xTitle = t.x;
    c.yTitle = t.y;
    c.categories = t.cats;
    return c;
  };
  {
    ch::TChartData c = base(ch::TChartType::Column);
    c.series = {S(t.a, {12, 7, 9, 4}), S(t.b, {10, 11, 3, 6})};
    c.series[0].plus = c.series[0].minus = {1, 2, 1, 0.5};
    out.push_back({"column", c});
  }
  {
    // Bars lying across, the second series with error bars.
    ch::TChartData c = base(ch::TChartType::Bar);
    c.series = {S(t.a, {12, 7, 9, 4}), S(t.b, {10, 11, 3, 6})};
    c.series[1].plus = c.series[1].minus = {1, 2, 1, 0.5};
    out.push_back({"bar", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::ColumnStacked);
    c.series = {S(t.a, {12, 7, 9, 4}), S(t.b, {10, 11, 3, 6})};
    out.push_back({"stacked", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::Line);
    c.series = {S(t.a, {12, 7, 9, 4}), S(t.b, {10, 11, 3, 6})};
    out.push_back({"line", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::Pie);
    c.series = {S(t.a, {12, 7, 9, 4})};
    out.push_back({"pie", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::Scatter);
    ch::TSeriesData s = S(t.a, {}, {});
    for (int i = 0; i < 40; ++i) {
      s.x.push_back(i * 0.5);
      s.y.push_back(3 + 0.8 * i * 0.5 + std::sin(i * 1.7) * 2);
    }
    s.line = false;
    s.trend = true;
    c.series = {s};
    out.push_back({"scatter", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::ScatterLine);
    c.title = korean ? KO("생존 함수") : "Kaplan-Meier Method";
    c.series = {S(t.a, {100, 100, 80, 80, 55, 55, 30}, {0, 3, 3, 7, 7, 12, 12}),
                S(t.b, {100, 100, 90, 90, 70, 70}, {0, 4, 4, 9, 9, 15})};
    for (auto& s : c.series) s.marker = ch::TMarker::None;
    out.push_back({"survival", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::Line);
    c.upDownBars = c.highLowLines = true;
    c.legend = false;
    const double rows[5][4] = {{3, 2, 5, 1}, {1, 0, 2, 0}, {4, 3, 6, 2}, {9, 8, 12, 6}, {6, 5, 8, 4}};  // Q1 min med max Q3
    for (int r = 0; r < 5; ++r) {
      ch::TSeriesData s = S("", {rows[r][0], rows[r][1], rows[r][2], rows[r][3]});
      s.line = false;
      s.marker = r == 2 ? ch::TMarker::ShortDash : ch::TMarker::None;
      c.series.push_back(s);
    }
    out.push_back({"boxplot", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::Line);
    ch::TSeriesData s = S(t.a, {5.5, 7.25, 6, 8});
    s.plus = s.minus = {1, 1.5, 0.75, 2};
    s.line = false;
    s.marker = ch::TMarker::Square;
    c.series = {s};
    c.legend = false;
    out.push_back({"errorbar", c});
  }
  {
    ch::TChartData c = base(ch::TChartType::Area);
    c.series = {S(t.a, {2, 5, 3, 6})};
    out.push_back({"area", c});
  }
  return out;
}

TEST(ChartRenderer, EveryKindInBothLanguagesMatchesTheKeptPicture) {
  const std::string dir = std::string(KV_SOURCE_DIR) + "/tests/results/charts/golden/";
  for (bool korean : {false, true}) {
    for (const auto& [name, chart] : Kinds(korean)) {
      const std::string file = name + (korean ? "-ko" : "-en") + ".png";
      SCOPED_TRACE(file);
      auto img = Render(chart);
      if (std::getenv("KV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(gdi::WritePng(*img, dir + file));
      }
      gdi::WritePng(*img, file);  // left in the scratch folder to be looked at
      const gdi::Image want = gdi::ReadPng(dir + file);
      ASSERT_GT(want.width, 0) << "missing " << dir + file;
      EXPECT_LT(gdi::CountDifferentPixels(*img, want, 85), 300);
    }
  }
}

// What a chart writes as a metafile: every text with its font's height and escapement.
struct TDrawnText {
  std::string text;  // UTF-8
  int height, escapement;
};
std::vector<TDrawnText> DrawnTexts(const ch::TChartData& c, int w, int h) {
  const std::string file = "texts.emf";
  std::string why;
  EXPECT_TRUE(ch::CHARTEMF(c, file, w, h, why)) << why;
  std::vector<std::uint8_t> b;
  gdi::ReadWholeFile(file, b);
  gdi::EnhMetaFile f;
  EXPECT_TRUE(gdi::ParseEnhMetaFile(b, f));
  auto i32 = [&](size_t at) { return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
  std::map<int, std::pair<int, int>> fonts;  // object index: height, escapement
  std::pair<int, int> font{0, 0};
  std::vector<TDrawnText> out;
  for (const auto& r : f.records) {
    if (r.type == 82) fonts[i32(r.at + 8)] = {std::abs(i32(r.at + 12)), i32(r.at + 20)};
    if (r.type == 37 && fonts.count(i32(r.at + 8))) font = fonts[i32(r.at + 8)];  // EMR_SELECTOBJECT
    if (r.type == 84) {
      const size_t n = static_cast<size_t>(i32(r.at + 44)), off = r.at + static_cast<size_t>(i32(r.at + 48));
      std::u16string u;
      for (size_t k = 0; k < n; ++k) u.push_back(static_cast<char16_t>(b[off + 2 * k] | b[off + 2 * k + 1] << 8));
      std::string utf8;
      for (char16_t ch : u) {
        if (ch < 0x80) utf8.push_back(static_cast<char>(ch));
        else if (ch < 0x800) utf8 += {static_cast<char>(0xC0 | ch >> 6), static_cast<char>(0x80 | (ch & 0x3F))};
        else utf8 += {static_cast<char>(0xE0 | ch >> 12), static_cast<char>(0x80 | (ch >> 6 & 0x3F)), static_cast<char>(0x80 | (ch & 0x3F))};
      }
      out.push_back({utf8, font.first, font.second});
    }
  }
  return out;
}

// Labels a person can read on a small chart, and every category labelled: level while they fit, upright
// when they do not, and when even upright texts crowd, one in k with the chart saying so, in the interface's
// language.
TEST(ChartRenderer, EveryCategoryIsLabelledInLegibleTexts) {
  struct TCase {
    int categories;
    bool korean;
    std::string note;  // how the chart's word on thinning begins ("" none: every category labelled)
  } cases[] = {
      {4, false, ""},
      {14, false, ""},  // too wide level: upright, each one labelled
      {150, false, "(one category in "},
      {150, true, "(범주 "},
  };
  const int lang = kv::common::NOW_LANG;
  for (const TCase& t : cases) {
    SCOPED_TRACE(std::to_string(t.categories) + (t.korean ? " ko" : " en"));
    kv::common::NOW_LANG = t.korean ? kv::common::kLangKorean : kv::common::kLangEnglish;
    for (ch::TChartType type : {ch::TChartType::Column, ch::TChartType::Line}) {
      ch::TChartData c;
      c.type = type;
      c.title = "Scores";
      ch::TSeriesData s;
      for (int i = 0; i < t.categories; ++i) {
        c.categories.push_back("Group " + std::to_string(i + 1));
        s.y.push_back(i % 7 + 1);
      }
      c.series = {s};
      const std::vector<TDrawnText> texts = DrawnTexts(c, 480, 300);
      gdi::WritePng(*Render(c, 480, 300), "labels-" + std::to_string(t.categories) + (t.korean ? "-ko" : "-en") + ".png");  // to look at
      for (const TDrawnText& d : texts) EXPECT_GE(d.height, 12) << d.text << ": a text too small to read";
      int every = 1;
      const auto note = std::find_if(texts.begin(), texts.end(), [](const TDrawnText& d) { return d.text[0] == '('; });
      if (t.note.empty()) {
        EXPECT_TRUE(note == texts.end()) << note->text;
      } else {
        ASSERT_TRUE(note != texts.end()) << "no word that categories were left unlabelled";
        EXPECT_EQ(note->text.substr(0, t.note.size()), t.note);
        every = std::atoi(note->text.c_str() + t.note.size());
        EXPECT_GT(every, 1) << note->text;
      }
      for (int i = 0; i < t.categories; ++i) {
        const std::string want = "Group " + std::to_string(i + 1);
        const bool drawn = std::any_of(texts.begin(), texts.end(), [&](const TDrawnText& d) { return d.text == want; });
        EXPECT_EQ(drawn, i % every == 0) << want;
      }
    }
  }
  kv::common::NOW_LANG = lang;
}

// Every text of a chart shows whole: drawn inside a frame of white, nothing of the chart lies outside its
// rectangle. The last tick of a value axis along the bottom centres its text on the plot's right edge (a
// survival time of 1200, a regression's x of 100, bars across reaching 1200).
TEST(ChartRenderer, EveryTickTextLiesWithinTheChart) {
  std::vector<std::pair<std::string, ch::TChartData>> cases;
  for (bool korean : {false, true})
    for (auto& kc : Kinds(korean)) cases.push_back({kc.first + (korean ? "-ko" : "-en"), kc.second});
  {
    ch::TChartData c;
    c.type = ch::TChartType::ScatterLine;
    c.title = "Kaplan-Meier Method";
    c.series = {S("", {1, 1, 0.8, 0.8, 0.45, 0.45}, {0, 240, 240, 700, 700, 1187})};
    c.series[0].marker = ch::TMarker::None;
    c.legend = false;
    cases.push_back({"survival to 1200", c});
  }
  {
    ch::TChartData c;
    c.type = ch::TChartType::Scatter;
    ch::TSeriesData s = S("", {12, 30, 55, 71, 96}, {8, 31, 52, 77, 99});
    s.line = false;
    s.trend = true;
    c.series = {s};
    c.legend = false;
    cases.push_back({"regression to 100", c});
  }
  {
    ch::TChartData c;
    c.type = ch::TChartType::Bar;
    c.categories = {"a", "b"};
    c.series = {S("", {700, 1190})};
    c.legend = false;
    cases.push_back({"bars across to 1200", c});
  }
  const int w = 640, h = 400, m = 40;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [name, chart] = cases[i];
    SCOPED_TRACE(name);
    auto img = std::make_shared<gdi::Image>(w + 2 * m, h + 2 * m, false, 0xFFFFFF);
    gdi::HDC dc = gdi::CreateSurfaceDC(img, {0, 0}, gdi::Region(gdi::RECT{0, 0, w + 2 * m, h + 2 * m}));
    ch::DRAWCHART(dc, gdi::RECT{m, m, m + w, m + h}, chart);
    gdi::DeleteDC(dc);
    int outside = 0;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x)
        if ((x < m || y < m || x >= m + w || y >= m + h) && (img->At(x, y) & 0xFFFFFF) != 0xFFFFFF) ++outside;
    EXPECT_EQ(outside, 0);
    if (outside) gdi::WritePng(*img, "outside-" + std::to_string(i) + ".png");  // to look at
  }
}

TEST(ChartRenderer, BadInputDrawsAChartAndNeverCrashes) {
  std::vector<std::pair<std::string, ch::TChartData>> cases;
  cases.push_back({"no series", ch::TChartData{}});
  {
    ch::TChartData c;
    c.type = ch::TChartType::Column;
    c.series = {S("empty", {})};
    cases.push_back({"empty series", c});
  }
  for (ch::TChartType type : {ch::TChartType::Column, ch::TChartType::Bar, ch::TChartType::Line, ch::TChartType::Pie,
                              ch::TChartType::Scatter}) {
    ch::TChartData c;
    c.type = type;
    c.series = {S("one", {5}, {2})};
    cases.push_back({"single point", c});
    c.series = {S("nan", {NAN, 3, INFINITY, -9, NAN}, {1, NAN, 3, 4, 5})};
    cases.push_back({"NaN and the missing-value code", c});
    ch::TChartData many;
    many.type = type;
    ch::TSeriesData s;
    for (int i = 0; i < 10000; ++i) {
      many.categories.push_back(KO("범주") + std::to_string(i));
      s.y.push_back(i % 17);
      s.x.push_back(i);
    }
    many.series = {s};
    cases.push_back({"10,000 categories", many});
  }
  {
    ch::TChartData c;
    c.type = ch::TChartType::Column;
    c.series = {S("flat", {0, 0, 0})};
    cases.push_back({"all zero", c});
  }
  for (const auto& [what, c] : cases) {
    SCOPED_TRACE(what);
    auto img = Render(c, 320, 200);
    long ink = 0;
    for (std::uint32_t p : img->px) ink += p != 0xFFFFFF;
    EXPECT_GT(ink, 0);  // at least the chart's frame
    Render(c, 30, 25);  // a tiny window draws what fits
  }
  // The same chart to the three files.
  const auto kinds = Kinds(true);
  std::string why;
  EXPECT_TRUE(ch::CHARTPNG(kinds[0].second, "c.png", 400, 250, why)) << why;
  EXPECT_TRUE(ch::CHARTEMF(kinds[0].second, "c.emf", 400, 250, why)) << why;
  EXPECT_TRUE(ch::CHARTPDF(kinds[0].second, "c.pdf", why)) << why;
  for (const char* f : {"c.png", "c.emf", "c.pdf"}) EXPECT_GT(fs::file_size(f), 500u) << f;
  EXPECT_FALSE(ch::CHARTPNG(kinds[0].second, "no/such/folder/c.png", 400, 250, why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
