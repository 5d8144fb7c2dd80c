// What the tests of the database window share: a frame on the headless window system (English texts, black
// on white, the question hooks cleared after each test), a variant with the program's resource file for the
// tests whose windows show its dialogs and pictures, and the tables they open: five people with ages and
// memos, made in either index family and read back after the window closed.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "controls/grid/browse.h"
#include "data/bulk_dialogs.h"
#include "data/ops/bulk_ops.h"
#include "data/dbwindow.h"
#include "data/field_menu.h"
#include "data/heading_file.h"
#include "data/index_builder.h"
#include "data/memo_editor.h"
#include "data/window_fields.h"
#include "data_test_util.h"
#include "frame_fixture.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "source/classes/btnbmp.h"
#include "source/classes/dialog.h"
#include "source/classes/natives.h"
#include "source/classes/stock/clipboard.h"
#include "source/classes/stock/mdi.h"
#include "tests/ordinary_user.h"

namespace kvdata::dbwin {

namespace x = kv::xbase;
namespace w = kv::win;
using namespace kv::data;
using kvdata::ReadAll;
using kvdata::TempDir;
using kvdata::WriteAll;
using x::Value;

inline std::string K(const char* utf8) { return kv::common::CP949TEXT(utf8); }

// The names of the files in a folder.
inline std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A table of NAME C(10), AGE N(3), NOTE memo with the given names and ages; the memo of each record is
// "memo " + its name. The driver decides the memo file (DBT for DBFNTX, FPT for DBFCDX); with
// lStructural the CDX family table gets a structural index on NAME.
inline void MakeTable(const std::string& path, const std::string& driver,
                      const std::vector<std::pair<std::string, int>>& rows, bool lStructural = false) {
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}}, driver);
  x::TWorkAreas areas;
  areas.Use(path, "MK", false, false, false, driver);
  x::TWorkArea* wa = areas.Current();
  for (const auto& [name, age] : rows) {
    wa->AppendBlank();
    wa->FieldPutByName("NAME", Value::Char(name));
    wa->FieldPutByName("AGE", Value::Int(age));
    wa->FieldPutByName("NOTE", Value::Char("memo " + name));
  }
  if (lStructural) {
    x::TIndexCreate spec;
    spec.bag = path.substr(0, path.size() - 4) + ".CDX";
    spec.tag = "NAME";
    spec.key = "NAME";
    x::OrdCreate(*wa, spec);
  }
  areas.CloseAll();
}

// The records of a table as "NAME|AGE|NOTE" (trimmed), read in a work-area set of its own; with a
// structural index its order is walked too and must hold every record in key order.
inline std::vector<std::string> ReadBack(const std::string& path, const std::string& driver) {
  x::TWorkAreas areas;
  areas.Use(path, "RB", false, true, true, driver);
  x::TWorkArea* wa = areas.Current();
  std::vector<std::string> out;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1))
    out.push_back(x::ALLTRIM(wa->FieldGetByName("NAME").Str()) + "|" + x::ALLTRIM(x::STR(wa->FieldGetByName("AGE"))) +
                  "|" + wa->FieldGetByName("NOTE").Str());
  if (x::OrdCount(*wa) > 0) {
    x::OrdSetFocus(*wa, 1);
    EXPECT_EQ(x::OrdKeyCount(*wa), wa->LastRec()) << "the index holds every record";
    std::string prev;
    for (wa->GoTop(); !wa->Eof(); wa->Skip(1)) {
      const std::string name = wa->FieldGetByName("NAME").Str();
      EXPECT_LE(prev, name) << "the index is in key order";
      prev = name;
    }
  }
  areas.CloseAll();
  return out;
}

// A table NAME C(6), AGE N(3) with one record, its name Ann.
inline void MakeAnnTable(const std::string& path) {
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}}, "DBFCDX");
  x::TWorkAreas areas;
  areas.Use(path, "MK", false, false, false, "DBFCDX");
  areas.Current()->AppendBlank();
  areas.Current()->FieldPutByName("NAME", Value::Char("Ann"));
  areas.CloseAll();
}

// Text typed into row nRow of the record window, then Enter.
inline void TypeInRow(TRecordEdit& r, int nRow, const char* text) {
  r.EditRow(nRow);
  r.oList->oEditGet->DeleteAll();
  for (const char* c = text; *c; ++c) r.oList->oEditGet->Insert(std::string(1, *c));
  r.oList->EditKey(13);
}

// The record window's next step: run by the loop EditRec waits in, once the window is up.
inline void OnRecordWindow(std::function<void(TRecordEdit&)>& step) {
  w::headless::OnIdle([&step] {
    auto r = ACTIVERECEDIT();
    if (!r || !step) return false;
    std::exchange(step, nullptr)(*r);
    return true;
  });
}

// A dialog of the program's own classes opened and closed by the user (as Missing Value is): the window
// the small dialogs took as their owner by default is gone after it.
inline void OpenAndCloseAClassDialog() {
  kv::classes::TDialog::Args a;
  a.cTitle = "Another dialog";
  auto d = kv::classes::TDialog::New(a);
  w::headless::OnIdle([wd = std::weak_ptr<kv::classes::TDialog>(d)] {
    auto dlg = wd.lock();
    if (!dlg || !dlg->hWnd) return false;
    dlg->End(2);
    return true;
  });
  d->Activate();
  w::headless::ClearIdleScripts();
}

class DbWindow : public kvdata::FrameFixture {
 protected:
  void SetUp() override {
    kv::common::NBACKCOLOR = 16777215;  // the configuration's defaults: black on white
    kv::common::NFORECOLOR = 0;
    FrameFixture::SetUp();
  }
  void TearDown() override {
    SETCONDITIONASK(nullptr);
    SETFILTERSAVEASK(nullptr);
    FrameFixture::TearDown();
  }
  static void Close(const std::shared_ptr<TDBFOpen>& o) {
    ASSERT_TRUE(o->oDbfWnd);
    o->oDbfWnd->End();
    w::headless::RunUntilIdle();
  }
};

// The tests whose windows show dialogs and pictures of the program's resource file.
class DbWindowDialogs : public DbWindow {
 protected:
  void SetUp() override {
    DbWindow::SetUp();
    res_ = w::LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res");
    ASSERT_NE(res_, w::HINSTANCE{});
    w::SetCurrentResources(res_);
  }
  void TearDown() override {
    w::SetCurrentResources(w::HINSTANCE{});
    if (res_ != w::HINSTANCE{}) w::FreeResourceModule(res_);
    DbWindow::TearDown();
  }
  w::HINSTANCE res_{};
};

inline const std::vector<std::pair<std::string, int>> kFive = {
    {"Dan", 50}, {"bob", 20}, {"Eve", 40}, {"Al", 10}, {"Cy", 30}};

inline std::string Row(const std::string& name, int age) { return name + "|" + std::to_string(age) + "|memo " + name; }

}  // namespace kvdata::dbwin
