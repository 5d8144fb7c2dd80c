// One order read and changed on its pages: an NTX file's B-tree or a CDX tag's compact B+tree, through
// a small cache of decoded pages that is dropped whenever another process changed the file. Nothing
// of the order is held in memory beyond the pages visited.
//
// Stored order: NTX keeps its tree in walk order (descending trees are stored descending, equal keys
// in the order they were placed); CDX stores every tag ascending by (key, record number), and a
// descending tag is walked backwards by the layer above.
//
// A cursor is the path from the root to one entry: (page, child taken) for each level above and
// (page, entry) at its own level. It is good while the file's Version() has not moved.
//
// Where the code lives: the walk both formats share is index_tree.h (TTreeStore); the NTX store
// (ntx_store.h) and the CDX store (cdx_store.h) add their page decoding, encoding and split. The CDX
// directory of tags is an order of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/xbase/index_file.h"
#include "platform/xbase/index_image.h"

namespace kv::xbase {

struct TCursor {
  std::vector<std::pair<uint64_t, int>> path;
  uint64_t version = ~0ULL;
};

// What an order's header says beyond its description: the facts our writer keeps (valid = they were
// written with the counter the header has now).
struct TOrderFacts {
  bool valid = false;
  uint32_t keys = 0;
  uint32_t records = 0;
};

class TOrderStore {
 public:
  virtual ~TOrderStore() = default;

  virtual bool First(TCursor& c) = 0;
  virtual bool Last(TCursor& c) = 0;
  virtual bool Next(TCursor& c) = 0;
  virtual bool Prev(TCursor& c) = 0;
  // The first entry in stored order whose key, compared over the probe's length, is not below the
  // probe (side -1) or is above it (side +1). "Below" follows the stored direction.
  virtual bool LowerBound(std::string_view probe, int side, TCursor& c) = 0;
  // The entry of this key and record.
  virtual bool Locate(std::string_view key, uint32_t recno, TCursor& c) = 0;
  virtual std::string Key(const TCursor& c) = 0;
  // The same bytes without a copy, good until the next call into the store.
  virtual std::string_view KeyView(const TCursor& c) = 0;
  virtual uint32_t Recno(const TCursor& c) = 0;
  // 0-based position of the cursor's entry in stored order.
  virtual int64_t Rank(const TCursor& c) = 0;
  virtual int64_t Count() = 0;
  // Every entry in stored order, for reading an order whole; fn answers false to stop. Answers false
  // when stopped.
  virtual bool Each(const std::function<bool(std::string_view key, uint32_t recno)>& fn) {
    TCursor c;
    for (bool ok = First(c); ok; ok = Next(c))
      if (!fn(Key(c), Recno(c))) return false;
    return true;
  }
  // The same one entry at a time (an order laid out again from this one's entries reads them so).
  virtual std::unique_ptr<TEntrySource> Walk() {
    class TCursorWalk final : public TEntrySource {
     public:
      explicit TCursorWalk(TOrderStore& s) : s_(s) {}
      bool Next(std::string_view& key, uint32_t& recno) override {
        if (!(started_ ? s_.Next(c_) : s_.First(c_))) return false;
        started_ = true;
        key = s_.KeyView(c_);
        recno = s_.Recno(c_);
        return true;
      }

     private:
      TOrderStore& s_;
      TCursor c_;
      bool started_ = false;
    };
    return std::make_unique<TCursorWalk>(*this);
  }

  // Inside a write section of the file: NTX places a key after every equal key, CDX by record number.
  virtual void Insert(std::string_view key, uint32_t recno) = 0;
  virtual bool Erase(std::string_view key, uint32_t recno) = 0;

  // Facts kept in the order's header (read at open, written at the end of every write section).
  virtual TOrderFacts Facts() = 0;
  virtual void SetRecords(uint32_t records) = 0;
  // The records of the table the order accounts for (its facts as another process left them, or what
  // this process set).
  virtual uint32_t Records() = 0;
  // A file just laid out by the bulk writer: its key count and records are known without a walk,
  // and go into the header at the end of the write section.
  virtual void Assume(int64_t keys, uint32_t records) = 0;
  // Called at the end of a write section: the order's own header (CDX tag) takes the facts.
  virtual void Finish() = 0;
  // Drops cached pages (the file was replaced, or another process changed it).
  virtual void Reload() = 0;
};

}  // namespace kv::xbase
