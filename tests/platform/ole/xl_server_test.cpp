// The spreadsheet server through the automation client: the object model the system calls, cell
// moves, saving and reopening every format, the viewer hand-off, and the server switched off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ole/oleauto.h"
#include "platform/ole/xl_book.h"
#include "platform/ole/xl_chart.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/error.h"

namespace kv::ole::xl {
namespace {

namespace fs = std::filesystem;
using kv::xbase::KvError;
using kv::xbase::Value;

class XlServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / ("xl_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    RegisterSpreadsheetServer(true);
    SetSpreadsheetViewer("none");
  }
  void TearDown() override {
    EndSpreadsheetServers();
    fs::remove_all(dir_);
  }
  std::string P(const std::string& n) const { return (dir_ / n).string(); }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static TOleValue Cell(TOleAuto& sheet, int r, int c) { return sheet.O("Cells", {r, c}).Invoke("Value"); }
  fs::path dir_;
};

TEST_F(XlServerTest, CellsKeepWhatIsWrittenAsASpreadsheetCoercesIt) {
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  xl.O("Workbooks").Invoke("Add");
  TOleAuto sheet = xl.O("ActiveSheet");
  sheet.O("Cells", {1, 1}).Put("Value", "12.5");       // a number typed as text
  sheet.O("Cells", {1, 2}).Put("Value", "'0");         // apostrophe: stays text
  sheet.O("Cells", {1, 3}).Put("Value", Value::Date(2451545));
  sheet.O("Cells", {1, 4}).Put("Value", Value::Logical(true));
  sheet.O("Range", {"E1"}).Put("Value", kv::sys::KO("한글"));
  EXPECT_EQ(Cell(sheet, 1, 1).v.Num(), 12.5);
  EXPECT_EQ(Cell(sheet, 1, 2).v.Str(), "0");
  EXPECT_EQ(Cell(sheet, 1, 3).v.Julian(), 2451545);
  EXPECT_TRUE(Cell(sheet, 1, 4).v.Bool());
  EXPECT_EQ(Cell(sheet, 1, 5).v.Str(), kv::sys::KO("한글"));
  EXPECT_TRUE(Cell(sheet, 9, 9).v.IsNil());
  // The application's Cells are the active sheet's.
  EXPECT_EQ(xl.O("Cells", {1, 1}).Invoke("Value").v.Num(), 12.5);
  // A two-dimensional read of a block.
  Value block = sheet.O("Range", {"A1:B1"}).Invoke("Value").v;
  ASSERT_TRUE(block.IsArray());
  ASSERT_EQ(block.Items().size(), 1u);
  EXPECT_EQ(block.Items()[0].Items()[0].Num(), 12.5);
}

TEST_F(XlServerTest, WholeRowsAndColumnsCopyInsertAndDelete) {
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  xl.O("Workbooks").Invoke("Add");
  TOleAuto sheet = xl.O("ActiveSheet");
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) sheet.O("Cells", {r, c}).Put("Value", r * 10 + c);
  sheet.O("Columns", {2}).Invoke("Copy");
  sheet.O("Columns", {4}).Invoke("Insert");  // the copy of column B goes in before column D
  EXPECT_EQ(Cell(sheet, 2, 4).v.Num(), 22);
  sheet.O("Rows", {1}).Invoke("Delete");
  EXPECT_EQ(Cell(sheet, 1, 1).v.Num(), 21);
  sheet.O("Columns", {1}).Invoke("Delete");
  EXPECT_EQ(Cell(sheet, 1, 1).v.Num(), 22);
  sheet.O("Rows", {1}).Invoke("Copy");
  sheet.O("Rows", {3}).Invoke("Insert");
  EXPECT_EQ(Cell(sheet, 3, 2).v.Num(), 23);
  // A single cell copied and inserted moves the cells below it down.
  sheet.O("Cells", {1, 1}).Invoke("Copy");
  sheet.O("Cells", {1, 3}).Invoke("Insert");
  EXPECT_EQ(Cell(sheet, 1, 3).v.Num(), 22);
  EXPECT_EQ(Cell(sheet, 2, 3).v.Num(), 22);  // the former (1, 3), which held the copy of B
}

TEST_F(XlServerTest, SavedWorkbooksReopenWithTheirValues) {
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  TOleAuto book = xl.O("Workbooks").O("Add");
  TOleAuto sheet = book.O("ActiveSheet");
  sheet.O("Cells", {1, 1}).Put("Value", kv::sys::KO("이름"));
  sheet.O("Cells", {1, 2}).Put("Value", "x,y\"z");
  sheet.O("Cells", {2, 1}).Put("Value", 3.25);
  sheet.O("Cells", {2, 2}).Put("Value", Value::Date(2451545));
  sheet.O("Cells", {3, 1}).Put("Value", Value::Logical(false));
  sheet.O("Cells").O("Font").Put("Name", "Arial");
  sheet.O("Range", {"A1"}).O("Font").Put("Size", 16);
  sheet.O("Cells", {2, 1}).Put("NumberFormat", "#,##0.00");
  for (const char* name : {"book.xlsx", "book.xls"}) {
    book.Invoke("SaveAs", {P(name)});
    TOleAuto again = xl.O("Workbooks").O("Open", {P(name)});
    TOleAuto s2 = again.O("ActiveSheet");
    EXPECT_EQ(Cell(s2, 1, 1).v.Str(), kv::sys::KO("이름")) << name;
    EXPECT_EQ(Cell(s2, 1, 2).v.Str(), "x,y\"z") << name;
    EXPECT_EQ(Cell(s2, 2, 1).v.Num(), 3.25) << name;
    TOleValue date = Cell(s2, 2, 2);
    if (std::string(name) == "book.xlsx") {
      EXPECT_EQ(date.v.Julian(), 2451545);
      EXPECT_FALSE(Cell(s2, 3, 1).v.Bool());
      EXPECT_EQ(Cell(s2, 3, 1).v.Type(), kv::xbase::VType::Logic);
    } else {
      EXPECT_EQ(date.v.Str(), "2000-01-01");  // a BIFF 2 sheet of values holds dates as their text
    }
    again.Invoke("Close");
  }
  // Saved as CSV (format 6): the system's code page, quotes doubled, dates as year-month-day.
  sheet.Invoke("SaveAs", {P("book.csv"), 6});
  EXPECT_EQ(Slurp(P("book.csv")), kv::sys::KO("이름") + ",\"x,y\"\"z\"\r\n3.25,2000-01-01\r\nFALSE,\r\n");
}

// A chart of bars lying across is written as a bar chart (not columns) and read back as one, its error
// bars bound to their cells.
TEST_F(XlServerTest, BarsAcrossStayBarsWithTheirErrorBars) {
  TBook book;
  TSheet& s = book.AddSheet("Data");
  const char* names[] = {"p", "q", "r"};
  for (int i = 0; i < 3; ++i) {
    TCell& name = s.At(2 + i, 1);
    name.kind = TCell::Text, name.text = names[i];
    TCell& value = s.At(2 + i, 2);
    value.kind = TCell::Number, value.num = 3 + i;
    TCell& error = s.At(2 + i, 3);
    error.kind = TCell::Number, error.num = 0.5;
  }
  for (TChartType type : {TChartType::Bar, TChartType::Column}) {
    TChart c;
    c.type = type;
    TChartSeries ser;
    ser.cat = Area(2, 1, 4, 1);
    ser.val = Area(2, 2, 4, 2);
    ser.errKind = TErrorKind::Custom;
    ser.plus = ser.minus = Area(2, 3, 4, 3);
    c.series.push_back(ser);
    s.charts = {c};
    const std::string file = P(type == TChartType::Bar ? "bar.xlsx" : "column.xlsx");
    std::string why;
    ASSERT_TRUE(WriteXlsx(book, file, why)) << why;
    std::vector<TReadChart> back;
    ASSERT_TRUE(ReadXlsxCharts(file, back, why)) << why;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].chart.type, type);
    ASSERT_EQ(back[0].chart.series.size(), 1u);
    EXPECT_EQ(back[0].chart.series[0].plus, Area(2, 3, 4, 3));
  }
}

TEST_F(XlServerTest, FilesThatAreNoWorkbookFailWithTheServersText) {
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  {
    std::ofstream(P("empty.xls")).close();
    std::ofstream(P("text.xlsx")) << "not a workbook";
    std::ofstream f(P("cut.xls"), std::ios::binary);
    f.write("\x09\x00\x04\x00\x05\x00\x10\x00\x04\x00\x20\x00\x00\x00", 14);  // a label running past the end
  }
  struct TCase {
    const char* file;
    const char* why;
  } cases[] = {{"empty.xls", "the file is empty"},
               {"text.xlsx", "the file is not a workbook"},
               {"cut.xls", "damaged"},
               {"missing.xlsx", "cannot open"}};
  for (const auto& c : cases) {
    try {
      xl.O("Workbooks").Invoke("Open", {P(c.file)});
      FAIL() << c.file;
    } catch (const KvError& e) {
      EXPECT_NE(e.description.find(c.why), std::string::npos) << c.file << ": " << e.description;
      EXPECT_EQ(e.subSystem, "Workbooks");
    }
  }
}

TEST_F(XlServerTest, VisibleHandsSavedWorkbooksToTheViewer) {
  // A stand-in viewer that records the file it was given.
  const std::string viewer = P("viewer.sh");
  {
    std::ofstream f(viewer);
    f << "#!/bin/sh\necho \"$1\" > '" << P("viewed.txt") << "'\n";
  }
  fs::permissions(viewer, fs::perms::owner_all);
  SetSpreadsheetViewer(viewer);
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  TOleAuto book = xl.O("Workbooks").O("Add");
  book.O("ActiveSheet").O("Cells", {1, 1}).Put("Value", 1);
  book.Invoke("SaveAs", {P("shown.xlsx")});
  xl.Put("Visible", Value::Logical(true));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(P("viewed.txt")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::string seen;
  for (; std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    seen = Slurp(P("viewed.txt"));
    if (!seen.empty()) break;
  }
  EXPECT_EQ(seen, P("shown.xlsx") + "\n");
}

// A LibreOffice without a window-system plug-in (the headless build the tests install) opens no window: with no
// viewer set, a workbook made visible goes to the program's own window instead of vanishing into it.
TEST_F(XlServerTest, HeadlessLibreOfficeIsNoViewer) {
  std::error_code ec;
  const fs::path office = fs::canonical("/usr/bin/soffice", ec);
  if (ec) GTEST_SKIP() << "no LibreOffice here";
  for (const auto& e : fs::directory_iterator(office.parent_path()))
    if (e.path().filename().string().rfind("libvclplug_", 0) == 0) GTEST_SKIP() << "this LibreOffice opens windows";
  if (::access("/usr/bin/gnumeric", X_OK) == 0) GTEST_SKIP() << "Gnumeric is here to show workbooks";
  std::string shown;
  SetWorkbookShower([&](const std::string& file) { shown = file; });
  SetSpreadsheetViewer("");
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  TOleAuto book = xl.O("Workbooks").O("Add");
  book.Invoke("SaveAs", {P("own.xlsx")});
  xl.Put("Visible", Value::Logical(true));
  SetWorkbookShower({});
  EXPECT_EQ(shown, P("own.xlsx"));
  ASSERT_FALSE(ViewerLaunches().empty());
  EXPECT_EQ(ViewerLaunches().back().first, "korvex");
}

TEST_F(XlServerTest, SwitchedOffOrQuitTheServerIsNotThere) {
  {
    TOleAuto xl = CREATEOBJECT("Excel.Application");
    EXPECT_TRUE(GETACTIVEOBJECT("Excel.Application").Valid());
    xl.Invoke("Quit");
    EXPECT_THROW(GETACTIVEOBJECT("Excel.Application"), KvError);
  }
  RegisterSpreadsheetServer(false);
  try {
    CREATEOBJECT("Excel.Application");
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.description, "CO_E_CLASSSTRING");
  }
}

// A workbook the server holds is reached where it is, with no file in between: from the application, the
// workbook, a sheet or a range; its sheet's rows are those a text save lays out, and they, like the book, stay
// readable once the server has closed it. An object of no workbook reaches none.
TEST_F(XlServerTest, AHeldWorkbookIsReachedFromItsObjectsWithoutAFile) {
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  TOleAuto book = xl.O("Workbooks").O("Add");
  TOleAuto first = xl.O("ActiveSheet");
  first.O("Cells", {1, 1}).Put("Value", "N");
  first.O("Cells", {2, 1}).Put("Value", 1.5);
  first.O("Cells", {2, 2}).Put("Value", "x,y");
  TOleAuto second = book.O("Worksheets").O("Add");
  second.O("Cells", {1, 1}).Put("Value", "other");
  first.Invoke("Activate");

  const THeldBook fromApp = HeldBook(xl.hObj), fromBook = HeldBook(book.hObj), fromSheet = HeldBook(second.hObj),
                  fromRange = HeldBook(first.O("Range", {"B2"}).hObj);
  for (const THeldBook* h : {&fromApp, &fromBook, &fromSheet, &fromRange}) {
    ASSERT_TRUE(*h);
    EXPECT_EQ(h->Name(), "Book1");
    EXPECT_EQ(h->Sheets().size(), 2u);
  }
  EXPECT_FALSE(HeldBook(first.O("Range", {"A1"}).O("Font").hObj)) << "a font belongs to no workbook";
  EXPECT_FALSE(HeldBook(nullptr));

  // The rows of the sheet each was reached by: the active one, the second sheet.
  auto rowsOf = [](const THeldBook& h) {
    std::vector<std::vector<std::string>> out;
    std::string why;
    EXPECT_TRUE(h.Rows({})->Each([&](int, std::vector<std::string>& cells) {
      out.push_back(cells);
      return true;
    }, why)) << why;
    return out;
  };
  const auto rows = fromApp.Rows({});
  EXPECT_EQ(rowsOf(fromRange), (std::vector<std::vector<std::string>>{{"N"}, {"1.5", "x,y"}}));
  EXPECT_EQ(rowsOf(fromSheet), (std::vector<std::vector<std::string>>{{"other"}}));
  xl.O("Workbooks").Invoke("Close");
  xl.Invoke("Quit");
  std::string why;
  int seen = 0;
  EXPECT_TRUE(rows->Each([&](int, std::vector<std::string>&) { return ++seen > 0; }, why)) << why;
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(fromBook.Sheets().size(), 2u);
  EXPECT_TRUE(fs::is_empty(dir_)) << "nothing was written";
}

// Made visible where the program's own window is the viewer, a workbook the server holds is handed over as it is
// held, a file or none: once, and again when it is saved under a name.
TEST_F(XlServerTest, TheOwnWindowIsGivenTheHeldWorkbookWithOrWithoutAFile) {
  std::vector<std::string> shown;
  SetBookShower([&](const THeldBook& b) {
    const TCell* c = b.Sheets().front()->Find(1, 1);
    shown.push_back(b.Name() + ": " + (c ? CellText(*c) : "-"));
  });
  SetSpreadsheetViewer("korvex");
  TOleAuto xl = CREATEOBJECT("Excel.Application");
  xl.O("Workbooks").Invoke("Add");
  xl.O("ActiveSheet").O("Cells", {1, 1}).Put("Value", 42);
  xl.Put("Visible", Value::Logical(true));
  xl.Put("Visible", Value::Logical(true));
  EXPECT_EQ(ViewerLaunches().back().first, "korvex");
  xl.O("ActiveWorkbook").Invoke("SaveAs", {P("saved.xlsx")});
  xl.Put("Visible", Value::Logical(true));
  SetBookShower({});
  EXPECT_EQ(shown, (std::vector<std::string>{"Book1: 42", P("saved.xlsx") + ": 42"}));
  EXPECT_EQ(WorkbookViewer(), TWorkbookViewer::None) << "no window for workbooks is set";
}

}  // namespace
}  // namespace kv::ole::xl
