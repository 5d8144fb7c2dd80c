// Another spreadsheet program draws our workbooks' charts: one workbook of each chart kind (columns, stacked
// columns, lines with error bars, box plot, pie, scatter, survival steps) converted to PDF by LibreOffice in
// one call; every page it prints has ink, and each workbook's pages hold the chart's colours, not only
// the black of the data cells; the box plot shows its boxes and whiskers (upright dark lines taller than any
// text). Skipped only where LibreOffice is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/ole/xl_server.h"
#include "results/charts/xl_builders.h"
#include "stats/core/chart_seam.h"

namespace {

namespace fs = std::filesystem;
namespace xb = kv::xbase;
using kv::stats::CHARTLIST;
using kv::stats::CHARTNUM;
using kv::stats::CHARTNUMS;
using kv::stats::CHARTTEXT;
using kv::stats::CHARTTEXTS;

const char* kSoffice = "/usr/bin/soffice";

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

struct TKind {
  const char* name;
  const char* builder;
  xb::ValueArray args;
};

std::vector<TKind> Kinds() {
  const auto names = CHARTTEXTS({"A", "B", "C"});
  return {
      {"columns", "XL_BAR2",
       {CHARTTEXT("Sex"), CHARTTEXT("Area"), CHARTTEXTS({"M", "F"}), CHARTTEXTS({"x", "y", "z"}),
        CHARTLIST({CHARTNUMS({5, 9, 4}), CHARTNUMS({7, 3, 8})}), CHARTTEXT("Table")}},
      {"stacked", "XL_BAR3",
       {names, CHARTTEXTS({"Yes", "No"}), CHARTLIST({CHARTNUMS({4, 6}), CHARTNUMS({7, 2}), CHARTNUMS({5, 5})})}},
      {"errorbars", "XL_ERRORBAR", {CHARTLIST({CHARTNUMS({10, 14, 12}), CHARTNUMS({2, 3, 1.5})}), names, CHARTNUM(1)}},
      {"boxplot", "XL_BOXPLOT",
       {CHARTLIST({CHARTNUMS({1, 2, 1.5}), CHARTNUMS({3, 4, 3.5}), CHARTNUMS({5, 6, 5.5}), CHARTNUMS({7, 8, 7.5}),
                   CHARTNUMS({9, 10, 9.5})}),
        names, CHARTNUM(1)}},
      {"pie", "XL_PIE", {CHARTTEXTS({"G"}), CHARTLIST({CHARTTEXTS({"a", "b", "c"})}), CHARTLIST({CHARTNUMS({3, 5, 2})})}},
      {"scatter", "XL_SCATTER",
       {CHARTTEXT("Height"), CHARTTEXT("Weight"),
        CHARTLIST({CHARTNUMS({150, 160, 170, 180, 165}), CHARTNUMS({50, 58, 66, 80, 61})}), CHARTTEXT("Correlation")}},
      {"survival", "XL_SURVIVAL",
       {CHARTLIST({CHARTNUMS({0, 3, 3, 7, 7, 12})}), CHARTLIST({CHARTNUMS({1, 1, 0.8, 0.8, 0.5, 0.5})}), CHARTTEXT("Time"),
        CHARTTEXT("Survival"), CHARTTEXTS({"all"}), CHARTTEXT("Kaplan-Meier Method")}},
  };
}

// Pixels that are neither white nor grey: a chart's colours, which data cells and grid lines never have.
bool Coloured(std::uint32_t p) {
  const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}
bool Ink(std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }

TEST(LibreOffice, DrawsEveryKindOfOurCharts) {
  if (!fs::exists(kSoffice)) GTEST_SKIP() << "LibreOffice is not installed";
  const fs::path dir = fs::absolute("libreoffice_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "books");
  kv::ole::xl::RegisterSpreadsheetServer(true);
  kv::ole::xl::SetSpreadsheetViewer("none");
  kv::charts::SETCHARTFOLDERS(std::string(KV_BIN_DIR) + "/Chart", (dir / "made").string());
  kv::ole::TOleAuto excel = kv::charts::ISEXCEL();
  ASSERT_TRUE(excel.Valid());
  std::string files;
  for (const TKind& k : Kinds()) {
    const std::string made = kv::charts::XLCHARTBUILD(excel, k.builder, k.args);
    ASSERT_FALSE(made.empty()) << k.name;
    fs::copy_file(made, dir / "books" / (std::string(k.name) + ".xlsx"));
    files += " " + Q(dir / "books" / (std::string(k.name) + ".xlsx"));
  }
  kv::charts::SETCHARTFOLDERS("", "");
  // A profile of this run's own, so that another run (or a person's LibreOffice) is never in the way.
  const std::string cmd = "cd " + Q(dir) + " && HOME=" + Q(dir) + " " + kSoffice + " -env:UserInstallation=file://" +
                          (dir / "profile").string() + " --headless --norestore --convert-to pdf --outdir " +
                          Q(dir / "pdf") + files + " >soffice.log 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream log(dir / "soffice.log");
  std::stringstream said;
  said << log.rdbuf();
  ASSERT_EQ(rc, 0) << said.str();
  for (const TKind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    const fs::path pdf = dir / "pdf" / (std::string(k.name) + ".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << said.str();
    const fs::path stem = dir / "pdf" / k.name;
    ASSERT_EQ(std::system(("pdftoppm -r 60 -png " + Q(pdf) + " " + Q(stem)).c_str()), 0);
    int pages = 0;
    long coloured = 0, upright = 0;
    for (const auto& e : fs::directory_iterator(dir / "pdf")) {
      const std::string f = e.path().filename().string();
      if (e.path().extension() != ".png" || f.rfind(std::string(k.name) + "-", 0) != 0) continue;
      ++pages;
      const kv::gdi::Image img = kv::gdi::ReadPng(e.path().string());
      EXPECT_GT(std::count_if(img.px.begin(), img.px.end(), Ink), 0) << f << " is blank";
      coloured += std::count_if(img.px.begin(), img.px.end(), Coloured);
      // Columns of the page holding an upright dark line of 12 pixels or more: box sides and whiskers.
      for (int x = 0; x < img.width; ++x) {
        int run = 0, longest = 0;
        for (int y = 0; y < img.height; ++y) {
          const std::uint32_t p = img.At(x, y);
          run = std::max({(p >> 16) & 255, (p >> 8) & 255, p & 255}) < 100 ? run + 1 : 0;
          longest = std::max(longest, run);
        }
        upright += longest >= 12;
      }
    }
    EXPECT_GT(pages, 0);
    EXPECT_GT(coloured, 20) << "no chart drawn";
    if (std::string(k.name) == "boxplot") {
      EXPECT_GE(upright, 4) << "no boxes or whiskers";
    }
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
