// The frequency list printed through the PDF printer and read back: each page with its headings and page
// number, 50 list lines at most, the rule closing it, in a face that keeps the columns lined up; Korean
// headings and values print as Korean.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sys/cp949.h"
#include "results/freq_print.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

class FreqPrint : public PrintFixture {};

TEST_F(FreqPrint, PagesOfFiftyLinesEachUnderItsHeadings) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 120; ++i) {
    char l[64];
    std::snprintf(l, sizeof l, "  v%-9d%8d%15.4f", i, i, i / 7260.0);
    lines.push_back(l);
  }
  EXPECT_EQ(FREQPRINT(lines, "F.DBF", "G", "05/01/2023", "10:20:30"), 3);
  const auto pdfs = Pdfs();
  ASSERT_EQ(pdfs.size(), 1u) << "the PDF printer wrote no file";
  const auto pages = PdfPages(pdfs.front());
  ASSERT_EQ(pages.size(), 3u);
  const std::string rule(50, '-');
  for (int p = 0; p < 3; ++p) {
    const std::vector<std::string> got = NonEmptyLines(pages[static_cast<std::size_t>(p)]);
    const int first = p * 50 + 1, last = std::min(120, first + 49);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(6 + last - first + 1)) << pages[static_cast<std::size_t>(p)];
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5),
              (std::vector<std::string>{"F.DBF", "Fieldname: G", "05/01/2023 10:20:30 Page " + std::to_string(p + 1),
                                        "Group Frequency Relative F.", rule}));
    EXPECT_EQ(got[5], Words(lines[static_cast<std::size_t>(first - 1)]));
    EXPECT_EQ(got[got.size() - 2], Words(lines[static_cast<std::size_t>(last - 1)]));
    EXPECT_EQ(got.back(), rule);
  }
  // The columns line up: the counts of lines 9 and 10 end at the same place on the page.
  const std::string& page = pages[0];
  const std::size_t l9 = page.find("v9 "), l10 = page.find("v10 ");
  ASSERT_NE(l9, std::string::npos);
  ASSERT_NE(l10, std::string::npos);
  const auto end9 = page.find("0.0012", l9) - page.rfind('\n', l9);
  const auto end10 = page.find("0.0014", l10) - page.rfind('\n', l10);
  EXPECT_EQ(end9, end10) << page;
  EXPECT_TRUE(SpoolFiles().empty()) << "the job left its spool behind";
}

TEST_F(FreqPrint, KoreanHeadingsAndValues) {
  Lang(1);
  EXPECT_EQ(FREQPRINT({kv::sys::KO("  결측값             1           0.5000")}, kv::sys::KO("자료.DBF"), kv::sys::KO("성별"),
                      "2023.05.01", "10:20:30"),
            1);
  const auto pdfs = Pdfs();
  ASSERT_EQ(pdfs.size(), 1u);
  const auto pages = PdfPages(pdfs.front());
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> got = NonEmptyLines(pages[0]);
  ASSERT_EQ(got.size(), 7u) << pages[0];
  EXPECT_EQ(got[0], "자료.DBF");
  EXPECT_EQ(got[1], "필드명: 성별");
  EXPECT_EQ(got[3], "집단명 빈 도 상 대 빈 도");
  EXPECT_EQ(got[5], "결측값 1 0.5000");
}

}  // namespace
}  // namespace kv::results::testing
