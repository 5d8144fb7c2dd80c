// Shared use: the open command's words, opens of tables in use, damaged or unreadable, the retrying
// locks and their questions, the append retry, the database window's open and the name checks. Other
// users are a forked process (exclusive opens) or a second set of work areas (locks: open-file-description
// locks conflict between two opens of one process as between two programs).
#include "data/shared_use.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data_test_util.h"
#include "tests/ordinary_user.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "common/globals.h"

namespace x = kv::xbase;
namespace w = kv::win;
using namespace kv::data;
using kvdata::DbfBytes;
using kvdata::Field;
using kvdata::ReadAll;
using kvdata::TempDir;
using kvdata::WriteAll;

namespace {

// A clock that moves one second at every reading, so five seconds of retries take five tries.
double gClock = 0;
x::ClockReading TickingClock() {
  gClock += 1.0;
  return {2461000, 36000.0 + gClock};
}

class SharedUse : public ::testing::Test {
 protected:
  void SetUp() override {
    w::headless::Install();
    w::script::ResetMessageBoxes();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    x::WorkAreas().CloseAll();
    x::SetClock(TickingClock);
    SetRetryPause([] {});
  }
  void TearDown() override {
    x::WorkAreas().CloseAll();
    x::SetClock(nullptr);
    SetRetryPause(nullptr);
    SetWaitHandler(nullptr);
    kv::common::NOW_LANG = 1;
  }
  std::string Table(const std::string& name, const std::vector<Field>& fields = {{"NAME", 'C', 5}, {"AGE", 'N', 3}}) {
    std::string p = dir / name;
    WriteAll(p, DbfBytes(fields, 2));
    return p;
  }
  TempDir dir;
};

// The box texts shown since the last call, in order.
std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (auto& b : w::script::TakeMessageBoxes()) out.push_back(b.text);
  return out;
}

TEST(NetUseCommand, WordsAreTakenOutWhereverTheyStand) {
  struct Case {
    const char* command;
    const char* file;
    const char* alias;
    const char* driver;
    bool readOnly;
  } cases[] = {
      {"/data/people.dbf ALIAS p VIA dbfcdx READONLY", "/data/people.dbf", "P", "DBFCDX", true},
      {"/data/people.dbf", "/data/people.dbf", "", "", false},
      {"/Data/Mixed.DBF alias Q", "/Data/Mixed.DBF", "Q", "", false},
      // Keywords are whole words: a folder "trivia" or a file "readonly.dbf" is part of the name.
      {"/data/trivia/readonly.dbf via DBFNTX", "/data/trivia/readonly.dbf", "", "DBFNTX", false},
      {"x.dbf READONLY ALIAS Q", "x.dbf", "Q", "", true},
      {"/my data/x.dbf", "/my data/x.dbf", "", "", false},
  };
  for (const auto& c : cases) {
    TNetUseCommand got = PARSENETUSE(c.command);
    EXPECT_EQ(got.cFile, c.file) << c.command;
    EXPECT_EQ(got.cAlias, c.alias) << c.command;
    EXPECT_EQ(got.cDriver, c.driver) << c.command;
    EXPECT_EQ(got.lReadOnly, c.readOnly) << c.command;
  }
}

TEST_F(SharedUse, NetUseOpensReadOnlyUnderTheAliasAndAsksWhileTheAliasIsTaken) {
  std::string t = Table("people.dbf");
  ASSERT_TRUE(NETUSE(t + " ALIAS P VIA DBFCDX READONLY"));
  x::TWorkArea* wa = x::WorkAreas().Current();
  EXPECT_EQ(wa->Alias(), "P");
  EXPECT_TRUE(wa->ReadOnly());
  EXPECT_EQ(wa->Driver(), "DBFCDX");
  EXPECT_TRUE(Boxes().empty());

  w::script::AnswerMessageBox(w::IDCANCEL);
  EXPECT_FALSE(NETUSE(t + " ALIAS P"));
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The alias \"P\" is already in use.");
  EXPECT_EQ(boxes[0].caption, "File Access");
  EXPECT_EQ(boxes[0].type & w::MB_TYPEMASK, w::MB_RETRYCANCEL);
}

TEST_F(SharedUse, NetUseOfAMissingFileOffersRetryWithTheReason) {
  w::script::AnswerMessageBox(w::IDRETRY);
  w::script::AnswerMessageBox(w::IDCANCEL);
  const std::string missing = dir / "none.dbf";
  EXPECT_FALSE(NETUSE(missing));
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);  // asked again after Retry
  EXPECT_EQ(boxes[0].text, "Cannot open " + missing + "\r\nFile not found");
  EXPECT_EQ(boxes[0].caption, "File Error");
  EXPECT_FALSE(x::WorkAreas().Used());
}

// Another process holds the table exclusively until told to go (a byte on its pipe).
struct TExclusiveHolder {
  pid_t pid = -1;
  int go[2] = {-1, -1};
  explicit TExclusiveHolder(const std::string& table) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid = ::fork();
    if (pid == 0) {
      x::TWorkAreas areas;
      areas.Use(table, "HOLD", true, /*shared=*/false);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(go[0], &c, 1);
      ::_exit(0);
    }
    char c;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  void Release() {
    if (pid <= 0) return;
    char c = 1;
    (void)!::write(go[1], &c, 1);
    int st;
    ::waitpid(pid, &st, 0);
    pid = -1;
  }
  ~TExclusiveHolder() { Release(); }
};

TEST_F(SharedUse, TableHeldExclusivelyByAnotherProcessAsksToWaitAndOpensWhenFreed) {
  std::string t = Table("busy.dbf");
  TExclusiveHolder other(t);

  w::script::AnswerMessageBox(w::IDNO);
  EXPECT_FALSE(NETUSE(t));
  EXPECT_EQ(Boxes(), std::vector<std::string>{t + " is in use.\r\nWait for it to become available?"});
  EXPECT_FALSE(x::WorkAreas().Used());

  // Yes: the wait shows its text and tries; the other user leaves after the first try.
  std::string waitText;
  int tries = 0;
  SetWaitHandler([&](const std::string& text, const std::function<TAttempt()>& attempt) {
    waitText = text;
    for (;;) {
      TAttempt a = attempt();
      if (++tries == 1) other.Release();
      if (a != TAttempt::Again) return a == TAttempt::Done;
    }
  });
  w::script::AnswerMessageBox(w::IDYES);
  EXPECT_TRUE(NETUSE(t));
  EXPECT_EQ(waitText, "Waiting for file to become available:\r\n" + t);
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(x::WorkAreas().Current()->Alias(), "BUSY");
}

TEST_F(SharedUse, LocksRetryForFiveSecondsThenAskWhetherToWait) {
  std::string t = Table("t.dbf");
  x::TWorkAreas other;
  other.Use(t, "OTHER", true);
  ASSERT_TRUE(other.Current()->FLock());
  ASSERT_TRUE(NETUSE(t + " ALIAS T"));

  struct Case {
    std::function<bool()> lock;
    std::string question;
  } cases[] = {
      {FILELOCK, "Unable to lock work area 'T'.\r\nWait for it to become available?"},
      {RECLOCK, "Unable to lock Record #1 in work area 'T'.\r\nWait for it to become available?"},
  };
  for (const auto& c : cases) {
    const double before = gClock;
    w::script::AnswerMessageBox(w::IDNO);
    EXPECT_FALSE(c.lock());
    EXPECT_GE(gClock - before, 5.0);  // retried for five seconds first
    auto boxes = w::script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.question);
    EXPECT_EQ(boxes[0].caption, "File Access");
  }

  // Yes waits; the lock is taken once the other user lets go.
  std::string waitText;
  SetWaitHandler([&](const std::string& text, const std::function<TAttempt()>& attempt) {
    waitText = text;
    if (attempt() != TAttempt::Again) return false;
    other.Current()->Unlock();
    return attempt() == TAttempt::Done;
  });
  w::script::AnswerMessageBox(w::IDYES);
  EXPECT_TRUE(RECLOCK());
  EXPECT_EQ(waitText, "Waiting for record lock:\r\nRecord #1 in work area 'T'");
}

TEST_F(SharedUse, FreeLocksAreTakenWithoutAQuestion) {
  ASSERT_TRUE(NETUSE(Table("t.dbf")));
  EXPECT_TRUE(RECLOCK());
  EXPECT_TRUE(FILELOCK());
  EXPECT_TRUE(ADDREC());
  EXPECT_EQ(x::WorkAreas().Current()->LastRec(), 3);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SharedUse, AppendRefusedByAnotherUsersLockOffersRetry) {
  std::string t = Table("t.dbf");
  x::TWorkAreas other;
  other.Use(t, "OTHER", true);
  ASSERT_TRUE(other.Current()->FLock());
  ASSERT_TRUE(NETUSE(t + " ALIAS T"));
  w::script::AnswerMessageBox(w::IDCANCEL);
  EXPECT_FALSE(ADDREC());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to append a record to work area 'T'"});
  EXPECT_EQ(x::WorkAreas().Current()->LastRec(), 2);
}

TEST_F(SharedUse, OpenDbfPicksTheDriverByTheMemoFileAndAMadeUpAlias) {
  std::string t = Table("2004 data.dbf");
  EXPECT_EQ(OPENDBFDRIVER(t), "DBFCDX");
  ASSERT_TRUE(OPENDBF(t));
  EXPECT_EQ(x::WorkAreas().Current()->Alias(), "_2004_DA");
  // The same table again: a second area under another alias.
  ASSERT_TRUE(OPENDBF(t));
  EXPECT_EQ(x::WorkAreas().Current()->Alias(), "_2004_DA1");
  EXPECT_TRUE(x::WorkAreas().Current()->Shared());

  WriteAll(dir / "2004 data.DBT", std::string(512, '\0'));
  EXPECT_EQ(OPENDBFDRIVER(t), "DBFNTX");
}

TEST_F(SharedUse, InvalidFieldNamesLeaveTheTableOpenAndSayHowToMendThem) {
  for (const char* bad : {"1ST", "\xb3\xaa\xc0\xcc"}) {  // a leading digit; a Korean name (CP949)
    std::string t = Table("bad.dbf", {{"NAME", 'C', 5}, {bad, 'N', 3}});
    EXPECT_FALSE(OPENDBF(t)) << bad;
    EXPECT_TRUE(x::WorkAreas().Used()) << bad;
    EXPECT_EQ(x::WorkAreas().Current()->FieldCount(), 2);
    auto boxes = w::script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("\r"), std::string::npos);
    EXPECT_EQ(boxes[0].type & w::MB_ICONMASK, w::MB_ICONSTOP);
    x::WorkAreas().CloseAll();
  }
  struct {
    const char* name;
    bool ok;
  } names[] = {{"A_1", true}, {"_X", true}, {"abc", true}, {"1ST", false}, {"A-B", false}, {"", false}};
  for (auto& n : names) EXPECT_EQ(ISVALIDFIELDNAME(n.name), n.ok) << n.name;
}

// A damaged table, memo or index is reported with the runtime's own words and no byte of its files
// changes.
TEST_F(SharedUse, DamagedFilesOpenWithTheRuntimesErrorAndStayAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void(const std::string& table)> damage;
    const char* words;  // what the error box must say
  } cases[] = {
      {"header", [](const std::string& t) {
         std::string b = ReadAll(t);
         b[10] = 99;  // record length no longer the fields' sum
         WriteAll(t, b);
       }, "Corruption"},
      {"memo", [this](const std::string& t) {
         std::string b = ReadAll(t);
         b[0] = '\xf5';  // a table with a memo file whose block size is 0
         WriteAll(t, b);
         WriteAll(dir / "d.fpt", std::string(512, '\0'));
       }, "Corruption"},
      {"index", [this](const std::string&) { WriteAll(dir / "d.cdx", std::string(1024, '\x7f')); }, "Corruption"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    std::string t = Table("d.dbf");
    c.damage(t);
    std::vector<std::pair<std::string, std::string>> before;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) before.push_back({e.path(), ReadAll(e.path())});

    EXPECT_FALSE(OPENDBF(t)) << c.what;
    EXPECT_FALSE(x::WorkAreas().Used()) << c.what;
    auto boxes = w::script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_NE(boxes[0].text.find(c.words), std::string::npos) << c.what << ": " << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Korvex for Windows: Error description");
    for (auto& [path, bytes] : before) EXPECT_EQ(ReadAll(path), bytes) << c.what << " changed " << path;
    size_t files = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
    EXPECT_EQ(files, before.size()) << c.what;
  }
}

// A table the user may read but not write (a file of mode 444 in a folder of mode 555, opened by an
// ordinary user) opens read-only, with no box; a file the user may not even read still says why in the
// system's own words.
TEST_F(SharedUse, ATableTheUserMayOnlyReadOpensReadOnly) {
  kv::test::TReachableFolder reach;
  const std::string t = reach / "ro.dbf", hidden = reach / "hidden.dbf";
  for (const std::string& p : {t, hidden}) WriteAll(p, DbfBytes({{"NAME", 'C', 5}, {"AGE", 'N', 3}}, 2));
  ::chmod(t.c_str(), 0444);
  ::chmod(hidden.c_str(), 0);
  ::chmod(reach.Path().c_str(), 0555);
  const std::optional<std::string> said = kv::test::AsOrdinaryUser([&] {
    std::string out;
    const bool ok = OPENDBF(t);
    x::TWorkArea* wa = x::WorkAreas().Current();
    out += std::string(ok ? "open" : "refused") + (wa && wa->Used() && wa->ReadOnly() ? " read-only" : "") + "|";
    for (const auto& b : w::script::TakeMessageBoxes()) out += b.text + "|";
    out += OPENDBF(hidden) ? "hidden open|" : "hidden refused|";
    for (const auto& b : w::script::TakeMessageBoxes()) out += b.text + "|";
    return out;
  });
  if (!said) GTEST_SKIP() << "could not become an ordinary user";
  EXPECT_EQ(said->substr(0, said->find("hidden")), "open read-only|") << *said;
  EXPECT_NE(said->find("hidden refused|"), std::string::npos) << *said;
  EXPECT_NE(said->find("Permission denied"), std::string::npos) << *said;
}

TEST_F(SharedUse, FileNameMayBeEmptyOnlyWhenAllowed) {
  struct Case {
    const char* name;
    bool emptyOk, ok;
  } cases[] = {{"", true, true}, {"/data/", false, false}, {"C:\\data\\", false, false},
               {"/data/x.dbf", false, true}, {"", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ISVALIDNAME(c.name, c.emptyOk), c.ok) << c.name;
    auto boxes = w::script::TakeMessageBoxes();
    EXPECT_EQ(boxes.size(), c.ok ? 0u : 1u) << c.name;
    if (!c.ok && !boxes.empty()) {
      EXPECT_EQ(boxes[0].text, "The filename is empty");
    }
  }
}

}  // namespace
