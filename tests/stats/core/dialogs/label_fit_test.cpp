// Every statistics dialog in both languages, with the font its template names: each label, radio, check
// box and button shows its whole text, the check mark's room included, so no word is cut at the edge.
#include <regex>

#include "platform/gdi/gdi.h"
#include "stats/core/dialogs/form_dialog.h"
#include "tests/stats/core/dialogs/dialogs_fixture.h"

namespace kv::stats::dialogs::testing {
namespace {

namespace gdi = kv::gdi;

class LabelFit : public DialogsFixture {};

std::vector<std::string> DialogNames() {
  std::ifstream in(std::filesystem::path(KV_SOURCE_DIR) / "resources" / "select.krc", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::regex head(R"re(\nDIALOG (\S+) )re");
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), head), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// The text as drawn: a single "&" marks the hot key and is not shown.
std::string Shown(const std::string& t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '&' && i + 1 < t.size()) ++i;
    out += t[i];
  }
  return out;
}

// "dialog id: text needs N, has M" for each control whose text is wider than its room.
std::vector<std::string> CutTexts(const std::string& dialog, HWND dlg) {
  std::vector<std::string> cut;
  for (HWND c = win::GetWindow(dlg, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
    const std::string cls = win::GetClassName(c);
    const std::string text = Shown(win::GetWindowText(c));
    if (text.empty() || (cls != "Button" && cls != "Static" && cls != "BUTTON" && cls != "STATIC")) continue;
    const auto style = static_cast<win::DWORD>(win::GetWindowLongPtr(c, win::GWL_STYLE));
    const auto type = style & win::BS_TYPEMASK;
    const bool button = cls == "Button" || cls == "BUTTON";
    if (button && type == win::BS_GROUPBOX) continue;
    const bool mark = button && (type == win::BS_CHECKBOX || type == win::BS_AUTOCHECKBOX ||
                                 type == win::BS_RADIOBUTTON || type == win::BS_AUTORADIOBUTTON);
    win::RECT r;
    win::GetClientRect(c, r);
    const int room = r.Width() - (mark ? 17 : 0) - (button && !mark ? 4 : 0);
    const win::HDC dc = win::GetDC(c);
    const auto font = gdi::HGDIOBJ::FromNumber(static_cast<std::uintptr_t>(win::SendMessage(c, win::WM_GETFONT)));
    const gdi::HGDIOBJ old = font ? gdi::SelectObject(dc, font) : gdi::HGDIOBJ{};
    gdi::SIZE need{};
    gdi::GetTextExtentPoint32(dc, text, need);
    if (font) gdi::SelectObject(dc, old);
    win::ReleaseDC(c, dc);
    if (need.cx > room)
      cut.push_back(dialog + " " + std::to_string(win::GetDlgCtrlID(c)) + ": \"" + kv::sys::Cp949ToUtf8(text) +
                    "\" needs " + std::to_string(need.cx) + ", has " + std::to_string(room));
  }
  return cut;
}

TEST_F(LabelFit, EveryTextOfTheStatisticsDialogsIsShownWhole) {
  const std::vector<std::string> names = DialogNames();
  ASSERT_GT(names.size(), 40u) << "the scan of the dialog templates found too few";
  std::vector<std::string> cut;
  for (int lang : {1, 2}) {
    Lang(lang);
    for (const std::string& name : names) {
      bool looked = false;
      Script({Look([&](HWND d) {
                looked = true;
                for (const std::string& c : CutTexts(name, d)) cut.push_back((lang == 1 ? "ko " : "en ") + c);
              }),
              Key(win::VK_ESCAPE)});
      TFormDialog::Make<TFormDialog>(name)->Run();
      win::headless::RunUntilIdle();
      EXPECT_TRUE(looked) << name;
    }
  }
  EXPECT_EQ(cut, std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::stats::dialogs::testing
