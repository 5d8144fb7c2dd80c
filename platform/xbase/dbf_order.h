// The seam between work areas and index orders (NTX files, CDX tags). A work area holds at most one
// order list; when the list's controlling order is set, navigation goes through it, and every change to
// a record reaches every open order through the maintenance hooks, so keys never go stale.
//
// Call sequence of a record change, with the work area positioned on the record (its field values are
// what FieldGet answers):
//   BeforeChange(recno)  the record's old values are readable: remember its old keys
//   ... field writes, DELETE or RECALL go to the record buffer ...
//   BeforeWrite()        the record is about to reach the table file: the index files are locked and
//                        marked as changing, so that a writer killed from here on is detected at open
//   AfterChange(recno)   the new values are readable and written to the table: move the keys, unmark
// An append calls BeforeAppend() and then AfterAppend(recno) with the new (blank) record current; when
// the append did not happen, WriteFailed(clean) ends the section instead (clean: the table is
// unchanged). In shared use the orders may owe the new record's keys (KeysOwed()): the append then
// writes the table alone, and the keys go in with the record's first commit (BeforeWrite ...
// AfterChange), or through PlaceOwed() when the area leaves the record unchanged; a writer killed in
// between leaves orders that account for fewer records than the table, and the next catch-up indexes
// the rest. Records another program appended without the orders are caught up when a walk starts (or
// a seek that finds the orders' counters moved). PACK and ZAP call AfterPack()/AfterZap() once the
// table has been rewritten or emptied, and the list rebuilds its orders. Flush() (commit) writes the
// pages a private user kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace kv::xbase {

class TWorkArea;

class TOrderList {
 public:
  virtual ~TOrderList() = default;

  // The controlling order: 0 = natural (record-number) order, then 1..n in the list's order.
  virtual int Focus() const = 0;

  // Navigation in the controlling order (only called while Focus() != 0). Each answers a record number,
  // or 0 when there is none in that direction. `from` is the current record, whose key the list
  // evaluates from the work area (it may have changed since it was read).
  virtual uint32_t First() = 0;
  virtual uint32_t Last() = 0;
  virtual uint32_t Next(uint32_t from) = 0;
  virtual uint32_t Prev(uint32_t from) = 0;
  // SEEK: the first record whose key matches `key` (a prefix under SET EXACT OFF), or with `soft` the
  // next key above it; `last` finds the last match instead. found tells whether the key matched.
  virtual uint32_t Seek(const Value& key, bool soft, bool last, bool* found) = 0;
  // Whether the current record's key in the controlling order matches `key` as SEEK compares them.
  virtual bool KeyMatches(const Value& key) = 0;
  // Whether the current record, as the area read it after a step or seek landed on it, has the key of
  // the entry it landed on: in shared use another user may have changed it in between, and its key
  // moves (ahead of the walk, where it is met then, or behind it).
  virtual bool AsLanded() { return true; }
  // Position of a record in the controlling order (1-based; 0 when it has no key there), and the count
  // of keys in it.
  virtual int64_t KeyNo(uint32_t recno) = 0;
  virtual int64_t KeyCount() = 0;

  // Maintenance of every open order (see the call sequence above).
  virtual void BeforeChange(uint32_t recno) = 0;
  virtual void BeforeWrite() = 0;
  virtual void WriteFailed(bool clean) = 0;
  virtual void AfterChange(uint32_t recno) = 0;
  virtual void AfterAppend(uint32_t recno) = 0;
  virtual void BeforeAppend() { BeforeWrite(); }
  virtual bool KeysOwed() const { return false; }
  virtual void PlaceOwed() {}
  // The table is about to be replaced whole (a rewrite): every order's file is marked as not matching
  // it, durably, until AfterPack() has laid it out again.
  virtual void BeforeRewrite() {}
  // Called before BeforeRewrite when the new table holds the records `kept` of the old one, in ascending
  // order (the rest removed): an order whose entries stay right under the new record numbers may collect
  // them now, and the next AfterPack lays it out from them instead of reading the table. DropCarried
  // forgets them when the rewrite failed.
  virtual void CarryOver(const std::vector<uint32_t>& /*kept*/) {}
  virtual void DropCarried() {}
  virtual void AfterPack() = 0;
  // After a rewrite whose new table holds the old one's records 1..kept unchanged, then records added
  // (TWorkArea::AppendByRewrite): the orders, marked by BeforeRewrite, take the keys of the added
  // records, or are laid out again as after AfterPack.
  virtual void AfterAppendedByRewrite(uint32_t /*kept*/) { AfterPack(); }
  virtual void AfterZap() = 0;
  virtual void Flush() = 0;
  // The work area is closing: write what is pending.
  virtual void Close() = 0;
};

// The structural CDX (the table's own base name with ".CDX") is opened with its table by the CDX
// family of drivers; natural order stays in control. Called when a table is opened; the order list
// (order_list.cpp) makes it, so that the work area needs none of the order list's own headers.
void OpenStructuralIndex(TWorkArea& wa);

}  // namespace kv::xbase
