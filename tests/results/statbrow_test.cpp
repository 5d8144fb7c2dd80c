// The field statistics dialog: its rows, every column in sight, Print with and without entries, and a
// picture; the fixed names and control ids of every dialog of the result windows.
#include "results/statbrow.h"

#include "controls/grid/browse.h"
#include "source/classes/window.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

class StatBrowTest : public PrintFixture {};

TEST_F(StatBrowTest, RowsFollowTheirPictures) {
  const TFieldStat s{"WEIGHT", 1234567, -3.456, 1234567.891, 98765432.1, 12.345, 0.005};
  EXPECT_EQ(STATROW(3, s), (std::vector<std::string>{"3", "WEIGHT", "  1,234,567", "           -3.46",
                                                     "    1,234,567.89", "   98,765,432.10", "           12.35",
                                                     "            0.01", ""}));
  EXPECT_EQ(STATHEADINGS()[5], "Sum");
  Lang(1);
  EXPECT_EQ(kv::sys::Cp949ToUtf8(STATHEADINGS()[5]), "합  계");
}

// Each figure keeps at least its field's decimals (values below 0.005 do not read 0.00) and a sum of ten or
// more digits before the point shows its digits, never asterisks.
TEST_F(StatBrowTest, FiguresKeepTheFieldsDecimalsAndNeverTurnToAsterisks) {
  const TFieldStat small{"DOSE", 10, 0.0012, 0.0049, 0.0301, 0.00301, 0.00118, 4};
  EXPECT_EQ(STATROW(1, small), (std::vector<std::string>{"1", "DOSE", "         10", "          0.0012",
                                                         "          0.0049", "          0.0301", "          0.0030",
                                                         "          0.0012", ""}));
  const TFieldStat big{"AMOUNT", 12, 1, 9999999999.5, 98765432109876.25, 8230452675823.02, 2.5, 2};
  const std::vector<std::string> row = STATROW(1, big);
  EXPECT_EQ(row[4], "9,999,999,999.50");
  EXPECT_EQ(row[5], "98,765,432,109,876.25");
  EXPECT_EQ(row[6], "8,230,452,675,823.02");
  for (const std::string& cell : row) EXPECT_EQ(cell.find('*'), std::string::npos) << cell;
}

TEST_F(StatBrowTest, PrintNeedsEntries) {
  Script({Press(210), Press(240)});
  const int beeps = win::script::BeepCount();
  STATBROW({}, "Field statistics");
  EXPECT_EQ(win::script::BeepCount() - beeps, 1);
  EXPECT_EQ(TAKENOTICES(), (std::vector<std::string>{"Empty file, nothing to print"}));
  EXPECT_TRUE(TAKEPRINTJOBS().empty());
  const std::vector<TFieldStat> stats = {{"AGE", 10, 21, 64, 420, 42, 12.5}, {"WEIGHT", 9, 50, 90, 630, 70, 11}};
  Script({Look([&](HWND d) {
            EXPECT_EQ(kv::sys::Cp949ToUtf8(win::GetWindowText(d)), "Field statistics");
            // The list has no horizontal bar: every column (55, 80, 80 and five of 100 pixels) is in sight.
            int widest = 0;
            for (win::HWND c = win::GetWindow(d, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
              win::RECT r;
              if (win::GetClientRect(c, r)) widest = std::max(widest, r.Width());
            }
            EXPECT_GE(widest, 55 + 80 + 80 + 5 * 100) << "the S.D. column is out of sight";
            win::headless::RunUntilIdle();
            EXPECT_TRUE(win::headless::DumpPng(d, (fs::path(KV_BIN_DIR) / ".." / "testwork" / "statbrow-en.png").string()));
          }),
          Press(210), Press(240)});
  std::vector<PPrinter> shown;
  SETPREVIEWER([&](const PPrinter& p) { shown.push_back(p); });
  STATBROW(stats, "Field statistics");
  SETPREVIEWER(nullptr);
  // The list goes to the preview as a fully ruled report; printed from there, it reads back line by line.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->cDocument, "Field statistics");
  const int dpi = shown[0]->nLogPixelX(), width = shown[0]->nHorzRes();
  shown[0]->End();
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Field statistics");
  EXPECT_EQ(lines[1], "N. Variable Number Minimum Maximum Total Mean S.D.");
  EXPECT_EQ(lines[2], "1 AGE 10 21.00 64.00 420.00 42.00 12.50");
  EXPECT_EQ(lines[3], "2 WEIGHT 9 50.00 90.00 630.00 70.00 11.00");
  // Ruled: across the first data line a vertical rule stands before each of the 8 columns and after the last.
  const std::vector<TWord> words = PdfWords(Pdfs()[0]);
  double y = -1;
  for (const TWord& w : words)
    if (w.text == "AGE") y = w.y;
  ASSERT_GE(y, 0);
  const TGrey row = PdfGrey(Pdfs()[0], 1, dpi, {0, static_cast<int>(y * dpi / 72) + 2, width, 1});
  int rules = 0;
  for (int x = 1; x < row.w; ++x) rules += row.At(x, 0) < 128 && row.At(x - 1, 0) >= 128;
  EXPECT_EQ(rules, 9) << "vertical rules across a data line";
  EXPECT_TRUE(SpoolFiles().empty());
}

// A figure too wide for its column widens the column, in either language's font: a sum of 11,000,012.50
// shows all its digits. Where the screen (1024 pixels here) cannot take the dialog those columns need, as for
// figures of twelve digits before the point and six after, the list's font is smaller: every column stays in
// sight and every figure whole.
TEST_F(StatBrowTest, LargeFiguresWidenTheirColumns) {
  const std::vector<std::vector<TFieldStat>> cases = {
      {{"BIG", 2, 1000001, 10000011.5, 11000012.5, 5500006.25, 6363961.03}},
      {{"AMOUNT", 3000, 900000000000.0, 937024691321.110962, 2755537036981500.0, 918512345660.5, 10693453437.802902, 6}}};
  for (const auto& stats : cases)
    for (int lang : {1, 2}) {
      SCOPED_TRACE(stats[0].cName + " in language " + std::to_string(lang));
      Lang(lang);
      int checked = 0;
      Script({Look([&](HWND d) {
                for (win::HWND c = win::GetWindow(d, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
                  auto list = std::dynamic_pointer_cast<kv::controls::TWBrowse>(kv::classes::OWNDFROMHWND(c));
                  if (!list) continue;
                  const std::vector<std::string> row = STATROW(1, stats[0]);
                  const win::HFONT font = list->oFont ? list->oFont->hFont : win::HFONT{};
                  int columns = 0;
                  for (std::size_t i = 0; i + 1 < row.size(); ++i, ++checked) {
                    EXPECT_LE(kv::controls::BrwTextWidth(list->hWnd, font, row[i]) + 8, list->aColSizes[i])
                        << "column " << i << " \"" << row[i] << "\"";
                    columns += list->aColSizes[i];
                  }
                  win::RECT r;
                  ASSERT_TRUE(win::GetClientRect(list->hWnd, r));
                  EXPECT_LE(columns + win::GetSystemMetrics(win::SM_CXVSCROLL), r.Width()) << "a column is out of sight";
                  win::RECT dr;
                  ASSERT_TRUE(win::GetWindowRect(d, dr));
                  EXPECT_LE(dr.Width(), win::GetSystemMetrics(win::SM_CXSCREEN)) << "the dialog is wider than the screen";
                }
              }),
              Press(240)});
      STATBROW(stats, "Field statistics");
      EXPECT_EQ(checked, 8);
    }
}

// Short figures (an 80-record field's summary) fit the list in its own font in either language: the list
// draws its characters at least 10 pixels high, as the dialog's other lists do (English was 6 pixels high).
TEST_F(StatBrowTest, ShortFiguresKeepTheListsOwnFont) {
  const std::vector<TFieldStat> stats = {{"SCORE", 80, 1.1, 8.9, 404.3, 5.05, 2.32, 1}};
  for (int lang : {1, 2}) {
    SCOPED_TRACE("language " + std::to_string(lang));
    Lang(lang);
    int height = 0;
    Script({Look([&](HWND d) {
              for (win::HWND c = win::GetWindow(d, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
                auto list = std::dynamic_pointer_cast<kv::controls::TWBrowse>(kv::classes::OWNDFROMHWND(c));
                if (!list || !list->oFont) continue;
                const win::HDC dc = win::GetDC(list->hWnd);
                const auto old = kv::gdi::SelectObject(dc, list->oFont->hFont);
                kv::gdi::TEXTMETRIC tm{};
                kv::gdi::GetTextMetrics(dc, tm);
                kv::gdi::SelectObject(dc, old);
                win::ReleaseDC(list->hWnd, dc);
                height = tm.tmHeight - tm.tmInternalLeading;
              }
            }),
            Press(240)});
    STATBROW(stats, "Descriptive Statistics");
    EXPECT_GE(height, 10);
  }
}

// Printed, a figure of twelve digits before the point (and six after) is as whole as in the list: each
// column is as wide as its widest figure, so the figures stand apart under their headings.
TEST_F(StatBrowTest, PrintedLargeFiguresKeepToTheirColumns) {
  const std::vector<TFieldStat> stats = {
      {"BIG", 3000, 900000000000.0, 937024691321.110962, 2755537036981500.0, 918512345660.5, 10693453437.802902, 6},
      {"AGE", 9, 21, 64, 420, 42, 12.5}};
  std::vector<PPrinter> shown;
  SETPREVIEWER([&](const PPrinter& p) { shown.push_back(p); });
  STATPRINT(stats, "Field statistics");
  SETPREVIEWER(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  shown[0]->End();
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  ASSERT_EQ(lines.size(), 4u);
  // A figure shows the digits its double keeps and zeros after them: the double of 937024691321.110962 (18
  // significant digits, more than a double holds) is the double of 937024691321.111 as well.
  EXPECT_EQ(lines[2], "1 BIG 3000 900000000000.000000 937024691321.111000 2755537036981500.000000 918512345660.500000 "
                      "10693453437.802902");
  EXPECT_EQ(lines[3], "2 AGE 9 21.00 64.00 420.00 42.00 12.50");
  // The first line's words, left to right: none runs into the next.
  std::vector<TWord> row;
  for (const TWord& w : PdfWords(Pdfs()[0]))
    if (row.empty() ? w.text == "1" : std::abs(w.y - row[0].y) < 1) row.push_back(w);
  ASSERT_EQ(row.size(), 8u);
  for (std::size_t i = 0; i + 1 < row.size(); ++i)
    EXPECT_LT(row[i].x1, row[i + 1].x) << row[i].text << " runs into " << row[i + 1].text;
}

TEST_F(StatBrowTest, EveryDialogHasItsFixedIds) {
  const auto* m = win::FindResourceModule({});
  ASSERT_TRUE(m);
  const std::vector<std::string> missing = win::CheckFixedIds(
      *m, {{"D_Result", {101}},
           {"D_ReStat", {103, 104, 105, 106}},
           {"FindText", {100, 101, 102, 1, 2}},
           {"DLG_PRINTOUT", {101, 102, 103, 1, 2}},
           {"DLG_PRINTOUT_2", {101, 102, 103, 104, 1, 2}},
           {"ViewStat", {103, 104, 105, 106, 107, 108, 109, 110, 301, 801, 1000}},
           {"VIEWSTAT_1", {101}},
           {"D_FIND", {101, 1, 201, 2}},
           {"STATRESULT", {108, 210, 240}},
           {"Txt2Txt", {119, 120, 121, 10, 1, 2}}});
  EXPECT_TRUE(missing.empty()) << missing.front();
}

}  // namespace
}  // namespace kv::results::testing
