// A database window on the headless screen with a script of steps played into its dialogs: the frame,
// the window hooks, the resource file, English texts, and the program and data folders in a scratch folder.
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "data/dbwindow.h"
#include "data/table_alerts.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "source/classes/stock/mdi.h"
#include "tests/data/data_test_util.h"
#include "tests/data/dialog_script.h"

namespace kvdlg {

class DbWindowScript : public DialogScript {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    kv::common::NOW_DRIVE = dir.Path() + "/";
    kv::xbase::WorkAreas().CloseAll();
    ::setenv("KORVEX_HOME", dir.Path().c_str(), 1);
    kv::classes::TMdiFrame::Args fa;
    fa.nRight = 900, fa.nBottom = 650;
    frame = kv::classes::TMdiFrame::New(fa);
    static std::shared_ptr<kv::classes::TMdiFrame> gFrame;
    gFrame = frame;
    kv::data::TDbfWindowHooks h;
    h.frame = [] { return gFrame; };
    kv::data::SETDBFWINDOWHOOKS(h);
    kv::data::ops::SETALERTSEAM(kv::data::TABLEALERT);  // as korvex wires it
    kv::data::SETMOMENTMSG([](const std::string&) {});
  }
  void TearDown() override {
    kv::data::ops::SETALERTSEAM(nullptr);
    kv::data::SETMOMENTMSG(nullptr);
    kv::data::SETDBFWINDOWHOOKS({});
    if (frame && frame->hWnd) w::DestroyWindow(frame->hWnd);
    // The frame's end posts the quit message; the next test's dialogs must not take it for theirs.
    w::MSG m;
    while (w::PeekMessage(m, 0, 0, 0, w::PM_REMOVE)) {
    }
    kv::xbase::WorkAreas().CloseAll();
    ::unsetenv("KORVEX_HOME");
    kv::common::NOW_LANG = 1;
    DialogScript::TearDown();
  }
  // The table in a database window, settled.
  std::shared_ptr<kv::data::TDBFOpen> Window(const std::string& path) {
    auto o = kv::data::DBFOPEN(path);
    w::headless::RunUntilIdle();
    return o;
  }
  static void Close(const std::shared_ptr<kv::data::TDBFOpen>& o) {
    if (o && o->oDbfWnd) o->oDbfWnd->End();
    w::headless::RunUntilIdle();
  }
  // The texts of the boxes shown since the last call.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : w::script::TakeMessageBoxes()) out.push_back(b.text);
    return out;
  }
  // A combo box's item chosen as a click in its list does (the selection changes and the dialog is told).
  static Step Pick(int id, int index) {
    return [=](w::HWND d) {
      w::SendMessage(w::GetDlgItem(d, id), w::CB_SETCURSEL, static_cast<w::WPARAM>(index));
      w::SendMessage(d, w::WM_COMMAND, static_cast<w::WPARAM>(id | (w::CBN_SELCHANGE << 16)), w::ToLParam(w::GetDlgItem(d, id)));
      return true;
    };
  }

  kvdata::TempDir dir;
  std::shared_ptr<kv::classes::TMdiFrame> frame;
};

}  // namespace kvdlg
