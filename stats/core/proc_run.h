// The run every statistical procedure shares: the active work area it reads, the temporary conditional
// indexes it builds there, its one result page and the hand-over of the finished page, and the restore of
// the area's index list, files and record on every way out. Beside it: the message boxes (msg_box.h),
// the fields read (data_pass.h), the arithmetic rules (numeric_rules.h), the charts (chart_seam.h).
//
// Life of one run (each object undoes its own step when it goes out of scope, so a refusal, an error
// or a normal end all leave the table as it was):
//   TAreaState   remembers record, open index files and controlling order   -> restores them
//   TProcPage    empties the page (SETPRNTXT), collects lines, SHOWPAGEFILE      -> erases the page file
//   TTempIndex   INDEX ON key TO TEMPFILE("NTX") FOR complete cases          -> clears it, erases the file
// Values that come from the data (group values) never enter an expression text: the data pass
// (data_pass.h) matches them as data; a procedure that needs records in key order seeks its value in an
// index keyed on the group field (TTempIndex::ForGroup).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "stats/core/page.h"

namespace kv::stats {

// ---- the active work area ---------------------------------------------------------------------------
// The selected work area (the dispatcher selected the table's); nullptr when it holds no table.
kv::xbase::TWorkArea* ACTIVEAREA();

// ---- restore of the area on every exit path -----------------------------------------------------------
class TAreaState {
 public:
  explicit TAreaState(kv::xbase::TWorkArea& area);
  ~TAreaState();  // clears the index list, reopens the remembered files, focus, record
  // Leaves the area as it is now (a check that hands an open index to its caller).
  void Keep() { lKeep_ = true; }
  TAreaState(const TAreaState&) = delete;
  TAreaState& operator=(const TAreaState&) = delete;

 private:
  kv::xbase::TWorkArea& area_;
  int64_t nRecNo_;
  std::vector<std::string> aBags_;
  int nFocus_;
  bool lKeep_ = false;
};

// ---- temporary conditional index -------------------------------------------------------------------------
class TTempIndex {
 public:
  // INDEX ON cKey TO TEMPFILE("NTX", cFolder) [FOR cFor] [UNIQUE] on the area; the new order controls.
  // cFolder "" is where TEMPFILE puts the run's temporary files (the program folder), never the current
  // folder; a caller that must work elsewhere (Cox-Stuart, in the data folder) names it. cKey and cFor
  // are made by the caller from field names and numbers only. Throws KvError when it cannot be built (no
  // free temporary name, a folder or file that cannot be written).
  TTempIndex(kv::xbase::TWorkArea& area, const std::string& cKey, const std::string& cFor, bool lUnique = false,
             const std::string& cFolder = "");
  ~TTempIndex();  // ordListClear, then the file is erased
  TTempIndex(const TTempIndex&) = delete;
  TTempIndex& operator=(const TTempIndex&) = delete;

  const std::string& FileName() const { return cFile_; }
  int64_t KeyCount();
  // Every record of the order, in order (the area is left at EOF).
  void ForEach(const std::function<void()>& fn);
  // The records of one group, with the order keyed on the group field: SEEK the value (padded to the
  // field) and run while the field, right-trimmed, still equals it. The value is data, never expression
  // text, so quotes or Korean text in it change nothing but what is matched.
  void ForGroup(const std::string& cGroupField, const std::string& cValue, const std::function<void()>& fn);
  // Leaves the index file for the caller (KVXASK's "twoN", "SM", "KD" answers): the destructor then
  // neither clears nor erases it.
  std::string Release();

 private:
  kv::xbase::TWorkArea& area_;
  std::string cFile_;
  bool lOwned_ = true;
};

// ---- the result page --------------------------------------------------------------------------------------
class TProcPage {
 public:
  TProcPage();   // SETPRNTXT
  ~TProcPage();  // the page file is erased (also when the run ended before Show)
  TProcPage(const TProcPage&) = delete;
  TProcPage& operator=(const TProcPage&) = delete;

  void Add(const std::string& cLine);
  void Blank(int n = 1);
  // Ends the page with three blank lines, optionally copies it into the cumulative result file
  // (SETPRNSCR), and hands it to SHOWPAGEFILE.
  void Show(bool lCumulative = false);
  // Writes a finished page (the kit's page builder, report_lines.h) and shows it as Show does.
  void Show(const TLines& oLines, bool lCumulative = false);
  bool Shown() const { return lShown_; }

 private:
  void Finish(bool lCumulative);  // the cumulative copy and SHOWPAGEFILE
  TPageSet set_;
  bool lShown_ = false;
};

// The finished page goes to whatever shows it: STATSUI().viewStat (the result window's VIEWSTAT of the
// results layer; a capture in tests and kvrun). Answers whether anything took it.
bool SHOWPAGEFILE(const std::string& cPageFile);

}  // namespace kv::stats
