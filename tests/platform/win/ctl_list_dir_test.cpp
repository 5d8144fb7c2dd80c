// LB_DIR and CB_DIR over a real folder: the attribute rules (read/write by default, read-only, hidden,
// folders as "[name]", exclusive), the wildcard, file names converted from UTF-8 to CP949 with names CP949
// cannot hold left out, the order (files, then folders), merging into existing items, and the errors.
// Not covered: DDL_POSTMSGS (dialog-level listing, not a list box's).
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ctl_fixture.h"
#include "platform/sys/cp949.h"

namespace kv::win::testing {
namespace {

using sys::KO;
namespace fs = std::filesystem;

std::vector<std::string> Items(HWND lb, UINT countMsg = LB_GETCOUNT, UINT textMsg = LB_GETTEXT) {
  std::vector<std::string> out;
  LRESULT n = SendMessage(lb, countMsg);
  for (int i = 0; i < n; ++i) {
    char buf[256] = {};
    SendMessage(lb, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.emplace_back(buf);
  }
  return out;
}

class ListDir : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    std::string tmpl = (fs::temp_directory_path() / "kvlistdirXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // A folder with a Korean name, so the folder part of the pattern goes through the conversion too.
    folder_ = root_ / "자료";
    fs::create_directories(folder_);
    for (const char* f : {"A.DBF", "b.dbf", "한글.dbf", "notes.txt", "가.txt", "README", "readonly.dbf",
                          ".hidden.dbf", "ไทย.dbf" /* Thai: not in CP949 */, "bad\xFF.dbf" /* not UTF-8 */})
      std::ofstream(folder_ / f) << "x";
    fs::permissions(folder_ / "readonly.dbf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const char* d : {"sub", "data.dbf", ".git"}) fs::create_directory(folder_ / d);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
    CtlTest::TearDown();
  }
  // The pattern as the system passes it: CP949 text.
  std::string Spec(const std::string& pattern) const { return sys::SystemName((folder_ / pattern).string()); }

  fs::path root_, folder_;
};

TEST_F(ListDir, AttributesAndWildcardsSelectTheNames) {
  HWND top = Top(10, 10, 300, 300);
  struct Case {
    WPARAM attrs;
    const char* pattern;
    std::vector<std::string> want;
  } cases[] = {
      {DDL_READWRITE, "*.dbf", {"A.DBF", "b.dbf", KO("한글.dbf")}},
      {DDL_READONLY, "*.DBF", {"A.DBF", "b.dbf", "readonly.dbf", KO("한글.dbf")}},
      {DDL_DIRECTORY, "*.*",
       {"A.DBF", "b.dbf", "notes.txt", "README", KO("가.txt"), KO("한글.dbf"), "[..]", "[data.dbf]", "[sub]"}},
      {DDL_DIRECTORY | DDL_EXCLUSIVE, "*", {"[..]", "[data.dbf]", "[sub]"}},
      {DDL_READONLY | DDL_EXCLUSIVE, "*", {"readonly.dbf"}},
      {DDL_HIDDEN | DDL_DIRECTORY, ".*", {".hidden.dbf", "[..]", "[.git]"}},
      {DDL_READWRITE, "?.txt", {KO("가.txt")}},  // a Hangul syllable is one character
      {DDL_READWRITE, "*.d?f", {"A.DBF", "b.dbf", KO("한글.dbf")}},
      {DDL_DRIVES, "*.dbf", {"A.DBF", "b.dbf", KO("한글.dbf")}},  // no drive letters on Linux
  };
  for (const Case& c : cases) {
    HWND lb = Make("LISTBOX", top, 3, LBS_NOTIFY, "", 10, 10, 200, 200);
    std::string spec = Spec(c.pattern);
    LRESULT last = SendMessage(lb, LB_DIR, c.attrs, reinterpret_cast<LPARAM>(spec.c_str()));
    EXPECT_EQ(Items(lb), c.want) << c.pattern << " attrs " << c.attrs;
    EXPECT_EQ(last, static_cast<LRESULT>(c.want.size()) - 1) << c.pattern;
    DestroyWindow(lb);
  }
}

TEST_F(ListDir, NamesMergeIntoTheListAndNothingFoundIsAnError) {
  HWND top = Top(10, 10, 300, 300);
  HWND lb = Make("LISTBOX", top, 3, 0, "", 10, 10, 200, 200);
  SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("zz"));
  SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[aaa]"));
  std::string spec = Spec("*.dbf");
  // Files go before folder names, each in order without case; the answer is the highest index taken.
  EXPECT_EQ(SendMessage(lb, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(spec.c_str())), 3);
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"A.DBF", "b.dbf", "zz", KO("한글.dbf"), "[aaa]"}));
  struct Bad {
    WPARAM attrs;
    std::string spec;
  } bad[] = {
      {DDL_READWRITE, Spec("*.xyz")},                    // nothing matches
      {DDL_DRIVES | DDL_EXCLUSIVE, Spec("*")},           // drives only
      {DDL_READWRITE, Spec("nowhere/*.dbf")},            // no such folder
      {DDL_READWRITE, Spec("A.DBF/*")},                  // a file, not a folder
  };
  for (const Bad& b : bad)
    EXPECT_EQ(SendMessage(lb, LB_DIR, b.attrs, reinterpret_cast<LPARAM>(b.spec.c_str())), LB_ERR) << b.spec;
  EXPECT_EQ(SendMessage(lb, LB_DIR, DDL_READWRITE, 0), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT), 5);  // the failures added nothing
  // A list without texts cannot hold names.
  HWND od = Make("LISTBOX", top, 4, LBS_OWNERDRAWFIXED, "", 10, 10, 200, 200);
  EXPECT_EQ(SendMessage(od, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(spec.c_str())), LB_ERR);
  EXPECT_EQ(SendMessage(od, LB_GETCOUNT), 0);
}

TEST_F(ListDir, ComboBoxListsIntoItsList) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 5, CBS_DROPDOWNLIST, "", 10, 10, 200, 200);
  std::string spec = Spec("*");
  EXPECT_EQ(SendMessage(cb, CB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>(spec.c_str())), 2);
  EXPECT_EQ(Items(cb, CB_GETCOUNT, CB_GETLBTEXT), (std::vector<std::string>{"[..]", "[data.dbf]", "[sub]"}));
}

}  // namespace
}  // namespace kv::win::testing
