// The statistics procedures ask their dialogs through the selection seam by resource name; every name
// they ask must have a template in the resource file the build makes (korvex.res), or the desktop could not
// show the dialog. The comparison wizard's option dialogs also hold the control ids the wizard reads, and
// one of them is built by the window system and dumped to PNG.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/res.h"
#include "win_fixture.h"

namespace kv::win {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::shared_ptr<ResourceModule> BuiltResources() {
  const fs::path res = fs::path(KV_BIN_DIR) / "korvex.res";
  if (!fs::exists(res)) return nullptr;
  return ParseResources(ReadAll(res), res.string(), KV_BIN_DIR);
}

// The dialog names in the statistics sources: the second member of a request literal
// (TAskRequest{"keyword", "Dialog", ...}), the dialog column of the keyword table ({"list", set, "Dialog",
// TShape::...}), and every literal that starts with "Ask" (the names handed to the asking helpers).
std::set<std::string> AskedDialogNames() {
  const std::regex request(R"re(TAskRequest\{"[^"]*",\s*"([^"]+)")re");
  const std::regex row(R"re(\{"[^"]*",\s*(?:true|false),\s*"([^"]+)",\s*TShape::)re");
  const std::regex literal(R"re("(Ask[A-Za-z0-9_]+)")re");
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(KV_SOURCE_DIR) / "stats")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = ReadAll(e.path());
    for (const std::regex* re : {&request, &row, &literal}) {
      for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it) names.insert((*it)[1]);
    }
  }
  return names;
}

// Dialogs the procedures already ask whose templates are still to be drawn (the selection, clinical and
// typed-table dialogs). A name leaves this list when its template lands; the test says so when one has.
const std::set<std::string> kStillWithoutTemplate = {};

TEST(StatsDialogs, EveryAskedDialogHasATemplate) {
  auto mod = BuiltResources();
  ASSERT_TRUE(mod) << "korvex.res is not built beside the program";
  const std::set<std::string> asked = AskedDialogNames();
  ASSERT_TRUE(asked.count("AskComp1N")) << "the scan of the statistics sources found nothing";
  for (const std::string& name : asked) {
    const bool has = mod->dialogs.count([&] {
      std::string u = name;
      for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return u;
    }()) > 0;
    if (kStillWithoutTemplate.count(name)) {
      EXPECT_FALSE(has) << name << " has its template now: take it off the list of dialogs without one";
    } else {
      EXPECT_TRUE(has) << "the statistics code asks the dialog " << name << ", which korvex.res does not hold: "
                       << "draw its template in resources/<area>.krc (or, until it is drawn, name it in "
                       << "kStillWithoutTemplate here)";
    }
  }
  for (const std::string& name : kStillWithoutTemplate) EXPECT_TRUE(asked.count(name)) << name << " is asked no more";
}

// The wizard's dialogs with the ids its questions read, and the class each fixed control must have.
TEST(StatsDialogs, ComparisonWizardDialogsHoldTheirControls) {
  auto mod = BuiltResources();
  ASSERT_TRUE(mod);
  const std::map<std::string, std::vector<int>> ids = {
      {"AskComp1N", {1, 2, 10, 101, 102, 103, 104, 105, 106, 110, 120}},
      {"AskComp1C", {1, 2, 10, 101, 102}},
      {"AskComp2C", {1, 2, 10, 101, 102}},
      {"AskComp2N", {1, 2, 10, 101, 102, 103, 104, 105, 106}},
      {"AskComp3C", {1, 2, 10, 101, 102, 103, 104, 110}},
      {"AskCmp3CN", {1, 2, 10, 101, 102, 103, 104, 110}},
  };
  EXPECT_EQ(CheckFixedIds(*mod, ids), std::vector<std::string>{});
  struct Want {
    const char* dialog;
    int id;
    const char* cls;
  } wants[] = {
      {"AskComp1N", 110, "EDIT"},     {"AskComp1N", 120, "EDIT"},     {"AskComp3C", 110, "COMBOBOX"},
      {"AskCmp3CN", 110, "COMBOBOX"}, {"AskComp2N", 10, "msctls_progress32"}, {"AskComp1N", 101, "BUTTON"},
  };
  for (const Want& w : wants) {
    const DlgTemplate* t = nullptr;
    for (const auto& [key, d] : mod->dialogs)
      if (d.name == w.dialog) t = &d;
    ASSERT_TRUE(t) << w.dialog;
    bool found = false;
    for (const DlgItemTemplate& it : t->items) {
      if (it.id != w.id) continue;
      found = true;
      EXPECT_EQ(it.className, w.cls) << w.dialog << " " << w.id;
    }
    EXPECT_TRUE(found) << w.dialog << " " << w.id;
  }
  EXPECT_TRUE(ValidateResources(*mod).empty());
}

// The selection, typed-table and calculator dialogs with the ids their classes read.
TEST(StatsDialogs, SelectionAndCalculatorDialogsHoldTheirControls) {
  auto mod = BuiltResources();
  ASSERT_TRUE(mod);
  const std::map<std::string, std::vector<int>> ids = {
      {"AskBox", {1, 2, 3, 110, 111, 112, 113, 114, 120, 130, 140}},
      {"AskBox2", {1, 2, 3, 110, 111, 112, 113, 120, 130}},
      {"AskOne", {1, 2, 10, 110}},
      {"AskFreq2", {1, 2, 101, 102, 103, 104, 105, 110, 120}},
      {"AskFreq3", {1, 2, 101, 102, 103, 104, 105, 110, 120, 130}},
      {"AskCorr", {1, 2, 3, 110, 111, 112, 113, 114, 115, 120}},
      {"AskPCor", {1, 2, 110, 120, 130}},
      {"AskCorr3", {1, 2, 110, 120, 130}},
      {"AskTwo", {1, 2, 10, 110, 120}},
      {"AskPair", {1, 2, 10, 110, 120}},
      {"AskTwoC", {1, 2, 10, 110, 120}},
      {"AskTwo2", {1, 2, 110, 120, 130, 140}},
      {"Cochran", {1, 2, 3, 110, 120, 130}},
      {"AskLogit", {1, 2, 3, 110, 120, 130, 140, 150}},
      {"AskMR", {1, 2, 3, 10, 110, 120, 130}},
      {"AskMany", {1, 2, 3, 10, 110, 120}},
      {"AskMany2", {1, 2, 3, 10, 110, 120, 130, 140}},
      {"Ask2WayN", {1, 2, 10, 110, 120, 130}},
      {"Ask2WayR", {1, 2, 10, 11, 12, 110, 120, 130}},
      {"Anova2Way", {1, 2, 10, 110, 120, 130}},
      {"AskNest", {1, 2, 10, 110, 120, 130}},
      {"AskManova2", {1, 2, 10, 110, 115, 120, 130}},
      {"Ancova", {1, 2, 10, 110, 120, 130}},
      {"AskLife", {1, 2, 110, 111, 112, 120, 121, 130, 131, 132}},
      {"AskKM", {1, 2, 110, 111, 120, 121, 130, 131, 132}},
      {"AskSV", {1, 2, 10, 110, 120, 121, 130}},
      {"AskSVZ", {1, 2, 10, 110, 111, 112, 120, 121, 130}},
      {"AskSV2", {1, 2, 10, 110, 120, 121, 130, 131}},
      {"AskCox2", {1, 2, 110, 120, 121, 130, 140, 150, 160}},
      {"AskHClust", {1, 2, 10, 11, 12, 13, 110, 120, 130}},
      {"AskKClust", {1, 2, 10, 11, 12, 13, 110, 120, 130}},
      {"AskPCA", {1, 2, 101, 102, 110, 120}},
      {"AskFactor", {1, 2, 110, 120, 130, 140, 151, 152, 153}},
      {"AskMH", {1, 2, 10, 110, 120, 121, 130, 131}},
      {"ASKMH2", {1, 2, 3, 100, 110, 120, 130}},
      {"AskDx", {1, 2, 120, 121, 130, 131}},
      {"AskPD", {1, 2, 110, 120, 121, 130, 131}},
      {"AskDxN", {1, 2, 120, 121, 130, 131, 132}},
      {"AskDxComp", {1, 2, 110, 111, 120, 121, 130, 131, 140, 141}},
      {"ASKDX2", {1, 2, 100, 110, 120, 130, 200}},
      {"ASKPD2", {1, 2, 100, 110, 120, 130, 140}},
      {"AskROC", {1, 2, 110, 111, 120, 130, 141, 142, 143, 144}},
      {"AskROC2", {1, 2, 110, 111, 120, 130, 140, 141}},
      {"AskROC3", {1, 2, 110, 111, 120, 130, 140, 141}},
      {"AskCompOne", {1, 2, 10, 110, 120}},
      {"AskOne_Z", {1, 2, 10, 110, 120, 130}},
      {"ASK_XTAB", {1, 2, 101, 102, 103, 104}},
      {"Class", {1, 2, 10, 110, 120, 130, 140, 200}},
      {"Statable1", {101, 104, 501, 502}},
      {"Statable2", {1, 2, 101, 102, 104}},
      {"Statable3", {1, 2, 101, 102, 103, 104}},
      {"Sample_Mean", {1, 2, 101, 102, 110, 120, 130, 140, 150, 160, 201, 202, 203, 210}},
      {"Sample_Pair", {1, 2, 101, 102, 110, 120, 130, 140, 160, 201, 202, 203, 210}},
      {"Sample_Pct", {1, 2, 101, 102, 110, 120, 130, 140, 150, 160, 201, 202, 203, 210}},
      {"Sample_Corr", {1, 2, 101, 102, 110, 120, 130, 160, 200}},
      {"Sample_LogRank", {1, 2, 101, 102, 110, 120, 130, 140, 150, 160, 170, 180, 190}},
      {"Sample_Dx", {1, 2, 101, 102, 110, 120, 130, 140, 150, 201, 202, 203, 300, 310, 320}},
      {"HelpErr", {1, 100}},
      {"MissVal", {1, 2, 110}},
  };
  EXPECT_EQ(CheckFixedIds(*mod, ids), std::vector<std::string>{});
}

// The first radio of each pair chosen, as the wizard starts its dialogs.
LRESULT QuietProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return 0;
  for (int id : {101, 103, 105}) SendDlgItemMessage(dlg, id, BM_SETCHECK, BST_CHECKED);
  return 1;
}

class StatsDialogWindows : public testing::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    FreeAllResources();
    RegisterControlClasses();
    auto mod = BuiltResources();
    ASSERT_TRUE(mod);
    ASSERT_NE(AddResourceModule(mod), 0u);
  }
  void TearDown() override {
    FreeAllResources();
    WinTest::TearDown();
  }
};

// Every wizard dialog is made by the window system; its controls lie inside the dialog and, apart from the
// group boxes around them, none covers another. The one-numeric-field dialog is dumped for a look.
TEST_F(StatsDialogWindows, WizardDialogsAreMadeAndLaidOut) {
  std::vector<std::string> names = {"AskComp1N", "AskComp1C", "AskComp2C", "AskComp2N", "AskComp3C", "AskCmp3CN"};
  for (const std::string& n : AskedDialogNames()) names.push_back(n);
  for (const char* n : {"ASKDX2", "ASKPD2", "AskSVZ", "AskSV2", "Statable1", "Statable2", "Statable3",
                        "Sample_Mean", "Sample_Pair", "Sample_Pct", "Sample_Corr", "Sample_LogRank", "Sample_Dx",
                        "HelpErr", "MissVal"})
    names.push_back(n);
  for (const std::string& nm : names) {
    const char* name = nm.c_str();
    SCOPED_TRACE(name);
    HWND dlg = CreateDialogParam(0, name, 0, QuietProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    headless::RunUntilIdle();
    RECT client;
    GetClientRect(dlg, client);
    std::vector<std::pair<RECT, bool>> boxes;  // the controls' rectangles in the client, and group box or not
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r;
      GetWindowRect(c, r);
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ScreenToClient(dlg, a);
      ScreenToClient(dlg, b);
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && b.x <= client.right && b.y <= client.bottom) << "control " << GetDlgCtrlID(c);
      const bool group = GetClassName(c) == "BUTTON" && (GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
      boxes.push_back({RECT{a.x, a.y, b.x, b.y}, group});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        if (boxes[i].second || boxes[j].second) continue;
        const RECT &p = boxes[i].first, &q = boxes[j].first;
        EXPECT_FALSE(p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom)
            << "controls " << i << " and " << j << " overlap";
      }
    if (std::string(name) == "AskComp1N") {
      const std::string png = (fs::temp_directory_path() / "kv-askcomp1n.png").string();
      EXPECT_TRUE(headless::DumpPng(dlg, png));
    }
    DestroyWindow(dlg);
  }
}

}  // namespace
}  // namespace kv::win
