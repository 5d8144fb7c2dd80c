// A procedure run in a fresh temporary folder: the program and current folder point there, a small
// table built from text is open and selected, and the headless wiring (shell/headless/headless_wiring.h)
// has the selection dialog answer from the test, records the message boxes and captures the finished page
// (as UTF-8 lines joined by "\n"); with the helpers that read pages and check them in both languages.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/value.h"
#include "common/globals.h"
#include "common/lang.h"
#include "shell/headless/headless_wiring.h"
#include "stats/core/msg_box.h"
#include "stats/core/page.h"
#include "stats/core/select_keywords.h"

namespace kv::stats::testing {

namespace fs = std::filesystem;

struct TShownBox {
  TMsgKind kind;
  std::string text, title;  // UTF-8
};

class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = fs::temp_directory_path() / ("kv_run_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv(kv::sys::kHomeVariable, dir_.c_str(), 1);
    kv::sys::ChangeFolder(dir_.string());
    kv::common::RESETGLOBALS();
    Lang(2);
    kv::xbase::Settings().deleted = true;
    kv::xbase::Settings().exact = true;
    kv::shell::THeadlessScreen screen;
    screen.msgBox = [this](TMsgKind k, const std::string& text, const std::string& title) {
      boxes_.push_back({k, kv::sys::Cp949ToUtf8(text), kv::sys::Cp949ToUtf8(title)});
    };
    screen.ask = [this](const TAskRequest& r) -> std::optional<TAskReply> {
      requests_.push_back(r);
      if (!reply_) return std::nullopt;
      return reply_;
    };
    screen.viewStat = [this](const std::string& cPageFile) {
      std::string all;
      for (const std::string& line : TTxtFile(cPageFile).ReadLines()) all += kv::sys::Cp949ToUtf8(line) + "\n";
      pages_.push_back(all);
    };
    kv::shell::WIREHEADLESS(std::move(screen));
  }
  void TearDown() override {
    kv::xbase::WorkAreas().CloseAll();
    kv::shell::UNWIREHEADLESS();
    SET_OTEMPTXTNIL();
    kv::sys::ChangeFolder(fs::temp_directory_path().string());
    fs::remove_all(dir_);
  }

  void Lang(int n) {
    kv::common::NOW_LANG = n;
    kv::common::AMSG_ = kv::common::MESSAGE(n);
  }

  // A table from "NAME:TYPE:LEN:DEC,..." and rows of UTF-8 texts (numbers as text, "" empty, logicals
  // "T" or "F"), opened
  // shared in area 1 and selected.
  kv::xbase::TWorkArea& Table(const std::string& spec, const std::vector<std::vector<std::string>>& rows,
                              const std::string& name = "T.DBF") {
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
    const std::string path = (dir_ / name).string();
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
          if (!row[i].empty()) area.FieldPut(static_cast<int>(i + 1), kv::xbase::Value::Num(std::stod(row[i]), fields[i].dec));
        } else if (fields[i].type == 'L') {
          area.FieldPut(static_cast<int>(i + 1), kv::xbase::Value::Logical(row[i] == "T"));
        } else {
          area.FieldPut(static_cast<int>(i + 1), kv::xbase::Value::Char(kv::sys::Utf8ToCp949(row[i])));
        }
      }
    }
    area.Commit();
    area.GoTop();
    return area;
  }

  // The dialog's reply: names and the extra entry (UTF-8).
  void Reply(const std::vector<std::string>& vars, const std::string& answer = "") {
    TAskReply r;
    for (const std::string& v : vars) r.aVar.push_back(kv::sys::Utf8ToCp949(v));
    r.cAnswer = kv::sys::Utf8ToCp949(answer);
    reply_ = r;
  }

  // The one page shown ("" when none).
  std::string Page() const { return pages_.empty() ? "" : pages_.back(); }
  // The page as it is shown (with the three blank lines that close every page), UTF-8.
  std::string Shown(const TLines& o) {
    SHOWLINES(o);
    return Page();
  }
  // The page of a procedure that may refuse to make one, "(no page)" where it refused.
  std::string Shown(const std::optional<TLines>& o) { return o ? Shown(*o) : "(no page)"; }
  // Sets English, then Korean, and checks the page that `page()` makes in each against the one expected
  // in that language; `page` may check more of what it did under that language.
  template <class MakePage>
  void InBothLanguages(const std::string& english, const std::string& korean, MakePage page) {
    for (const int lang : {2, 1}) {
      SCOPED_TRACE(lang == 2 ? "English" : "Korean");
      Lang(lang);
      EXPECT_EQ(page(), lang == 2 ? english : korean);
    }
  }
  // The page's lines as UTF-8 text joined by "\n".
  static std::string Text(const TLines& o) {
    std::string all;
    for (const std::string& line : o.a) all += kv::sys::Cp949ToUtf8(line) + "\n";
    return all;
  }
  // The text of a page that a procedure may refuse to make, "(no page)" where it refused.
  static std::string Text(const std::optional<TLines>& o) { return o ? Text(*o) : "(no page)"; }
  // Files left in the run folder whose names begin with "_TMP_" and end in ".NTX".
  std::vector<std::string> StrayIndexes() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (n.size() > 4 && n.substr(n.size() - 4) == ".NTX") out.push_back(n);
    }
    return out;
  }

  fs::path dir_;
  std::optional<TAskReply> reply_;
  std::vector<TAskRequest> requests_;
  std::vector<TShownBox> boxes_;
  std::vector<std::string> pages_;
};

// The blank lines that close every page.
inline const std::string kPageEnd =
    "\n"
    "\n"
    "\n";

// The value printed after a label on a page line ("... P = 0.0150" -> 0.0150); NaN when absent.
inline double After(const std::string& text, const std::string& label, int nth = 0) {
  std::size_t pos = 0;
  for (int i = 0; i <= nth; ++i) {
    pos = text.find(label, i == 0 ? 0 : pos + 1);
    if (pos == std::string::npos) return std::nan("");
  }
  return std::stod(text.substr(pos + label.size()));
}

}  // namespace kv::stats::testing
