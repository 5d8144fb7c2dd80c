// Index orders of a work area: NTX files and CDX tags opened into the area's order list, created from a
// key expression (with FOR, UNIQUE, DESCENDING, a progress callback and temporary files), navigated and
// searched through the work area, and kept right on every change of a record.
//
// An open order is its file's pages (index_store.h), read through a small cache and changed in place as
// each record's keys change; every work area of the process that has the file open shares one open
// file. Under shared use every step takes the classic lock bytes and re-reads pages another process
// changed (index_file.h), except a seek on an order whose counters stood still since it was last read,
// which reads them once (through a mapping of the file, without a system call) and takes no lock; a private user (exclusive use, temporary files) keeps changed pages until
// commit or close. At open an index is checked against its table: a file left marked by a writer that
// died, an unconditional order whose key count differs from the records, or keys past the end are
// never used as they are: rebuilt (with the rebuild notice) when our writer made the file, else
// refused with the corruption error. Records another user appended without the index are indexed
// when a walk starts, or a seek that finds the order's counters moved. A temporary file is erased
// when the last list holding it closes, on every path (also when the area is dropped by an
// exception), and when its creation is cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_order.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

class TWorkArea;

// What INDEX ON / ordCreate() is given.
struct TIndexCreate {
  std::string bag;       // the index file
  std::string tag;       // tag name; "" = the bag's base name (upper case, at most 10 characters)
  std::string key;       // key expression text
  std::string forText;   // FOR condition text, "" = every record
  bool unique = false;
  bool descend = false;
  bool temporary = false;  // erased when the order list closes
  // The file format; unset = by the bag's extension (".CDX" -> CDX, anything else NTX).
  std::optional<IndexFormat> format;
  // Called every `every` records (and once at the end) with the count of records read; answering
  // false cancels the build, and nothing of the new order is kept.
  int every = 0;
  std::function<bool(uint32_t)> progress;
};

// The format the driver of an area writes: CDX for the CDX family, NTX otherwise.
IndexFormat IndexFormatOfDriver(const std::string& driver);

// INDEX ON: builds the order over every record of the area (the record pointer is kept), writes its
// file, adds it to the area's list and makes it the controlling order. A CDX bag already open or on
// disk gets the tag added (replacing a tag of the same name). Answers false when the progress callback
// cancelled. Throws KvError for a bad expression, a memo or over-long key, or a file that cannot be
// written.
bool OrdCreate(TWorkArea& wa, const TIndexCreate& spec);

// SET INDEX TO / ordListAdd(): opens an index file (NTX or CDX, told apart by content) into the list;
// when natural order was in control, the file's first order takes control (the record pointer stays).
// Damaged files raise the corruption error (OS code 1012).
void OrdListAdd(TWorkArea& wa, const std::string& path);
// ordListClear(): closes every index file of the area except its structural CDX; natural order.
void OrdListClear(TWorkArea& wa);
// REINDEX: rebuilds every open order from the table and writes the files.
void OrdListRebuild(TWorkArea& wa);
// OpenStructuralIndex (the structural CDX opened with its table) is declared with the work area's seam,
// dbf_order.h.

// ordSetFocus(): by position (0 = natural order) or tag name; answers the previous controlling tag's
// name ("" for natural order). An unknown name or position leaves natural order in control.
std::string OrdSetFocus(TWorkArea& wa, int n);
std::string OrdSetFocus(TWorkArea& wa, const std::string& tag);
int OrdNumber(TWorkArea& wa);  // the controlling order's position, 0 = natural
int OrdCount(TWorkArea& wa);

// Facts of order n (0 = the controlling order); "" / false when there is none.
std::string OrdName(TWorkArea& wa, int n = 0);
std::string OrdKey(TWorkArea& wa, int n = 0);
std::string OrdFor(TWorkArea& wa, int n = 0);
std::string OrdBagName(TWorkArea& wa, int n = 0);
bool OrdIsUnique(TWorkArea& wa, int n = 0);
bool OrdDescend(TWorkArea& wa, int n = 0);
// The key expressions of every open order, in list order.
std::vector<std::string> OrdKeyTexts(TWorkArea& wa);

// ordKeyNo(): the current record's position in the controlling order (0 when it has no key there or
// the area is at EOF); in natural order its record number. ordKeyCount(): the keys of the controlling
// order within its scope (in natural order, LastRec()).
int64_t OrdKeyNo(TWorkArea& wa);
int64_t OrdKeyCount(TWorkArea& wa);
// ordKeyVal(): the current record's stored key in the controlling order as a value (NIL when none).
Value OrdKeyVal(TWorkArea& wa);
// ordScope(): limits the controlling order to keys from `top` to `bottom` (prefix comparison as SEEK);
// NIL clears that end.
void OrdScope(TWorkArea& wa, const Value& top, const Value& bottom);
// Whether the controlling order is limited by a scope.
bool OrdScoped(TWorkArea& wa);

// Called with the file's path before an index found not to match its table is rebuilt at open (the
// system shows its wait message meanwhile); none by default.
void SetIndexRebuildNotice(std::function<void(const std::string& file)> notice);
// Called with the file's path and what is wrong when a table opened read-only leaves out its structural
// index because that index would have to be rebuilt to match the table (which a read-only user may not
// do): the table is read in its natural order; none by default.
void SetIndexLeftOutNotice(std::function<void(const std::string& file, const std::string& why)> notice);

// CMXKEYNO(): the position of the current record of the selected work area in its active order.
int64_t CMXKEYNO();

}  // namespace kv::xbase
