// A user at the headless screen, played from a script: whenever a modal loop has nothing else to do, the
// steps act in turn on whichever window is active. OpenScreen and CloseScreen bring the screen up, with the
// build's resource file, and take it down again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/window.h"

namespace kvscript {

class UserScript {
 public:
  // A fresh headless screen with the control and dialog classes, korvex.res loaded, the script playing.
  void OpenScreen() {
    kv::win::headless::Install(1024, 768);
    kv::win::RegisterControlClasses();
    kv::win::RegisterDialogClass();
    kv::win::FreeAllResources();
    const std::filesystem::path res = std::filesystem::path(KV_BIN_DIR) / "korvex.res";
    std::ifstream in(res, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_NE(kv::win::AddResourceModule(kv::win::ParseResources(text.str(), res.string(), KV_BIN_DIR)), 0u);
    kv::win::headless::OnIdle([this] { return Play(); });
  }
  void CloseScreen() {
    kv::win::headless::ClearIdleScripts();
    kv::win::ShutdownWindowSystem();
    kv::classes::ResetWindowModule();
    kv::classes::ResetFontCache();
    kv::classes::ResetNativeServices();
    kv::win::FreeAllResources();
  }

  // One step of the user: acts on the dialog that is up and answers true when it is done; false means it
  // pressed something and wants to look again once the dialog has taken it.
  using Step = std::function<bool(kv::win::HWND dlg)>;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::size_t reached_ = 0;  // steps begun (the last one, OK or Escape, ends the dialog as it acts)

  bool Play() {
    kv::win::HWND dlg = kv::win::GetActiveWindow();
    if (!dlg) return false;
    while (next_ < steps_.size()) {
      reached_ = std::max(reached_, next_ + 1);
      if (!steps_[next_](dlg)) return true;
      ++next_;
    }
    return false;
  }
  void Script(std::vector<Step> s) {
    steps_ = std::move(s);
    next_ = 0;
    reached_ = 0;
  }

  static kv::win::POINT Center(kv::win::HWND h) {
    kv::win::RECT r;
    kv::win::GetClientRect(h, r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Keys typed into an entry after a click on it (its text replaced); the text is UTF-8.
  static Step Type(int id, const std::string& utf8) {
    auto state = std::make_shared<int>(0);
    return [=](kv::win::HWND dlg) {
      kv::win::HWND e = kv::win::GetDlgItem(dlg, id);
      switch ((*state)++) {
        case 0:
          kv::win::headless::ClickWindow(e, {2, 2});
          return false;
        case 1:
          kv::win::SendMessage(e, kv::win::EM_SETSEL, 0, -1);
          kv::win::headless::TypeChars(kv::sys::Utf8ToCp949(utf8));
          return false;
        default:
          return true;
      }
    };
  }
  // A mouse click on a button (OK 1, Cancel 2, a radio, ...).
  static Step Press(int id) {
    auto done = std::make_shared<bool>(false);
    return [=](kv::win::HWND dlg) {
      if (*done) return true;
      *done = true;
      kv::win::HWND b = kv::win::GetDlgItem(dlg, id);
      kv::win::headless::ClickWindow(b, Center(b));
      return false;
    };
  }
  // A key (Escape closes a dialog as Cancel).
  static Step Key(int vk) {
    auto done = std::make_shared<bool>(false);
    return [=](kv::win::HWND) {
      if (*done) return true;
      *done = true;
      kv::win::headless::PressKey(vk);
      return false;
    };
  }
  // A look at the dialog without touching it.
  static Step Look(std::function<void(kv::win::HWND)> f) {
    return [f](kv::win::HWND dlg) {
      f(dlg);
      return true;
    };
  }
  // A control's text, as UTF-8.
  static std::string ItemText(kv::win::HWND dlg, int id) {
    return kv::sys::Cp949ToUtf8(kv::win::GetDlgItemText(dlg, id));
  }
};

}  // namespace kvscript
