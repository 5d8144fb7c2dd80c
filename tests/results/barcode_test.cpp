// Code 39: a table of texts printed on the PDF printer, turned into pictures by poppler and read back by
// an independent reader (zbarimg of zbar-tools); and the symbol's size on a 600-dpi page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/sys/cp949.h"
#include "results/barcode.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

class BarcodeTest : public PrintFixture {};

std::string Output(const std::string& cmd) {
  std::string out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  ::pclose(f);
  return out;
}

TEST_F(BarcodeTest, SymbolsReadBackAsTheirTexts) {
  if (Output("command -v zbarimg").empty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  const struct {
    std::string text, read;
  } cases[] = {
      {"0123456789", "0123456789"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"kv-2026. $/+%", "KV-2026. $/+%"},                    // lower case as capitals; every symbol allowed
      {"A#B" + kv::sys::KO("한") + "C", "ABC"},               // characters outside the set are left out
      {"12*34", "1234"},                                     // a "*" inside would end the symbol early
      {std::string(32, 'X') + "OVERFLOW", std::string(32, 'X')},  // the first 32 characters only
  };
  PPrinter p = PRINTBEGIN("Bar codes");
  for (const auto& c : cases) {
    p->StartPage();
    KV_3OF9(600, 300, c.text, *p, false, 0, true, 0.025, 1.5);
    p->EndPage();
  }
  p->End();
  ASSERT_EQ(Pdfs().size(), 1u);
  const fs::path png = dir_ / "bars";
  ASSERT_EQ(std::system(("pdftoppm -r 200 -gray -png -x 0 -y 150 -W 1400 -H 300 '" + Pdfs()[0].string() + "' '" + png.string() + "'").c_str()), 0);
  int page = 0;
  for (const auto& c : cases) {
    ++page;
    SCOPED_TRACE(c.read);
    char name[32];
    std::snprintf(name, sizeof name, "bars-%d.png", page);
    std::string read = Output("zbarimg --raw -q '" + (dir_ / name).string() + "' 2>/dev/null");
    while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();
    EXPECT_EQ(read, c.read);
  }
}

TEST_F(BarcodeTest, ModulesAndSizeOnThePage) {
  // Each character is 16 modules; the frame adds two characters; the standard check character one more.
  EXPECT_EQ(CODE39MODULES("AB").size(), 16u * 4);
  EXPECT_EQ(CODE39MODULES("ab"), CODE39MODULES("AB"));
  EXPECT_EQ(CODE39MODULES("AB", true).size(), 16u * 5);
  EXPECT_EQ(CODE39MODULES("A&B"), CODE39MODULES("AB"));
  EXPECT_EQ(CODE39MODULES(std::string(40, '7')), CODE39MODULES(std::string(32, '7')));
  // "*": narrow bar, wide space, narrow bar, narrow space, wide bar, narrow space, wide bar, narrow space,
  // narrow bar, then the gap.
  EXPECT_EQ(CODE39MODULES("").substr(0, 16), "1000101110111010");
  // On a page of 600 pixels per inch (23.6 per millimetre) the default module is 6 pixels and a bar 354:
  // the one-character symbol "1" spans 3 x 16 modules after one module's step.
  PPrinter p = PRINTBEGIN("Size");
  ASSERT_EQ(p->nLogPixelX(), 600);
  p->StartPage();
  KV_3OF9(0, 0, "1", *p);
  p->EndPage();
  gdi::RECT r = METASIZE(p->aMeta[0]);
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 0);
  EXPECT_NEAR(r.bottom - r.top, 354, 1);
  // The last bar is the stop character's final narrow bar, the 47th module (the gap follows it).
  EXPECT_EQ(r.right, 6 * 16 * 3 - 1);
  p->End(true);
}

// The file copies replace their target whole: a copy that cannot be made (its source is gone) leaves the
// target as it was (KV_COPY32 once removed it first), and one that can leaves a second link to the old
// target with the old bytes (KV_COPYFILE once wrote into the old file in place).
TEST_F(BarcodeTest, FileCopiesReplaceTheTargetWholeOrLeaveItAsItWas) {
  const struct {
    const char* name;
    bool (*copy)(const std::string&, const std::string&);
  } copies[] = {{"KV_COPY32", KV_COPY32}, {"KV_COPYFILE", KV_COPYFILE}};
  const fs::path source = dir_ / "new.emf", target = dir_ / "old.emf", link = dir_ / "link.emf";
  std::ofstream(source) << "the new file";
  for (const auto& c : copies) {
    SCOPED_TRACE(c.name);
    std::ofstream(target) << "the old file";
    fs::create_hard_link(target, link);
    EXPECT_FALSE(c.copy((dir_ / "gone.emf").string(), target.string()));
    EXPECT_EQ(Slurp(target.string()), "the old file");
    EXPECT_TRUE(c.copy(source.string(), target.string()));
    EXPECT_EQ(Slurp(target.string()), "the new file");
    EXPECT_EQ(Slurp(link.string()), "the old file");
    fs::remove(target);
    fs::remove(link);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().extension() == ".emf" || e.path().extension() == ".tmp") left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"new.emf"}) << "a scratch file is left";
}

}  // namespace
}  // namespace kv::results::testing
