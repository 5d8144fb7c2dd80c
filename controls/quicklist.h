// TQuickList: a lookup list that opens under an entry field and follows what is typed. The popup holds a
// column browse of one field of a table (black on white, the highlight white on black, a blue-green frame);
// while it is open the field's Up and Down move the list, typing seeks the list with the Korean
// initial-consonant jump (KV_HYSEARCH), Enter takes the highlighted value into the field and moves on, Esc
// closes the list. A value typed that the table does not hold is offered for adding when an append block is
// set. No window of the system opens one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/grid/browse.h"
#include "source/classes/window.h"

namespace kv::controls {

class TGet;

class TQuickList : public std::enable_shared_from_this<TQuickList> {
 public:
  std::weak_ptr<TGet> oObj;  // the entry field
  std::string cAlias, cField, cTitle;
  std::function<void(TQuickList&)> bChange;  // after the list moved to another record
  bool lFromGet = false;
  std::function<void(const std::string& cValue)> bAppend;  // adds a value the table does not hold
  int nHPlus = 0, nWPlus = 0;
  bool lUpset = false;  // opens above the field
  std::function<void(TCBrowse&)> bColumns;  // adds columns to the list
  std::string cTag;                         // the order sought (default the field)
  int nLeft = 0;                            // horizontal shift
  std::string cPlusData;                    // put before what is typed when seeking
  std::function<std::string(const Value&)> bEncrypt;  // a field value as it is shown
  classes::PWindow oDlg;                    // the popup while open
  std::shared_ptr<TCBrowse> oBrw;

  struct Args {
    std::shared_ptr<TGet> oObj;
    std::string cAlias, cField, cTitle;
    std::function<void(TQuickList&)> bChange;
    bool lFromGet = false;
    std::function<void(const std::string&)> bAppend;
    int nHPlus = 0, nWPlus = 0;
    bool lUpset = false;
    std::function<void(TCBrowse&)> bColumns;
    std::string cTag;
    int nLeft = 0;
    std::string cPlusData;
  };
  // Stores the settings and attaches the list to its field (ended with it).
  static std::shared_ptr<TQuickList> New(const Args& a);
  // Opens the popup (KV_QUICKLIST); false when the table is not open.
  bool QuickList();
  bool Active() { return QuickList(); }
  bool IsOpen() const;
  void QBrwChange();
  // The field is left: a value the table does not hold is offered for adding (bAppend); the popup closes.
  void mQCheckIt();
  // The highlighted value into the field; the popup closes.
  void TakeValue();
  void Close();
  void End() { Close(); }

  // The popup's rectangle in screen coordinates {top, left, bottom, right} for the field as it stands.
  std::vector<int> PopupRect() const;

 private:
  std::string ShownValue();
  // The field's hooks from before the list opened, given back when it closes.
  std::function<void()> prevUp_, prevDown_;
  std::function<void(const std::string&)> prevKeyChar_;
  std::string cLastSeek_;  // the text the list was last sought with
};

// Opens the quick list of oList (the popup under its field); false when its table is not open.
bool KV_QUICKLIST(TQuickList& oList);

}  // namespace kv::controls
