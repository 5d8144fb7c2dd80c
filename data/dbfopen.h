// The database window object: one per open table, kept as the cargo of its window. This holds what the
// rest of the system reads of it (its work area, its grid, whether an index or a filter is in force,
// whether its table opened with valid field names); the window with its grids and record operations
// builds on it (data/dbwindow.h).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"
#include "source/classes/window.h"

namespace kv::controls {
class TCBrowse;
}

namespace kv::data {

class TDb2;
class TDbMsgBar;

class TDBFOpen : public std::enable_shared_from_this<TDBFOpen> {
 public:
  virtual ~TDBFOpen() = default;

  std::string cAlias;              // alias of the table's work area
  kv::classes::PWindow oBrw;       // the data grid
  kv::classes::PWindow oDbfWnd;    // the window
  bool lExclusive = false;         // the table is open exclusively now
  bool lIsIndexed = false;         // an index controls the record order
  std::string cIdxFile;            // the index file the index builder opened
  bool lError = false;             // invalid field names: editing is refused
  bool lFromWizard = false;        // the new-table wizard's scratch table
  std::string cDBFName;            // the table's file name as given

  // The database window's own state (empty on a stand-in object without a window).
  std::shared_ptr<kv::controls::TCBrowse> oRecBrw;   // the record-number grid
  std::shared_ptr<TDbMsgBar> oMsgBar;                 // the message bar with its items
  int nAddedCol = 0;                                  // leading columns that show no field (always 0)
  std::vector<long long> aBlockInfo;                  // records of the selected row block
  std::vector<std::vector<kv::xbase::Value>> aCopyBlock;
  long long nOldRec = 0;
  std::vector<std::pair<std::string, int>> aHeader;   // {heading, width} per column after opening
  std::vector<std::vector<kv::xbase::Value>> aDbStruc;  // {name, type, len, dec} per field
  std::shared_ptr<TDb2> oFriend;
  bool lTempRowEdit = false;
  bool lCross = false, lMeans = false, lCorr = false;
  bool lUnique = false;
  bool lFiltered = false;  // the "Filtered" item is on the message bar
  std::string cDriver;     // the driver the table is open with

  // The data grid as a column browse (nothing on a stand-in object).
  std::shared_ptr<kv::controls::TCBrowse> Brw() const;

  // Redraws the grids and the window after outside work (a procedure ran, a filter changed).
  virtual void Refresh();
};

}  // namespace kv::data
