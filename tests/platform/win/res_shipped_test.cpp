// The resource sources the program ships (resources/*.krc): joined as the build joins them into
// korvex.res, they must load and pass the validator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/ctl_internal.h"
#include "platform/win/dlg.h"
#include "platform/win/res.h"

namespace kv::win {
namespace {

// The sources joined as the build joins them, parsed.
std::shared_ptr<ResourceModule> Shipped() {
  std::filesystem::path dir = std::filesystem::path(KV_SOURCE_DIR) / "resources";
  std::vector<std::filesystem::path> sources;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".krc") sources.push_back(e.path());
  std::sort(sources.begin(), sources.end());
  EXPECT_FALSE(sources.empty());
  std::string joined;
  for (const auto& p : sources) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    joined += "#line 1 \"resources/" + p.filename().string() + "\"\n" + text.str() + "\n";
  }
  try {
    return ParseResources(joined, "korvex.res", dir.string());
  } catch (const ResourceError& e) {
    ADD_FAILURE() << e.what();
  }
  return nullptr;
}

TEST(ResShipped, SourcesLoadAndValidate) {
  std::shared_ptr<ResourceModule> mod = Shipped();
  ASSERT_TRUE(mod);
  std::vector<std::string> problems = ValidateResources(*mod);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// Every push button, check box, radio button and text label of the shipped dialogs shows its whole caption:
// the text, measured in the dialog's font as the control draws it, fits the room the control gives it (a
// label's words wrap onto the lines its height holds).
TEST(ResShipped, CaptionsFitTheirControls) {
  std::shared_ptr<ResourceModule> mod = Shipped();
  ASSERT_TRUE(mod);
  gdi::HDC dc = gdi::CreateCompatibleDC(gdi::HDC{});
  std::vector<std::string> cut;
  for (const auto& [key, t] : mod->dialogs) {
    const int pts = (t.style & DS_SETFONT) ? t.fontSize : 0;
    gdi::HFONT font = pts ? gdi::CreateFont(-(pts * 96 + 36) / 72, 0, 0, 0, 400, false, false, false, 129, 0, 0, 0, 0,
                                           t.fontFace)
                          : gdi::HFONT{};
    gdi::HGDIOBJ old = gdi::SelectObject(dc, ctl::FontOr(font));
    const SIZE base = DialogBaseUnits(pts);
    for (const DlgItemTemplate& i : t.items) {
      std::string cls = i.className;
      for (char& c : cls) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (i.text.empty()) continue;
      const int width = i.cx * base.cx / 4, height = i.cy * base.cy / 8;
      if (cls == "STATIC") {
        const DWORD type = i.style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) continue;
        RECT r{0, 0, width, 0};
        gdi::DrawText(dc, i.text, r, gdi::DT_LEFT | gdi::DT_WORDBREAK | gdi::DT_CALCRECT);
        if (r.bottom > height || r.right > width) {
          RECT line{0, 0, 0, 0};
          gdi::DrawText(dc, i.text, line, gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_CALCRECT);
          cut.push_back(t.name + " \"" + i.text + "\": " + std::to_string(line.right) + " wide in " +
                        std::to_string(r.bottom / std::max(1, static_cast<int>(line.bottom))) + " lines > " +
                        std::to_string(width) + "x" + std::to_string(height));
        }
        continue;
      }
      if (cls != "BUTTON") continue;
      const DWORD type = i.style & BS_TYPEMASK;
      const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
      const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                         type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
      if (!push && !check) continue;
      RECT r{0, 0, 0, 0};
      gdi::DrawText(dc, i.text, r, gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_CALCRECT);
      // A push button's raised edge takes two pixels on each side; a box or circle and its gap take 17.
      const int room = width - (push ? 4 : 17);
      if (r.right > room)
        cut.push_back(t.name + " " + std::to_string(i.id) + " \"" + i.text + "\": " + std::to_string(r.right) + " > " +
                      std::to_string(room));
    }
    gdi::SelectObject(dc, old);
    if (font) gdi::DeleteObject(gdi::HGDIOBJ(font));
  }
  gdi::DeleteDC(dc);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST(ResShipped, LineDirectivesNameTheSourceInErrors) {
  const char* text =
      "#line 1 \"resources/a.krc\"\nDIALOG A 0,0,1,1 BEGIN END\n"
      "#line 1 \"resources/b.krc\"\n\n\nDIALOG B 0,0,1,1\nBEGIN\n  LTEXT \"x\" 1, 0,0,1,1\nEND\n";
  try {
    ParseResources(text, "korvex.res", "");
    FAIL() << "accepted a control without its comma";
  } catch (const ResourceError& e) {
    EXPECT_EQ(e.file, "resources/b.krc");
    EXPECT_EQ(e.line, 5);
  }
  auto mod = ParseResources("#line 40 \"resources/c.krc\"\nDIALOG C 0,0,1,1\nBEGIN\n EDITTEXT 5,0,0,1,1\n"
                            " EDITTEXT 5,0,0,1,1\nEND\n",
                            "korvex.res", "");
  std::vector<std::string> problems = ValidateResources(*mod);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("resources/c.krc:43: ", 0), 0u) << problems[0];
}

}  // namespace
}  // namespace kv::win
