// The resource sources the program ships (resources/*.krc): joined as the build joins them into
// korvex.res, they must load and pass the validator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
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

// Every push button, check box, radio button and text label of the shipped dialogs shows its whole caption
// in both languages: the text, measured in the dialog's font as the control draws it, fits the room the
// control gives it (a label's words wrap onto the lines its height holds).
TEST(ResShipped, CaptionsFitTheirControls) {
  std::shared_ptr<ResourceModule> mod = Shipped();
  ASSERT_TRUE(mod);
  gdi::HDC dc = gdi::CreateCompatibleDC(gdi::HDC{});
  std::vector<std::string> cut;
  for (const bool english : {false, true}) {
    for (const auto& [key, shipped] : mod->dialogs) {
      DlgTemplate t = shipped;
      t.name += english ? " (English)" : " (Korean)";
      for (DlgItemTemplate& i : t.items) i.text = TemplateText(i.text, i.english, english);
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
          cut.push_back(t.name + " " + std::to_string(i.id) + " \"" + i.text + "\": " + std::to_string(r.right) +
                        " > " + std::to_string(room));
      }
      gdi::SelectObject(dc, old);
      if (font) gdi::DeleteObject(gdi::HGDIOBJ(font));
    }
  }
  gdi::DeleteDC(dc);
  std::string all;
  for (const std::string& c : cut) all += "\n  " + c;
  EXPECT_TRUE(cut.empty()) << cut.size() << " captions cut:" << all;
}

// Hangul syllables and letters (U+1100-U+11FF, U+3130-U+318F, U+AC00-U+D7A3) in a UTF-8 text.
bool HasHangul(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) { ++i; continue; }
    const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = b & (len == 4 ? 0x07 : len == 3 ? 0x0F : 0x1F);
    for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7A3))
      return true;
    i += len;
  }
  return false;
}

// The English words a Korean text carries: the whole text when it has no Hangul at all, or a gloss in
// parentheses ("필드 (Field)"); a mnemonic "(&A)" and a Latin name inside Korean words ("DBF File 저장") are not.
std::string EnglishInKorean(const std::string& utf8) {
  auto latinWord = [](const std::string& s) {
    int run = 0;
    for (char c : s) {
      run = std::isalpha(static_cast<unsigned char>(c)) ? run + 1 : 0;
      if (run >= 2) return true;
    }
    return false;
  };
  if (!HasHangul(utf8)) return latinWord(utf8) ? utf8 : std::string();
  for (std::size_t open = utf8.find('('); open != std::string::npos; open = utf8.find('(', open + 1)) {
    const std::size_t close = utf8.find(')', open);
    if (close == std::string::npos) break;
    const std::string inside = utf8.substr(open + 1, close - open - 1);
    if (!HasHangul(inside) && latinWord(inside)) return "(" + inside + ")";
  }
  return {};
}

// Every dialog template in both languages shows no text of the other one: in English no caption or control
// text holds Hangul; in Korean a text given in both languages shows no English (all-English, or an English
// gloss beside the Korean). A text written once is the same in both languages and must then hold no Hangul.
TEST(ResShipped, EveryDialogSpeaksOneLanguage) {
  std::shared_ptr<ResourceModule> mod = Shipped();
  ASSERT_TRUE(mod);
  std::vector<std::string> wrong;
  for (const auto& [key, t] : mod->dialogs) {
    const std::string where = t.file + ":" + std::to_string(t.line) + " " + t.name;
    auto check = [&](const std::string& korean, const std::string& english, const std::string& what) {
      const std::string shownEnglish = sys::Cp949ToUtf8(TemplateText(korean, english, true));
      if (HasHangul(shownEnglish)) wrong.push_back(where + " " + what + " in English: \"" + shownEnglish + "\"");
      if (english.empty()) return;
      const std::string shownKorean = sys::Cp949ToUtf8(TemplateText(korean, english, false));
      if (const std::string e = EnglishInKorean(shownKorean); !e.empty())
        wrong.push_back(where + " " + what + " in Korean: \"" + shownKorean + "\" shows \"" + e + "\"");
    };
    check(t.caption, t.captionEnglish, "caption");
    for (const DlgItemTemplate& i : t.items) check(i.text, i.english, "control " + std::to_string(i.id));
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " texts:\n" << ::testing::PrintToString(wrong);
}

// No two push buttons of a dialog read alike in either language (their mnemonics aside; symbols such as "..."
// beside each entry they serve aside): an Undo captioned as the Cancel beside it leaves the user guessing
// which one throws the work away.
TEST(ResShipped, NoTwoButtonsOfADialogReadAlike) {
  std::shared_ptr<ResourceModule> mod = Shipped();
  ASSERT_TRUE(mod);
  // The caption as read: "(&X)" and "&" taken out, blanks trimmed.
  const auto read = [](std::string s) {
    for (std::size_t at; (at = s.find("(&")) != std::string::npos;) {
      const std::size_t close = s.find(')', at);
      s.erase(at, close == std::string::npos ? 2 : close - at + 1);
    }
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  };
  std::vector<std::string> alike;
  for (const bool english : {false, true}) {
    for (const auto& [key, t] : mod->dialogs) {
      std::map<std::string, int> seen;
      for (const DlgItemTemplate& i : t.items) {
        std::string cls = i.className;
        for (char& c : cls) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const DWORD type = i.style & BS_TYPEMASK;
        if (cls != "BUTTON" || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) continue;
        const std::string text = read(TemplateText(i.text, i.english, english));
        // Symbols ("...", "?") stand beside the entry they serve, each for its own.
        if (std::none_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80); }))
          continue;
        if (auto [at, fresh] = seen.emplace(text, i.id); !fresh)
          alike.push_back(t.file + ":" + std::to_string(t.line) + " " + t.name + (english ? " (English)" : " (Korean)") +
                          ": " + std::to_string(at->second) + " and " + std::to_string(i.id) + " read \"" +
                          sys::Cp949ToUtf8(text) + "\"");
      }
    }
  }
  EXPECT_TRUE(alike.empty()) << ::testing::PrintToString(alike);
}

// A pair is read as "Korean" | "English"; the dialog shows the member of the language the seam names.
TEST(ResShipped, TextPairsFollowTheTemplateLanguage) {
  auto mod = ParseResources("DIALOG P 0,0,80,40\nCAPTION \"\xEC\x9D\xB4\xEB\x8F\x99\" | \"Jump\"\nBEGIN\n"
                            "  LTEXT \"\xED\x95\x84\xEB\x93\x9C\" | \"Field\", 10, 0, 0, 40, 10\n"
                            "  LTEXT \"Same\", 11, 0, 12, 40, 10\nEND\n",
                            "t.res", "");
  const DlgTemplate& t = mod->dialogs.at("P");
  EXPECT_EQ(sys::Cp949ToUtf8(TemplateText(t.caption, t.captionEnglish, false)), "\xEC\x9D\xB4\xEB\x8F\x99");
  EXPECT_EQ(TemplateText(t.caption, t.captionEnglish, true), "Jump");
  EXPECT_EQ(TemplateText(t.items[0].text, t.items[0].english, true), "Field");
  EXPECT_EQ(TemplateText(t.items[1].text, t.items[1].english, true), "Same");
  EXPECT_EQ(TemplateText(t.items[1].text, t.items[1].english, false), "Same");
  EXPECT_THROW(ParseResources("DIALOG Q 0,0,1,1\nBEGIN\n LTEXT \"a\" | \"\", 1, 0,0,1,1\nEND\n", "t.res", ""),
               ResourceError);

  bool english = false;
  SetTemplateLanguage([&] { return english; });
  EXPECT_FALSE(TemplatesInEnglish());
  english = true;
  EXPECT_TRUE(TemplatesInEnglish());
  SetTemplateLanguage(nullptr);
  EXPECT_FALSE(TemplatesInEnglish());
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
