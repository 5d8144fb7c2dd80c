// The column report on a table of 1,234 records in seven groups: subtotals, page totals and the grand
// total against sums computed by R, the header and footer of every printed page, summary-only reports,
// text-file output with its rules, and a report wider than the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "common/globals.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/image.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "results/report.h"
#include "results/result_print.h"
#include "results/word_export.h"
#include "results/table_print.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

namespace xb = kv::xbase;

// R, for i in 1..1234: x <- ((i*37) %% 1000)/100; y <- ((i*53) %% 97) - 40; g <- LETTERS[(i-1) %/% 200 + 1]
//   sprintf("%.2f", tapply(x, g, sum)); sprintf("%.0f", tapply(y, g, sum)); table(g); sum(x); sum(y)
const std::vector<std::string> kGroups = {"A", "B", "C", "D", "E", "F", "G"};
const std::vector<std::string> kSumX = {"997.00", "1027.00", "997.00", "977.00", "997.00", "997.00", "176.15"};
const std::vector<std::string> kSumY = {"1552", "1617", "1585", "1553", "1618", "1586", "278"};
const std::vector<int> kCount = {200, 200, 200, 200, 200, 200, 34};
const std::string kTotalX = "6168.15", kTotalY = "9789";

class ReportTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    const std::string path = (dir_ / "R.DBF").string();
    std::vector<xb::TFieldDesc> f(4);
    f[0].name = "G", f[0].type = 'C', f[0].len = 1;
    f[1].name = "NAME", f[1].type = 'C', f[1].len = 8;
    f[2].name = "X", f[2].type = 'N', f[2].len = 8, f[2].dec = 2;
    f[3].name = "Y", f[3].type = 'N', f[3].len = 5, f[3].dec = 0;
    xb::TDbfTable::Create(path, f, xb::MemoKind::None);
    xb::WorkAreas().Use(path, "R", false, false);
    xb::TWorkArea& a = *xb::WorkAreas().Current();
    for (int i = 1; i <= 1234; ++i) {
      a.AppendBlank();
      a.FieldPut(1, xb::Value::Char(std::string(1, static_cast<char>('A' + (i - 1) / 200))));
      a.FieldPut(2, xb::Value::Char("n" + std::to_string(i)));
      a.FieldPut(3, xb::Value::FieldNum(((i * 37) % 1000) / 100.0, 8, 2));
      a.FieldPut(4, xb::Value::FieldNum(((i * 53) % 97) - 40, 5, 0));
    }
    a.GoTop();
  }
  void TearDown() override {
    xb::WorkAreas().CloseAll();
    PrintFixture::TearDown();
  }

  // The report DbReport makes: title, date and time right-aligned, page number centred; a column per
  // field (numbers totalled and right-aligned), grouped on G with "Total <value> (<count>)".
  PReport Make(TReportArgs a) {
    a.aTitle = {[] { return std::string("Report : R.DBF"); }};
    a.aHead = {[] { return std::string("Date: 12/15/2026"); }, [] { return std::string("Time: 09:00:00  "); }};
    a.cHeadAlign = "RIGHT";
    a.cFootAlign = "CENTER";
    a.aFont = {TRFont{"Times New Roman", 10}};
    PReport r = TReport::New(a);
    TReport* rp = r.get();
    r->oFooter.aLine = {PAGEFOOTER(*r)};
    xb::TWorkArea& area = *xb::WorkAreas().Current();
    for (int f = 1; f <= 4; ++f) {
      auto c = std::make_shared<TRColumn>();
      c->aTitle = {GENHEAD(area.FieldName(f))};
      c->aData = {GENDATA(area, f)};
      c->nSize = f == 2 ? 8 : 6;
      c->lTotal = f >= 3;
      c->nPad = f >= 3 ? 2 : 1;
      r->AddColumn(c);
    }
    auto g = std::make_shared<TRGroup>();
    g->bGroup = [&area] { return area.FieldGet(1); };
    g->bFooter = [](const TRGroup& grp) {
      return "Total " + xb::TRIM(grp.oValue.Str()) + " (" + std::to_string(grp.nCounter) + ")";
    };
    r->AddGroup(g);
    r->cGrandTotal = "Grand total";
    r->bStartGroup = [rp](TRGroup&) { rp->NewLine(); };
    return r;
  }
};

TEST_F(ReportTest, GroupSubtotalsAndTotalsMatchRAndEveryPageHasItsHeaderAndFooter) {
  TReportArgs a;
  a.lPrinter = true;
  a.cName = "Report";
  PReport r = Make(a);
  r->Activate();
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(static_cast<int>(pages.size()), r->nPage);
  ASSERT_GT(pages.size(), 10u) << "1,234 records on too few pages";

  std::vector<std::string> footers;
  long long records = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::vector<std::string> lines = NonEmptyLines(pages[p]);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Date: 12/15/2026");
    EXPECT_EQ(lines[1], "Time: 09:00:00");
    EXPECT_EQ(lines[2], "Report : R.DBF");
    EXPECT_EQ(lines[3], "G NAME X Y");
    EXPECT_EQ(lines.back(), std::to_string(p + 1));
    for (const std::string& l : lines) {
      if (l.rfind("Total ", 0) == 0) footers.push_back(l);
      if (l.size() > 2 && l[1] == ' ' && l[2] == 'n') ++records;
    }
    // Every page but the last ends with the running totals; the last with the grand total.
    const std::string& totals = lines[lines.size() - 2];
    if (p + 1 < pages.size()) EXPECT_EQ(totals.find("Grand total"), std::string::npos) << totals;
    else EXPECT_EQ(totals, "Grand total " + kTotalX + " " + kTotalY);
  }
  EXPECT_EQ(records, 1234);
  ASSERT_EQ(footers.size(), kGroups.size());
  for (std::size_t g = 0; g < kGroups.size(); ++g)
    EXPECT_EQ(footers[g], "Total " + kGroups[g] + " (" + std::to_string(kCount[g]) + ") " + kSumX[g] + " " + kSumY[g]);
  EXPECT_TRUE(SpoolFiles().empty());
}

TEST_F(ReportTest, SummaryOnlyPrintsTitlesSubtotalsAndTotalsIntoATextFile) {
  TReportArgs a;
  a.cFile = (dir_ / "sum.txt").string();
  a.lSummary = true;
  PReport r = Make(a);
  r->Activate();
  EXPECT_EQ(r->cError, "");
  std::vector<std::string> want = {"Date: 12/15/2026", "Time: 09:00:00", "Report : R.DBF",
                                   "====== ======== ====== ======", "G NAME X Y", "====== ======== ====== ======"};
  for (std::size_t g = 0; g < kGroups.size(); ++g)
    want.push_back("Total " + kGroups[g] + " (" + std::to_string(kCount[g]) + ") " + kSumX[g] + " " + kSumY[g]);
  want.push_back("====== ======== ====== ======");
  want.push_back("Grand total " + kTotalX + " " + kTotalY);
  want.push_back("1");
  EXPECT_EQ(NonEmptyLines(Slurp(a.cFile)), want);
}

// A total prints at its field's decimals without the noise of the binary sum: R writes mtcars' mpg as
// N(19,14) (foreign::write.dbf), and its first twelve values sum to 237.9 (R: sum(mtcars$mpg[1:12]); in
// doubles 237.90000000000003).
TEST_F(ReportTest, TotalsPrintAtTheFieldsDecimalsWithoutTheSumsNoise) {
  const std::string path = (dir_ / "MT.DBF").string();
  std::vector<xb::TFieldDesc> f(1);
  f[0].name = "MPG", f[0].type = 'N', f[0].len = 19, f[0].dec = 14;
  xb::TDbfTable::Create(path, f, xb::MemoKind::None);
  xb::WorkAreas().Use(path, "MT", true, false);
  xb::TWorkArea& a = *xb::WorkAreas().Current();
  for (const double mpg : {21.0, 21.0, 22.8, 21.4, 18.7, 18.1, 14.3, 24.4, 22.8, 19.2, 17.8, 16.4}) {
    a.AppendBlank();
    a.FieldPut(1, xb::Value::FieldNum(mpg, 19, 14));
  }
  a.GoTop();
  TReportArgs args;
  args.cFile = (dir_ / "mt.txt").string();
  PReport r = TReport::New(args);
  auto c = std::make_shared<TRColumn>();
  c->aTitle = {GENHEAD("MPG")};
  c->aData = {GENDATA(a, 1)};
  c->nSize = 19;
  c->lTotal = true;
  c->nPad = 2;
  r->AddColumn(c);
  r->Activate();
  const std::vector<std::string> lines = NonEmptyLines(Slurp(args.cFile));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "237.90000000000000") << Slurp(args.cFile);
  xb::WorkAreas().CloseArea(xb::WorkAreas().AreaOf("MT"));
}

// Columns and groups taken out or put in before the run change what prints: the text file shows the new
// column first, no NAME column and, without the group, no subtotal lines.
TEST_F(ReportTest, ColumnsAndGroupsRemovedOrInsertedChangeThePrintedReport) {
  TReportArgs a;
  a.cFile = (dir_ / "cols.txt").string();
  PReport r = Make(a);
  int n = 0;
  r->bWhile = [&n] { return n < 3; };
  r->bSkip = [&n](int) { return ++n, xb::WorkAreas().Current()->Skip(1), true; };
  r->DelColumn(2);  // NAME
  r->DelColumn(9);  // no such column: nothing
  r->DelColumn(0);
  auto k = std::make_shared<TRColumn>();
  k->aTitle = {GENHEAD("K")};
  k->aData = {[&n] { return xb::Value::Char("k" + std::to_string(n + 1)); }};
  k->nSize = 3;
  r->InsColumn(k, 1);
  auto last = std::make_shared<TRColumn>();
  last->aTitle = {GENHEAD("END")};
  last->aData = {[] { return xb::Value::Char("e"); }};
  last->nSize = 3;
  r->InsColumn(last, 99);  // past the end: appended
  ASSERT_EQ(r->aColumns.size(), 5u);
  r->DelGroup(2);  // no such group
  ASSERT_EQ(r->aGroups.size(), 1u);
  r->DelGroup(1);
  EXPECT_TRUE(r->aGroups.empty());
  r->Activate();
  EXPECT_EQ(r->cError, "");
  const std::vector<std::string> lines = NonEmptyLines(Slurp(a.cFile));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[4], "K G X Y END");
  // R: x <- ((1:3*37) %% 1000)/100; y <- ((1:3*53) %% 97) - 40; x; y; sum(x); sum(y)
  EXPECT_EQ(lines[6], "k1 A 0.37 13 e");
  EXPECT_EQ(lines[7], "k2 A 0.74 -31 e");
  EXPECT_EQ(lines[8], "k3 A 1.11 22 e");
  for (const std::string& l : lines) EXPECT_EQ(l.find("Total "), std::string::npos) << l;
  EXPECT_EQ(lines[lines.size() - 2], "Grand total 2.22 4");
}

// Free drawing on a page of the report (box, line and picture placed in inches and centimetres), the text,
// shading and rule colours, and the paper's size, read back from the page file the preview would show.
TEST_F(ReportTest, DrawingColoursAndPaperSizeLandOnThePage) {
  // A 10 x 10 red picture file.
  gdi::Image red(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) red.At(x, y) = 0xFF0000;
  const std::string bmp = (dir_ / "red.bmp").string();
  ASSERT_TRUE(gdi::WriteBmpFile(red, bmp));

  TReportArgs a;
  a.lScreen = true;
  a.cName = "Drawing";
  PReport r = TReport::New(a);
  auto c = std::make_shared<TRColumn>();
  c->aTitle = {GENHEAD("Name")};
  c->aData = {[] { return xb::Value::Char("WWWWWWWW"); }};
  c->nSize = 12;
  c->lShadow = true;
  r->AddColumn(c);
  int n = 0;
  r->bWhile = [&n] { return n < 2; };
  r->bSkip = [&n](int) { return ++n, true; };
  r->SetTxtColor(gdi::RGB(255, 0, 0), 1);
  r->SetTxtColor(gdi::RGB(0, 255, 0), 7);  // no such font: nothing
  r->SetShdColor(gdi::RGB(0, 255, 0));
  r->SetPenColor(gdi::RGB(0, 0, 255));
  r->bStartPage = [bmp](TReport& rep) {
    rep.Box(5, 1, 6, 2);           // inches
    rep.Line(6.5, 1, 6.5, 3);
    rep.SayBitmap(7, 1, bmp, 1, 0.5);
    rep.Box(20, 5, 22, 10, 1, 2);  // centimetres
  };
  PPrinter shown;
  SETPREVIEWER([&](const PPrinter& p) { shown = p; });
  r->Activate();
  SETPREVIEWER(nullptr);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->aMeta.size(), 1u);

  const auto [mmW, mmH] = shown->GetPhySize();
  EXPECT_NEAR(r->PhyWidth(), mmW / 25.4, 1e-9);
  EXPECT_NEAR(r->PhyHeight(2), mmH / 10, 1e-9);
  EXPECT_GT(r->PhyWidth(), 8) << "a letter or A4 sheet";

  // The page played at a quarter of its pixels.
  const int ppi = shown->nLogPixelX();
  const gdi::Image page = PAGEPICTURE(*shown, shown->aMeta[0], ppi / 4);
  ASSERT_GT(page.width, 0);
  shown->End(true);
  // Inches are counted from the paper's corner, the page's pixels from the unprintable edge.
  const double offX = shown->nXOffset, offY = shown->nYOffset;
  auto at = [&](double inX, double inY) {
    return page.At(static_cast<int>((inX * ppi - offX) / 4), static_cast<int>((inY * ppi - offY) / 4));
  };
  auto count = [&](std::uint32_t rgb) {
    long k = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) k += (page.At(x, y) & 0xFFFFFF) == rgb;
    return k;
  };
  EXPECT_EQ(at(1.5, 7.25) & 0xFFFFFF, 0xFF0000u) << "the picture, 1 by 0.5 inch at 7, 1";
  EXPECT_EQ(at(1.5, 7.6) & 0xFFFFFF, 0xFFFFFFu) << "below the picture";
  EXPECT_EQ(at(1.5, 5.5) & 0xFFFFFF, 0xFFFFFFu) << "inside the box";
  EXPECT_GT(count(0xFF0000), 50 * 25) << "red text besides the picture";
  EXPECT_GT(count(0x00FF00), 100) << "the shading";
  EXPECT_GT(count(0x0000FF), 100) << "the rules";
  long dark = 0;
  for (double x = 1.1; x < 1.9; x += 0.1) {
    bool ink = false;
    for (double y : {4.99, 5.0, 5.01}) ink = ink || (at(x, y) & 0xFFFFFF) != 0xFFFFFF;  // the pen is a few pixels wide
    dark += ink;
  }
  EXPECT_GE(dark, 7) << "the box's top edge";
}

// Too wide for a portrait page: the report turns to landscape once; still too wide, it asks, and No prints
// nothing.
TEST_F(ReportTest, AReportWiderThanThePageTurnsToLandscapeThenAsks) {
  const struct {
    int width;     // characters of the one column
    int answer;    // to the question, when asked
    int orientation;
    bool asked, printed;
  } cases[] = {
      {60, win::IDNO, 1, false, true},
      {120, win::IDNO, 2, false, true},
      {400, win::IDNO, 2, true, false},
      {400, win::IDYES, 2, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    for (const fs::path& p : Pdfs()) fs::remove(p);
    xb::WorkAreas().Current()->GoTop();
    TReportArgs a;
    a.lPrinter = true;
    a.aFont = {TRFont{"Courier New", 10}};
    PReport r = TReport::New(a);
    auto col = std::make_shared<TRColumn>();
    col->aTitle = {GENHEAD("N")};
    col->aData = {GENDATA(*xb::WorkAreas().Current(), 2)};
    col->nSize = c.width;
    r->AddColumn(col);
    int n = 0;
    r->bWhile = [&n] { return n < 3; };
    r->bSkip = [&n](int) { return ++n, true; };
    win::script::AnswerMessageBox(c.answer);
    r->Activate();
    const auto boxes = win::script::TakeMessageBoxes();
    EXPECT_EQ(boxes.size(), c.asked ? 1u : 0u);
    if (c.printed) {
      EXPECT_EQ(r->oDevice->GetOrientation(), c.orientation);
    }
    EXPECT_EQ(Pdfs().size(), c.printed ? 1u : 0u);
    win::script::ResetMessageBoxes();
  }
  EXPECT_TRUE(SpoolFiles().empty());
}

// Cut to the page width (Yes): the page shows the columns that fit whole, every word (the right-aligned date
// and time too) inside the printable area; a column that does not fit is left out, never cut in the middle.
TEST_F(ReportTest, ACutReportEndsAtTheLastWholeColumnInsideThePrintableArea) {
  UsePrinterBorder();
  TReportArgs a;
  a.lPrinter = true;
  PReport r = Make(a);
  for (int i = 1; i <= 12; ++i) {
    auto c = std::make_shared<TRColumn>();
    const std::string title = "W" + std::to_string(i);
    c->aTitle = {GENHEAD(title)};
    c->aData = {[title] { return xb::Value::Char(title + "val"); }};
    c->nSize = 12;
    r->AddColumn(c);
  }
  int n = 0;
  r->bWhile = [&n] { return n < 3; };
  r->bSkip = [&n](int) { return ++n, true; };
  win::script::AnswerMessageBox(win::IDYES);
  r->Activate();
  ASSERT_EQ(win::script::TakeMessageBoxes().size(), 1u);
  win::script::ResetMessageBoxes();
  ASSERT_EQ(Pdfs().size(), 1u);
  EXPECT_EQ(r->oDevice->GetOrientation(), 2);
  EXPECT_EQ(WordsInBorder(Pdfs()[0]), std::vector<std::string>{});
  // The columns shown are W1 ... Wk, each with its values; the rest not at all.
  int shown = 0;
  std::map<std::string, int> count;
  for (const TWord& w : PdfWords(Pdfs()[0])) ++count[w.text];
  for (int i = 1; i <= 12; ++i) {
    const std::string t = "W" + std::to_string(i);
    if (count[t] == 0) {
      EXPECT_EQ(count[t + "val"], 0) << t;
      continue;
    }
    EXPECT_EQ(shown, i - 1) << t << " after a column left out";
    EXPECT_EQ(count[t + "val"], 3) << t;
    shown = i;
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 12);
  EXPECT_GE(count["Date:"], 1);
}

}  // namespace
}  // namespace kv::results::testing

namespace kv::results::testing {
namespace {

// The progress dialog counts the pages; its Cancel stops the record loop at the next record: the pages made
// so far go out as usual (printer, preview or file), the end blocks are skipped, the user is told how many
// pages went where, and no spool file is left. With lNoCancel the button does nothing.
TEST_F(ReportTest, CancelInTheProgressDialogStopsAtTheNextRecordAndSaysSo) {
  const struct {
    const char* what;
    int dest;  // 1 printer, 2 preview, 3 text file
    bool noCancel;
  } cases[] = {{"printer", 1, false}, {"preview", 2, false}, {"text file", 3, false}, {"no cancel", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& f : Pdfs()) fs::remove(f);
    xb::WorkAreas().Current()->GoTop();
    TReportArgs a;
    a.cName = "Cancelled";
    a.lPrinter = c.dest == 1;
    a.lScreen = c.dest == 2;
    if (c.dest == 3) a.cFile = (dir_ / "cancelled.txt").string();
    PReport r = Make(a);
    r->lNoCancel = c.noCancel;
    bool ended = false, postEnd = false;
    std::string counter;
    r->bEnd = [&](TReport&) { ended = true; };
    r->bPostEnd = [&](TReport&) { postEnd = true; };
    r->bStartPage = [&](TReport& rep) {
      const win::HWND dlg = win::GetActiveWindow();
      if (rep.nPage == 2) counter = win::GetDlgItemText(dlg, 101);
      if (rep.nPage == 3) {
        const win::HWND cancel = win::GetDlgItem(dlg, 2);
        win::headless::ClickWindow(cancel, Center(cancel));
      }
    };
    PPrinter shown;
    SETPREVIEWER([&](const PPrinter& p) { shown = p; });
    r->Activate();
    SETPREVIEWER(nullptr);
    const auto boxes = win::script::TakeMessageBoxes();
    ASSERT_GE(counter.size(), 3u);
    EXPECT_EQ(counter.substr(counter.size() - 2), " 2") << "the counter shows the page begun";
    if (c.noCancel) {
      EXPECT_FALSE(r->lBreak);
      EXPECT_TRUE(ended && postEnd);
      EXPECT_TRUE(boxes.empty());
      ASSERT_EQ(Pdfs().size(), 1u);
      EXPECT_GT(r->nPage, 10);
      continue;
    }
    EXPECT_TRUE(r->lBreak);
    EXPECT_EQ(r->nPage, 3) << "the page open when Cancel was pressed is the last";
    EXPECT_FALSE(ended || postEnd);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(" 3 "), std::string::npos) << boxes[0].text;
    if (c.dest == 1) {
      ASSERT_EQ(Pdfs().size(), 1u);
      EXPECT_EQ(PdfPages(Pdfs()[0]).size(), 3u);
    } else if (c.dest == 2) {
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->aMeta.size(), 3u);
      EXPECT_TRUE(Pdfs().empty());
      shown->End(true);  // the preview closed
    } else {
      EXPECT_NE(boxes[0].text.find(a.cFile), std::string::npos) << boxes[0].text;
      const std::string text = Slurp(a.cFile);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << "a form feed between pages";
    }
    EXPECT_TRUE(SpoolFiles().empty());
    EXPECT_FALSE(win::IsWindow(win::GetActiveWindow()) &&
                 win::GetDlgItem(win::GetActiveWindow(), 101) && win::GetDlgItem(win::GetActiveWindow(), 2))
        << "the progress dialog is gone";
  }
}

// File > Print to the printer: the job, and so the PDF printer's file, is named after the table's file while
// every sheet is headed with the whole title; 1,234 records at 50 a sheet (55 lines less a heading of 5) fill
// 25 sheets.
TEST_F(ReportTest, TablePrintNamesItsJobAfterTheTableFile) {
  TTablePrint o;
  o.aFields = {1, 2};
  o.nDest = 2;
  o.cTitle = (dir_ / "R.DBF").string();
  EXPECT_EQ(WBPRINT(*xb::WorkAreas().Current(), o), 25);
  ASSERT_EQ(Pdfs().size(), 1u);
  EXPECT_EQ(Pdfs()[0].filename().string(), "R.DBF.pdf");
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 25u);
  EXPECT_EQ(NonEmptyLines(pages[0]).at(0), o.cTitle);
}

// File > Print through its dialog: every field marked, the printer chosen. The printing runs under the meter
// "Printing", whose Cancel ends it after the record being printed, so the pages made so far still print; the
// work area returns to the record it was on.
struct TMeterSeen {
  bool cancel = false;
  std::string caption;
};
TMeterSeen& MeterSeen() {
  static TMeterSeen s;
  return s;
}
void OnMeter(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
  const win::HWND dlg = win::GetActiveWindow();
  if (!win::GetDlgItem(dlg, 111)) return;  // the print dialog is still closing
  win::KillTimer({}, id);
  MeterSeen().caption = win::GetWindowText(dlg);
  if (MeterSeen().cancel) win::SendMessage(dlg, win::WM_COMMAND, 2, 0);
}

TEST_F(ReportTest, TablePrintRunsUnderAMeterWhoseCancelStopsAfterTheRecordBeingPrinted) {
  const struct {
    bool cancel;
    std::size_t pages;
  } cases[] = {{false, 25}, {true, 1}};
  xb::TWorkArea& area = *xb::WorkAreas().Current();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cancel ? "cancelled" : "to the end");
    for (const fs::path& f : Pdfs()) fs::remove(f);
    MeterSeen() = {c.cancel, ""};
    area.GoTo(5);
    win::headless::OnIdle([] {
      const win::HWND dlg = win::GetActiveWindow();
      if (!win::GetDlgItem(dlg, 112)) return false;
      win::SendMessage(win::GetDlgItem(dlg, 104), win::BM_SETCHECK, 0);
      win::SendMessage(win::GetDlgItem(dlg, 105), win::BM_SETCHECK, 1);
      win::PostMessage(dlg, win::WM_COMMAND, 102, 0);
      win::PostMessage(dlg, win::WM_COMMAND, 1, 0);
      win::SetTimer({}, 0, 0, OnMeter);
      return true;
    });
    WBREPORT(area, "Database: " + (dir_ / "R.DBF").string());
    win::headless::ClearIdleScripts();
    EXPECT_TRUE(MeterSeen().caption == "Printing" || MeterSeen().caption == kv::sys::KO("자료인쇄"))
        << "no meter: \"" << MeterSeen().caption << "\"";
    EXPECT_EQ(area.RecNo(), 5);
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(PdfPages(Pdfs()[0]).size(), c.pages);
  }
}

// In English, File > Print's dialog and Data > Report's dialog show no Korean text on any control.
TEST_F(ReportTest, PrintAndReportDialogsSpeakEnglishInEnglish) {
  const int saved = kv::common::NOW_LANG;
  kv::common::NOW_LANG = kv::common::kLangEnglish;
  xb::TWorkArea& area = *xb::WorkAreas().Current();
  const struct {
    const char* dialog;
    std::function<void()> open;
  } cases[] = {{"File > Print", [&] { WBREPORT(area, "Database: " + (dir_ / "R.DBF").string()); }},
               {"Data > Report", [&] { DBREPORT(area, {}, "R.DBF"); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    std::vector<std::string> korean;
    int labels = 0;
    win::headless::OnIdle([&] {
      const win::HWND dlg = win::GetActiveWindow();
      if (!win::GetDlgItem(dlg, 101)) return false;
      for (int id = 1; id < 200; ++id) {
        const win::HWND item = win::GetDlgItem(dlg, id);
        if (!item) continue;
        const std::string text = win::GetWindowText(item);
        labels += !text.empty();
        if (std::any_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
          korean.push_back(std::to_string(id) + " \"" + kv::sys::Cp949ToUtf8(text) + "\"");
      }
      win::PostMessage(dlg, win::WM_COMMAND, 2, 0);
      return true;
    });
    c.open();
    win::headless::ClearIdleScripts();
    EXPECT_GT(labels, 8);
    EXPECT_TRUE(korean.empty()) << ::testing::PrintToString(korean);
  }
  kv::common::NOW_LANG = saved;
}

// Data > Report confirmed with an invalid sub-total expression (Enter in the field presses OK without the field
// losing the focus first) says "Incorrect expression" and stays open instead of running the report on it.
TEST_F(ReportTest, ReportRefusesAnInvalidSubtotalExpressionOnOk) {
  xb::TWorkArea& area = *xb::WorkAreas().Current();
  int oks = 0;
  win::headless::OnIdle([&] {
    const win::HWND dlg = win::GetActiveWindow();
    if (!win::GetDlgItem(dlg, 102) || !win::GetDlgItem(dlg, 109)) return false;
    if (oks++ == 0) {
      win::SetWindowText(win::GetDlgItem(dlg, 102), "NAME+");
      win::SendMessage(win::GetDlgItem(dlg, 104), win::BM_SETCHECK, 1);
      win::PostMessage(dlg, win::WM_COMMAND, 1, 0);
    } else {
      win::SetWindowText(win::GetDlgItem(dlg, 102), "");
      win::PostMessage(dlg, win::WM_COMMAND, 2, 0);
    }
    return true;
  });
  PPrinter shown;
  SETPREVIEWER([&](const PPrinter& p) { shown = p; });
  EXPECT_NO_THROW(DBREPORT(area, {}, "R.DBF"));
  SETPREVIEWER(nullptr);
  win::headless::ClearIdleScripts();
  EXPECT_EQ(oks, 2) << "the dialog closed on OK";
  EXPECT_FALSE(shown);
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text == "Incorrect expression" || boxes[0].text == kv::sys::KO("표현식 오류")) << boxes[0].text;
}

}  // namespace
}  // namespace kv::results::testing

namespace kv::results::testing {
namespace {

// The texts of a page file, each with the box its record says it covers (device pixels, edges inclusive).
struct TPageText {
  std::string text;  // ASCII; other characters as '?'
  gdi::RECT box{};
};
std::vector<TPageText> PageTexts(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<TPageText> out;
  gdi::EnhMetaFile emf;
  if (!gdi::ParseEnhMetaFile(bytes, emf)) return out;
  const auto i32 = [&](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  for (const auto& rec : emf.records) {
    if (rec.type != gdi::emf::EMR_EXTTEXTOUTW) continue;
    TPageText t;
    t.box = gdi::RECT{i32(rec.at + 8), i32(rec.at + 12), i32(rec.at + 16), i32(rec.at + 20)};
    const auto n = static_cast<std::uint32_t>(i32(rec.at + 44)), off = static_cast<std::uint32_t>(i32(rec.at + 48));
    for (std::uint32_t i = 0; i < n; ++i) {
      const unsigned c = bytes[rec.at + off + 2 * i] | bytes[rec.at + off + 2 * i + 1] << 8;
      t.text += c < 128 ? static_cast<char>(c) : '?';
    }
    if (xb::ALLTRIM(t.text).empty()) continue;
    out.push_back(t);
  }
  return out;
}

// A result page printed to the preview, in both languages, on A4 and Letter, portrait and landscape: every
// line of every page stands above the page's footer with at least a blank line between them (the footer took
// the place of the next line, so that "Page: 1" read as the last row of the table and the preview drew the two
// into each other), and a page never holds the headings and the footer alone (lines that filled page 1
// exactly left a second page of nothing, and so did the blank lines a result page ends with after them).
TEST_F(ReportTest, AResultPagesLinesStayAboveTheFooterAndNoPageIsLeftEmpty) {
  const int lang = kv::common::NOW_LANG;
  // The pages of a result page of nRows lines under its heading (and nBlanks blank lines after them), each
  // page's texts.
  const auto run = [&](int nRows, int nBlanks) {
    std::vector<std::string> page = {"Kaplan-Meier Method"};
    for (int i = 1; i <= nRows; ++i) page.push_back("row " + std::to_string(i) + "   0.9956   0.0044   0.969, 0.999");
    page.insert(page.end(), static_cast<std::size_t>(nBlanks), "");
    PPrinter shown;
    SETPREVIEWER([&](const PPrinter& p) { shown = p; });
    EXPECT_EQ(PR_REPORT(page, kToPreview), "");
    SETPREVIEWER(nullptr);
    std::vector<std::vector<TPageText>> pages;
    if (!shown) return pages;
    for (const std::string& f : shown->aMeta) pages.push_back(PageTexts(f));
    shown->End(true);
    return pages;
  };
  for (const int language : {1, 2}) {
    Lang(language);
    for (const int paper : {9, 1}) {
      for (const int orientation : {1, 2}) {
        SCOPED_TRACE(std::string(language == 1 ? "Korean" : "English") + (paper == 9 ? ", A4" : ", Letter") +
                     (orientation == 1 ? ", portrait" : ", landscape"));
        kv::print::PrintSetup().settings.nPaperSize = paper;
        kv::print::PrintSetup().settings.nOrientation = orientation;
        int firstPage = 0;  // the rows page 1 holds
        // 150 rows; as many as page 1 holds; as many and the two blank lines a result page ends with.
        for (const int rows : {150, -1, -2}) {
          const auto pages = run(rows < 0 ? firstPage : rows, rows == -2 ? 2 : 0);
          SCOPED_TRACE(std::to_string(rows < 0 ? firstPage : rows) + " rows" + (rows == -2 ? " and two blank lines" : ""));
          ASSERT_FALSE(pages.empty());
          int total = 0;
          for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            std::vector<TPageText> body;
            const TPageText* footer = nullptr;
            for (const TPageText& t : pages[p]) {
              if (t.text.rfind("row ", 0) == 0) body.push_back(t);
              if (!footer || t.box.top > footer->box.top) footer = &t;
            }
            ASSERT_TRUE(footer);
            EXPECT_EQ(xb::ALLTRIM(footer->text), (language == 1 ? "" : "Page:   ") + std::to_string(p + 1));
            ASSERT_FALSE(body.empty()) << "a page of headings and footer alone";
            ASSERT_GE(body.size(), 2u);
            const int pitch = body[1].box.top - body[0].box.top;
            ASSERT_GT(pitch, 0);
            for (const TPageText& t : body)
              EXPECT_GE(footer->box.top - t.box.top, 2 * pitch)
                  << "\"" << t.text << "\" at " << t.box.top << ", the footer at " << footer->box.top << " (lines "
                  << pitch << " apart)";
            if (p == 0) firstPage = static_cast<int>(body.size());
            total += static_cast<int>(body.size());
          }
          EXPECT_EQ(total, rows < 0 ? firstPage : rows);
          if (rows < 0) {
            EXPECT_EQ(pages.size(), 1u) << "lines that fill one page print on one page";
          }
        }
      }
    }
  }
  Lang(lang);
}

// A column in a larger font makes every data line as high as its font: the lines stood a line of the standard
// font apart, so the larger figures were drawn into each other and the last of a page into the footer.
TEST_F(ReportTest, AColumnInALargerFontSetsTheHeightOfTheDataLines) {
  TReportArgs a;
  a.lScreen = true;
  a.cName = "Large";
  a.aFont = {TRFont{"Courier New", 10}, TRFont{"Courier New", 24}};
  PReport r = TReport::New(a);
  r->oFooter.aLine = {PAGEFOOTER(*r, "Page: ")};
  int n = 0;
  for (int font : {1, 2}) {
    auto c = std::make_shared<TRColumn>();
    c->aTitle = {GENHEAD(font == 1 ? "Small" : "Large")};
    c->aData = {[&n, font] { return xb::Value::Char((font == 1 ? "s" : "L") + std::to_string(n + 1)); }};
    c->nFont = font;
    r->AddColumn(c);
  }
  r->bWhile = [&n] { return n < 80; };
  r->bSkip = [&n](int) { return ++n, true; };
  PPrinter shown;
  SETPREVIEWER([&](const PPrinter& p) { shown = p; });
  r->Activate();
  SETPREVIEWER(nullptr);
  ASSERT_TRUE(shown);
  ASSERT_GE(shown->aMeta.size(), 2u);
  int large = 0;
  for (std::size_t p = 0; p < shown->aMeta.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    std::vector<TPageText> rows;
    const TPageText* footer = nullptr;
    const std::vector<TPageText> texts = PageTexts(shown->aMeta[p]);
    for (const TPageText& t : texts) {
      if (t.text[0] == 'L' && t.text != "Large") rows.push_back(t);
      if (t.text.rfind("Page:", 0) == 0) footer = &t;
    }
    ASSERT_TRUE(footer);
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 1; i < rows.size(); ++i)
      EXPECT_GT(rows[i].box.top, rows[i - 1].box.bottom) << rows[i].text << " drawn into " << rows[i - 1].text;
    EXPECT_LT(rows.back().box.bottom, footer->box.top) << rows.back().text << " drawn into the footer";
    large += static_cast<int>(rows.size());
  }
  shown->End(true);
  EXPECT_EQ(large, 80);
}

}  // namespace
}  // namespace kv::results::testing
