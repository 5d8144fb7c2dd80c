// korvex's chart window on the headless screen: resized, it draws its chart again over the new size and
// keeps its buttons at the corner; Print goes through the printer object (the page spooled, played to the
// PDF printer, the spool left empty), and a spool folder that cannot be written is told once with nothing
// printed;
// the exit's end of chart windows closes every one still open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gdi/image.h"
#include "results/chart_window.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

namespace ch = kv::charts;

const std::uint32_t kFirstSeries = 0x4472C4;  // the renderer's colour of a chart's first series

ch::TChartData Bars(const std::string& title) {
  ch::TChartData c;
  c.type = ch::TChartType::Column;
  c.title = title;
  c.categories = {"a", "b", "c", "d"};
  ch::TSeriesData s;
  s.name = "Count";
  s.y = {4, 9, 6, 2};
  c.series = {s};
  return c;
}

// The box around the pixels of a colour in a window's picture: {left, top, right, bottom}, or all -1.
win::RECT ColourBox(HWND h, std::uint32_t colour) {
  const kv::gdi::Image img = win::headless::WindowImage(h);
  win::RECT r{-1, -1, -1, -1};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if ((img.At(x, y) & 0xFFFFFF) == colour) {
        if (r.left < 0 || x < r.left) r.left = x;
        if (r.top < 0 || y < r.top) r.top = y;
        r.right = std::max<int>(r.right, x);
        r.bottom = std::max<int>(r.bottom, y);
      }
  return r;
}

class ChartWindow : public PrintFixture {
 protected:
  void TearDown() override {
    CLOSECHARTWINDOWS();
    PrintFixture::TearDown();
  }
  // The one chart window open.
  HWND Shown() {
    win::headless::RunUntilIdle();
    const auto open = CHARTWINDOWS();
    EXPECT_EQ(open.size(), 1u);
    return open.empty() ? HWND{} : open.front();
  }
  static win::RECT Rect(HWND h) {
    win::RECT r{};
    win::GetWindowRect(h, r);
    return r;
  }
};

TEST_F(ChartWindow, AResizedWindowDrawsItsChartOverTheNewSize) {
  for (const bool several : {false, true}) {
    SCOPED_TRACE(several ? "with the chooser" : "one chart");
    std::vector<ch::TChartData> charts = {Bars("First")};
    if (several) charts.push_back(Bars("Second"));
    SHOWCHARTS(charts, "t");
    const HWND h = Shown();
    ASSERT_TRUE(h);
    const win::RECT before = ColourBox(h, kFirstSeries), window = Rect(h), exit = Rect(win::GetDlgItem(h, 106));
    ASSERT_GE(before.left, 0) << "no bars drawn";
    win::MoveWindow(h, window.left, window.top, window.right - window.left + 300, window.bottom - window.top + 200, true);
    win::headless::RunUntilIdle();
    const win::RECT after = ColourBox(h, kFirstSeries), moved = Rect(win::GetDlgItem(h, 106));
    // The chart spreads over the 300 pixels more of width and the 200 more of height.
    EXPECT_GT(after.right - after.left, before.right - before.left + 200) << "the bars kept their width";
    EXPECT_GT(after.bottom, before.bottom + 150) << "the bars kept their height";
    EXPECT_EQ(moved.left - exit.left, 300);
    EXPECT_EQ(moved.top - exit.top, 200);
    // Smaller than at the start the chart still fits the window.
    win::MoveWindow(h, window.left, window.top, 320, 260, true);
    win::headless::RunUntilIdle();
    const win::RECT small = ColourBox(h, kFirstSeries), client = Rect(h);
    EXPECT_GE(small.left, 0) << "no bars at the small size";
    EXPECT_LT(small.right, client.right - client.left);
    CLOSECHARTWINDOWS();
  }
}

TEST_F(ChartWindow, PrintGoesThroughThePrinterObject) {
  SHOWCHARTS({Bars("Printed")}, "t");
  const HWND h = Shown();
  ASSERT_TRUE(h);
  win::SendMessage(h, win::WM_COMMAND, 104, 0);
  win::headless::RunUntilIdle();
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
  const auto pdfs = Pdfs();
  ASSERT_EQ(pdfs.size(), 1u) << "the PDF printer wrote no file";
  const auto pages = PdfPages(pdfs.front());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Printed"), std::string::npos) << pages[0];
  EXPECT_TRUE(SpoolFiles().empty()) << "the job left its spool behind";
  // The page is landscape and holds the bars.
  const std::string png = (dir_ / "page").string();
  ASSERT_EQ(std::system(("pdftoppm -r 30 -png -singlefile '" + pdfs.front().string() + "' '" + png + "'").c_str()), 0);
  const kv::gdi::Image page = kv::gdi::ReadPng(png + ".png");
  EXPECT_GT(page.width, page.height);
  EXPECT_GT(std::count_if(page.px.begin(), page.px.end(),
                          [](std::uint32_t p) {
                            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                            return b > 150 && r < 120 && g < 160;
                          }),
            100)
      << "no bars on the page";

  // A spool folder in which nothing can be made (one of the kernel's, which even root cannot write): told
  // once, nothing printed, the window stays.
  fs::remove(pdfs.front());
  KV_SETPRINTDIR("/proc");
  EXPECT_FALSE(PRINTCHARTPAGE(Bars("Refused")));
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The temporal metafile could not be created");
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_TRUE(win::IsWindow(h));
}

TEST_F(ChartWindow, TheExitsEndClosesEveryChartWindow) {
  SHOWCHARTS({Bars("One")}, "a");
  SHOWCHARTS({Bars("Two"), Bars("Three")}, "b");
  win::headless::RunUntilIdle();
  const auto open = CHARTWINDOWS();
  ASSERT_EQ(open.size(), 2u);
  CLOSECHARTWINDOWS();
  win::headless::RunUntilIdle();
  EXPECT_TRUE(CHARTWINDOWS().empty());
  for (HWND h : open) EXPECT_FALSE(win::IsWindow(h));
  CLOSECHARTWINDOWS();  // nothing left: nothing happens
  EXPECT_TRUE(CHARTWINDOWS().empty());
}

}  // namespace
}  // namespace kv::results::testing
