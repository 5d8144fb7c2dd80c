// The database window object: one per open table, kept as the cargo of its window. This holds what the
// rest of the system reads of it (its work area, its grid, whether an index or a filter is in force,
// whether its table opened with valid field names); the window with its grids and record operations
// builds on it.
#pragma once

#include <memory>
#include <string>

#include "source/classes/window.h"

namespace kv::data {

class TDBFOpen {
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

  // Redraws the grids and the window after outside work (a procedure ran, a filter changed).
  virtual void Refresh() {
    if (oBrw) oBrw->Refresh();
    if (oDbfWnd) oDbfWnd->Refresh();
  }
};

}  // namespace kv::data
