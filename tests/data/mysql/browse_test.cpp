// Browsing a record set as a user meets it: a maximised dialog whose grid fills it, one column per field
// headed by its name, the arrow keys moving the record set itself, Esc closing it.
#include <gtest/gtest.h>

#include "controls/grid/browse.h"
#include "data/kvmysql_cursor.h"
#include "data/mysql/recording_binding.h"
#include "data/record_set.h"
#include "platform/xbase/strings.h"
#include "tests/data/dialog_script.h"

namespace {

namespace x = kv::xbase;
namespace w = kv::win;
using kv::controls::TCBrowse;

class RecordSetBrowse : public kvdlg::DialogScript {};

TEST_F(RecordSetBrowse, DialogShowsEveryFieldAndMovesTheRecordSet) {
  auto a = kv::data::KV_ADBCREATE({{"NAME", 'C', 4, 0}, {"AGE", 'N', 3, 0}});
  a->cTable = "people";
  for (int i = 0; i < 5; ++i) a->aData.push_back({x::Value::Char("r" + std::to_string(i + 1)), x::Value::FieldNum(10 * i, 3, 0)});
  // A third column shows what an action block gives.
  a->AddField("TWICE", x::Value::Block([a](const std::vector<x::Value>&) {
    return x::Value::Int(2 * static_cast<long long>(a->FieldGet(2).Num()));
  }));
  a->GoTop();
  std::shared_ptr<TCBrowse> grid;
  std::vector<std::string> headings, cells;
  auto readRow = [&] {
    cells.clear();
    for (const auto& c : grid->aColumns) {
      const x::Value v = c->bData(nullptr);
      cells.push_back(v.IsNum() ? std::to_string(static_cast<long long>(v.Num())) : v.Str());
    }
  };
  Script({Look([&](w::HWND dlg) {
            EXPECT_TRUE(w::IsZoomed(dlg)) << "it opens maximised";
            EXPECT_EQ(w::GetWindowText(dlg), "people");
            const w::HWND h = w::GetWindow(dlg, w::GW_CHILD);
            grid = std::dynamic_pointer_cast<TCBrowse>(kv::classes::OWNDFROMHWND(h));
            ASSERT_TRUE(grid);
            w::RECT client{}, own{};
            w::GetClientRect(dlg, client);
            w::GetWindowRect(h, own);
            EXPECT_EQ(own.right - own.left, client.right) << "the grid fills the dialog";
            EXPECT_EQ(own.bottom - own.top, client.bottom);
            for (const auto& c : grid->aColumns) headings.push_back(c->cHeading);
            readRow();
            EXPECT_EQ(cells, (std::vector<std::string>{"r1", "0", "0"}));
          }),
          Key(w::VK_DOWN), Key(w::VK_DOWN),
          Look([&](w::HWND) {
            EXPECT_EQ(a->RecNo(), 3) << "the grid moves the record set";
            readRow();
            EXPECT_EQ(cells, (std::vector<std::string>{"r3", "20", "40"}));
          }),
          Key(w::VK_ESCAPE)});
  a->Browse();
  EXPECT_TRUE(Done());
  EXPECT_EQ(headings, (std::vector<std::string>{"NAME", "AGE", "TWICE"}));
  // SetBrowse binds another grid to the record set the same way.
  EXPECT_EQ(a->SetBrowse(grid), grid);
  grid->bGoBottom();
  EXPECT_EQ(a->RecNo(), 5);
  EXPECT_EQ(grid->bLogicLen(), 5);
}

// The cursor's Browse over a stored result: its DBF names as headings, the rows of the result, the arrow
// keys moving the cursor.
TEST_F(RecordSetBrowse, CursorDialogShowsTheResultUnderItsFieldNames) {
  kvmysqltest::TRecordingBinding b;
  kvmysqltest::TUseBinding use(&b);
  kvmysqltest::TCanned t;
  t.aFields = {kvmysqltest::Col("name", 254, 10), kvmysqltest::Col("age", 3, 3)};
  t.aRows = {{"ann", "30"}, {"bob", "40"}, {"cy", "50"}};
  b.aResults = {t};
  auto c = kv::data::TKvMySQL::New("h", "u", "p", "d");
  ASSERT_TRUE(c->Connect());
  ASSERT_TRUE(c->USE("people"));
  std::vector<std::string> headings, names;
  std::shared_ptr<TCBrowse> grid;
  Script({Look([&](w::HWND dlg) {
            EXPECT_TRUE(w::IsZoomed(dlg));
            grid = std::dynamic_pointer_cast<TCBrowse>(kv::classes::OWNDFROMHWND(w::GetWindow(dlg, w::GW_CHILD)));
            ASSERT_TRUE(grid);
            for (const auto& col : grid->aColumns) headings.push_back(col->cHeading);
            names.push_back(x::TRIM(grid->aColumns[0]->bData(nullptr).Str()));
          }),
          Key(w::VK_DOWN), Key(w::VK_DOWN),
          Look([&](w::HWND) { names.push_back(x::TRIM(grid->aColumns[0]->bData(nullptr).Str())); }),
          Key(w::VK_ESCAPE)});
  c->Browse();
  EXPECT_TRUE(Done());
  EXPECT_EQ(headings, (std::vector<std::string>{"NAME", "AGE"}));
  EXPECT_EQ(names, (std::vector<std::string>{"ann", "cy"}));
  EXPECT_EQ(c->RecNo(), 3);
}

}  // namespace
