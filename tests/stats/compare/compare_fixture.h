// A comparison run in a fresh temporary folder: program and current folder point there, the language is
// chosen per case, message boxes are recorded and the finished page is captured as UTF-8 lines; a small
// table built from text can be opened and selected.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/value.h"
#include "shell/common/globals.h"
#include "shell/common/lang.h"
#include "stats/compare/compare.h"
#include "stats/core/companion.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats::compare::testing {

namespace fs = std::filesystem;

struct TBox {
  std::string text, title;  // UTF-8
};

class CompareFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = fs::temp_directory_path() / ("kv_cmp_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv(kv::sys::kHomeVariable, dir_.c_str(), 1);
    kv::sys::ChangeFolder(dir_.string());
    kv::shell::RESETGLOBALS();
    // kvmulti lies in the build's program folder, not beside the test program.
    kv::stats::SETCOMPANIONFOLDER(KV_BIN_DIR);
    Lang(2);
    kv::xbase::Settings().deleted = true;
    kv::xbase::Settings().exact = true;
    SetMsgBox([this](TMsgKind, const std::string& text, const std::string& title) {
      boxes_.push_back({kv::sys::Cp949ToUtf8(text), kv::sys::Cp949ToUtf8(title)});
    });
    STATSUI().viewStat = [this](const std::string& cPageFile) {
      std::string all;
      for (const std::string& line : TTxtFile(cPageFile).ReadLines()) all += kv::sys::Cp949ToUtf8(line) + "\n";
      pages_.push_back(all);
    };
  }
  void TearDown() override {
    kv::xbase::WorkAreas().CloseAll();
    SetMsgBox(nullptr);
    STATSUI().viewStat = nullptr;
    SET_OTEMPTXTNIL();
    kv::stats::SETCOMPANIONFOLDER("");
    kv::sys::ChangeFolder(fs::temp_directory_path().string());
    fs::remove_all(dir_);
  }

  void Lang(int n) {
    kv::shell::NOW_LANG = n;
    kv::shell::AMSG_ = kv::shell::MESSAGE(n);
  }

  // The page's lines as UTF-8 text joined by "\n".
  static std::string Text(const TLines& o) {
    std::string all;
    for (const std::string& line : o.a) all += kv::sys::Cp949ToUtf8(line) + "\n";
    return all;
  }

  // A table from "NAME:TYPE:LEN:DEC,..." and rows of UTF-8 texts (numbers as text, "" empty), opened
  // shared in area 1 and selected.
  kv::xbase::TWorkArea& Table(const std::string& spec, const std::vector<std::vector<std::string>>& rows) {
    std::vector<kv::xbase::TFieldDesc> fields;
    std::stringstream ss(spec);
    std::string item;
    while (std::getline(ss, item, ',')) {
      std::stringstream fs(item);
      std::string n, t, l, d;
      std::getline(fs, n, ':');
      std::getline(fs, t, ':');
      std::getline(fs, l, ':');
      std::getline(fs, d, ':');
      kv::xbase::TFieldDesc f;
      f.name = n;
      f.type = t[0];
      f.len = static_cast<uint32_t>(std::stoi(l));
      f.dec = static_cast<uint8_t>(d.empty() ? 0 : std::stoi(d));
      fields.push_back(f);
    }
    const std::string path = (dir_ / "T.DBF").string();
    kv::xbase::TDbfTable::Create(path, fields, kv::xbase::MemoKind::None);
    kv::xbase::TWorkAreas& areas = kv::xbase::WorkAreas();
    areas.CloseAll();
    areas.Select(1);
    areas.Use(path, "T", false, true);
    kv::xbase::TWorkArea& area = *areas.Current();
    for (const auto& row : rows) {
      EXPECT_TRUE(area.AppendBlank());
      for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i) {
        if (fields[i].type == 'N') {
          if (!row[i].empty()) {
            area.FieldPut(static_cast<int>(i + 1), kv::xbase::Value::Num(std::stod(row[i]), fields[i].dec));
          }
        } else {
          area.FieldPut(static_cast<int>(i + 1), kv::xbase::Value::Char(kv::sys::Utf8ToCp949(row[i])));
        }
      }
    }
    area.Commit();
    area.GoTop();
    return area;
  }

  // Files ending in ".NTX" left in the run folder.
  std::vector<std::string> StrayIndexes() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (n.size() > 4 && n.substr(n.size() - 4) == ".NTX") out.push_back(n);
    }
    return out;
  }

  std::string Page() const { return pages_.empty() ? "" : pages_.back(); }

  fs::path dir_;
  std::vector<TBox> boxes_;
  std::vector<std::string> pages_;
};

// The value printed after a label on a page line ("... P = 0.0150" -> 0.0150); NaN when absent.
inline double After(const std::string& text, const std::string& label, int nth = 0) {
  std::size_t pos = 0;
  for (int i = 0; i <= nth; ++i) {
    pos = text.find(label, i == 0 ? 0 : pos + 1);
    if (pos == std::string::npos) return std::nan("");
  }
  return std::stod(text.substr(pos + label.size()));
}

}  // namespace kv::stats::compare::testing
