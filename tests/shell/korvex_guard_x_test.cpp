// What keeps a user's data on korvex's own windows, on a virtual X server the test starts itself: in the
// Data menu the letter z, which Zap and Z score share, only moves the highlight, and Zap's question has No
// as its default; closing the memo editor with typed text asks whether to save it; a table the user may only
// read opens and browses, Copy To writes its records elsewhere, a cell edit says that the table is
// read-only, and its window's message bar says so from the start; a value typed into a cell that its field
// cannot hold is refused with the editor kept open on the text. Every step waits for what the screen must
// show with korvex idle; pictures of each step stay beside the test's folder
// (testwork/korvex_guard_x_test/guard-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gdi/image.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::MakeTable;
using kvx::Shell;
using kvx::WaitFor;

class KorvexGuardX : public kvx::KorvexDesk {
 protected:
  KorvexGuardX() : KorvexDesk("guard-") {}
  std::string Dump(const fs::path& table) { return Shell("'" + kvx::Bin("kvdbf") + "' dump '" + table.string() + "' 2>&1"); }
};

// z in the Data menu: Zap and Z score share the letter, so it only highlights Zap; Enter then runs it, and
// Zap's question takes No when Enter answers it: every record stays.
TEST_F(KorvexGuardX, ZInTheDataMenuOnlyHighlightsAndZapsQuestionDefaultsToNo) {
  MakeTable(home_, "T.DBF", "X:N:5:0,G:C:4", "X,G\n1,a\n2,b\n3,a\n");
  const std::string before = Dump(home_ / "T.DBF");
  ASSERT_EQ(before, "X,G\n1,a\n2,b\n3,a\n");
  Start("T.DBF");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  KeysTo("Korvex for Windows", "alt+d");
  Keys("z");
  Shot("1-z-highlights");
  EXPECT_FALSE(Shown("자료 말소")) << "z ran Zap";
  Keys("Return");
  WaitShown("자료 말소", "Enter on the highlighted Zap asked nothing");
  Shot("2-zap-question");
  KeysTo("자료 말소", "Return");
  ASSERT_TRUE(WaitFor([] { return !Shown("자료 말소"); }, kLong)) << "the question stayed";
  Settle("No");
  // Zap took the table for itself before asking: it is read once korvex has ended.
  EndKorvex();
  EXPECT_EQ(Dump(home_ / "T.DBF"), before) << "Enter on Zap's question deleted records";
}

// The memo editor closed with Esc after typing: the question Save / Discard / Cancel comes; No keeps the
// memo as it was.
TEST_F(KorvexGuardX, ClosingAChangedMemoAsksWhetherToSaveIt) {
  MakeTable(home_, "M.DBF", "NAME:C:6,NOTE:M", "NAME,NOTE\nkim,old text\n");
  Start("M.DBF");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  KeysTo("Korvex for Windows", "Right Return");
  WaitShown("메모 필드", "Enter on the memo cell opened no memo editor");
  TypeTo("메모 필드", "typed");
  KeysTo("메모 필드", "Escape");
  WaitShown("저장 확인", "closing the changed memo asked nothing");
  Shot("3-memo-question");
  KeysTo("저장 확인", "n");
  ASSERT_TRUE(WaitFor([] { return !Shown("메모 필드") && !Shown("저장 확인"); }, kLong)) << "No did not close the editor";
  EXPECT_EQ(Dump(home_ / "M.DBF"), "NAME,NOTE\nkim,old text\n");
}

// A table in a folder of mode 555, its file of mode 444, opened by an ordinary user: its grid shows the
// records, Copy To writes them into a table of the data directory, and Enter on a cell says that the table
// is read-only.
TEST_F(KorvexGuardX, AReadOnlyTableOpensBrowsesCopiesAndRefusesACellEdit) {
  const fs::path ro = home_ / "ro";
  fs::create_directories(ro);
  MakeTable(ro, "RO.DBF", "X:N:5:0,G:C:4", "X,G\n1,a\n2,b\n3,a\n");
  ::chmod((ro / "RO.DBF").c_str(), 0444);
  ::chmod(ro.c_str(), 0555);
  ::chmod(home_.c_str(), 0777);
  const std::string before = Dump(ro / "RO.DBF");
  Start((ro / "RO.DBF").string(), true);
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  Shot("4-read-only-grid");
  // Copy To OUT.DBF in the data directory (korvex's folder), every record: the dialog starts beside the table,
  // in the folder it may not write to, so the folder is typed.
  KeysTo("Korvex for Windows", "alt+d");
  Keys("c");
  WaitShown("자료복사", "no Copy To dialog");
  ClickIn("자료복사", 243, 89);
  KeysTo("자료복사", "End shift+Home BackSpace");
  TypeTo("자료복사", home_.string());
  ClickIn("자료복사", 188, 115);
  TypeTo("자료복사", "OUT.DBF");
  ClickIn("자료복사", 291, 275);
  ASSERT_TRUE(WaitFor([] { return !Shown("자료복사"); }, kLong)) << "Copy To stayed";
  Settle("Copy To");
  EXPECT_EQ(Dump(home_ / "OUT.DBF"), before);
  // Enter on a cell: the message that the table is read-only, and the file as it was.
  KeysTo("Korvex for Windows", "Return");
  WaitShown("읽기 전용", "a cell edit of the read-only table said nothing");
  Shot("5-read-only-said");
  KeysTo("읽기 전용", "Return");
  EXPECT_EQ(Dump(ro / "RO.DBF"), before);
}

// A value typed into a cell that its field cannot hold (a text past the field's end, a number too wide, a
// date that is no date), on Enter: the refusal's box, then the editor still open with the text as typed and
// nothing stored; the text mended there is what Enter stores. In both languages; the box and the editor it
// leaves are pictured (guard-6-*, guard-7-*).
TEST_F(KorvexGuardX, ARefusedValueKeepsItsTextInTheCellEditor) {
  struct TLang {
    const char *type, *box;
  } langs[] = {{"1", "자료편집"}, {"2", "Edit records"}};
  struct TStep {
    const char *field, *typed, *mend, *retyped, *stored;
  } steps[] = {
      // NAME C(5): "abcde" shows (the f and g are kept out), the cursor on its last place; two BackSpaces
      // take the two characters before it.
      {"name", "abcdefg", "BackSpace BackSpace", "", "NAME,N,D\nabe,1,20200101\nbob,2,20200202\n"},
      // N N(3,0): 12345 does not fit, 123 does.
      {"number", "12345", "BackSpace BackSpace", "", "NAME,N,D\nabe,123,20200101\nbob,2,20200202\n"},
      // D: month 99 of year 9999 is no day; typed over from its start it is the last day of 2021.
      {"date", "99999999", "Home", "20211231", "NAME,N,D\nabe,123,20211231\nbob,2,20200202\n"},
  };
  for (const TLang& l : langs) {
    SCOPED_TRACE(l.box);
    fs::remove(home_ / "T.DBF");
    MakeTable(home_, "T.DBF", "NAME:C:5,N:N:3:0,D:D", "NAME,N,D\n,1,20200101\nbob,2,20200202\n");
    std::ofstream(home_ / "korvex.ini") << "[Language]\nLang Type=" << l.type << "\n";
    std::string stored = Dump(home_ / "T.DBF");
    Start("T.DBF");
    WaitShown("Korvex for Windows", "korvex did not show its frame");
    // Enter on the first record's NAME opens its editor; each value stored moves the editor to the next field.
    KeysTo("Korvex for Windows", "Return");
    for (const TStep& s : steps) {
      SCOPED_TRACE(s.field);
      TypeTo("Korvex for Windows", s.typed);
      KeysTo("Korvex for Windows", "Return");
      WaitShown(l.box, "Enter on a value that does not fit was not refused");
      Shot(std::string("6-refused-") + s.field + "-" + l.type);
      KeysTo(l.box, "Return");
      ASSERT_TRUE(WaitFor([&] { return !Shown(l.box); }, kLong)) << "the refusal stayed";
      Settle("the refusal");
      Shot(std::string("7-kept-") + s.field + "-" + l.type);
      EXPECT_EQ(Dump(home_ / "T.DBF"), stored) << "a refused value was stored";
      // Mended in the editor the refusal left open: Enter stores what it shows.
      KeysTo("Korvex for Windows", s.mend);
      if (*s.retyped) TypeTo("Korvex for Windows", s.retyped);
      KeysTo("Korvex for Windows", "Return");
      ASSERT_TRUE(WaitFor([&] { return Dump(home_ / "T.DBF") == s.stored; }, kLong))
          << "the mended text was not stored:\n" << Dump(home_ / "T.DBF");
      EXPECT_FALSE(Shown(l.box)) << "the mended value was refused";
      stored = s.stored;
    }
    KeysTo("Korvex for Windows", "Escape");
    EndKorvex();
    EXPECT_EQ(Dump(home_ / "T.DBF"), stored);
  }
}

// The window of a table the user may only read says so before anything is refused, in both languages: its
// message bar ("Read-only table: it can be browsed, not changed" / "읽기 전용 테이블: ...", where the window
// of the same table the user may write says "Browsing Database" / "데이터베이스 테이블") is all that differs
// between the two; Enter on a cell is refused and no byte of the file changes.
// The two windows are pictured (guard-8-*).
TEST_F(KorvexGuardX, AReadOnlyTablesWindowSaysSoInItsMessageBar) {
  const fs::path ro = home_ / "ro";
  fs::create_directories(ro);
  MakeTable(ro, "RO.DBF", "X:N:5:0,G:C:4", "X,G\n1,a\n2,b\n3,a\n");
  ::chmod(home_.c_str(), 0777);
  std::ifstream in(ro / "RO.DBF", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  struct TLang {
    const char *type, *box;
  } langs[] = {{"1", "읽기 전용"}, {"2", "Read-only table"}};
  for (const TLang& l : langs) {
    SCOPED_TRACE(l.type);
    std::ofstream(home_ / "korvex.ini") << "[Language]\r\nLang Type=" << l.type << "\r\n";
    ::chmod((home_ / "korvex.ini").c_str(), 0666);
    // The screen with the table open, writable (mode 666 in a folder of mode 777) or read-only (444, 555).
    auto shown = [&](bool lReadOnly) {
      ::chmod((ro / "RO.DBF").c_str(), lReadOnly ? 0444 : 0666);
      ::chmod(ro.c_str(), lReadOnly ? 0555 : 0777);
      Start((ro / "RO.DBF").string(), true);
      WaitShown("Korvex for Windows", "korvex did not show its frame");
      return kv::gdi::ReadPng(Shot(std::string("8-") + (lReadOnly ? "read-only-" : "writable-") + l.type));
    };
    const kv::gdi::Image writable = shown(false);
    EndKorvex();
    const kv::gdi::Image readOnly = shown(true);
    ASSERT_TRUE(writable.width > 0 && writable.width == readOnly.width && writable.height == readOnly.height);
    // The rows where the two differ, the frame's own message bar at the foot of the screen left out (it may
    // show the time): one band of them, no taller than a line of the bar.
    const kvx::TGeometry frame = kvx::Geometry(WindowId("Korvex for Windows"));
    const int bottom = std::min(readOnly.height, frame.y + frame.h) - 40;
    int first = -1, last = -1;
    for (int y = 0; y < bottom; ++y)
      for (int x = 0; x < readOnly.width; ++x)
        if (writable.At(x, y) != readOnly.At(x, y)) {
          if (first < 0) first = y;
          last = y;
        }
    ASSERT_GE(first, 0) << "the read-only table's window looks like any other";
    EXPECT_LE(last - first, 30) << "more than the message bar differs: rows " << first << " to " << last;
    // Enter on a cell: said to be read-only, the file as it was.
    KeysTo("Korvex for Windows", "Return");
    WaitShown(l.box, "a cell edit of the read-only table said nothing");
    KeysTo(l.box, "Return");
    EndKorvex();
    std::ifstream after(ro / "RO.DBF", std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(after)), {}) == bytes) << "the read-only table changed";
  }
}

}  // namespace
