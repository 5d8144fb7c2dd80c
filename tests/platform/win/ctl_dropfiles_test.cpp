// Dropped files and the clipboard's edge: WM_DROPFILES reaches the accepting window (or its accepting
// ancestor) with CP949 names and the drop point; names the code page cannot hold are left out; nothing is
// delivered where no window accepts. The clipboard hands text to the backend as UTF-8 and back as CP949.
#include "ctl_fixture.h"
#include "platform/sys/cp949.h"
#include "platform/win/dropfiles.h"

namespace kv::win::testing {
namespace {

using sys::KO;
using Drops = CtlTest;

TEST_F(Drops, AcceptingAncestorGetsTheNamesAndPoint) {
  HWND top = Top(10, 10, 300, 200);
  HWND child = Child(top, 1, 20, 20, 100, 50);
  DragAcceptFiles(top, true);
  std::vector<std::string> names;
  POINT where;
  bool inside = false;
  R().handlers[top] = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_DROPFILES) return std::nullopt;
    HDROP d = static_cast<HDROP>(w);
    UINT n = DragQueryFile(d, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      std::string s(DragQueryFile(d, i, nullptr, 0) + 1, '\0');
      s.resize(DragQueryFile(d, i, s.data(), static_cast<UINT>(s.size())));
      names.push_back(s);
    }
    inside = DragQueryPoint(d, &where);
    DragFinish(d);
    return 0;
  };
  POINT p{30, 30};
  ClientToScreen(child, p);
  // "통계.dbf" is CP949; the Devanagari name is not and is left out.
  ASSERT_TRUE(DropFilesAt(p, {"/data/통계.dbf", "/data/\xE0\xA4\x95.dbf", "/data/b.dbf"}));
  headless::RunUntilIdle();
  EXPECT_EQ(names, (std::vector<std::string>{"/data/" + KO("통계") + ".dbf", "/data/b.dbf"}));
  EXPECT_TRUE(inside);
  EXPECT_EQ(where, (POINT{50, 50}));
  EXPECT_EQ(LiveDropCount(), 0u);
  // A small buffer gets a cut, terminated name; a finished drop answers nothing.
  ASSERT_TRUE(DropFilesAt(p, {"/abcdef"}));
  MSG m;
  R().handlers.clear();
  ASSERT_TRUE(PeekMessage(m, 0, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  char small[4];
  EXPECT_EQ(DragQueryFile(static_cast<HDROP>(m.wParam), 0, small, sizeof small), 3u);
  EXPECT_STREQ(small, "/ab");
  DragFinish(static_cast<HDROP>(m.wParam));
  EXPECT_EQ(DragQueryFile(static_cast<HDROP>(m.wParam), 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST_F(Drops, NobodyAcceptsNothingHappens) {
  HWND top = Top(10, 10, 300, 200);
  POINT p{50, 50};
  ClientToScreen(top, p);
  EXPECT_FALSE(DropFilesAt(p, {"/x.dbf"}));
  DragAcceptFiles(top, true);
  EXPECT_FALSE(DropFilesAt(p, {"/\xE0\xA4\x95"}));  // no name left
  EXPECT_EQ(LiveDropCount(), 0u);
  DragAcceptFiles(top, false);
  EXPECT_FALSE(GetWindowLongPtr(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

// A desktop clipboard that holds the text.
struct TextDesk : HeadlessBackend {
  TextDesk() : HeadlessBackend(640, 480) {}
  std::optional<std::string> desk;
  void ClearClipboard() override {
    desk.reset();
    Backend::ClearClipboard();
  }
  void PutClipboardText(std::string_view t) override { desk = std::string(t); }
  std::optional<std::string> ClipboardText() override { return desk; }
};

TEST_F(Drops, TheBackendsClipboardSeesUtf8) {
  auto owned = std::make_unique<TextDesk>();
  std::optional<std::string>& desk = owned->desk;
  SetBackend(std::move(owned));
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(SetClipboardText(KO("한글") + std::string("\0tail", 5)));  // stops at the NUL
  CloseClipboard();
  EXPECT_EQ(desk, std::optional<std::string>("한글"));
  desk = "밖에서";  // another program put text there
  EXPECT_FALSE(GetClipboardText().has_value());  // not open
  OpenClipboard(0);
  EXPECT_EQ(GetClipboardText(), KO("밖에서"));
  CloseClipboard();
  EXPECT_FALSE(SetClipboardText("x"));  // closed
}

}  // namespace
}  // namespace kv::win::testing
