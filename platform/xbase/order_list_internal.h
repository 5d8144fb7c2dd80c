// The parts of the order list share what is declared here: the open index files of the process
// (TBagData) and their orders (TOrderData), one work area's views of them (TBag, TOrder), and the list a
// work area holds (TIndexOrderList), whose work is spread over the parts by the state each keeps:
//   order_list.cpp           the list itself: positions, the controlling order, the views matched to the
//                            shared orders, and the ord*() functions
//   order_list_pending.cpp   keys waiting to be placed (private use) and their write-out, entries
//                            carried over a deletion
//   order_list_files.cpp     index files opened and checked against the table, closed, laid out again
//                            and replaced
//   order_list_sync.cpp      write sections beside other writers: keys kept right on a change or an
//                            append, and records others appended caught up
//   order_list_navigate.cpp  walking and seeking the controlling order
#pragma once

#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/order_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/cdx_store.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/index_node.h"
#include "platform/xbase/index_sort.h"
#include "platform/xbase/index_store.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/ntx_store.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::xbase::orderlist {

namespace fs = std::filesystem;
using namespace idxbytes;

std::function<void(const std::string&)>& RebuildNotice();

std::function<void(const std::string&, const std::string&)>& LeftOutNotice();

// Why an order a stopped writer left marked is not read as it stands.
inline constexpr const char* kStoppedWriter = "the index was being changed when its writer stopped";
// Why an NTX order laid out while other users had its table open is not read as it stands.
inline constexpr const char* kMadeBeside = "the index was made while other users had its table open";

// An index of ours that would have to be rebuilt to match its table, found by a user that may not
// write it (the table or the file open read-only).
struct TCannotRebuild {
  std::string path, why;
};

// Keys waiting to be placed in an order: one slot per change, in the order the changes came, a
// record's newer change superseding its older slot. The keys sit in one buffer; the slot of each
// record in an array for the run of records appended in a row, in a hash for the others; the key an
// order held for a record before its first change in a hash of its own (appends have none).
class TPendingKeys {
 public:
  bool Empty() const { return records_ == 0; }
  size_t Size() const { return records_; }
  bool Has(uint32_t r) const { return Slot(r) != kNone; }
  // The record's newest key (nullopt: it fails the FOR condition); only for a record it Has.
  std::optional<std::string> Now(uint32_t r) const {
    uint32_t s = Slot(r);
    if (s == kNone || !(flags_[s] & kKey)) return std::nullopt;
    return std::string(keys_.data() + static_cast<size_t>(s) * kl_, kl_);
  }
  const std::unordered_map<uint32_t, std::string>& WasKeys() const { return was_; }

  void Defer(size_t kl, uint32_t r, bool first, const std::optional<std::string>& was, const std::optional<std::string>& now) {
    if (kl_ != kl) {
      Clear();
      kl_ = kl;
    }
    uint32_t s = Slot(r);
    if (s == kNone) {
      ++records_;
      if (first && was) was_[r] = Sized(*was);
    } else {
      flags_[s] |= kGone;
    }
    uint32_t slot = static_cast<uint32_t>(recnos_.size());
    recnos_.push_back(r);
    flags_.push_back(now ? kKey : 0);
    if (now) keys_ += Sized(*now);
    else keys_.append(kl_, '\0');
    SetSlot(r, slot);
  }
  void Clear() {
    keys_.clear();
    recnos_.clear();
    flags_.clear();
    dense_.clear();
    sparse_.clear();
    was_.clear();
    records_ = 0;
  }
  // The waiting keys in stored order (descending with `down`), equal keys by record number or, with
  // `bySeq`, in the order they were set.
  std::unique_ptr<TFlatRun> Sorted(size_t kl, bool down, bool bySeq) const {
    auto run = std::make_unique<TFlatRun>(static_cast<int>(kl));
    if (kl != kl_) return run;
    run->Reserve(records_);
    for (size_t s = 0; s < recnos_.size(); ++s)
      if (flags_[s] == kKey) run->Add({keys_.data() + s * kl_, kl_}, recnos_[s]);
    run->Sort(down, false, bySeq);
    return run;
  }

 private:
  static constexpr uint32_t kNone = ~0u;
  static constexpr uint8_t kKey = 1, kGone = 2;
  std::string Sized(const std::string& k) const {
    std::string out = k;
    out.resize(kl_, '\0');
    return out;
  }
  uint32_t Slot(uint32_t r) const {
    if (r >= dense0_ && r - dense0_ < dense_.size()) return dense_[r - dense0_];
    if (sparse_.empty()) return kNone;
    auto it = sparse_.find(r);
    return it == sparse_.end() ? kNone : it->second;
  }
  void SetSlot(uint32_t r, uint32_t slot) {
    if (dense_.empty()) dense0_ = r;
    if (r >= dense0_ && r - dense0_ < dense_.size()) {
      dense_[r - dense0_] = slot;
    } else if (r >= dense0_ && r - dense0_ == dense_.size()) {
      dense_.push_back(slot);
      if (!sparse_.empty()) sparse_.erase(r);
    } else {
      sparse_[r] = slot;
    }
  }

  size_t kl_ = 0;
  std::string keys_;
  std::vector<uint32_t> recnos_;
  std::vector<uint8_t> flags_;
  uint32_t dense0_ = 0;
  std::vector<uint32_t> dense_;
  std::unordered_map<uint32_t, uint32_t> sparse_;
  std::unordered_map<uint32_t, std::string> was_;
  size_t records_ = 0;
};

// One order as every work area of the process sees it: its description, key type and its pages.
struct TOrderData {
  TOrderData(IndexFormat f, const TOrderImage& m) : fmt(f), meta(m) { meta.entries.clear(); }
  IndexFormat fmt;
  TOrderImage meta;  // everything but the entries, which live in the file's pages
  char type = 'C';
  std::string bag;
  uint64_t header = 0;  // CDX: the tag header's offset
  TIndexFile* file = nullptr;
  std::unique_ptr<TOrderStore> store;
  // A descending CDX tag is stored ascending and walked backwards.
  bool Reversed() const { return fmt == IndexFormat::Cdx && meta.descend; }

  // Private use, orders without UNIQUE: record changes whose keys are not placed yet. A record's first
  // change remembers the key the order holds for it; later ones only its newest key and when it was
  // set. They are placed, in key order, before anything reads the order and before the file is
  // written, so that a run of appends costs about what building the order afterwards would.
  TPendingKeys pending;

  void Defer(uint32_t recno, bool first, const std::optional<std::string>& was, const std::optional<std::string>& now) {
    pending.Defer(static_cast<size_t>(meta.keySize), recno, first, was, now);
  }
  // Places what was deferred (inside a write section of the file). The record `keep` is being changed
  // in a work area that never evaluated its key before the change: it stays waiting, its key placed
  // counting as its old one.
  uint32_t keep = 0;
  // What stays waiting for the record `keep` once its key is placed: the key now placed is its old one.
  std::optional<std::optional<std::string>> Held() const {
    if (!keep || !pending.Has(keep)) return std::nullopt;
    return pending.Now(keep);
  }
  void Hold(const std::optional<std::optional<std::string>>& held) {
    if (held) pending.Defer(static_cast<size_t>(meta.keySize), keep, true, *held, *held);
  }
  void Place() {
    if (pending.Empty()) return;
    auto held = Held();
    for (const auto& [r, w] : pending.WasKeys()) store->Erase(w, r);
    bool down = fmt == IndexFormat::Ntx && meta.descend;
    // Equal NTX keys in the order they were set.
    std::unique_ptr<TFlatRun> puts = pending.Sorted(static_cast<size_t>(meta.keySize), down, true);
    for (size_t i = 0; i < puts->Size(); ++i) store->Insert(puts->Key(i), puts->Recno(i));
    pending.Clear();
    Hold(held);
  }
};

// An open index file of the process, shared by every work area that has it open.
struct TBagData {
  std::string path;
  IndexFormat fmt = IndexFormat::Ntx;
  bool structural = false, temporary = false;
  std::unique_ptr<TIndexFile> file;
  std::unique_ptr<TOrderStore> directory;  // CDX: tag name -> header offset
  std::vector<std::shared_ptr<TOrderData>> orders;
  uint64_t version = 0;  // goes up when an order is added or replaced
  uint64_t foreignSeen = 0;
  bool writing = false;  // inside a BeforeWrite ... AfterChange section of some list
  // Shared use: a read section held from BeforeWrite to AfterChange on a file the change moves no key
  // of, so that nobody adds a tag to it between the look at its tag list and the record's write.
  bool guarded = false;
  // A tag another user added whose key or condition this process cannot evaluate: a write section of
  // the file leaves its change mark on, so that the next user lays the orders out from the table.
  bool unkept = false;
  // The table's record count and the order set (version) for which every order was last seen to account
  // for all records: in shared use nobody removes records and a rebuild covers at least as many, so while
  // the count stays the orders need no look under the lock to know they are not behind.
  uint32_t caughtUpCount = 0;
  uint64_t caughtUpVersion = ~0ull;
  // Records past what the orders account for that a catch-up of this process has looked at (FillGap),
  // for the order set `gapVersion` in the file `gapFile` (its Replacements()): every one up to gapSeen
  // is in every order, but for those of gapHeld (ascending), whose appenders were still at work. A later
  // catch-up looks at those and at newer records only.
  uint32_t gapSeen = 0;
  std::vector<uint32_t> gapHeld;
  uint64_t gapVersion = ~0ull, gapFile = ~0ull;
  // CDX: the file's tag set as last seen (see index_file.h); NTX: the file's Replacements() when its
  // header was last read into the order.
  uint64_t tagSet = 0;

  // Places every order's deferred keys.
  void PlacePending() {
    bool any = false;
    for (auto& o : orders) any |= !o->pending.Empty();
    if (!any) return;
    bool began = !writing;
    if (began) file->BeginWrite();
    try {
      for (auto& o : orders) o->Place();
    } catch (...) {
      if (began) file->AbandonWrite(false);
      throw;
    }
    if (began) file->EndWrite({});
  }
};

// The open index files of the process by canonical path.
std::map<std::string, std::weak_ptr<TBagData>>& OpenBags();

std::shared_ptr<TBagData> SharedBag(const std::string& canonical);

// The records one walk has met: a bit a record, and the words set listed, so that a new walk clears
// only what the last one set.
class TMetRecords {
 public:
  bool Has(uint32_t r) const {
    const size_t w = r >> 6;
    return w < bits_.size() && (bits_[w] >> (r & 63) & 1);
  }
  void Add(uint32_t r) {
    const size_t w = r >> 6;
    if (w >= bits_.size()) bits_.resize(std::max(w + 1, bits_.size() * 2), 0);
    if (!bits_[w]) touched_.push_back(static_cast<uint32_t>(w));
    bits_[w] |= uint64_t{1} << (r & 63);
  }
  void Remove(uint32_t r) {
    if (Has(r)) bits_[r >> 6] &= ~(uint64_t{1} << (r & 63));
  }
  void Clear() {
    for (uint32_t w : touched_) bits_[w] = 0;
    touched_.clear();
  }

 private:
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> touched_;
};

// One area's view of an order: the shared data, the key and FOR compiled for this area, its scope and
// the place of its last step.
struct TOrder {
  explicit TOrder(std::shared_ptr<TOrderData> data) : d(std::move(data)), fmt(d->fmt), meta(d->meta), type(d->type), bag(d->bag) {}
  std::shared_ptr<TOrderData> d;
  IndexFormat& fmt;
  TOrderImage& meta;
  char& type;
  std::string& bag;
  std::optional<TExpr> key, cond;
  std::optional<std::string> scopeTop, scopeBottom;  // seek keys
  // Between BeforeChange and AfterChange: the record and its key before the change (nullopt = the FOR
  // condition failed).
  std::optional<std::pair<uint32_t, std::optional<std::string>>> before;
  bool beforePending = false;  // `before` was not evaluated: the record's keys were waiting already
  TCursor cur;  // where the last step ended, on record curRec
  uint32_t curRec = 0;
  // The key of the entry the last step ended on: the next step starts from that entry, also after
  // another user changed the order or the record (whose key as this area read it may differ).
  std::string curKey;
  // The walk under way: the direction of its steps (0: the next step begins one) and the records it met.
  // A walk goes on while each step starts from the entry the last one landed on, in the same direction.
  int walkDir = 0;
  TMetRecords met;
  TOrderStore& S() { return *d->store; }
};

struct TBag {
  explicit TBag(std::shared_ptr<TBagData> data) : d(std::move(data)) {}
  std::shared_ptr<TBagData> d;
  uint64_t version = ~0ULL;  // of d when `orders` was last matched to it
  std::vector<std::unique_ptr<TOrder>> orders;
};

std::string Canonical(const std::string& path);

// The first bytes of a file (format detection by content).
std::string ReadHead(const std::string& path, size_t n, const char* op);

// Replaces a file through a temporary name in its folder, so that a failure leaves the old file whole.
void WriteAtomic(const std::string& path, const std::string& bytes);

std::string TagFromPath(const std::string& path);

bool HasExtension(const std::string& path, const char* ext);

std::string DirKey(const std::string& tag);

// Whether two descriptions make the same order (name aside): key, condition, options and key size (the
// decimals of an NTX key are the caller's to compare).
bool SameOrder(const TOrderImage& a, const TOrderImage& b);

// The facts of a freshly laid-out order, valid with the counter its header has.
void PatchNtxFacts(std::string& b, uint32_t keys, uint32_t records);

// A tag's facts in its header at tagAt; the file's first header carries our signature too (a tag header
// alone, tagAt 0, is marked the same way).
void PatchCdxFacts(std::string& b, size_t tagAt, uint32_t keys, uint32_t records);

// Old record numbers to new ones over a deletion that keeps some records in their order: one bit per
// old record and the count kept before each 64 of them. An order's entries come in key order and ask
// for records all over the table, and this stays in the processor's cache where a table-long array
// would not.
class TRenumber {
 public:
  // False when `kept` is not ascending within [1, last].
  bool Build(const std::vector<uint32_t>& kept, uint32_t last) {
    const size_t words = last / 64 + 1;
    bits_.assign(words, 0);
    before_.assign(words, 0);
    for (size_t i = 0; i < kept.size(); ++i) {
      const uint32_t r = kept[i];
      if (r == 0 || r > last || (i > 0 && r <= kept[i - 1])) return false;
      bits_[r >> 6] |= uint64_t{1} << (r & 63);
    }
    uint32_t n = 0;
    for (size_t w = 0; w < words; ++w) {
      before_[w] = n;
      n += static_cast<uint32_t>(std::popcount(bits_[w]));
    }
    last_ = last;
    return true;
  }
  uint32_t Last() const { return last_; }
  // Record r's new number (r within [1, Last()]), 0 when it goes.
  uint32_t operator()(uint32_t r) const {
    const uint64_t w = bits_[r >> 6], bit = uint64_t{1} << (r & 63);
    if (!(w & bit)) return 0;
    return before_[r >> 6] + static_cast<uint32_t>(std::popcount(w & (bit - 1))) + 1;
  }

 private:
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> before_;
  uint32_t last_ = 0;
};

// The keys of every record of the table for one order, record 1 first, each keyLen bytes; `descend`
// as the order's stored order compares them.
struct TRecordKeys {
  size_t keyLen = 0;
  bool descend = false;
  std::vector<char> bytes;
  uint32_t Records() const { return keyLen ? static_cast<uint32_t>(bytes.size() / keyLen) : 0; }
  std::string_view Of(uint32_t recno) const { return {bytes.data() + (recno - 1) * keyLen, keyLen}; }
};

// An order's entries that outlive a deletion could not be carried over after all (an entry names no
// record of the table, or the entries disagree with their count): the order is laid out from the table.
struct TCarryFailed {};

// The entries an order is laid out from when they are not collected from the table: `run` as it is
// (no `renumber`), or carried over a deletion, read from the order's old pages (or from `run`, its
// entries with the keys still waiting merged in) while its new file is written, renumbered, those of
// deleted records left out.
// `keys` (set after a rewrite that kept every record where it was): the key of each record in record
// order, laid out in the sequence of the order's old entries, which must come out in stored order.
struct TCarried {
  std::shared_ptr<const TRenumber> renumber;
  size_t count = 0;  // the entries it lays out
  std::unique_ptr<TEntryRun> run;
  std::shared_ptr<const TRecordKeys> keys;
};

std::vector<TCarried> Given(std::vector<std::unique_ptr<TEntryRun>>& runs);

// The entries of an order carried with `keys` (see TCarried): the old entries' records in their sequence,
// each with its record's key now; TCarryFailed when they stop coming in stored order or do not name every
// record once.
std::unique_ptr<TEntrySource> RekeyedSource(const TCarried& c, TOrderStore& store);

// Whether the first header carries our writer's signature (the system built or kept this file).
bool Ours(const TIndexFile& f, const std::string& h);

bool Marked(const TIndexFile& f, const std::string& h);

// Whether an NTX file of ours carries the "beside" mark (see index_file.h).
bool MadeBeside(const TIndexFile& f, const std::string& h);

class TReadSection {
 public:
  explicit TReadSection(TIndexFile& f) : f_(f) { f_.BeginRead(); }
  ~TReadSection() { f_.EndRead(); }
  TReadSection(const TReadSection&) = delete;
  TReadSection& operator=(const TReadSection&) = delete;

 private:
  TIndexFile& f_;
};

// The list a work area holds. Positions: orders are numbered 1..n in the order their bags were added
// and, inside a CDX bag, in the order of their tag headers.
class TIndexOrderList final : public TOrderList {
 public:
  explicit TIndexOrderList(TWorkArea& wa) : wa_(wa) {}
  ~TIndexOrderList() override;

  // --- TOrderList --------------------------------------------------------------------------------
  int Focus() const override { return focus_; }

  uint32_t First() override;
  uint32_t Last() override;
  uint32_t Edge(bool top);
  uint32_t Next(uint32_t from) override { return Step(from, +1); }
  uint32_t Prev(uint32_t from) override { return Step(from, -1); }

  uint32_t Seek(const Value& key, bool soft, bool last, bool* found) override;
  uint32_t SeekIn(TOrder& o, const std::string& s, bool soft, bool last, bool* found);

  bool KeyMatches(const Value& key) override;
  bool AsLanded() override;

  int64_t KeyNo(uint32_t recno) override;
  int64_t KeyCount() override;

  void BeforeChange(uint32_t recno) override;
  void BeforeWrite() override;
  // Begins the write sections of the bags `which` picks, in lock order, all or none: a lock refused
  // (another user past the patience) gives up the sections this call began, unchanged, before the
  // error goes on, so no file is left locked or half in a change.
  // With `guard`, a shared file left out gets a read section instead (see TBagData::guarded).
  template <class Pred>
  void Begin(Pred which, bool guard = false) {
    std::vector<TBagData*> began, guarded;
    try {
      for (TBagData* b : Sorted()) {
        if (b->writing || b->guarded || b->file->ReadOnly()) continue;
        if (!which(*b)) {
          if (!guard || b->file->Private()) continue;
          b->file->BeginRead();
          b->guarded = true;
          guarded.push_back(b);
          Fresh(*b);
          continue;
        }
        b->file->BeginWrite();
        b->writing = true;
        began.push_back(b);
        Fresh(*b);
      }
    } catch (...) {
      for (TBagData* b : began) {
        b->writing = false;
        b->file->AbandonWrite(true);
      }
      for (TBagData* b : guarded) Unguard(*b);
      throw;
    }
  }
  static void Unguard(TBagData& b) {
    if (!b.guarded) return;
    b.guarded = false;
    b.file->EndRead();
  }
  void WriteFailed(bool clean) override;
  void AfterChange(uint32_t recno) override;
  void PlaceOwed() override;
  void BeforeAppend() override;
  bool KeysOwed() const override { return owed_ != 0; }
  void AfterAppend(uint32_t recno) override;
  void BeforeRewrite() override;
  void CarryOver(const std::vector<uint32_t>& kept) override;
  void DropCarried() override { carried_.clear(); }
  void AfterPack() override;
  void AfterAppendedByRewrite(uint32_t kept) override;
  void AfterZap() override { AfterPack(); }
  void Flush() override;
  void Close() override;

  std::vector<TOrder*> All();
  TOrder* At(int n);
  void SetFocus(int n);
  TBag* FindBag(const std::string& path);

  TBag* Open(const std::string& path, bool structural, bool mayLeaveOut = false);

  TBag* Attach(const std::shared_ptr<TBagData>& data);
  // Whether an NTX file open in shared use carries the "beside" mark now.
  bool OpenedBeside(TBagData& b);
  // The last area of the process closing a marked NTX file lays it out from the table when nobody else
  // has the table open, so that the next user, one that only reads too, finds it whole. A failure leaves
  // the mark for the next open.
  void SettleBeside(TBagData& b);

  bool Create(const TIndexCreate& spec);

  void Rebuild();

  // Closes the bags `which` picks. The last area to close a file writes what it kept (private use)
  // or erases it (temporary); the other areas keep it open.
  template <class Pred>
  void CloseBags(Pred which) {
    std::optional<KvError> first;
    std::shared_ptr<TOrderData> focused;
    if (TOrder* f = At(0)) focused = f->d;
    for (auto it = bags_.begin(); it != bags_.end();) {
      if (!which(*(*it)->d)) {
        ++it;
        continue;
      }
      std::shared_ptr<TBagData> d = (*it)->d;
      it = bags_.erase(it);
      if (d.use_count() > 1) continue;  // still open in another area
      try {
        if (d->temporary) {
          d->orders.clear();
          d->directory.reset();
          d->file.reset();
          std::error_code ec;
          fs::remove(OsName(d->path), ec);
        } else {
          FlushBag(*d);
          SettleBeside(*d);
        }
      } catch (const KvError& e) {
        if (!first) first = e;
      }
      OpenBags().erase(d->path);
    }
    focus_ = 0;
    int n = 0;
    for (TOrder* o : All()) {
      ++n;
      if (o->d == focused) focus_ = n;
    }
    if (first) throw *first;
  }

  TOrder* Current();

  std::string EncodeCurrent(TOrder& o) { return Encode(o, o.key->Eval()); }

  void SetScope(TOrder& o, const Value& top, const Value& bottom);

  std::optional<std::string> StoredKey(TOrder& o);

 private:
  static TIndexFile& File(TOrder& o) { return *o.d->file; }

  bool IsStructuralPath(const std::string& path) const;

  const std::vector<TBagData*>& Sorted();

  void PlaceAll(TBagData& b);

  static std::unique_ptr<TFlatRun> Merged(TOrderData& o);

  TOrder* Trusted();
  // Private use keeps keys waiting.
  static bool Deferred(const TBagData& b, const TOrder& o) { return b.file->Private() && !o.meta.unique; }
  // Whether the orders of a file owe an appended record's keys until its first commit (shared use, a
  // file our writer signed; see BeforeAppend).
  static bool Owes(const TBagData& b) { return !b.file->Private() && !b.file->ReadOnly() && Ours(*b.file, b.file->Header()); }
  // Whether the change of the record in the buffer moves a key of b's orders (see BeforeWrite).
  bool KeysMove(const TBagData& b);
  // Whether a change of the record waits in the buffer (BeforeChange seen, AfterChange not yet).
  bool Changing(uint32_t recno) const;
  void FillBefore(TBagData& b, uint32_t recno);
  void Placed(TOrder& o);

  void FlushBag(TBagData& b);

  // Runs `body` inside the write sections begun (BeforeWrite, BeforeAppend), then ends them; a failure
  // gives them up with their marks left on, so the next open checks the files.
  template <class TBody>
  void Written(TBody body) {
    try {
      body();
    } catch (...) {
      WriteFailed(false);
      throw;
    }
    EndWrites();
  }
  void EndWrites();

  void Fresh(TBagData& b);
  void Fresh(TOrder& o);
  // The sections of a change's write: write sections where keys move, read sections elsewhere, until
  // no read section found a tag list that makes keys move. A failure gives up every section (`clean`:
  // the table was not written yet).
  void Sections(bool clean);
  // Views of orders another user added since the change began get the key the record has on disk.
  void RememberStored();
  // A CDX tag of b's directory read from its header at `at` and bound to this area (KvError when its
  // key or condition cannot be compiled here).
  std::shared_ptr<TOrderData> CdxOrder(TBagData& b, const std::string& name, uint64_t at, const std::string& path);

  std::map<std::string, uint64_t> Directory(TBagData& b);

  // `made`: the file was just laid out by this list from the table (its "beside" mark is its maker's).
  std::shared_ptr<TBagData> OpenData(const std::string& path, const std::string& canonical, bool structural, bool temporary,
                                     bool made = false);

  std::string Mismatch(TBagData& b, const std::string& path, bool made);

  bool RebuildStale(TBagData& b);

  void Relayout(TBagData& b);
  // After a rewrite that kept every record where it was (see order_list_rekey.cpp); `spare` keeps the
  // key arrays one bag gave back for the next.
  bool Rekeyed(TBagData& b, std::vector<std::vector<char>>& spare);

  // `beside` (NTX): the "beside" mark the new file carries; unset, a file that carried it keeps it
  // while another user has the table open (see index_file.h).
  void Replace(TBagData& b, std::vector<std::shared_ptr<TOrderData>> orders, std::vector<TCarried>* carried,
               std::optional<bool> beside = std::nullopt);
  // Shared use: whether another open of the table exists now (a user that may not have this list's
  // NTX files open, whose changes never reach them).
  bool OthersHaveTable() {
    TDbfTable* t = wa_.Table();
    return t && t->OpenElsewhere();
  }
  // Whether another user may have changed records of the table while an NTX order's keys were read
  // from it: one had the table open when the reading began (`Look` then) or has it open now, or one
  // that came and went meanwhile wrote the file.
  struct TOthers {
    bool open = false;
    uint64_t stamp = 0;
  };
  TOthers Look() {
    TDbfTable* t = wa_.Table();
    if (!t || !t->Shared()) return {};
    return {t->OpenElsewhere(), t->WriteStamp()};
  }
  bool ChangedBeside(const TOthers& before) {
    TDbfTable* t = wa_.Table();
    if (!t || !t->Shared()) return false;
    return before.open || t->OpenElsewhere() || t->WriteStamp() != before.stamp;
  }

  // Collects a new order's keys from the table and says how many records it accounts for (null: cancelled).
  using TCollect = std::function<std::unique_ptr<TEntryRun>(uint32_t& records)>;
  bool AddTag(TBagData& b, const std::shared_ptr<TOrderData>& od, const TCollect& collect);

  void CatchUp();
  void Sign(TBagData& b);

  bool FillGap(TBagData& b, uint32_t n);
  std::vector<TOrder*> ViewsOf(const TBagData* b);

  void SyncAll();

  void Bind(TOrder& o, const std::string& file);

  std::string Encode(const TOrder& o, const Value& v) const {
    return o.fmt == IndexFormat::Ntx ? NtxKey(v, o.type, o.meta.keySize, o.meta.keyDec) : CdxKey(v, o.type, o.meta.keySize);
  }

  std::optional<std::string> Evaluate(TOrder& o);

  bool HasKey(TOrder& o, const std::string& key);
  void Put(TOrder& o, const std::string& key, uint32_t recno);

  bool LocateRecord(TOrder& o, uint32_t recno, TCursor& c);

  uint32_t Step(uint32_t from, int dir);
  bool StepTrusted(uint32_t from, int dir, uint32_t& r);
  void ReadOrder(TOrder& o, std::optional<TReadSection>& rs);
  uint32_t Land(TOrder& o, TCursor& c, bool ok);
  uint32_t Known(uint32_t r);

  // The keys of records 1..upTo (unset: every record of the table).
  std::unique_ptr<TEntryRun> Collect(TOrder& o, const std::function<bool(uint32_t)>& progress, int every,
                                     std::optional<uint32_t> upTo = std::nullopt, const std::vector<uint32_t>& leaveOut = {});
  // Shared use: the records up to `last` another user holds locked (ascending), whose keys their own
  // commits place (see FillGap).
  std::vector<uint32_t> HeldElsewhere(uint32_t last);
  std::vector<uint32_t> Unplaced(const std::vector<std::shared_ptr<TOrderData>>& orders, std::vector<uint32_t> held);

  // Keys taken from records of the table (a build, a catch-up) come from the file, never from what this
  // area read ahead before: in shared use another writer may have changed a record since, and a key
  // evaluated from the old copy would stay in the order as a key the record no longer has.
  void FreshRecords() {
    if (wa_.Table() && wa_.Table()->Shared()) wa_.Table()->DropReadAhead();
  }
  void FreshCount();

  bool InScope(TOrder& o, const TCursor& c);
  int64_t ScopeStart(TOrder& o);

  bool Carriable(const TBag& b, uint32_t last);

  TWorkArea& wa_;
  std::map<const TBagData*, std::vector<TCarried>> carried_;  // from CarryOver to AfterPack
  std::vector<std::unique_ptr<TBag>> bags_;
  std::vector<TBagData*> sorted_, sortedFrom_;  // the bags in lock order, for the list `sortedFrom_`
  int focus_ = 0;
  uint32_t owed_ = 0;  // the record appended in shared use whose keys the orders owe (see dbf_order.h)
  TCursor seekCursor_;
  TCursor stepCursor_;
};

}  // namespace kv::xbase::orderlist
