// The chart renderer's speed: a scatter of 100,000 points (goal under 200 ms) and the repaint of a chart
// window's chart, a box plot and a bar chart with error bars (goal under 16.7 ms, one 60 Hz frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "results/charts/chart_render.h"

namespace {

namespace gdi = kv::gdi;
namespace ch = kv::charts;

void Draw(benchmark::State& state, const ch::TChartData& c, int w, int h) {
  auto img = std::make_shared<gdi::Image>(w, h, false, 0xFFFFFF);
  gdi::HDC dc = gdi::CreateSurfaceDC(img, {0, 0}, gdi::Region(gdi::RECT{0, 0, w, h}));
  for (auto _ : state) {
    ch::DRAWCHART(dc, gdi::RECT{0, 0, w, h}, c);
    benchmark::DoNotOptimize(img->px.data());
  }
  gdi::DeleteDC(dc);
}

void BM_Scatter100k(benchmark::State& state) {
  std::mt19937 rng(7);
  std::normal_distribution<double> nd;
  ch::TChartData c;
  c.type = ch::TChartType::Scatter;
  c.title = "Scatter";
  ch::TSeriesData s;
  for (int i = 0; i < 100000; ++i) {
    const double x = nd(rng);
    s.x.push_back(x);
    s.y.push_back(2 * x + nd(rng));
  }
  s.line = false;
  c.series.push_back(std::move(s));
  Draw(state, c, 1024, 640);
}
BENCHMARK(BM_Scatter100k)->Unit(benchmark::kMillisecond);

void BM_WindowRepaint(benchmark::State& state) {
  ch::TChartData c;
  c.type = ch::TChartType::Line;
  c.title = "Box Plot";
  c.upDownBars = c.highLowLines = true;
  for (int r = 0; r < 5; ++r) {
    ch::TSeriesData s;
    for (int i = 0; i < 8; ++i) s.y.push_back(i + r * 2.5);
    s.line = false;
    s.marker = r == 2 ? ch::TMarker::ShortDash : ch::TMarker::None;
    c.series.push_back(std::move(s));
  }
  for (int i = 0; i < 8; ++i) c.categories.push_back("Var" + std::to_string(i + 1));
  Draw(state, c, 832, 504);
}
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
