// The settings dialogs as a user meets them, each read back from korvex.ini: Options > Configuration (no
// cancel, Default), Data > Directory (refusals word for word, Cancel changing nothing), the frame font and
// the screen colour.
#include "shell/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/sys/cp949.h"
#include "platform/sys/ini.h"
#include "platform/win/headless.h"
#include "common/config.h"
#include "common/globals.h"
#include "common/lang.h"
#include "shell/menu_actions.h"
#include "shell/menus.h"
#include "shell/registry.h"
#include "shell/wiring.h"
#include "source/classes/btnbmp.h"
#include "source/classes/font.h"
#include "source/classes/stock/mdi.h"
#include "tests/data/dialog_script.h"
#include "tests/shell/test_home.h"

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
using namespace kv::shell;
using namespace kv::common;

class Settings : public kvdlg::DialogScript, public kvshell::TestHome {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    RESETGLOBALS();
    MakeHome("kvsettings_");
    AMSG_ = MESSAGE(kLangEnglish);
    CFORMATDATE = "yyyy-mm-dd", CYESLOGIC = ".T.", CNOLOGIC = ".F.", NEDITDIR = 2;
  }
  void TearDown() override {
    RemoveHome();
    RESETGLOBALS();
    NOW_LANG = kLangEnglish;
    DialogScript::TearDown();
  }
  std::string IniKey(const char* section, const char* key) {
    auto v = kv::sys::Profile::Load(KORVEXINI()).Get(section, key);
    return v ? *v : "<none>";
  }
  static Step Choose(int id, const std::string& text) {
    return [=](w::HWND d) {
      w::HWND c = w::GetDlgItem(d, id);
      const w::LRESULT n = w::SendMessage(c, w::CB_GETCOUNT);
      for (w::LRESULT k = 0; k < n; ++k) {
        std::string s(static_cast<size_t>(w::SendMessage(c, w::CB_GETLBTEXTLEN, static_cast<w::WPARAM>(k))) + 1, '\0');
        w::SendMessage(c, w::CB_GETLBTEXT, static_cast<w::WPARAM>(k), reinterpret_cast<w::LPARAM>(s.data()));
        s.resize(s.size() - 1);
        if (s == text) {
          w::SetFocus(c);
          w::SendMessage(c, w::CB_SETCURSEL, static_cast<w::WPARAM>(k));
          return true;
        }
      }
      ADD_FAILURE() << "combo " << id << " has no " << text;
      return true;
    };
  }
  static Step Combo(int id, std::string* out) {
    return [=](w::HWND d) {
      w::HWND c = w::GetDlgItem(d, id);
      const w::LRESULT i = w::SendMessage(c, w::CB_GETCURSEL);
      std::string s(static_cast<size_t>(w::SendMessage(c, w::CB_GETLBTEXTLEN, static_cast<w::WPARAM>(i))) + 1, '\0');
      w::SendMessage(c, w::CB_GETLBTEXT, static_cast<w::WPARAM>(i), reinterpret_cast<w::LPARAM>(s.data()));
      s.resize(s.size() - 1);
      *out = s;
      return true;
    };
  }
};

TEST_F(Settings, TheOptionsDialogAppliesWhatItShowsHoweverItCloses) {
  struct Case {
    std::vector<Step> steps;
    int lang;
    std::string date, yes, no, editBy;
  } cases[] = {
      // OK at once keeps English and what was set.
      {{Press(1)}, kLangEnglish, "yyyy-mm-dd", ".T.", ".F.", "2"},
      // Changes closed with Esc still apply: there is no cancel.
      {{Choose(114, "dd.mm.yyyy"), Type(117, "  Yes "), Type(118, "No"), Press(120), Key(w::VK_ESCAPE)},
       kLangEnglish, "dd.mm.yyyy", "Yes", "No", "3"},
      {{Choose(104, "Korean"), Press(105), Press(1)}, kLangKorean, "dd.mm.yyyy", "Yes", "No", "1"},
      // Default resets language, date format, edit direction and the two texts.
      {{Choose(114, "mm/dd/yy"), Press(119), Press(102)}, kLangKorean, "yyyy-mm-dd", ".T.", ".F.", "1"},
  };
  for (auto& c : cases) {
    std::string lang, date;
    std::vector<Step> steps{Combo(104, &lang), Combo(114, &date)};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    const int before = NOW_LANG;
    const std::string dateBefore = CFORMATDATE;
    Script(steps);
    APPCONFIG();
    EXPECT_TRUE(Done());
    EXPECT_EQ(lang, before == kLangEnglish ? "English" : "Korean") << "the dialog opens on the current language";
    EXPECT_EQ(date, dateBefore);
    EXPECT_EQ(NOW_LANG, c.lang);
    EXPECT_EQ(CFORMATDATE, c.date);
    EXPECT_EQ(IniKey("Configuration", "Date Format"), c.date);
    EXPECT_EQ(IniKey("Configuration", "True"), c.yes);
    EXPECT_EQ(IniKey("Configuration", "False"), c.no);
    EXPECT_EQ(IniKey("Configuration", "Edit by"), c.editBy);
    EXPECT_EQ(IniKey("Language", "Lang Type"), "<none>") << "the language is written at exit";
    // A switched language is said to reach the menus at the next start, in the language chosen.
    const std::vector<w::MessageBoxCall> boxes = w::script::TakeMessageBoxes();
    if (c.lang == before) {
      EXPECT_TRUE(boxes.empty()) << "no word when the language stays";
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    const std::string text = kv::sys::Cp949ToUtf8(boxes[0].text);
    EXPECT_NE(text.find(c.lang == kLangKorean ? "다음에 시작할 때" : "the next time Korvex starts"), std::string::npos)
        << text;
  }
  // Back to English, the word is English.
  Script({Choose(104, "English"), Press(1)});
  APPCONFIG();
  const std::vector<w::MessageBoxCall> boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Language");
  EXPECT_NE(boxes[0].text.find("the next time Korvex starts"), std::string::npos) << boxes[0].text;
}

// The frame's menu bar and tool bar are built once, at start-up: a language chosen in Options reaches them at
// the next start (the user is told so), while a menu built afterwards speaks it at once.
TEST_F(Settings, TheFramesMenuBarAndToolBarKeepTheStartUpLanguageUntilTheNextStart) {
  namespace c = kv::classes;
  NOW_LANG = kLangEnglish;
  RESETMENUS();
  c::TMdiFrame::Args fa;
  fa.nRight = 799, fa.nBottom = 599, fa.cTitle = "Korvex for Windows";
  fa.oMenu = BUILDMENU();
  auto frame = c::TMdiFrame::New(fa);
  fa.oMenu->oWnd = frame;
  SETWNDMAIN(frame);
  BUILDBAR(frame);
  // What the user reads: the bar's items as the window system draws them, the first tool-bar tip.
  auto barTexts = [](const c::PMenu& m) {
    std::vector<std::string> out;
    for (int i = 0; i < w::GetMenuItemCount(m->hMenu); ++i) {
      std::string s;
      w::GetMenuString(m->hMenu, static_cast<w::UINT>(i), s, 64, w::MF_BYPOSITION);
      out.push_back(kv::sys::Cp949ToUtf8(s));
    }
    return out;
  };
  const std::vector<std::string> english = {"&File",        "&Edit",   "&Data",  "F&ield",   "&Navigation", "&Statistics",
                                            "&Sample Size", "&Graphs", "&Tools", "&Options", "&Windows",    "&Help"};
  ASSERT_EQ(barTexts(GETMAINMENU()), english);
  const std::string tip = GETBAR()->aButtons.at(0)->cToolTip;

  Script({Choose(104, "Korean"), Press(1)});
  APPCONFIG();
  EXPECT_TRUE(Done());
  ASSERT_EQ(NOW_LANG, kLangKorean);
  ASSERT_EQ(w::script::TakeMessageBoxes().size(), 1u) << "the word about the next start";
  EXPECT_EQ(barTexts(GETMAINMENU()), english);
  EXPECT_EQ(GETBAR()->aButtons.at(0)->cToolTip, tip);

  // The next start builds them in Korean.
  w::DestroyWindow(frame->hWnd);
  SETWNDMAIN(nullptr);
  RESETMENUS();
  const std::vector<std::string> korean = barTexts(BUILDMENU());
  ASSERT_EQ(korean.size(), english.size());
  EXPECT_EQ(korean.front(), "파일(&F)");
  EXPECT_EQ(korean.back(), "도움(&H)");
  RESETMENUS();
}

TEST_F(Settings, TheDataFolderIsCheckedAndCancelChangesNothing) {
  const std::string good = (home / "tables").string();
  fs::create_directories(good);
  {
    std::ofstream ini(KORVEXINI());
    ini << "[MRU-Databases]\n1=" << good << "/recent.dbf\n";
  }
  const std::string before = NOW_DRIVE;
  std::string proposed;
  std::vector<std::string> refusals;
  auto refusalsSoFar = [&](w::HWND) {
    for (auto& b : w::script::TakeMessageBoxes()) refusals.push_back(b.caption + "|" + b.text);
  };
  // "data" names no folder; a missing folder cannot take a file; both leave the dialog open. Cancel then
  // changes nothing.
  Script({Look([&](w::HWND d) { proposed = Text(d, 101); }), Type(101, "data"), Press(1), Look(refusalsSoFar),
          Type(101, (home / "missing").string()), Press(1), Look(refusalsSoFar), Press(2)});
  EXPECT_FALSE(WORKDIR());
  EXPECT_TRUE(Done());
  EXPECT_EQ(proposed, good) << "the newest recent table's folder, without its slash";
  EXPECT_EQ(refusals, (std::vector<std::string>{"Alert|Drive name is not valid!", "Driver error|" + AMSG_[52]}));
  EXPECT_EQ(NOW_DRIVE, before);

  // The folder picked by one of its files goes into the entry; OK takes it.
  w::script::AnswerFileDialog(good + "/any.dbf");
  Script({Type(101, "/"), Press(102), Press(1)});
  EXPECT_TRUE(WORKDIR());
  EXPECT_EQ(NOW_DRIVE, good + "/");
  auto dialogs = w::script::TakeCommonDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Select Folder");
}

TEST_F(Settings, TheFrameFontAndScreenColourAreKept) {
  kv::classes::TMdiFrame::Args fa;
  auto frame = kv::classes::TMdiFrame::New(fa);
  SETWNDMAIN(frame);
  WIREDATABASEWINDOWS();
  frame->SetFont(kv::classes::KV_FONT(10, "Arial"));
  w::ChooseFontData choice;
  choice.font.lfHeight = -19;
  choice.font.lfWeight = 700;
  choice.font.lfItalic = 1;
  choice.font.lfFaceName = "Courier New";
  w::script::AnswerFontDialog(choice);
  SELECTFONT();
  EXPECT_EQ(frame->oFont->cFaceName, "Courier New");
  EXPECT_EQ(IniKey("FONT", "FACENAME"), "Courier New");
  EXPECT_EQ(IniKey("FONT", "HEIGHT"), "-19");
  EXPECT_EQ(IniKey("FONT", "WEIGHT"), "700");
  EXPECT_EQ(IniKey("FONT", "ITALIC"), ".T.");
  TFontInfo back = READFONTGROUP();
  EXPECT_EQ(back.cFaceName, "Courier New");
  EXPECT_EQ(back.nHeight, -19);

  NBACKCOLOR = 0xFFFFFF;
  w::script::AnswerColorDialog(std::nullopt);
  SCREENCOLOR();
  EXPECT_EQ(NBACKCOLOR, 0xFFFFFFu) << "Cancel keeps the colour";
  w::script::AnswerColorDialog(0x00C0FFEE);
  SCREENCOLOR();
  EXPECT_EQ(NBACKCOLOR, 0x00C0FFEEu);
  frame->End();
  SETWNDMAIN(nullptr);
}

TEST_F(Settings, TheMenusReachTheSettingsTheAboutPictureAndTheHelpNotice) {
  WIRESETTINGSMENU();
  for (const char* name : {"APPCONFIG", "SELECTFONT", "WORKDIR", "MSGLOGO", "HELPINDEX", "WINHELP"})
    EXPECT_TRUE(HASMENUACTION(name)) << name;
  // F1: no help file can be shown here, and the user is told so.
  RUNMENUACTION("HELPINDEX");
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No help file defined");
  EXPECT_EQ(boxes[0].caption, "Help");
  for (const char* name : {"APPCONFIG", "SELECTFONT", "WORKDIR", "MSGLOGO", "HELPINDEX", "WINHELP"})
    SETMENUACTION(name, nullptr);
}

}  // namespace
