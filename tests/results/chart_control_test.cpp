// The chart control "GraphsLib.Graph" hosted by TKvActiveX, and its functions: SETGRAPH through the settings
// file (a copy left as _tmp____.gsp in the process's work folder) or through the properties, the load and save draw modes byte for byte,
// pictures, the options, print and save dialogs played as a user would, and the chart window GSCHART with
// its chooser and its resizing.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "platform/activex/activex.h"
#include "platform/sys/paths.h"
#include "platform/xbase/error.h"
#include "print_fixture.h"
#include "results/chart_control.h"
#include "results/charts/graph_settings.h"
#include "results/graph_control.h"
#include "results/printer.h"
#include "source/classes/activex.h"

namespace kv::results::testing {

namespace {

namespace xb = kv::xbase;
namespace ch = kv::charts;
using xb::Value;

Value N(double d, int dec = 0) { return Value::Num(d, dec); }
Value L(xb::ValueArray a) { return Value::Array(std::move(a)); }

std::string Bytes(const fs::path& p, size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

// The width and height a PNG file's header gives.
std::pair<int, int> PngSize(const fs::path& p) {
  const std::string h = Bytes(p, 24);
  if (h.size() < 24) return {0, 0};
  auto be = [&](size_t at) {
    return (static_cast<uint8_t>(h[at]) << 24) | (static_cast<uint8_t>(h[at + 1]) << 16) |
           (static_cast<uint8_t>(h[at + 2]) << 8) | static_cast<uint8_t>(h[at + 3]);
  };
  return {be(16), be(20)};
}

class ChartControlTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    REGISTERGRAPHCONTROL();
  }
  void TearDown() override {
    for (auto& c : GSCHARTWINDOWS())
      if (c->oWnd && c->oWnd->hWnd) c->oWnd->End();
    if (owner_ && owner_->hWnd) owner_->End();
    owner_.reset();
    PrintFixture::TearDown();
  }
  // A chart control in a window of its own.
  std::shared_ptr<kv::classes::TKvActiveX> Hosted(int w = 640, int h = 400) {
    kv::classes::TWindow::Args a;
    a.nTop = 0, a.nLeft = 0, a.nBottom = h - 1, a.nRight = w - 1, a.lPixel = true;
    a.cBorder = "NONE", a.lCaption = false;
    owner_ = kv::classes::TWindow::New(a);
    win::ShowWindow(owner_->hWnd, win::SW_SHOWNA);
    auto g = kv::classes::TKvActiveX::New(owner_, kGraphProgId);
    g->Move(0, 0, w, h, true);
    return g;
  }
  static TGraphControl& Control(const kv::classes::TKvActiveX& g) {
    auto c = std::dynamic_pointer_cast<TGraphControl>(kv::ole::ActiveXControl(g.hActiveX));
    if (!c) throw std::runtime_error("no chart control");
    return *c;
  }
  // The copy SETGRAPH keeps, in the work folder and never in the folder the program runs in.
  std::string Kept() const {
    EXPECT_FALSE(fs::exists(dir_ / "_tmp____.gsp"));
    EXPECT_FALSE(fs::exists(fs::path(kv::sys::CurrentFolder()) / "_tmp____.gsp"));
    EXPECT_EQ(fs::path(KEPTCHARTFILE()).parent_path(), fs::path(kv::sys::WorkFolder()));
    return Slurp(KEPTCHARTFILE());
  }
  kv::classes::PWindow owner_;
};

TEST_F(ChartControlTest, SettingsKindsGoThroughAFileTheControlLoadsAndSavesByteForByte) {
  struct Case {
    const char* what;
    Value data;
    int type;
    TStrings labels, titles, legend;
    ch::TChartType drawn;
    size_t series;
  } cases[] = {
      {"2D bars", L({N(3), N(5), N(2)}), 3, {"a", "b", "c"}, {"Counts"}, {}, ch::TChartType::Column, 1},
      {"scatter", L({L({N(1), N(2), N(3)}), L({N(2), N(4), N(5)})}), 9, {}, {"Regression", "X", "Y"}, {},
       ch::TChartType::Scatter, 1},
      {"lines", L({L({N(100), N(50)}), L({N(100), N(25)})}), 6, {}, {"Kaplan-Meier Method"}, {"A", "B"},
       ch::TChartType::Line, 2},
      {"box plot", L({L({N(1), N(2)}), L({N(3), N(4)}), L({N(2), N(3)})}), 17, {"x", "y"}, {}, {}, ch::TChartType::Line, 3},
  };
  for (const Case& c : cases) {
    auto g = Hosted();
    SETGRAPH(*g, c.data, c.type, c.labels, c.titles, false, nullptr, c.legend);
    const std::string want = ch::GRAPHSETTINGS(c.data.Items(), c.type, c.labels, c.titles, c.legend, {});
    EXPECT_EQ(Kept(), want) << c.what;
    TGraphControl& ctl = Control(*g);
    EXPECT_EQ(ctl.Chart().type, c.drawn) << c.what;
    EXPECT_EQ(ctl.Chart().series.size(), c.series) << c.what;
    EXPECT_EQ(g->GetProp("GraphTitle").v.Str(), c.titles.empty() ? "" : c.titles[0]) << c.what;
    // Saved again unchanged, the file is the one loaded; only the temporary file is gone.
    win::script::AnswerFileDialog((dir_ / "again").string(), 1);
    SAVECHART(*g);
    EXPECT_EQ(Slurp((dir_ / "again.GSP").string()), want) << c.what;
    fs::remove(dir_ / "again.GSP");
    for (const auto& e : fs::directory_iterator(dir_)) EXPECT_NE(e.path().extension(), ".GSP") << e.path();
    owner_->End();
  }
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
}

TEST_F(ChartControlTest, OtherKindsGoThroughTheProperties) {
  fs::remove(KEPTCHARTFILE());
  auto g = Hosted();
  SETGRAPH(*g, L({N(1.5, 1), N(2), N(4)}), 1, {"Seoul", kv::sys::Utf8ToCp949("부산"), "x"}, {"Share  ", " Cities"});
  TGraphControl& ctl = Control(*g);
  EXPECT_EQ(ctl.SettingsText(),
            "[Graph]\r\nGraphTitle=Share\r\nBottomTitle=Cities\r\nGraphType=1\r\nGridStyle=1\r\nNumSets=1\r\n"
            "NumPoints=3\r\nGraphData=1.5~2~4\r\n\r\nLabelText=Seoul~" + kv::sys::Utf8ToCp949("부산") + "~x\r\n");
  EXPECT_EQ(ctl.Chart().type, ch::TChartType::Pie);
  EXPECT_EQ(ctl.Chart().categories.size(), 3u);
  EXPECT_FALSE(fs::exists(KEPTCHARTFILE()));

  // Several sets by rows; a scatter takes no labels.
  SETGRAPH(*g, L({L({N(1), N(2)}), L({N(3), N(4)})}), 8, {"p", "q"});
  EXPECT_EQ(ctl.Key("GraphData"), "1~2^3~4");
  EXPECT_EQ(ctl.Key("NumSets"), "2");
  EXPECT_EQ(ctl.Chart().type, ch::TChartType::Area);
  EXPECT_EQ(ctl.Chart().series.size(), 2u);

  // Empty data changes nothing; no data draws an empty chart.
  SETGRAPH(*g, Value::Array({}), 3);
  EXPECT_EQ(ctl.Chart().series.size(), 2u);
  SETGRAPH(*g, Value(), 3);
  EXPECT_TRUE(ctl.Chart().Empty());
  EXPECT_EQ(ctl.Key("Background"), "15");
  EXPECT_EQ(ctl.Key("GraphType"), "8");  // the settings stay
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
}

TEST_F(ChartControlTest, ASettingsFileThatCannotBeMadeIsToldAndNothingIsDrawn) {
  auto g = Hosted();
  SETGRAPH(*g, L({N(1), N(2)}), 3, {"a", "b"});
  const std::string before = Control(*g).SettingsText();
  // The program folder lies under a plain file: no temporary file can be made there.
  std::ofstream(dir_ / "plain") << "x";
  ::setenv(kv::sys::kHomeVariable, (dir_ / "plain" / "sub").c_str(), 1);
  SETGRAPH(*g, L({N(7), N(8)}), 3, {"c", "d"});
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("DOS Error #", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(" creating "), std::string::npos) << boxes[0].text;
  EXPECT_EQ(Control(*g).SettingsText(), before);
}

TEST_F(ChartControlTest, SavedPicturesTakeTheFiltersExtensionAndAskBeforeOverwriting) {
  auto g = Hosted(500, 300);
  SETGRAPH(*g, L({N(3), N(5), N(2)}), 3, {"a", "b", "c"}, {"Counts"});
  struct Case {
    std::string name;
    int filter;
    std::string file, magic;
  } cases[] = {
      {"pic", 2, "pic.WMF", std::string("\x01\x00\x09\x00", 4)},
      {"pic", 3, "pic.BMP", "BM"},
      {"pic", 4, "pic.JPG", "\xFF\xD8\xFF"},
      {"given.bmp", 4, "given.bmp", "BM"},  // a name with a dot keeps it
  };
  for (const Case& c : cases) {
    win::script::AnswerFileDialog((dir_ / c.name).string(), c.filter);
    SAVECHART(*g);
    EXPECT_EQ(Bytes(dir_ / c.file, c.magic.size()), c.magic) << c.file;
  }
  // An existing file: No keeps it, Yes writes it.
  std::ofstream(dir_ / "keep.BMP") << "old";
  win::script::AnswerFileDialog((dir_ / "keep").string(), 3);
  win::script::AnswerMessageBox(win::IDNO);
  SAVECHART(*g);
  EXPECT_EQ(Slurp((dir_ / "keep.BMP").string()), "old");
  win::script::AnswerFileDialog((dir_ / "keep").string(), 3);
  win::script::AnswerMessageBox(win::IDYES);
  SAVECHART(*g);
  EXPECT_EQ(Bytes(dir_ / "keep.BMP", 2), "BM");
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Output File Exists");
  EXPECT_EQ(boxes[0].text, (dir_ / "keep.BMP").string() + " already exists!\r\nOverwrite?");

  // No name: nothing; a folder that does not exist: the file and why, and the chart stays.
  win::script::AnswerFileDialog(std::nullopt);
  SAVECHART(*g);
  win::script::AnswerFileDialog((dir_ / "missing" / "x").string(), 1);
  SAVECHART(*g);
  boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("missing/x.GSP"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(Control(*g).Chart().series.size(), 1u);
}

TEST_F(ChartControlTest, LoadingAFileThatIsNoChartSaysSoAndKeepsTheChart) {
  auto g = Hosted();
  SETGRAPH(*g, L({N(3), N(5)}), 3, {"a", "b"});
  std::ofstream(dir_ / "bad.gsp") << "not a chart";
  GETGRAPH(*g, (dir_ / "bad.gsp").string());
  GETGRAPH(*g, (dir_ / "absent.gsp").string());
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find("bad.gsp: not a chart settings file"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[1].text.find("absent.gsp"), std::string::npos) << boxes[1].text;
  EXPECT_EQ(Control(*g).Chart().categories.size(), 2u);
}

TEST_F(ChartControlTest, OptionsApplyTitlesGridAndColoursOnlyOnOk) {
  auto g = Hosted();
  SETGRAPH(*g, L({N(3), N(5)}), 3, {"a", "b"}, {"Before"});
  TGraphControl& ctl = Control(*g);
  auto setAll = Look([](HWND dlg) {
    win::SetWindowText(FindItem(dlg, 11, "EDIT"), "After");
    win::SetWindowText(FindItem(dlg, 12, "EDIT"), "Groups");
    // The grid page is not shown: its radios are set as a click on them would.
    win::SendMessage(FindItem(dlg, 32, ""), win::BM_SETCHECK, win::BST_UNCHECKED);
    win::SendMessage(FindItem(dlg, 34, ""), win::BM_SETCHECK, win::BST_CHECKED);
    win::SendMessage(FindItem(dlg, 11, "COMBOBOX"), win::CB_SETCURSEL, 4);   // 4 Red
    win::SendMessage(FindItem(dlg, 12, "COMBOBOX"), win::CB_SETCURSEL, 14);  // 14 Yellow
  });
  // Cancel leaves everything.
  Script({Look([](HWND dlg) {
            EXPECT_EQ(win::GetWindowText(FindItem(dlg, 11, "EDIT")), "Before");
            EXPECT_EQ(win::SendMessage(FindItem(dlg, 32, ""), win::BM_GETCHECK), win::BST_CHECKED);
            EXPECT_EQ(win::SendMessage(FindItem(dlg, 12, "COMBOBOX"), win::CB_GETCURSEL), 15);
          }),
          setAll, Press(2)});
  CHARTOPT(*g);
  EXPECT_EQ(ctl.Key("GraphTitle"), "Before");
  EXPECT_EQ(ctl.Chart().grid, 1);

  Script({setAll, Look([](HWND) {}), Press(1)});
  CHARTOPT(*g);
  EXPECT_EQ(ctl.Key("GraphTitle"), "After");
  EXPECT_EQ(ctl.Key("BottomTitle"), "Groups");
  EXPECT_EQ(ctl.Key("GridStyle"), "3");
  EXPECT_EQ(ctl.Key("Background"), "14~-1~-1~-1~-1~-1~-1");
  EXPECT_EQ(ctl.Chart().title, "After");
  EXPECT_EQ(ctl.Chart().grid, 3);
  EXPECT_EQ(ctl.Chart().back, gdi::RGB(255, 255, 0));
  EXPECT_EQ(ctl.Chart().fore, gdi::RGB(128, 0, 0));
}

TEST_F(ChartControlTest, PrintSetsTheStyleOfEachChoicePrintsAndStaysOpen) {
  auto g = Hosted();
  SETGRAPH(*g, L({N(3), N(5)}), 3, {"a", "b"}, {"Printed chart"});
  std::vector<int> styles;
  auto style = [&] { return Look([&, g](HWND) { styles.push_back(static_cast<int>(g->GetProp("PrintStyle").v.Num())); }); };
  Script({style(), Press(12), style(), Press(13), style(), Press(11), style(), Press(12), Press(1), style(),
          Look([&](HWND dlg) { EXPECT_TRUE(win::IsWindowVisible(dlg)); }), Key(win::VK_ESCAPE)});
  PRINTCHART(*g);
  EXPECT_EQ(styles, (std::vector<int>{0, 1, 3, 2, 3}));
  const auto pdfs = Pdfs();
  ASSERT_EQ(pdfs.size(), 1u);
  const auto pages = PdfPages(pdfs[0]);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Printed chart"), std::string::npos);
}

TEST_F(ChartControlTest, TheChartWindowDrawsItsFirstSetFollowsTheChooserAndFillsItsNewSize) {
  auto c = GSCHART(L({L({N(3), N(5), N(2)}), L({N(9), N(1), N(4)})}), 3, {"a", "b", "c"}, {"Counts"}, {"Men", "Women"});
  ASSERT_TRUE(c && c->oGraph && c->oList);
  win::headless::RunUntilIdle();
  EXPECT_EQ(win::GetWindowText(c->oWnd->hWnd), "Korvex Chart");
  TGraphControl& ctl = Control(*c->oGraph);
  EXPECT_EQ(ctl.Key("GraphData"), "         3~         5~         2");
  c->oList->GoDown();
  win::headless::RunUntilIdle();
  EXPECT_EQ(ctl.Key("GraphData"), "         9~         1~         4");
  win::SendMessage(c->oDlg->hWnd, win::WM_COMMAND, 103, 0);  // back to the first set
  EXPECT_EQ(ctl.Key("GraphData"), "         3~         5~         2");
  EXPECT_EQ(c->oList->nAt, 1);

  // A new size: the chart keeps 3 pixels at the top, 1 at the left, 120 at the right (the chooser's side) and
  // 55 at the bottom; the buttons stay 45 pixels above the bottom; the chart is drawn at its new size.
  win::MoveWindow(c->oWnd->hWnd, 0, 0, 900, 640, true);
  win::headless::RunUntilIdle();
  const win::RECT cli = c->oWnd->GetCliRect();
  win::RECT gr, site;
  win::GetClientRect(c->oGraph->hWnd, gr);
  win::GetClientRect(c->oGraph->hActiveX, site);
  EXPECT_EQ(gr.right, cli.right - 1 - 120);
  EXPECT_EQ(gr.bottom, cli.bottom - 3 - 55);
  EXPECT_EQ(site.right, gr.right);
  EXPECT_EQ(site.bottom, gr.bottom);
  win::RECT b;
  win::GetWindowRect(c->oDlg->Item(106), b);
  win::POINT tl{b.left, b.top};
  win::ScreenToClient(c->oDlg->hWnd, tl);
  EXPECT_EQ(tl.y, cli.bottom - 45);
  c->oGraph->SetProp("ImageFile", (dir_ / "resized.png").string());
  c->oGraph->SetProp("DrawMode", 6);
  EXPECT_EQ(PngSize(dir_ / "resized.png"), std::make_pair(static_cast<int>(gr.right), static_cast<int>(gr.bottom)));
  // The bars reach the right half of the larger chart on screen.
  const gdi::Image img = win::headless::WindowImage(c->oGraph->hActiveX);
  int coloured = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = img.width / 2; x < img.width; ++x) {
      const uint32_t p = img.At(x, y) & 0xFFFFFF;
      const int r = (p >> 16) & 0xFF, gg = (p >> 8) & 0xFF, bb = p & 0xFF;
      if (std::abs(r - bb) > 60 || std::abs(gg - bb) > 60) ++coloured;
    }
  EXPECT_GT(coloured, 2000);

  // Exit closes the window.
  win::SendMessage(c->oDlg->hWnd, win::WM_COMMAND, 106, 0);
  win::headless::RunUntilIdle();
  EXPECT_TRUE(GSCHARTWINDOWS().empty());
}

}  // namespace

}  // namespace kv::results::testing
