// The grids: the list browse TWBrowse (navigation, scrolling, keys, the wheel, the data-source blocks over a
// work area or an array) and the column browse TCBrowse with its TCColumn columns (cell painting through
// TCDRAWCELL, frozen columns, header colours and clicks, column resize and swap, block selection, the
// incremental seek on the active order, the missing-value code, the in-place editor protocol).
//
// A grid reads only the rows it shows: every move is a skip of the work area by at most a page, the
// logical length is the table's record count (never a count of keys), and the scroll-bar position is the
// key position of the record under an order (NTX or CDX) and its record number in natural order, so that a
// thumb lands on the row of its place.
//
// Cell editing: EditCol lays an entry field (or a drop list of logical or listed values) over the cell and
// hands the result to the owner's end block; lEditCol is the modal cell dialog a double click opens (with
// lAutoEdit), whose accepted value is written under a record lock. The list browse has its own cell
// dialog and double-click edit (Edit) for an owner that switches lAutoEdit on.
//
// The icon and tree views are there for an owner that wants them; no window of the system does.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/grid/cellpaint.h"
#include "controls/kvget.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"
#include "source/classes/control.h"
#include "source/classes/dialog.h"
#include "source/classes/get.h"
#include "source/classes/stock/scrollbar.h"
#include "source/classes/stock/statics.h"

namespace kv::controls {

using classes::PWindow;
using classes::Reply;
using xbase::Value;
using win::WPARAM;
using win::LPARAM;
using win::UINT;

class TWBrowse;
class TCBrowse;

// The tone of a refused or failed seek (500 Hz, 1 tick). Tests and the desktop may replace how it sounds.
void TONE(int nFreq, int nTicks);
void SetToneHook(std::function<void(int nFreq, int nTicks)> hook);

// The column report engine's seam: Report hands it the title, the columns and the lines.
struct TBrowseReport {
  std::string cTitle, cHeader, cFooter;
  bool lPreview = true;
  std::vector<std::string> aHeadings;
  std::vector<bool> aRight;  // right-aligned (dates and numbers)
  std::vector<std::vector<std::string>> aLines;
};
void SetReportSeam(std::function<void(const TBrowseReport&)> seam);

// The grids' writes of a work area's record go through the system's table operations, so that a record
// another user holds is refused and said in one wording, in the interface language, as every window says
// it. write: put() writes the current record under its lock (lockHeld: the grid took it itself), the
// outcome told; true when written. lockRefused: tells that the record lock a grid asked for was refused.
// Unset (a grid on its own, its tests): the grid writes under the lock itself and says "Record locked!".
struct TRecordSeam {
  std::function<bool(xbase::TWorkArea& wa, const std::function<void()>& put, bool lockHeld)> write;
  std::function<void()> lockRefused;
};
void SetRecordSeam(TRecordSeam seam);
const TRecordSeam& CurrentRecordSeam();

class TWBrowse : public classes::TControl {
 public:
  std::string ClassName() const override { return "TWBROWSE"; }

  bool lNoVScroll = false;
  int nRowMinus = 0, nColMinus = 0;
  std::string cAlias;  // a work area's alias, "ARRAY", or empty
  std::string cField;
  Value uValue1, uValue2;
  std::function<std::vector<std::string>()> bLine;
  std::function<long long(long long n)> bSkip;
  std::function<void()> bGoTop, bGoBottom;
  std::function<long long()> bLogicLen;
  std::function<void(TWBrowse&)> bChange;
  std::function<void(TWBrowse&)> bAdd;
  int nRowPos = 1, nColPos = 1;
  long long nLen = 0, nAt = 1;
  int nColAct = 1;
  long long nMaxFilter = 0;
  bool lHitTop = false, lHitBottom = false, lMChange = true, lAutoEdit = false, lAutoSkip = false;
  bool lCellStyle = false, lEditNow = false, lKorvex = false;
  std::vector<std::string> aHeaders;
  std::vector<int> aColSizes;
  COLORREF nClrBackHead = 0, nClrForeHead = 0, nClrBackFocus = 0, nClrForeFocus = 16777215;
  std::vector<std::function<void(TWBrowse&, int nRow, int nCol)>> aActions;
  int nLineStyle = 3;
  std::shared_ptr<TGet> oGet;  // the in-place entry field while one is open (hidden once it closed)

  // Widens each column too narrow for its heading or its widest text in aRows (in the browse's font, with the
  // cell's margins), so that no figure is cut; narrower texts leave a column as it is.
  void WidenToFit(const std::vector<std::vector<std::string>>& aRows);
  // Widens the dialog the browse sits in (as far as the screen allows, centred again) so that every column is in
  // sight: the browse widens with it, the controls aMoved move right by as much and aStretched widen by as
  // much. Answers the pixels the dialog grew.
  int WidenDialogToColumns(HWND hDlg, const std::vector<int>& aMoved, const std::vector<int>& aStretched = {});
  // Both of the above; where the screen cannot take a dialog that wide, the columns past the browse's edge would
  // show their figures cut or as marks: the browse then takes a smaller copy of its font, a pixel at a time,
  // until every column is in sight (at 8 pixels it stops). Answers the copy it made, which the caller ends
  // with the dialog (null when the browse's own font did).
  std::shared_ptr<classes::TFont> FitColumnsInSight(const std::vector<std::vector<std::string>>& aRows, HWND hDlg,
                                                    const std::vector<int>& aMoved,
                                                    const std::vector<int>& aStretched = {});

  // The work area the browse shows (nullptr when none, or when it is closed).
  xbase::TWorkArea* Area() const;
  bool IsArray() const { return cAlias == "ARRAY"; }

  // Navigation.
  virtual void GoUp();
  virtual void GoDown();
  void GoLeft();
  void GoRight();
  void GoTop();
  void GoBottom();
  virtual void PageUp(int n = 0);
  virtual void PageDown(int n = 0);
  void GoColStart();
  void GoColEnd();
  long long Skip(long long n);
  void UpStable();
  int nRowCount();
  bool IsColVisible(int nCol);
  virtual int nAtCol(int nX, bool lNoFreeze = false);
  long long LogicLen();
  // The vertical scroll bar's place (the row it stands for) and its last place.
  long long BarPos() const { return nBarPlace_; }
  long long BarMax() const { return nBarLen_; }
  // The scroll codes (0 line up, 1 line down, 2 page up, 3 page down, 4 thumb at nPos, 6 top, 7 bottom).
  Reply VScrollCode(int nCode, int nPos);
  void HScrollCode(int nCode, int nPos);
  void MouseWheel(int nKeys, int nDelta, int nX, int nY);

  // Data sources.
  void SetArray(long long nLength);
  // A key scope over the controlling order (values from uVal1 to uVal2); types that differ from the key's
  // show the alert and the browse still builds its blocks.
  void SetFilter(const std::string& cFld = {}, const Value& uVal1 = {}, const Value& uVal2 = {});
  bool lCloseArea();
  void RecAdd() { if (bAdd) bAdd(*this); }

  // Events.
  Reply Display() override { return PaintSelf(); }
  Reply EraseBkGnd(HDC) override { return Reply::Num(1); }
  Reply KeyDown(int nKey, int nFlags) override;
  Reply KeyChar(int nKey, int nFlags) override;
  Reply VScroll(WPARAM nWParam, LPARAM nLParam) override;
  Reply HScroll(WPARAM nWParam, LPARAM nLParam) override;
  Reply HandleEvent(UINT nMsg, WPARAM nWParam, LPARAM nLParam) override;
  Reply GetDlgCode(int nKey) override;
  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;

  // The list browse made from code: rows of bLine's texts under aHeaders, widths aColSizes (pixels).
  struct Args {
    int nRow = 0, nCol = 0, nWidth = 100, nHeight = 100;
    PWindow oWnd;
    std::function<std::vector<std::string>()> bLine;
    std::vector<std::string> aHeaders;
    std::vector<int> aColSizes;
    std::shared_ptr<classes::TFont> oFont;
    COLORREF nClrFore = 0;
    int nClrBack = -1;
    std::string cAlias;  // empty: the current work area's alias
    bool lPixel = false;
  };
  static std::shared_ptr<TWBrowse> New(const Args& a);
  // The list browse's own painting: rows of the text height + 1 through WBRWLINE.
  Reply Paint() override;
  virtual void DrawLine(int nRow = 0);
  virtual void DrawSelect();
  virtual int ColCount() const { return static_cast<int>(aColSizes.size()); }
  // The heading of column nCol (0-based) as drawn.
  virtual std::string ColHeading(std::size_t nCol) const { return nCol < aHeaders.size() ? aHeaders[nCol] : std::string(); }
  void Refresh() { classes::TWindow::Refresh(false); }

  // The icon view (no window of the system switches it on): the records from the first as icons with
  // their text, in slots of kIconSlot pixels square from the top left, row after row; nIconPos is the
  // highlighted slot (1 the first).
  static constexpr int kIconSlot = 72;
  bool lIconView = false;
  std::vector<HBITMAP> aIcons;
  std::function<HBITMAP()> bIconDraw;       // the current record's icon (default the first of aIcons)
  std::function<std::string()> bIconText;  // its text
  int nIconPos = 0;
  void DrawIcons();
  void DrawIcon(int nIcon, bool lHighlight);
  int nAtIcon(int nRow, int nCol);  // the slot under the point, 0 for none
  // The tree look: texts drawn 4 pixels in, without cell boxes.
  bool lTree = false;
  void SetTree(bool lOn = true) { lTree = lOn; Refresh(); }

  // The list's modal cell editor over column nCol of the highlighted row: a drop list half as wide as the
  // cell for a logical value (items default {".T.", ".F."}, item 1 meaning true) or given items, else an
  // entry field with the picture and validation and, with bLookup, a button whose result is taken. True,
  // with uVar changed, when accepted.
  bool lEditCol(int nCol, Value& uVar, const std::string& cPicture = {},
                std::function<bool(const Value&)> bValid = {}, std::optional<COLORREF> nClrFore = {},
                std::optional<COLORREF> nClrBack = {}, std::vector<std::string> aItems = {},
                std::function<Value(const Value&)> bLookup = {});
  // The double-click edit (lAutoEdit): the shown text of column nCol under a record lock ("Record
  // locked!" when another holds it); written back to the field of that number when the column shows it
  // as stored; with lAutoSkip on to the next cell, wrapping to the next row.
  void Edit(int nCol);
  Reply LDblClick(int nRow, int nCol, int nKeyFlags) override;

  // Shows an alert once per browse for a block or navigation that failed (a closed table, a bad filter).
  void BlockFailed(const std::string& cWhat, const std::string& cDescription);
  std::string cLastError;

 protected:
  void CallChange() { if (bChange) bChange(*this); }
  // Closes an open cell editor as the key would (27 gives up, 13 commits).
  void EndEditor(int nKey);
  void SetAreaBlocks();
  // The vertical bar counts places from 1 to the logical length. Its messages carry 16 bits, so over
  // 65535 rows the bar itself moves in 65535 steps and the browse keeps the exact place.
  void BarRange();
  void BarSet(long long nPlace);
  long long BarToPlace(int nBar) const;
  int PlaceToBar(long long nPlace) const;
  long long nBarPlace_ = 0, nBarLen_ = 0;
  // The scroll-bar place of the current record of the work area (0 without one).
  long long RecordBarPos();
  // Goes to the record of a key place of the work area's order.
  void GoKeyPlace(xbase::TWorkArea& wa, long long nPlace);
  HFONT Font() const { return oFont ? oFont->hFont : HFONT{}; }
  bool lAlerted_ = false;
  std::vector<int> aFitSizes_;  // the column widths before FitColumnsInSight first widened them
};

// The list browse's row painter: row nRow (0 the header, framed and raised) of rows text height + 1 high,
// cells from nColPos on, the last reaching the window's right edge; in cell style only the active cell takes
// the given colours.
// In tree mode the texts go 4 pixels in, without a box.
void WBRWLINE(HWND hWnd, HDC hDC, int nRow, const std::vector<std::string>& aValues, const std::vector<int>& aSizes,
              int nColPos, COLORREF nClrFore, COLORREF nClrBack, HFONT hFont, int nColAct = 0, bool lCellStyle = false,
              bool lTree = false);

// The cell editor's dialog laid over the cell whose top left corner is at nTop, nLeft on the screen: one
// pixel in, the cell's size. (Its controls take their places, inside it, when they are made.)
void DLGADJUST(HWND hDlg, int nTop, int nLeft, int nWidth, int nHeight);

// The key scope helpers of the list browse.
// BRWGOBOTTOM: the last record whose key is at most uValue: a soft seek of the first key after it (a
// text with its last character's code raised by one, any other value + 1), then one record back.
void BRWGOBOTTOM(xbase::TWorkArea& wa, const Value& uValue);
// BRWGOTO: steps one record at a time towards nSkip while the count is not reached, bWhile holds and
// neither end of the file is reached; a step that reached the end of the file or left the condition is
// undone (at the beginning of the file the record is read again). Answers the records moved.
long long BRWGOTO(xbase::TWorkArea& wa, long long nSkip, const std::function<bool()>& bWhile);
// BUILDSKIP: the skip block of a scope over work area cAlias that moves with BRWGOTO while field cField
// lies between uFrom and uTo. The bounds are compared as values, never pasted into expression text, so a
// quote in a value cannot change the condition.
std::function<long long(long long)> BUILDSKIP(const std::string& cAlias, const std::string& cField, const Value& uFrom,
                                              const Value& uTo);

// A column of the column browse.
class TCColumn {
 public:
  std::string cHeading;
  std::function<Value(const Value* pNew)> bData;
  std::string cData, cPicture;
  std::function<COLORREF(int nRow, int nCol)> bClrFore, bClrBack;
  int nAlign = 0;
  int nWidth = 0;
  bool lBitMap = false, lEdit = false, lNoLite = false;
  std::string cMsg, cError, cOrder;
  std::function<bool(const Value&)> bValid;
  std::string OnEdit;  // event text kept with the column

  // The object-save record of the heading, picture and width where they differ from a fresh column's,
  // and of a non-empty OnEdit; Load reads them back (false for a record that is not a column's).
  std::string Save() const;
  bool Load(std::string_view cRecord);

  struct Args {
    std::string cHeading;
    std::function<Value(const Value* pNew)> bData;
    std::string cPicture;
    std::function<COLORREF(int, int)> bClrFore, bClrBack;
    Value uAlign;  // a text ("LEFT", "CENTER", "RIGHT" or part of one) or a number 0..2
    int nWidth = 0;  // 0: from the heading and the value
    bool lBitmap = false, lEdit = false;
    std::optional<std::string> cMsg;
    std::function<bool(const Value&)> bValid;
    std::string cError;
    bool lNoLite = false;
    std::string cOrder;
  };
  static std::shared_ptr<TCColumn> New(const Args& a);
  // The alignment an argument gives: the first of "LEFT", "CENTER", "RIGHT" containing the text, less one.
  static int AlignOf(const Value& u);
  Value Get() const { return bData ? bData(nullptr) : Value(); }
};
using PColumn = std::shared_ptr<TCColumn>;

// A table object the column browse can run over instead of a work area (SetoDBF): it moves its own record
// pointer and answers its length; seeking and orders go through it when it has them.
class TBrowseContext;
class TBrowseTable {
 public:
  virtual ~TBrowseTable() = default;
  virtual long long RecCount() = 0;
  virtual void GoTop() = 0;
  virtual void GoBottom() = 0;
  // Moves up to n records (negative: back) and answers how many it moved.
  virtual long long Skipper(long long n) = 0;
  virtual long long RecNo() = 0;
  virtual void GoTo(long long nRec) = 0;
  virtual bool Eof() { return false; }
  // The place of the current record in the active order (the scroll bar's place); default its number.
  virtual long long KeyNo() { return RecNo(); }
  // A soft seek in the active order: true when the key was found; at the end Eof() is true.
  virtual bool Seek(const Value& key) { (void)key; return false; }
  // Makes the tag the active order (empty: none); answers the key's type letter ("C", "N", "D") or "".
  virtual std::string SetOrder(const std::string& cTag) { (void)cTag; return ""; }
  // The key of the active order for the current record, as text (for the seek's length).
  virtual std::string KeyText() { return ""; }
  // A table over several tables keeps a context (the record pointers of all of them); none for one.
  virtual std::shared_ptr<TBrowseContext> Context() { return nullptr; }
  // Clears the begin- and end-of-file blocks (of the parent of a table over several tables, else its own):
  // the browse moves the pointer itself.
  virtual void ClearEofBlocks() {}
};

// The saved state of a table object (its record pointers), restored while the browse paints or has the
// focus and saved when it lets go.
class TBrowseContext {
 public:
  virtual ~TBrowseContext() = default;
  virtual void Save() = 0;
  virtual void Restore() = 0;
};

// DATESEEK: a date seek text of the fixed form "  /  /    " edited by a digit or backspace; other keys tone.
std::string DATESEEK(const std::string& cText, int nKey);

class TCBrowse : public TWBrowse {
 public:
  std::string ClassName() const override { return "TCBROWSE"; }

  std::vector<PColumn> aColumns;
  int nFreeze = 0;
  bool lNoSwap = false;
  std::vector<int> aNoSwapCol;
  std::function<void(int nFrom, int nTo)> bSwapBlock;
  std::function<void(TCBrowse&, int nRow, int nCol, int nColumn)> bHeadActions;
  std::vector<std::function<void(TCBrowse&, int nRow, int nCol, int nColumn)>> aHeadActions;
  bool lCenterHD = false;
  std::vector<std::pair<COLORREF, COLORREF>> aHeadClr;
  int nHeadStyle = 3;
  COLORREF nOClrForeHead = 255, nOClrBackHead = 16711680, nClrGray = 8421504;
  int nBlockCol = 0;
  COLORREF nCBlockTxt = 0, nCBlockBack = 16776960;
  bool lBlock = false;
  std::vector<long long> aSelected;
  long long nStartRec = 0;
  bool lLButtonDown = false;
  std::optional<double> nExcept;
  std::string cSeek;
  int nColOrder = 0;
  std::string cOrderType;
  std::function<void(TCBrowse&)> bSeekChange;
  bool lNoHScroll = false, lNoLiteBar = false, lNoGrayBar = false, lLogicDrop = false;
  int nAdjColumn = 0;
  bool lRePaint = false, lColDrag = false, lLineDrag = false;
  int nDragCol = 0, nHRowPix = 0, nHColPix = 0;
  std::vector<std::shared_ptr<void>> aBitmaps;

  struct Args {
    int nRow = 0, nCol = 0, nWidth = 100, nHeight = 100;
    PWindow oWnd;
    std::shared_ptr<classes::TFont> oFont;
    COLORREF nClrFore = 0;
    int nClrBack = -1;  // -1: the system window colour
    std::string cAlias;  // empty: the current work area's alias
    bool lPixel = false;
    bool lNoVScroll = false;
    std::function<void(TWBrowse&)> bChange;
  };
  // Made empty; add columns (AddColumn, LoadFields) or SetArray, then Create() makes the window.
  static std::shared_ptr<TCBrowse> New(const Args& a);
  // Made empty over an array ("ARRAY"), in pixels on the place of the dialog's control nId: the placeholder is
  // destroyed and the browse takes its rectangle and its id. Font and colours come from a; the rest of a is set here.
  static std::shared_ptr<TCBrowse> NewOnPlace(const PWindow& oDlg, int nId, Args a);
  void Create(std::string_view cClassName = {}) override;
  PColumn AddColumn(const PColumn& oCol);
  void LoadFields();
  // Browses an array of rows: the columns read aArrayRows through nAt.
  void SetArray(std::vector<std::vector<Value>> aRows);
  std::vector<std::vector<Value>> aArray;
  void Default() override;

  // Browses a table object ("DBFOBJECT"): length, top, bottom and skip are the object's; a table over
  // several tables hands over its context.
  void SetoDBF(std::shared_ptr<TBrowseTable> oTable);
  // Sets the context to restore and save (none: no automatic context).
  void SetContext(std::shared_ptr<TBrowseContext> oContext);
  std::shared_ptr<TBrowseTable> oDbf;
  std::shared_ptr<TBrowseContext> oCtx;
  bool lAutoCtx = true;
  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;
  void Destroy() override;

  // Orders and seek.
  bool SetOrder(int nCol);
  void Seek(int nKey);
  std::string ResetSeek();
  void ResetBarPos();
  void SwitchCols(int nFirst, int nSecond);
  void Exchange(int nFirst, int nSecond);
  void Reset();
  void BrwGoBottom(int nOffset = 0);
  void Report(const std::string& cTitle = {}, bool lPreview = true);

  // The modeless cell editor over column nCol of the highlighted row (0: the active column): an entry field
  // with the picture, or a drop list for a logical value (aItems default {".T.", ".F."}, item 1 meaning
  // true) and for a value with aItems. It returns at once; bEnd gets (the new value, the last key) when the
  // editor closes: Enter, Up, Down commit and say so, a click elsewhere commits with key 0, Esc gives (NIL,
  // 27). A drop list hands over the chosen item's text (nEditItem is its number). nKey, when given, is
  // typed into the editor as it opens (a key that opened the editor). bRefused, when given, is asked before
  // Enter, Up or Down take the entry field's text: true when the value is refused (the block has said why);
  // the field then stays open with the text as typed, nothing reaches bEnd, and the edit goes on until the
  // text is mended or Esc gives it up.
  bool EditCol(int nCol, const Value& uVar, const std::string& cPicture = {},
               std::function<void(const Value& uNew, int nLastKey)> bEnd = {}, std::vector<std::string> aItems = {},
               int nKey = 0, std::function<bool(const Value& uNew)> bRefused = {});
  // The editor's key block: records the key as the last key and closes the editor (13 Enter and the
  // arrows commit, 27 Esc cancels).
  void EditKey(int nKey);
  // Enter, Up or Down in the entry field: true when the value is refused and the field keeps its text
  // (EditCol's bRefused), so that the key ends nothing.
  bool EditRefused(int nKey);
  // The open entry field holds a refused text: the focus it loses meanwhile (to the refusal's box, and to
  // the window that gives the focus back to the grid after it) ends nothing, and the grid hands it back.
  bool EditHeld() const { return lEditHeld_; }
  void EditMended() { lEditHeld_ = false; }
  // The open editor lost the focus: its value goes to the end block (NIL after Esc) and it hides.
  void EditLost();
  // The open entry field's edit buffer, for an owner that types into it (the character that opened the
  // editor); what it does shows in the field at once. False while no entry field is open.
  class TEditBuffer {
   public:
    explicit TEditBuffer(TCBrowse& b) : b_(b) {}
    TEditBuffer* operator->() { return this; }
    explicit operator bool() const;
    bool operator!() const { return !static_cast<bool>(*this); }
    void DeleteAll();
    void Insert(std::string_view cChar);

   private:
    TCBrowse& b_;
  };
  TEditBuffer oEditGet{*this};
  std::shared_ptr<classes::TComboBox> oCombo;  // the open drop list
  Value uEditVar;  // the variable the open editor edits
  // How the last edit ended when its text could not be taken: a key typed past the end of a full field
  // (the value does not fit), or a date that is no date. The owner refuses the edit and keeps the value.
  bool lEditTooWide = false, lEditBadDate = false;
  // How the last edit of a number ended: lEditChanged when the user typed or deleted anything in it;
  // lEditEmptied when, so changed, it holds no digit. An emptied number is no value (a blank field), which
  // the value handed to the owner (0) can not tell from a typed 0.
  bool lEditChanged = false, lEditEmptied = false;
  int nEditItem = 0;
  // The modal cell editor over column nCol: an entry field with the picture and validation (a Yes/No drop
  // list for a logical value with lLogicDrop); true, with uVar changed, when it was accepted.
  bool lEditCol(int nCol, Value& uVar, const std::string& cPicture = {},
                std::function<bool(const Value&)> bValid = {}, std::optional<COLORREF> nClrFore = {},
                std::optional<COLORREF> nClrBack = {}, const std::string& cMsg = {}, const std::string& cError = {});
  // The system's memo editor, which the modal editor hands a memo value to (title "Editing: " + the
  // column's heading) with the grid's window as its owner, closed to the user until the editor ends; true
  // when the text was saved. Set by the layer that has the editor.
  static void SetMemoEditor(std::function<bool(std::string& cText, const std::string& cTitle, HWND hOwner)> editor);
  // Writes a value into a cell of the current row; over a work area only under a record lock, through the
  // record seam when it is set; else cMsg (the caller's text, "Record locked!" by default) with "Please,
  // try again" when the lock fails.
  bool PutCell(int nCol, const Value& uNew, const std::string& cLockMsg = "Record locked!");
  bool End() override;

  // Column geometry: the x offset of column nCol and the columns drawn, in drawing order.
  int ColX(int nCol);
  std::vector<int> VisibleCols();
  int ColCount() const override { return static_cast<int>(aColumns.size()); }
  std::string ColHeading(std::size_t nCol) const override {
    return nCol < aColumns.size() ? aColumns[nCol]->cHeading : std::string();
  }
  int nAtCol(int nX, bool lNoFreeze = false) override;

  // Painting.
  Reply Paint() override;
  void DrawHeaders();
  void DrawLine(int nRow = 0) override;
  void DrawSelect() override;
  void GoUp() override;
  void GoDown() override;
  void PageUp(int n = 0) override;
  void PageDown(int n = 0) override;

  // Mouse.
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply LButtonUp(int nRow, int nCol, int nKeyFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  Reply LDblClick(int nRow, int nCol, int nKeyFlags) override;
  Reply KeyChar(int nKey, int nFlags) override;
  // A Korean composition starting in the grid goes to bKeyChar as -999 first: the owner opens an editor
  // that takes the composition over.
  Reply HandleEvent(UINT nMsg, WPARAM nWParam, LPARAM nLParam) override;
  // The pointer over the frame (screen coordinates): with the button held below the rows, one row down.
  void ncMouseMove(int nRow, int nCol);
  void ncLButtonUp();

  long long CurrentRec();
  // The text a cell of column nCol shows for the current row.
  std::string CellTextOf(int nCol) { return CellText(nCol, CellValue(nCol)); }

 private:
  void PaintCell(int nRow, int nCol, int x, bool lLast, bool lSelectRow);
  std::string CellText(int nCol, const Value& v);
  Value CellValue(int nCol);
  void SelectRange();
  int nDragX_ = 0, nDragStartX_ = 0;
  std::function<void(const Value&, int)> bEditEnd_;
  std::function<bool(const Value&)> bEditRefused_;
  bool lEditHeld_ = false;
  int nEditCol_ = 0;
  bool lComboChosen_ = false;
  void EndEditors();
  // Paints the empty rows from below row nRow to the bottom in the background behind the grid.
  void ClearBelow(int nRow);
  HDC hPaintDC_{};
};

// KV_HYSEARCH: the incremental seek of the current work area with the jump on a Korean initial consonant:
// ㄱ ... ㅎ seek the first syllable beginning with it (가 ... 하). The order is switched to cTag (default
// the field's own) and restored. True, with the tone, when the record changed.
bool KV_HYSEARCH(const std::string& cText, const std::string& cField, const std::string& cTag = {});

}  // namespace kv::controls
