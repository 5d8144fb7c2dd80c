// A user at the headless screen: the built resource file loaded, and a script of steps played into
// whichever dialog is up whenever a modal loop has nothing else to do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/window.h"

namespace kvdlg {

namespace w = kv::win;

class DialogScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // A clean window system: nothing left queued (a quit message) or registered by an earlier test.
    w::ShutdownWindowSystem();
    kv::classes::ResetWindowModule();
    w::headless::Install(1024, 768);
    w::RegisterControlClasses();
    w::RegisterDialogClass();
    w::script::ResetMessageBoxes();
    w::script::ResetCommonDialogs();
    std::string error;
    res_ = w::LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res", &error);
    ASSERT_NE(res_, w::HINSTANCE{}) << error;
    w::SetCurrentResources(res_);
    w::headless::OnIdle([this] { return Play(); });
  }
  void TearDown() override {
    w::headless::ClearIdleScripts();
    w::SetCurrentResources(w::HINSTANCE{});
    w::FreeResourceModule(res_);
    w::ShutdownWindowSystem();
    kv::classes::ResetWindowModule();
    kv::classes::ResetFontCache();
    kv::classes::ResetNativeServices();
  }

  // A step acts on the dialog that is up; true when it is done, false to be called again after the dialog
  // has taken what it did.
  using Step = std::function<bool(w::HWND dlg)>;
  void Script(std::vector<Step> s) {
    steps_ = std::move(s);
    next_ = 0;
  }
  bool Done() const { return next_ == steps_.size(); }

  static Step Type(int id, const std::string& utf8) {
    return [=](w::HWND dlg) {
      w::HWND e = w::GetDlgItem(dlg, id);
      w::SetFocus(e);
      w::SendMessage(e, w::EM_SETSEL, 0, -1);
      w::headless::TypeChars(kv::sys::Utf8ToCp949(utf8));
      return true;
    };
  }
  // A click into an entry near its left edge, as a user clicks, then keys typed (letters, digits and common
  // punctuation): what the entry does as it is entered decides what the typing replaces.
  static Step ClickType(int id, const std::string& ascii) {
    return [=](w::HWND dlg) {
      w::headless::ClickWindow(w::GetDlgItem(dlg, id), {3, 3});
      w::headless::TypeText(ascii);
      return true;
    };
  }
  // Keys typed into whatever holds the focus (the entry a step before left it in).
  static Step TypeOn(const std::string& ascii) {
    return [=](w::HWND) {
      w::headless::TypeText(ascii);
      return true;
    };
  }
  // A click on a button of the dialog (it may end the dialog).
  static Step Press(int id) {
    return [=](w::HWND dlg) {
      w::HWND b = w::GetDlgItem(dlg, id);
      EXPECT_TRUE(b) << "no control " << id;
      if (b) w::headless::ClickWindow(b, {3, 3});
      return true;
    };
  }
  // A key to whatever has the keyboard (a dialog, or a pop-up menu): the one step that does not wait for
  // a dialog to be up.
  struct KeyStep {
    int vk;
    bool operator()(w::HWND) const {
      w::headless::PressKey(vk);
      return true;
    }
  };
  static Step Key(int vk) { return KeyStep{vk}; }
  // Looks at the dialog without touching it.
  static Step Look(std::function<void(w::HWND)> f) {
    return [=](w::HWND dlg) {
      f(dlg);
      return true;
    };
  }
  static std::string Text(w::HWND dlg, int id) { return w::GetDlgItemText(dlg, id); }

  std::vector<Step> steps_;
  std::size_t next_ = 0;


 private:
  bool Play() {
    w::HWND dlg = w::GetActiveWindow();
    if (!dlg || next_ >= steps_.size()) return false;
    if (!steps_[next_].target<KeyStep>() && !w::IsDialogWindow(dlg)) return false;
    const bool done = steps_[next_](dlg);
    if (done) ++next_;
    return true;
  }
  w::HINSTANCE res_{};
};

}  // namespace kvdlg
