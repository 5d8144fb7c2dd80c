// A comparison run: the shared procedure-run fixture (fresh folder, table from text, recorded message
// boxes, captured page) with the companion program of the build, and a reader of values on page lines.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "platform/sys/cp949.h"
#include "stats/compare/compare.h"
#include "stats/core/companion.h"
#include "stats/core/page.h"
#include "tests/stats/descriptive/run_fixture.h"

namespace kv::stats::compare::testing {

namespace fs = std::filesystem;

// The shared procedure-run fixture, with the companion program found in the build's program folder.
class CompareFixture : public kv::stats::testing::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // kvmulti lies in the build's program folder, not beside the test program.
    kv::stats::SETCOMPANIONFOLDER(KV_BIN_DIR);
  }
  void TearDown() override {
    kv::stats::SETCOMPANIONFOLDER("");
    RunFixture::TearDown();
  }

  // The page as it is shown (with the three blank lines that close every page), UTF-8.
  std::string Shown(const TLines& o) {
    SHOWLINES(o);
    return Page();
  }
  // The page of a procedure that may refuse to make one, "(no page)" where it refused.
  std::string Shown(const std::optional<TLines>& o) { return o ? Shown(*o) : "(no page)"; }
  // Sets English, then Korean, and checks the page that `page()` makes in each against the one expected
  // in that language; `page` may check more of what it did under that language.
  template <class MakePage>
  void InBothLanguages(const std::string& english, const std::string& korean, MakePage page) {
    for (const int lang : {2, 1}) {
      SCOPED_TRACE(lang == 2 ? "English" : "Korean");
      Lang(lang);
      EXPECT_EQ(page(), lang == 2 ? english : korean);
    }
  }
  // The page's lines as UTF-8 text joined by "\n".
  static std::string Text(const TLines& o) {
    std::string all;
    for (const std::string& line : o.a) all += kv::sys::Cp949ToUtf8(line) + "\n";
    return all;
  }
  // The text of a page that a procedure may refuse to make, "(no page)" where it refused.
  static std::string Text(const std::optional<TLines>& o) { return o ? Text(*o) : "(no page)"; }
};

// The value printed after a label on a page line ("... P = 0.0150" -> 0.0150); NaN when absent.
inline double After(const std::string& text, const std::string& label, int nth = 0) {
  std::size_t pos = 0;
  for (int i = 0; i <= nth; ++i) {
    pos = text.find(label, i == 0 ? 0 : pos + 1);
    if (pos == std::string::npos) return std::nan("");
  }
  return std::stod(text.substr(pos + label.size()));
}

}  // namespace kv::stats::compare::testing
