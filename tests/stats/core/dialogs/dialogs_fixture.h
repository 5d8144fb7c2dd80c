// A procedure-run fixture with the window system: the headless backend, the resource file of the build,
// the selection seam answered by the real dialogs, and a script that plays a user's keys and clicks into
// whichever dialog is up.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/window.h"
#include "stats/core/dialogs/select_dialogs.h"
#include "tests/stats/core/run_fixture.h"
#include "tests/user_script.h"

namespace kv::stats::dialogs::testing {

namespace win = kv::win;
using kv::win::HWND;
using kv::win::LPARAM;
using kv::win::LRESULT;
using kv::win::WPARAM;

class DialogsFixture : public kv::stats::testing::RunFixture, public kvscript::UserScript {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    OpenScreen();
    SetAskSeam(ASKWINDOW);
  }
  void TearDown() override {
    CloseScreen();
    RunFixture::TearDown();
  }

  std::vector<std::string> seen_;  // the dialogs the steps acted on (resource caption order)

  // The fields chosen (AVAR), blank-separated.
  static std::string Avar() {
    std::string s;
    for (const std::string& a : kv::common::AVAR) s += (s.empty() ? "" : " ") + kv::sys::Cp949ToUtf8(a);
    return s;
  }
  // The message boxes shown since the last call, "text | title" each.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : boxes_) out.push_back(b.text + " | " + b.title);
    boxes_.clear();
    return out;
  }

  // Keyboard: the combo gets the focus and the arrow keys move its choice until it shows the text.
  static Step Choose(int id, const std::string& utf8) {
    const std::string want = kv::sys::Utf8ToCp949(utf8);
    auto presses = std::make_shared<int>(0);
    return [=](HWND dlg) {
      HWND c = win::GetDlgItem(dlg, id);
      const LRESULT i = win::SendMessage(c, win::CB_GETCURSEL);
      std::string now;
      if (i >= 0) {
        now.resize(static_cast<std::size_t>(win::SendMessage(c, win::CB_GETLBTEXTLEN, static_cast<WPARAM>(i))) + 1);
        win::SendMessage(c, win::CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(now.data()));
        now.resize(now.size() - 1);
      }
      if (now == want) return true;
      if ((*presses)++ > 40) {
        ADD_FAILURE() << "combo " << id << " never showed " << utf8;
        return true;
      }
      if (win::GetFocus() != c) win::SetFocus(c);
      const LRESULT n = win::SendMessage(c, win::CB_GETCOUNT);
      LRESULT target = -1;
      for (LRESULT k = 0; k < n; ++k) {
        std::string s(static_cast<std::size_t>(win::SendMessage(c, win::CB_GETLBTEXTLEN, static_cast<WPARAM>(k))) + 1, '\0');
        win::SendMessage(c, win::CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(s.data()));
        s.resize(s.size() - 1);
        if (s == want) target = k;
      }
      win::headless::PressKey(target >= 0 && target < i ? win::VK_UP : win::VK_DOWN);
      return false;
    };
  }
  // Mouse: a click on a list item toggles its mark.
  static Step Mark(int id, const std::string& utf8) {
    const std::string want = kv::sys::Utf8ToCp949(utf8);
    auto done = std::make_shared<bool>(false);
    return [=](HWND dlg) {
      if (*done) return true;
      *done = true;
      HWND l = win::GetDlgItem(dlg, id);
      const LRESULT n = win::SendMessage(l, win::LB_GETCOUNT);
      for (LRESULT k = 0; k < n; ++k) {
        std::string s(static_cast<std::size_t>(win::SendMessage(l, win::LB_GETTEXTLEN, static_cast<WPARAM>(k))) + 1, '\0');
        win::SendMessage(l, win::LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(s.data()));
        s.resize(s.size() - 1);
        if (s != want) continue;
        win::RECT r;
        win::SendMessage(l, win::LB_GETITEMRECT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&r));
        win::headless::ClickWindow(l, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return false;
      }
      ADD_FAILURE() << "list " << id << " holds no " << utf8;
      return true;
    };
  }
};

// A value as compact text: texts bare, numbers as xBase STR trimmed, arrays in braces.
inline std::string Show(const kv::xbase::Value& v) {
  if (v.IsNil()) return "NIL";
  if (v.IsArray()) {
    std::string s = "{";
    for (std::size_t i = 0; i < v.Items().size(); ++i) s += (i ? ", " : "") + Show(v.Items()[i]);
    return s + "}";
  }
  if (v.IsNum()) {
    std::ostringstream o;
    o << v.Num();
    return o.str();
  }
  return kv::sys::Cp949ToUtf8(v.Str());
}

}  // namespace kv::stats::dialogs::testing
