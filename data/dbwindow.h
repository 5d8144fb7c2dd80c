// The database window: a table's MDI child with a tool bar, a message bar, a narrow record-number grid and
// the data grid, its record operations (append, insert, record copy and paste, delete, zap, physical sort,
// exclusive reopen), cell editing under record locks, the column-heading file at opening and closing, and
// the jump, locate and filter of the active table.
//
// The record operations ask (their dialogs), call the table operations of data/ops/tableops.h, which work on
// the work area and answer a status, tell the user through their one message set, and redraw the grids.
//
// Where each part lives:
//   dbwindow.cpp            opening (DBFOPEN, the tool bars as tables), closing, REFRESH, the hooks
//   dbwindow_companion.cpp  TDb2: columns, grid layout, heading file, cell editing, delete, keys
//   dbwindow_records.cpp    append, insert, record copy and paste, EXCLUSIVE, zap, sort, jump, key help
//   dbwindow_search.cpp     locate, filter, the "Filtered" and "Indexed" items, FILTERMODE
//   dbwindow_menu.cpp       the data grid's context menu
//   dbwindow_msgbar.cpp     the message bar
//   record_edit.cpp         the record window
//   tableops.h              the table operations all of them call; field_menu.h the Field menu's rebuilds
//   query.h, query_dialogs.h  the Search button's query builder, the expression builder, the expression
//                           check and the field summary
//
// What the window needs from the shell (registering itself as the active window, opening a table in a
// new window, the recent-files list) reaches it through the hooks below; the shell installs them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/grid/browse.h"
#include "data/dbfopen.h"
#include "data/ops/tableops.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/meter.h"

namespace kv::data {

// A message-bar item: a framed cell at the right end of the bar (the record item, "Indexed", "Filtered").
struct TMsgItem {
  std::string cId;    // "REC", "INDEX", "FILTER"
  std::string cText;
  int nWidth = 60;
  kv::classes::COLORREF nClrFore = 0, nClrBack = 12632256;
  std::function<void()> bAction;
};

// The database window's message bar: its default text on the left, its items on the right.
class TDbMsgBar : public kv::classes::TMsgBar {
 public:
  std::string ClassName() const override { return "TMSGBAR"; }
  std::vector<TMsgItem> aItems;
  static std::shared_ptr<TDbMsgBar> New(const kv::classes::PWindow& oWnd, std::string_view cMsgDef,
                                        const std::shared_ptr<kv::classes::TFont>& oFont);
  TMsgItem* Item(const std::string& cId);
  void AddItem(TMsgItem oItem);
  void DelItem(const std::string& cId);
  void SetItemText(const std::string& cId, const std::string& cText);
  kv::classes::Reply Paint() override;
  kv::classes::Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
};

// The record editing companion: columns, grid layout, cell editing, keys and the heading file.
class TDb2 {
 public:
  TDBFOpen* o = nullptr;
  static std::shared_ptr<TDb2> New(TDBFOpen* oOwner);

  void SetField(const std::string& cAlias, kv::controls::TCBrowse& oBrw);
  void BrwJustify(kv::controls::TCBrowse& oBrw);
  void LoadHd();
  bool SaveHeader();
  // Whether the columns' headings or widths differ from what the window opened with (SaveHeader would write).
  bool HeaderChanged();
  std::string cGetHDRName() const;
  void Optimize();
  void Harmony(int nMode = 1);
  std::string BrwSeq();
  void OptDataBrw();
  void OptColSize();
  void HeadClrSet();
  void oBrwLClick(int nRow, int nCol);
  // Cell edit of column nColumn (0: the current one), nKey a typed character handed on to the editor;
  // answers whether an editor opened.
  bool EditFld(int nColumn = 0, int nKey = 0);
  void UpdBrwFld(const kv::xbase::Value& uValue, int nKey, int nColumn);
  // Removes the current record when it is the last one and wholly blank (the record Enter appended).
  void DropBlankRecord();
  bool DelRec(bool lNoAsk = false, bool lPack = true);
  kv::classes::Reply AccBrw(int nKey, int nFlags);
  kv::classes::Reply RecBrwKeyDown(int nKey);
  kv::classes::Reply BrwKeyChar(int nKey);
  void HanCheck();
  // The record the current cell edit holds locked (0 when none).
  long long nLockedRec = 0;
  // The blank record Enter appended past the last cell (0: none): left at once, with nothing typed, it goes.
  long long nFreshRec = 0;
  // An edit's value is being written: an editor to open next is asked for by an Enter posted to the grid,
  // once the closing editor is gone.
  bool lInEditEnd = false;
  // Each column's cargo: the field it shows ("" for the empty last column). The cargo, not the position,
  // ties a column to its field.
  std::map<const kv::controls::TCColumn*, std::string> aCargo;
  std::string FieldOf(int nColumn) const;
  // The field number of a column (0: none).
  int NCOL2NFLD(int nColumn) const;
};

// The record window: one row per field column in display order (its type, heading and value); values
// edited in it are written to the record only by Save or Continue, under the record lock, and only those.
class TRecordEdit {
 public:
  TDBFOpen* o = nullptr;
  std::shared_ptr<kv::classes::TMdiChild> oWnd;
  std::shared_ptr<kv::controls::TCBrowse> oList;
  std::vector<int> aFields;                     // field number of each row
  std::vector<char> aTypes;                     // its field's type
  std::vector<kv::xbase::Value> aValues;        // the values as edited
  std::vector<bool> aBlank;                     // that row holds no value (a blank number or logical)
  std::vector<kv::xbase::Value> aOrig;          // the values the record held when the window opened
  std::vector<bool> aOrigBlank;                 // and which of them held none
  long long nRec = 0;
  bool lContinue = false;
  bool lLeaving = false;  // Save or Discard is closing the window: closing asks nothing more
  // The in-place editor on the value of row nRow (1-based); Enter goes on to the next row.
  void EditRow(int nRow);
  // The text row i (0-based) shows for its value: "" for a number or logical that holds no value.
  std::string RowText(size_t i, char type) const;
  // Whether row i (0-based) holds another value than the record had when the window opened. Save writes
  // only such rows: a field the user left alone, or set back, keeps its bytes.
  bool Edited(size_t i) const;
  // Whether any row is edited.
  bool Changed() const;
  // Writes the record and closes (lContinue: the caller goes on to the next record). False when the
  // record could not be written (the window then stays).
  bool Save(bool lContinue = false);
  // The Discard button: closes without writing and without asking.
  void Discard();
  // What closing otherwise (Esc, the close box) does: with edited values it asks (MEMOCLOSEASK) whether
  // to save them (Yes), discard them (No) or go on editing (Cancel). True when the window may close.
  bool CloseAsk();
  // The Print button: the record's rows through the installed record printer.
  void Print();
};
// Shows the record window of the current record and waits until it is closed (window messages keep
// running); true when the user chose Continue.
bool EditRec(TDBFOpen& o);
// The record window shown now (nothing when none).
std::shared_ptr<TRecordEdit> ACTIVERECEDIT();
// Whether a record window of the table's window is open (it holds its record by number until Save).
bool RECORDWINDOWOPEN(const TDBFOpen& o);
// The record window's Print, installed by the printer classes: the rows' headings and values, the table's
// name and the record number. Without it the button says that printing is not available.
using TRecordPrinter = std::function<void(const std::vector<std::string>& aHeadings,
                                          const std::vector<kv::xbase::Value>& aValues, const std::string& cTable,
                                          long long nRec)>;
TRecordPrinter SETRECORDPRINTER(TRecordPrinter fn);

// --- the window ------------------------------------------------------------------------------------------

// Opens a table in a new database window (cFile empty: the open dialog asks). Answers the object, with
// a window when the table opened (its oDbfWnd set), or nothing when the user gave up. cDriver is not used:
// the memo file beside the table decides its driver (OPENDBF), and opening a table leaves the configured
// default driver (CRDDDRIVER, korvex.ini's Driver RDD) as the user set it.
// lCross: a typed table of one of the entry wizards (lMeans the group means, lCorr the correlations,
// otherwise the cross table) in a pop-up window of its own while the frame waits; Execute runs the
// wizard's test on it and closes it with its work area.
std::shared_ptr<TDBFOpen> DBFOPEN(const std::string& cFile = {}, const std::string& cDriver = {},
                                  bool lFromList = false, bool lCross = false, bool lMeans = false,
                                  bool lCorr = false);
// The order a window shows (its file, bag and tag; no tag: the natural order), taken before an operation that
// may rebuild the table (a field widened by Replace For or the group replace). When the window is then closed
// to be made again on the rebuilt table, KEEPORDERFORREOPEN has the next DBFOPEN of that file open the bag
// and set the order again.
struct TOpenOrder {
  std::string cFile, cBag, cTag;
  bool lUnique = false;
};
TOpenOrder OPENORDER(TDBFOpen& o);
void KEEPORDERFORREOPEN(const TOpenOrder& order);
// The Execute button of a typed table: the wizard's test on its work area, then the window closes.
void TYPEDEXECUTE(TDBFOpen& o);

// What the window needs from the shell.
struct TDbfWindowHooks {
  std::shared_ptr<kv::classes::TMdiFrame> (*frame)() = nullptr;          // the main frame
  std::function<void(const std::shared_ptr<TDBFOpen>&)> bRegister;      // focused: the active window
  std::function<void(const std::string& cFile)> bRecent;                // closed: record in the recent list
  std::function<void(const std::string& cFile)> bBrowse;                // open a table in a new window
  std::function<void(const std::string& cFile)> bRecentMissing;         // a missing recent file to remove
  std::function<void(TDBFOpen&)> bTypedExecute;                         // a typed table's test
  std::function<void()> bStartMenu;                                     // the start dialog
  std::function<void(const std::shared_ptr<TDBFOpen>&)> bInvalidNames;  // opened with invalid field names
};
void SETDBFWINDOWHOOKS(TDbfWindowHooks hooks);
// The tool bar's report button (the printing layer installs it); nothing happens without one.
void SETDBREPORTER(std::function<void(TDBFOpen&)> fn);

// The width of the record-number grid: the widest record number of a table of nLastRec records in the
// grid's font, with the cell's margins.
int RECNOWIDTH(const std::shared_ptr<kv::classes::TFont>& oFont, long long nLastRec);

// Redraws a data grid and its window after outside work; the missing-value code shown blank follows
// SYS_MIS.
void REFRESH(TDBFOpen& o);

// The table of the window open exclusively: true when it is (now); a refusal shows the message (that
// another window or user has the table open, cWhatStays, and what to do) and leaves the table shared. An
// open cell editor of the window is committed first (COMMITCELLEDIT). A command takes the table alone
// through TAloneForCommand, which gives it back.
bool EXCLUSIVE(TDBFOpen& o, const std::string& cDriver = {}, const std::string& cWhatStays = {});
// The table of the window opened shared again after a command had it alone, at the record, filter and
// index it stood on (nothing when it is not held alone).
void SHAREDAGAIN(TDBFOpen& o);
// The table held alone for one command: EXCLUSIVE on the way in; on the way out (done, refused or
// cancelled) the window holds the table as it held it before, so a table the window had shared is shared
// again and no other user is kept out by a command that is over. Release() when the window closes on the
// way (a rebuilt table opens in a new window).
class TAloneForCommand {
 public:
  explicit TAloneForCommand(TDBFOpen& o, const std::string& cWhatStays = {});
  ~TAloneForCommand();
  TAloneForCommand(const TAloneForCommand&) = delete;
  TAloneForCommand& operator=(const TAloneForCommand&) = delete;
  bool Held() const { return held_; }
  void Release() { o_ = nullptr; }

 private:
  TDBFOpen* o_;
  bool wasShared_;
  bool held_;
};
// The window's open cell editor, if any, closed as a click elsewhere closes it: its value written to its
// record, the record lock released.
void COMMITCELLEDIT(TDBFOpen& o);
bool ISEXCLUSIVE(const TDBFOpen& o);

// Record operations of the window.
void AppRec(TDBFOpen& o);
bool InsRec(TDBFOpen& o);
void COPYREC(TDBFOpen& o);
bool PASTEREC(TDBFOpen& o);
bool ZAP(TDBFOpen& o, bool lAsk = true);
// The physical sort: the dialog, then SORTTABLE with its answer.
void DBSORT(TDBFOpen& o);
// nMode 1 ascending, 2 descending, 3 ascending ignoring case. True when the table was sorted.
bool SORTTABLE(TDBFOpen& o, const std::string& cField, int nMode);
// The dialog of the window's keys.
void BRWHELP();
// The data grid to the last record.
void BRWBOTTOM(TDBFOpen& o);
// Closing: the heading file, the recent list, the work area. Answers whether the window may close.
bool dBrowseValid(TDBFOpen& o);
// The "Indexed" item after an index was opened or closed.
void ThinkMsg(TDBFOpen& o);

// An item of the grids' context menus: a prompt with its bitmap, enabled and checked states, an action or
// a submenu; a prompt "-" is a separator. An item whose part is not built has no action.
struct TPopupItem {
  std::string cPrompt, cResName;
  bool lActive = true, lChecked = false;
  std::function<void()> bAction;
  std::vector<TPopupItem> aSub;
};
// The data grid's context menu for a click on column nColumn.
std::vector<TPopupItem> BRWMENUITEMS(TDBFOpen& o, int nColumn);
// The right click on the data grid: on the heading row the column information, elsewhere the menu.
void BrwMenu(TDBFOpen& o, int nRow, int nCol);

// Jump: the dialog, then JUMPTOREC with its answer (1 top, 2 bottom, 3 the record nRec).
void JUMPTO(TDBFOpen& o);
bool JUMPTOREC(TDBFOpen& o, int nChoice, long long nRec);
// Locate and filter with a condition (empty: asked). lContinue reuses the last condition.
bool LOCATE(TDBFOpen& o, bool lContinue = false, const std::string& cCondition = {});
bool FILTER(TDBFOpen& o, const std::string& cCondition = {});
void FILTEROFF(TDBFOpen& o);
// The "FilterOff" dialog: keep, or switch off the filter (the filter title) or close the index (any other
// title). True when it was switched off.
bool FILTERMODE(TDBFOpen& o, const std::string& cTitle = {});

// How a condition is asked (the expression builder's place): title, answers the text ("" gives up).
using TConditionAsk = std::function<std::string(const std::string& cTitle)>;
TConditionAsk SETCONDITIONASK(TConditionAsk fn);
// How the filtered records are offered to be saved as a table of their own after a filter (korvex: the
// Save as DBF dialog, which copies them): answers the saved table's file, or "" to keep the window filtered.
using TFilterSaveAsk = std::function<std::string(TDBFOpen&)>;
TFilterSaveAsk SETFILTERSAVEASK(TFilterSaveAsk fn);
// How a workbook chosen in the open dialog becomes a table (korvex: the name checks of the export dialogs,
// the Excel conversion, and a window on the new table), given the workbook and the table's proposed name.
using TWorkbookOpen = std::function<void(const std::string& cWorkbook, const std::string& cTarget)>;
TWorkbookOpen SETWORKBOOKOPEN(TWorkbookOpen fn);


// Forgets the module's state: the record kept by the record copy and the last locate condition.
void DBWINDOWRESET();

// The logical texts of [Configuration] TRUE / FALSE.
std::vector<std::string> GETCOMBOITEM();
std::string SHOWLOGIC(bool lValue);

}  // namespace kv::data
