// The order list of a work area: open NTX files and CDX tags, the controlling order, navigation and
// SEEK through it, key maintenance on record changes, and the ord*() functions over it.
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

#include "platform/xbase/append_batch.h"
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

namespace kv::xbase {

namespace fs = std::filesystem;
using namespace idxbytes;

namespace {

std::function<void(const std::string&)>& RebuildNotice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}
std::function<void(const std::string&, const std::string&)>& LeftOutNotice() {
  static std::function<void(const std::string&, const std::string&)> notice;
  return notice;
}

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
  // The table's record count and the order set (version) for which every order was last seen to account
  // for all records: in shared use nobody removes records and a rebuild covers at least as many, so while
  // the count stays the orders need no look under the lock to know they are not behind.
  uint32_t caughtUpCount = 0;
  uint64_t caughtUpVersion = ~0ull;

  ~TBagData() {
    if (!file) return;
    // A batch holding the file is written out while the orders it places into still exist.
    try {
      if (file->Batched()) batch::WriteOut();
    } catch (...) {
      // the file's own close gives the batch up; its mark, if written, has it checked
    }
    file->SetBatchPlacer({});
  }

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
std::map<std::string, std::weak_ptr<TBagData>>& OpenBags() {
  static std::map<std::string, std::weak_ptr<TBagData>> bags;
  return bags;
}

std::shared_ptr<TBagData> SharedBag(const std::string& canonical) {
  auto it = OpenBags().find(canonical);
  if (it == OpenBags().end()) return nullptr;
  auto d = it->second.lock();
  if (!d) OpenBags().erase(it);
  return d;
}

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
  TOrderStore& S() { return *d->store; }
};

struct TBag {
  explicit TBag(std::shared_ptr<TBagData> data) : d(std::move(data)) {}
  std::shared_ptr<TBagData> d;
  uint64_t version = ~0ULL;  // of d when `orders` was last matched to it
  std::vector<std::unique_ptr<TOrder>> orders;
};

std::string Canonical(const std::string& path) {
  std::error_code ec;
  // The current folder as the system's text, so that a name relative to it stays in one encoding.
  fs::path p = fs::path(path).is_absolute() ? fs::path(path) : fs::path(sys::SystemName(fs::current_path(ec).string())) / path;
  return (ec ? fs::path(path) : p).lexically_normal().string();
}

// The first bytes of a file (format detection by content).
std::string ReadHead(const std::string& path, size_t n, const char* op) {
  int fd = ::open(OsName(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowOs(EG_OPEN, op, path, errno);
  std::string out(n, '\0');
  ssize_t got = ::pread(fd, out.data(), n, 0);
  ::close(fd);
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

// Replaces a file through a temporary name in its folder, so that a failure leaves the old file whole.
void WriteAtomic(const std::string& path, const std::string& bytes) {
  std::string tmp = ScratchPathBeside(path, ".idx");  // a scratch name the start-up sweep knows
  int fd = ::open(OsName(tmp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) ThrowOs(EG_CREATE, "INDEX", path, errno);
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(OsName(tmp).c_str());
      ThrowOs(EG_WRITE, "INDEX", path, err);
    }
    done += static_cast<size_t>(w);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(OsName(tmp).c_str());
    ThrowOs(EG_WRITE, "INDEX", path, err);
  }
  TScratchGuard guard(tmp);
  guard.Commit(path);
}

std::string TagFromPath(const std::string& path) {
  std::string base = fs::path(path).stem().string();
  return UPPER(base.substr(0, cdx::kDirKeyLen));
}

bool HasExtension(const std::string& path, const char* ext) {
  return UPPER(fs::path(path).extension().string()) == ext;
}

std::string DirKey(const std::string& tag) {
  std::string name = tag.substr(0, cdx::kDirKeyLen);
  name.resize(cdx::kDirKeyLen, ' ');
  return name;
}

// The facts of a freshly laid-out order, valid with the counter its header has.
void PatchNtxFacts(std::string& b, uint32_t keys, uint32_t records) {
  b.replace(kvhdr::kNtxOffSig, 4, kvhdr::kSig);
  Put32(b, kvhdr::kNtxOffFacts, U16(b, 2));
  Put32(b, kvhdr::kNtxOffFacts + 4, keys);
  Put32(b, kvhdr::kNtxOffFacts + 8, records);
}
// A tag's facts in its header at tagAt; the file's first header carries our signature too (a tag header
// alone, tagAt 0, is marked the same way).
void PatchCdxFacts(std::string& b, size_t tagAt, uint32_t keys, uint32_t records) {
  b.replace(kvhdr::kCdxOffSig, 4, kvhdr::kSig);
  b.replace(tagAt + kvhdr::kCdxTagOffSig, 4, kvhdr::kSig);
  Put32(b, tagAt + kvhdr::kCdxTagOffFacts, U32(b, tagAt + cdx::kOffCounter));
  Put32(b, tagAt + kvhdr::kCdxTagOffFacts + 4, keys);
  Put32(b, tagAt + kvhdr::kCdxTagOffFacts + 8, records);
}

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

// An order's entries that outlive a deletion could not be carried over after all (an entry names no
// record of the table, or the entries disagree with their count): the order is laid out from the table.
struct TCarryFailed {};

// The entries an order is laid out from when they are not collected from the table: `run` as it is
// (no `renumber`), or carried over a deletion, read from the order's old pages (or from `run`, its
// entries with the keys still waiting merged in) while its new file is written, renumbered, those of
// deleted records left out.
struct TCarried {
  std::shared_ptr<const TRenumber> renumber;
  size_t count = 0;  // the entries it lays out
  std::unique_ptr<TEntryRun> run;
};

std::vector<TCarried> Given(std::vector<std::unique_ptr<TEntryRun>>& runs) {
  std::vector<TCarried> out(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    out[i].count = runs[i]->Size();
    out[i].run = std::move(runs[i]);
  }
  return out;
}

class TCarriedSource final : public TEntrySource {
 public:
  TCarriedSource(const TCarried& c, TOrderStore& store)
      : c_(c), in_(c.run ? std::unique_ptr<TEntrySource>(std::make_unique<TRunSource>(*c.run)) : store.Walk()) {}
  bool Next(std::string_view& key, uint32_t& recno) override {
    const TRenumber& renumber = *c_.renumber;
    while (in_->Next(key, recno)) {
      if (recno == 0 || recno > renumber.Last()) throw TCarryFailed{};
      if (const uint32_t now = renumber(recno)) {
        if (++given_ > c_.count) throw TCarryFailed{};
        recno = now;
        return true;
      }
    }
    if (given_ != c_.count) throw TCarryFailed{};
    return false;
  }
  size_t SizeHint() const override { return c_.count; }

 private:
  const TCarried& c_;
  std::unique_ptr<TEntrySource> in_;
  size_t given_ = 0;
};

// Whether the first header carries our writer's signature (the system built or kept this file).
bool Ours(const TIndexFile& f, const std::string& h) {
  return f.Format() == IndexFormat::Ntx ? h.compare(kvhdr::kNtxOffSig, 4, kvhdr::kSig) == 0
                                        : h.compare(kvhdr::kCdxOffSig, 4, kvhdr::kSig) == 0;
}
bool Marked(const TIndexFile& f, const std::string& h) {
  return f.Format() == IndexFormat::Ntx ? h[kvhdr::kNtxOffMark] != 0 : h[kvhdr::kCdxOffMark] != 0;
}

class TReadSection {
 public:
  explicit TReadSection(TIndexFile& f) : f_(f) { f_.BeginRead(); }
  ~TReadSection() { f_.EndRead(); }
  TReadSection(const TReadSection&) = delete;
  TReadSection& operator=(const TReadSection&) = delete;

 private:
  TIndexFile& f_;
};

// Stored-order steps of an order, turned into its walk order.
bool WFirst(TOrder& o, TCursor& c) { return o.d->Reversed() ? o.S().Last(c) : o.S().First(c); }
bool WLast(TOrder& o, TCursor& c) { return o.d->Reversed() ? o.S().First(c) : o.S().Last(c); }
bool WNext(TOrder& o, TCursor& c) { return o.d->Reversed() ? o.S().Prev(c) : o.S().Next(c); }
bool WPrev(TOrder& o, TCursor& c) { return o.d->Reversed() ? o.S().Next(c) : o.S().Prev(c); }
// The first entry in walk order not before the probe (side -1) or after every entry it prefixes (+1).
bool WLowerBound(TOrder& o, const std::string& probe, int side, TCursor& c) {
  if (!o.d->Reversed()) return o.S().LowerBound(probe, side, c);
  // Walking backwards: the last stored entry at or below the probe (side -1), or below it (+1).
  if (o.S().LowerBound(probe, -side, c)) return o.S().Prev(c);
  return o.S().Last(c);
}
int64_t WRank(TOrder& o, const TCursor& c) {
  int64_t r = o.S().Rank(c);
  return o.d->Reversed() ? o.S().Count() - 1 - r : r;
}

// -1, 0, 1: where a stored key lies against a seek key (compared over the seek key's length) in the
// order's walk direction.
int WalkCmp(const TOrder& o, std::string_view key, std::string_view prefix) {
  int c = std::memcmp(key.data(), prefix.data(), std::min(key.size(), prefix.size()));
  if (!c && key.size() < prefix.size()) c = -1;
  c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  return o.meta.descend ? -c : c;
}

// The list a work area holds. Positions: orders are numbered 1..n in the order their bags were added
// and, inside a CDX bag, in the order of their tag headers.
class TIndexOrderList final : public TOrderList {
 public:
  explicit TIndexOrderList(TWorkArea& wa) : wa_(wa) {}
  ~TIndexOrderList() override {
    try {
      WriteFailed(false);
      CloseBags([](const TBagData&) { return true; });
    } catch (...) {
      // a destructor cannot report; Close() called by the work area does
    }
  }

  // --- TOrderList --------------------------------------------------------------------------------
  int Focus() const override { return focus_; }

  uint32_t First() override {
    batch::Touch();
    CatchUp();
    TOrder& o = *Current();
    Placed(o);
    TReadSection rs(File(o));
    Fresh(o);
    TCursor c;
    bool ok = o.scopeTop ? WLowerBound(o, *o.scopeTop, -1, c) : WFirst(o, c);
    return Land(o, c, ok);
  }
  uint32_t Last() override {
    batch::Touch();
    CatchUp();
    TOrder& o = *Current();
    Placed(o);
    TReadSection rs(File(o));
    Fresh(o);
    TCursor c;
    bool ok = o.scopeBottom ? (WLowerBound(o, *o.scopeBottom, +1, c) ? WPrev(o, c) : WLast(o, c)) : WLast(o, c);
    return Land(o, c, ok);
  }
  uint32_t Next(uint32_t from) override { return Step(from, +1); }
  uint32_t Prev(uint32_t from) override { return Step(from, -1); }

  uint32_t Seek(const Value& key, bool soft, bool last, bool* found) override {
    batch::Touch();
    *found = false;
    // Shared use, with nothing of ours waiting and the order's file unchanged since we last saw it (one
    // read of its counters): the pages in memory are current and the seek takes no lock. A seek that
    // must read a page, and finds the counters moved when it takes the lock, runs again below.
    if (TOrder* t = Trusted()) {
      TOrder& o = *t;
      if (KeyTypeOf(key) != o.type) return 0;
      const std::string s = SeekKey(key, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
      TIndexFile& f = File(o);
      if (f.Private()) return SeekIn(o, s, soft, last, found);  // nobody else changes the file
      if (f.BeginTrusted()) {
        try {
          uint32_t r = SeekIn(o, s, soft, last, found);
          f.EndRead();
          return r;
        } catch (const TIndexMoved&) {
          f.EndRead();
          *found = false;
        } catch (...) {
          f.EndRead();
          throw;
        }
      }
    }
    CatchUp();
    TOrder& o = *Current();
    if (KeyTypeOf(key) != o.type) return 0;
    Placed(o);
    std::string s = SeekKey(key, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
    TReadSection rs(File(o));
    Fresh(o);
    return SeekIn(o, s, soft, last, found);
  }
  // The search of a seek, inside a read section of the order's file.
  uint32_t SeekIn(TOrder& o, const std::string& s, bool soft, bool last, bool* found) {
    auto match = [&](TCursor& c) { return WalkCmp(o, o.S().KeyView(c), s) == 0; };
    TCursor& c = seekCursor_;  // kept, so that a seek does not allocate its path
    bool ok = WLowerBound(o, s, -1, c);
    if (last) {
      TCursor l;
      bool lok = WLowerBound(o, s, +1, l) ? WPrev(o, l) : WLast(o, l);
      if (lok && match(l)) {
        c = l;
        ok = true;
      }
    }
    if (!ok || !InScope(o, c)) return 0;
    // The two paths trade places: the order's old one is the next seek's scratch, and neither allocates.
    std::swap(o.cur, c);
    o.curRec = o.S().Recno(o.cur);
    o.curKey = o.S().Key(o.cur);
    Known(o.curRec);
    if (match(o.cur)) {
      *found = true;
      return o.curRec;
    }
    return soft ? o.curRec : 0;
  }

  bool KeyMatches(const Value& key) override {
    batch::Touch();
    TOrder& o = *Current();
    if (KeyTypeOf(key) != o.type) return false;
    std::string s = SeekKey(key, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
    return EncodeCurrent(o).compare(0, s.size(), s) == 0;
  }

  int64_t KeyNo(uint32_t recno) override {
    batch::Touch();
    TOrder& o = *Current();
    Placed(o);
    TReadSection rs(File(o));
    Fresh(o);
    TCursor c;
    if (!LocateRecord(o, recno, c) || !InScope(o, c)) return 0;
    return WRank(o, c) - ScopeStart(o) + 1;
  }
  int64_t KeyCount() override {
    batch::Touch();
    CatchUp();
    TOrder& o = *Current();
    Placed(o);
    TReadSection rs(File(o));
    Fresh(o);
    int64_t end = o.S().Count();
    if (o.scopeBottom) {
      TCursor c;
      if (WLowerBound(o, *o.scopeBottom, +1, c)) end = WRank(o, c);
    }
    return std::max<int64_t>(0, end - ScopeStart(o));
  }

  // The record's key and FOR result before the change: when both come out the same, the order is
  // left alone (a UNIQUE order keeps a record out that was out before, as the classic drivers do).
  void BeforeChange(uint32_t recno) override {
    batch::Touch();
    SyncAll();
    // A record whose keys wait in a batch of appends is changed again: the batch is written out first,
    // so that the keys the change starts from are in the pages (the batch's write-out may come from
    // the helper thread before the change ends).
    for (auto& b : bags_)
      if (b->d->file->Batched())
        for (auto& o : b->d->orders)
          if (o->pending.Has(recno)) {
            batch::WriteOut();
            break;
          }
    for (auto& b : bags_)
      for (auto& o : b->orders) {
        // A record whose keys wait to be placed keeps the key it had in the order: nothing to remember.
        o->beforePending = Deferred(*b->d, *o) && o->d->pending.Has(recno);
        o->before = {recno, o->beforePending ? std::nullopt : Evaluate(*o)};
      }
  }
  void BeforeWrite() override {
    batch::Touch();
    SyncAll();
    Begin([](const TBagData&) { return true; });
  }
  // Begins the write sections of the bags `which` picks, in lock order, all or none: a lock refused
  // (another user past the patience) gives up the sections this call began, unchanged, before the
  // error goes on, so no file is left locked or half in a change.
  template <class Pred>
  void Begin(Pred which) {
    std::vector<TBagData*> began;
    try {
      for (TBagData* b : Sorted()) {
        if (b->writing || b->file->ReadOnly() || !which(*b)) continue;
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
      throw;
    }
  }
  void WriteFailed(bool clean) override {
    for (auto& b : bags_)
      if (b->d->writing) {
        b->d->writing = false;
        b->d->file->AbandonWrite(clean);
      }
  }
  void AfterChange(uint32_t recno) override {
    batch::Touch();
    BeforeWrite();
    const bool owed = owed_ == recno;
    if (owed) owed_ = 0;
    Written([&] {
      for (auto& b : bags_) {
        if (RebuildStale(*b->d)) {
          for (auto& o : b->orders) o->before.reset();
          continue;
        }
        for (auto& o : b->orders) {
          std::optional<std::string> now = Evaluate(*o);
          bool known = o->before && o->before->first == recno;
          std::optional<std::string> was = known ? o->before->second : std::nullopt;
          bool pendingBefore = known && o->beforePending;
          o->before.reset();
          if (owed && Owes(*b->d)) {
            // The record appended in shared use: its blank key is in the order only if someone caught
            // the record up meanwhile.
            if (o->S().Records() < recno) was.reset();
            else if (known && was == now) continue;
            if (Deferred(*b->d, *o)) {
              o->d->Defer(recno, true, was, now);
              if (o->S().Records() + 1 == recno) o->S().SetRecords(recno);
              continue;
            }
            if (was) o->S().Erase(*was, recno);
            if (now) Put(*o, *now, recno);
            if (o->S().Records() + 1 == recno) o->S().SetRecords(recno);
            continue;
          }
          if (known && !pendingBefore && was == now) continue;
          if (Deferred(*b->d, *o)) {
            o->d->Defer(recno, known, was, now);
            continue;
          }
          if (was) o->S().Erase(*was, recno);
          if (now) Put(*o, *now, recno);
        }
      }
    });
  }
  // The owed keys of the record appended last, as the table holds the record now (the key evaluated
  // before a change that is still in the buffer), each placed unless someone caught the record up.
  void PlaceOwed() override {
    batch::Touch();
    const uint32_t r = owed_;
    owed_ = 0;  // also when this fails: the record is then caught up like another user's
    if (!r || !wa_.Used() || wa_.Eof() || wa_.RecNo() != r) return;
    BeforeWrite();
    Written([&] {
      for (auto& b : bags_) {
        if (!b->d->writing || !Owes(*b->d) || RebuildStale(*b->d)) continue;
        for (auto& o : b->orders) {
          if (o->S().Records() >= r) continue;
          bool held = o->before && o->before->first == r && !o->beforePending;
          std::optional<std::string> k = held ? o->before->second : Evaluate(*o);
          if (k) Put(*o, *k, r);
          if (o->S().Records() + 1 == r) o->S().SetRecords(r);
        }
      }
    });
  }
  // A private user's files, and a shared file our writer has not signed yet (whose readers could not
  // tell a record owed from a stale order), take the new record's keys at once; the others owe them.
  void BeforeAppend() override {
    batch::Touch();
    SyncAll();
    Begin([](const TBagData& b) { return !Owes(b); });
  }
  bool KeysOwed() const override { return owed_ != 0; }
  void AfterAppend(uint32_t recno) override {
    batch::Touch();
    for (auto& b : bags_)
      if (!b->d->writing && Owes(*b->d)) owed_ = recno;
    Written([&] {
      for (auto& b : bags_) {
        if (!b->d->writing) continue;
        if (RebuildStale(*b->d)) continue;
        // Records before this one that an order lacks (their writer stopped, or wrote without our
        // orders) get their keys now, so that the order accounts for every record again.
        if (!b->d->file->Private() && FillGap(ViewsOf(b->d.get()), recno - 1)) wa_.GoTo(recno);
        for (auto& o : b->orders) {
          std::optional<std::string> now = Evaluate(*o);
          if (Deferred(*b->d, *o)) o->d->Defer(recno, true, std::nullopt, now);
          else if (now) Put(*o, *now, recno);
          // Records another user appended without our orders are indexed by the next catch-up.
          if (o->S().Records() + 1 == recno) o->S().SetRecords(recno);
        }
      }
    });
  }
  void BeforeRewrite() override {
    batch::Touch();
    SyncAll();
    for (auto& b : bags_) {
      if (b->d->file->ReadOnly()) continue;
      b->d->file->MarkOnDisk();
      SyncFile(b->d->path);
    }
  }
  // A deletion keeps the other records in their order, so an order's entries for them stay in stored
  // order under their new numbers: read from its pages (with its waiting keys merged in), they are laid
  // out without evaluating or sorting a key. Orders whose entries would not stay right are left to the
  // relayout from the table: UNIQUE ones (a removed holder's key passes to another record), keys or
  // conditions that read record numbers or other tables, and orders that do not account for every record.
  void CarryOver(const std::vector<uint32_t>& kept) override {
    batch::Touch();
    carried_.clear();
    if (owed_) return;
    SyncAll();
    const uint32_t last = static_cast<uint32_t>(wa_.LastRec());
    auto renumber = std::make_shared<TRenumber>();
    if (!renumber->Build(kept, last)) return;
    size_t bytes = 0;
    for (auto& b : bags_) {
      TBagData& d = *b->d;
      if (d.file->ReadOnly() || carried_.count(&d) || !Carriable(*b, last)) continue;
      std::vector<TCarried> orders;
      bool sound = true;
      {
        TReadSection rs(*d.file);
        for (auto& o : d.orders) {
          TCarried c;
          c.renumber = renumber;
          if (!o->pending.Empty()) {  // held whole with its waiting keys merged in
            bytes += TKeySorter::BytesPerKey(o->meta.keySize) * (static_cast<size_t>(o->store->Count()) + o->pending.Size());
            if (bytes > Settings().indexBuildMemory) return;
            c.run = Merged(*o);
          }
          if (!c.run && o->meta.forExpr.empty() && o->store->Count() == static_cast<int64_t>(last)) {
            c.count = kept.size();  // one entry a record
          } else {
            // Counted from the entries; one that names no record of the table leaves the order to the
            // relayout from the table.
            std::unique_ptr<TEntrySource> in = c.run ? std::make_unique<TRunSource>(*c.run) : o->store->Walk();
            std::string_view key;
            uint32_t r = 0;
            while (sound && in->Next(key, r)) {
              sound = r > 0 && r <= last;
              if (sound && (*renumber)(r)) ++c.count;
            }
          }
          if (!sound) break;
          orders.push_back(std::move(c));
        }
      }
      if (sound) carried_[&d] = std::move(orders);
    }
  }
  void DropCarried() override { carried_.clear(); }
  void AfterPack() override {
    batch::Touch();
    owed_ = 0;
    auto carried = std::move(carried_);
    carried_.clear();
    SyncAll();
    for (auto& b : bags_) {
      auto it = carried.find(b->d.get());
      if (it == carried.end() || it->second.size() != b->d->orders.size()) {
        Relayout(*b->d);
        continue;
      }
      for (auto& o : b->d->orders) o->pending.Clear();  // merged into the carried entries
      try {
        Replace(*b->d, b->d->orders, &it->second);
      } catch (const TCarryFailed&) {
        Relayout(*b->d);
      }
    }
  }
  void AfterZap() override { AfterPack(); }
  void Flush() override {
    batch::Touch();
    for (auto& b : bags_) FlushBag(*b->d);
  }
  void Close() override {
    batch::Touch();
    focus_ = 0;
    CloseBags([](const TBagData&) { return true; });
  }

  // --- the list itself ---------------------------------------------------------------------------
  std::vector<TOrder*> All() {
    SyncAll();
    std::vector<TOrder*> v;
    for (auto& b : bags_)
      for (auto& o : b->orders) v.push_back(o.get());
    return v;
  }
  TOrder* At(int n) {
    SyncAll();
    if (n == 0) n = focus_;
    if (n < 1) return nullptr;
    for (auto& b : bags_) {
      if (n <= static_cast<int>(b->orders.size())) return b->orders[static_cast<size_t>(n - 1)].get();
      n -= static_cast<int>(b->orders.size());
    }
    return nullptr;
  }
  void SetFocus(int n) {
    int count = static_cast<int>(All().size());
    focus_ = (n >= 1 && n <= count) ? n : 0;
  }
  TBag* FindBag(const std::string& path) {
    std::string c = Canonical(path);
    for (auto& b : bags_)
      if (b->d->path == c) return b.get();
    return nullptr;
  }

  // Opens an index file into the list (nothing when it is already open here); a file another area of
  // the process has open is shared, not read again.
  // mayLeaveOut: an index that a read-only user cannot rebuild is left out (TCannotRebuild reaches the
  // caller); otherwise it is the corruption error.
  TBag* Open(const std::string& path, bool structural, bool mayLeaveOut = false) {
    if (TBag* b = FindBag(path)) return b;
    std::string canonical = Canonical(path);
    if (auto shared = SharedBag(canonical)) return Attach(shared);
    std::shared_ptr<TBagData> data;
    try {
      data = OpenData(path, canonical, structural, false);
    } catch (const TCannotRebuild& e) {
      if (mayLeaveOut) throw;
      ThrowIndexCorrupt(e.path, 0, e.why);
    }
    OpenBags()[canonical] = data;
    bags_.push_back(std::make_unique<TBag>(data));
    SyncAll();
    return bags_.back().get();
  }

  TBag* Attach(const std::shared_ptr<TBagData>& data) {
    bags_.push_back(std::make_unique<TBag>(data));
    SyncAll();
    return bags_.back().get();
  }

  bool Create(const TIndexCreate& spec) {
    IndexFormat fmt = spec.format ? *spec.format : (HasExtension(spec.bag, ".CDX") ? IndexFormat::Cdx : IndexFormat::Ntx);
    wa_.Commit();
    CatchUp();
    TOrderImage meta;
    meta.tagName = UPPER((spec.tag.empty() ? TagFromPath(spec.bag) : spec.tag).substr(0, cdx::kDirKeyLen));
    meta.keyExpr = spec.key;
    meta.forExpr = spec.forText;
    meta.unique = spec.unique;
    meta.descend = spec.descend;
    if (meta.keyExpr.empty() || meta.keyExpr.size() >= static_cast<size_t>(ntx::kExprMax) ||
        meta.forExpr.size() >= static_cast<size_t>(ntx::kExprMax))
      ThrowIndexError(EG_ARG, "Invalid index expression length", spec.bag, "INDEX");
    auto o = std::make_unique<TOrder>(std::make_shared<TOrderData>(fmt, meta));
    Bind(*o, spec.bag);
    // The key size comes from the key's value on the current record (blank on the phantom record).
    Value v = o->key->Eval();
    o->meta.keySize = KeySizeOf(v, fmt);
    o->meta.keyDec = o->type == 'N' ? v.Dec() : 0;
    int maxKey = fmt == IndexFormat::Cdx ? cdx::kMaxKeyLen : ntx::kMaxKeySize;
    if (o->type != KeyTypeOf(v)) o->meta.keySize = o->type == 'N' ? (fmt == IndexFormat::Cdx ? 8 : 10) : o->meta.keySize;
    if (o->meta.keySize < 1 || o->meta.keySize > maxKey)
      ThrowIndexError(EG_DATAWIDTH, "Invalid key length " + std::to_string(o->meta.keySize), spec.bag, "INDEX");
    std::unique_ptr<TEntryRun> run = Collect(*o, spec.progress, spec.every);
    if (!run) return false;
    uint32_t records = static_cast<uint32_t>(wa_.LastRec());
    uint32_t keys = static_cast<uint32_t>(run->Size());

    std::string path = Canonical(spec.bag);
    std::shared_ptr<TBagData> data = SharedBag(path);
    if (!data && fmt == IndexFormat::Cdx && fs::exists(OsName(path)) && LooksLikeCdx(ReadHead(path, cdx::kHeaderSize, "INDEX")))
      data = Open(path, IsStructuralPath(path))->d;
    if (data && data->fmt != fmt) ThrowIndexError(EG_CREATE, "Index file is open in the other format", spec.bag, "INDEX");
    o->bag = path;
    std::shared_ptr<TOrderData> added = o->d;
    if (data && data->fmt == IndexFormat::Cdx && fmt == IndexFormat::Cdx) {
      AddTag(*data, added, *run, keys, records);
    } else if (data) {
      // An open file laid out again in place, as an NTX order or a CDX holding only this tag.
      std::vector<std::shared_ptr<TOrderData>> one{added};
      std::vector<std::unique_ptr<TEntryRun>> runs;
      runs.push_back(std::move(run));
      data->fmt = fmt;
      std::vector<TCarried> given = Given(runs);
      Replace(*data, one, &given);
    } else {
      if (fmt == IndexFormat::Ntx) {
        // The pages go to the file as they are laid out, the header last.
        WriteReplacing(path, ".idx", "INDEX", [&](const TSpanWriter& put) {
          TRunSource src(*run);
          uint64_t size = 0;
          std::string header = WriteNtxTo(added->meta, src, run->Size(), put, size);
          PatchNtxFacts(header, keys, records);
          put(header.data(), header.size(), 0);
        });
      } else {
        std::vector<uint32_t> headers;
        std::string bytes = WriteCdxFile(IsStructuralPath(path), {added->meta}, {CdxPadByte(added->type)},
                                         [&](size_t) -> std::unique_ptr<TEntryRun> { return std::move(run); }, &headers);
        PatchCdxFacts(bytes, headers[0], keys, records);
        WriteAtomic(path, bytes);
      }
      try {
        data = OpenData(path, path, fmt == IndexFormat::Cdx && IsStructuralPath(path), spec.temporary);
      } catch (const TCannotRebuild& e) {
        ThrowIndexCorrupt(e.path, 0, e.why);
      }
      OpenBags()[path] = data;
    }
    data->temporary = data->temporary || spec.temporary;
    FlushBag(*data);  // a new order is on disk whole, whoever uses it
    ++data->version;
    if (!FindBag(path)) bags_.push_back(std::make_unique<TBag>(data));
    SyncAll();
    focus_ = 0;
    int n = 0;
    for (TOrder* x : All()) {
      ++n;
      if (x->meta.tagName == added->meta.tagName && x->bag == path) focus_ = n;
    }
    return true;
  }

  void Rebuild() {
    wa_.Commit();
    SyncAll();
    for (auto& b : bags_) Relayout(*b->d);
  }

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

  TOrder* Current() {
    TOrder* o = At(0);
    if (!o) ThrowIndexError(EG_NOORDER, "No controlling order", wa_.FileName(), "ORDER");
    return o;
  }

  std::string EncodeCurrent(TOrder& o) { return Encode(o, o.key->Eval()); }

  void SetScope(TOrder& o, const Value& top, const Value& bottom) {
    auto seekKey = [&](const Value& v) -> std::optional<std::string> {
      if (v.IsNil() || KeyTypeOf(v) != o.type) return std::nullopt;
      return SeekKey(v, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
    };
    o.scopeTop = seekKey(top);
    o.scopeBottom = seekKey(bottom);
  }

  // The current record's stored key in an order (ordKeyVal), nullopt when it has none there.
  std::optional<std::string> StoredKey(TOrder& o) {
    Placed(o);
    TReadSection rs(File(o));
    Fresh(o);
    TCursor c;
    if (!LocateRecord(o, static_cast<uint32_t>(wa_.RecNo()), c)) return std::nullopt;
    return o.S().Key(c);
  }

 private:
  static TIndexFile& File(TOrder& o) { return *o.d->file; }

  // A CDX bag named after the table, beside it, is its structural index.
  bool IsStructuralPath(const std::string& path) const {
    fs::path t(Canonical(wa_.FileName())), p(Canonical(path));
    return HasExtension(path, ".CDX") && t.parent_path() == p.parent_path() &&
           UPPER(t.stem().string()) == UPPER(p.stem().string());
  }

  // The bags in the order their locks are taken (by path, so that two processes never wait on each
  // other's second file).
  const std::vector<TBagData*>& Sorted() {
    bool same = sortedFrom_.size() == bags_.size();
    for (size_t i = 0; same && i < bags_.size(); ++i) same = sortedFrom_[i] == bags_[i]->d.get();
    if (same) return sorted_;
    sortedFrom_.clear();
    for (auto& b : bags_) sortedFrom_.push_back(b->d.get());
    sorted_.clear();
    for (TBagData* b : sortedFrom_)
      if (std::find(sorted_.begin(), sorted_.end(), b) == sorted_.end()) sorted_.push_back(b);
    std::sort(sorted_.begin(), sorted_.end(), [](const TBagData* a, const TBagData* b) { return a->path < b->path; });
    return sorted_;
  }

  // Places the deferred keys of a bag: one by one in key order, or, when they are many against the
  // order, by merging them with the order's walk and laying the file out again (as a build would).
  void PlaceAll(TBagData& b) {
    for (auto& o : b.orders) o->keep = 0;
    for (auto& bag : bags_)
      if (bag->d.get() == &b)
        for (auto& v : bag->orders)
          if (v->before && v->beforePending) v->d->keep = v->before->first;
    bool many = false, any = false;
    for (auto& o : b.orders) {
      size_t n = o->pending.Size();
      any |= n > 0;
      many |= n > 256 && static_cast<int64_t>(n) * 8 > o->store->Count();
    }
    if (!any) return;
    if (!many) {
      b.PlacePending();
      return;
    }
    std::vector<std::unique_ptr<TEntryRun>> runs;
    {
      TReadSection rs(*b.file);
      for (auto& o : b.orders) runs.push_back(Merged(*o));
    }
    std::vector<std::optional<std::optional<std::string>>> kept;
    for (auto& o : b.orders) {
      kept.push_back(o->Held());
      o->pending.Clear();
    }
    std::vector<TCarried> given = Given(runs);
    Replace(b, b.orders, &given);
    for (size_t i = 0; i < b.orders.size(); ++i) b.orders[i]->Hold(kept[i]);
  }

  // An order's entries in stored order with its deferred changes merged in.
  static std::unique_ptr<TFlatRun> Merged(TOrderData& o) {
    bool ntx = o.fmt == IndexFormat::Ntx, down = ntx && o.meta.descend;
    const size_t kl = static_cast<size_t>(o.meta.keySize);
    std::unique_ptr<TFlatRun> puts = o.pending.Sorted(kl, down, ntx);
    if (o.store->Count() == 0) return puts;
    auto run = std::make_unique<TFlatRun>(o.meta.keySize);
    run->Reserve(static_cast<size_t>(o.store->Count()) + puts->Size());
    // -1 / 0 / 1: where put i lies against a stored entry in stored order.
    auto cmp = [&](size_t i, std::string_view k) {
      int c = KeyCmp(puts->Key(i).data(), k.data(), kl);
      return down ? -c : c;
    };
    const auto& was = o.pending.WasKeys();
    size_t next = 0;
    TCursor c;
    for (bool ok = o.store->First(c); ok; ok = o.store->Next(c)) {
      std::string k = o.store->Key(c);
      uint32_t r = o.store->Recno(c);
      // New entries go before an existing one only when they sort strictly before it (NTX: after
      // every equal key already there).
      while (next < puts->Size()) {
        int d = cmp(next, k);
        if (!(d < 0 || (!ntx && d == 0 && puts->Recno(next) < r))) break;
        run->Add(puts->Key(next), puts->Recno(next));
        ++next;
      }
      if (!was.empty()) {
        auto w = was.find(r);
        if (w != was.end() && w->second == k) continue;  // its old key
      }
      run->Add(k, r);
    }
    for (; next < puts->Size(); ++next) run->Add(puts->Key(next), puts->Recno(next));
    return run;
  }

  // Whether a seek may go straight to the controlling order's pages: nothing of this list waiting to be
  // placed, and the order caught up with every record this area knows. A private file is then current;
  // a shared one still needs its counters looked at (TIndexFile::BeginTrusted). The count is not read
  // again: a record another user appended is caught up once the order's counters move, or when a walk
  // starts. Answers the controlling order when it may, else null.
  TOrder* Trusted() {
    if (owed_) return nullptr;
    TOrder* o = At(0);
    if (!o || !wa_.Table()) return nullptr;
    const TIndexFile& f = File(*o);
    if (f.Writing() || !o->d->pending.Empty()) return nullptr;
    for (auto& b : bags_)
      if (b->d->file.get() == o->d->file)
        return b->d->caughtUpVersion == b->d->version && b->d->caughtUpCount == wa_.Table()->RecCount() &&
                       b->d->foreignSeen == f.Foreign()
                   ? o
                   : nullptr;
    return nullptr;
  }
  // Private use and a file in a batch of appends (append_batch.h) keep keys waiting.
  static bool Deferred(const TBagData& b, const TOrder& o) { return (b.file->Private() || b.file->Batched()) && !o.meta.unique; }
  // Whether the orders of a file owe an appended record's keys until its first write (shared use).
  // They never do: a record appended in shared use takes its keys in the same write section as the
  // append, so no user ever catches up a record whose writer is still about to change it (which left
  // blank keys behind when the writer's own update then failed or was cut short).
  static bool Owes(const TBagData&) { return false; }
  // Before an order is read: its deferred keys, and the keys this list owes, are placed.
  void Placed(TOrder& o) {
    PlaceOwed();
    if (o.d->pending.Empty()) return;
    for (auto& b : bags_)
      if (b->d->file.get() == o.d->file) PlaceAll(*b->d);
  }

  // A private user's pages and the orders' headers go to disk (commit, close).
  void FlushBag(TBagData& b) {
    PlaceAll(b);
    b.file->Flush([&b] {
      for (auto& o : b.orders) o->store->Finish();
      if (b.directory) b.directory->Finish();
    });
  }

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
  void EndWrites() {
    std::optional<KvError> first;
    for (TBagData* b : Sorted()) {
      if (!b->writing) continue;
      b->writing = false;
      try {
        b->file->EndWrite([b] {
          for (auto& o : b->orders) o->store->Finish();
        });
      } catch (const KvError& e) {
        if (!first) first = e;
      }
    }
    if (first) throw *first;
  }

  // After another process changed a CDX bag, its tags may sit elsewhere: they are found again by name.
  void Fresh(TBagData& b) {
    if (b.foreignSeen == b.file->Foreign()) return;
    b.foreignSeen = b.file->Foreign();
    if (b.fmt != IndexFormat::Cdx) return;
    std::map<std::string, uint64_t> tags = Directory(b);
    std::vector<uint64_t> counters;
    for (auto& o : b.orders) {
      auto it = tags.find(DirKey(o->meta.tagName));
      if (it == tags.end() || it->second == o->header) continue;
      o->header = it->second;
      o->store = OpenCdxStore(*b.file, o->header, CdxPadByte(o->type));
    }
    for (auto& [name, at] : tags) counters.push_back(at + cdx::kOffCounter);
    b.file->SetTagCounters(counters);
  }
  void Fresh(TOrder& o) {
    for (auto& b : bags_)
      if (b->d.get() && b->d->file.get() == o.d->file) Fresh(*b->d);
  }

  std::map<std::string, uint64_t> Directory(TBagData& b) {
    std::map<std::string, uint64_t> tags;
    TCursor c;
    int guard = 0;
    for (bool ok = b.directory->First(c); ok; ok = b.directory->Next(c)) {
      if (++guard > 4096) ThrowIndexCorrupt(b.path, 0, "tag directory too long");
      tags[b.directory->Key(c)] = b.directory->Recno(c);
    }
    return tags;
  }

  // Reads an index file's orders (NTX: one; CDX: every tag of the directory) and checks them against
  // the table. An order that cannot match it is rebuilt when our writer made the file, or refused.
  std::shared_ptr<TBagData> OpenData(const std::string& path, const std::string& canonical, bool structural, bool temporary) {
    std::string head = ReadHead(path, cdx::kHeaderSize, "ORDLISTADD");
    auto data = std::make_shared<TBagData>();
    data->path = canonical;
    data->structural = structural;
    data->temporary = temporary;
    if (LooksLikeCdx(head)) data->fmt = IndexFormat::Cdx;
    else if (LooksLikeNtx(ReadHead(path, ntx::kPageSize, "ORDLISTADD"))) data->fmt = IndexFormat::Ntx;
    else ThrowIndexCorrupt(path, 0, "neither an NTX nor a CDX index");
    data->file = std::make_unique<TIndexFile>(path, data->fmt, temporary || !wa_.Shared(), wa_.ReadOnly());
    // In a batch of appends the keys wait as a private user's do, and go in when the batch is written out.
    data->file->SetBatchPlacer([b = data.get()] {
      for (auto& o : b->orders) o->keep = 0;
      b->PlacePending();
      for (auto& o : b->orders) o->store->Finish();
    });
    TIndexFile& f = *data->file;
    {
      TReadSection rs(f);
      if (data->fmt == IndexFormat::Ntx) {
        auto od = std::make_shared<TOrderData>(IndexFormat::Ntx, ReadNtxHeader(f.Header(), path));
        od->file = &f;
        od->store = OpenNtxStore(f);
        data->orders.push_back(od);
      } else {
        if (static_cast<uint8_t>(f.Header()[cdx::kOffSignature]) != cdx::kSigLarge &&
            f.Header().compare(cdx::kOffRchb, 4, "RCHB") == 0 &&
            (U16(f.Header(), cdx::kOffHeaderLen) != cdx::kHeaderSize || U16(f.Header(), cdx::kOffPageLen) != cdx::kPageSize))
          ThrowIndexCorrupt(path, cdx::kOffPageLen, "unsupported page length");
        data->directory = OpenCdxStore(f, 0, ' ');
        std::vector<std::pair<uint64_t, std::string>> tags;
        for (auto& [name, at] : Directory(*data)) tags.push_back({at, name});
        std::sort(tags.begin(), tags.end());
        std::vector<uint64_t> counters;
        for (auto& [at, name] : tags) {
          if (at < static_cast<uint64_t>(cdx::kHeaderSize) || at % cdx::kPageSize != 0 || at + cdx::kHeaderSize > f.End())
            ThrowIndexCorrupt(path, 0, "tag header pointer out of range");
          TOrderImage t = ReadCdxTagHeader(f.Read(at, cdx::kHeaderSize), at, path);
          std::string n = name;
          while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
          t.tagName = n;
          auto od = std::make_shared<TOrderData>(IndexFormat::Cdx, t);
          od->file = &f;
          od->header = at;
          data->orders.push_back(od);
          counters.push_back(at + cdx::kOffCounter);
        }
        f.SetTagCounters(counters);
      }
      data->foreignSeen = f.Foreign();
    }
    for (auto& od : data->orders) {
      od->bag = canonical;
      TOrder view(od);
      Bind(view, path);
      if (od->fmt == IndexFormat::Cdx) {
        if ((od->type == 'N' || od->type == 'D') && od->meta.keySize != 8)
          ThrowIndexCorrupt(path, 0, "key length does not fit the key type of tag " + od->meta.tagName);
        od->store = OpenCdxStore(f, od->header, CdxPadByte(od->type));
      }
    }
    std::string why = Mismatch(*data, path);
    if (!why.empty()) {
      if (!Ours(f, f.Header())) ThrowIndexCorrupt(path, 0, why);
      if (f.ReadOnly()) throw TCannotRebuild{path, why};
      if (RebuildNotice()) RebuildNotice()(path);
      Relayout(*data);
    }
    return data;
  }

  // "" when every order of the bag can stand for the table; else what is wrong. Damage found on the
  // way raises the corruption error.
  std::string Mismatch(TBagData& b, const std::string& path) {
    TIndexFile& f = *b.file;
    uint32_t last = static_cast<uint32_t>(wa_.LastRec());
    TReadSection rs(f);
    if (Marked(f, f.Header())) return "the index was being changed when its writer stopped";
    bool walk = false;
    for (auto& o : b.orders) {
      TOrderFacts facts = o->store->Facts();
      if (!facts.valid) {
        walk = true;
        continue;
      }
      if (facts.records > last) return "keys of records beyond the end of the table";
      if (o->meta.forExpr.empty() && !o->meta.unique && facts.keys != facts.records) return "key count differs from the table's records";
    }
    if (!walk) return {};
    // Facts we did not write: the file is read whole, its structure checked and its keys counted.
    std::string bytes = f.Read(0, f.End());
    std::vector<std::vector<TIndexEntry>> entries;
    if (b.fmt == IndexFormat::Ntx) {
      entries.push_back(ReadNtx(bytes, path).entries);
    } else {
      std::map<std::string, uint8_t> pads;
      for (auto& o : b.orders) pads[o->meta.tagName] = CdxPadByte(o->type);
      TCdxImage img = ReadCdx(bytes, path, [&](const TOrderImage& t) {
        auto it = pads.find(t.tagName);
        return it == pads.end() ? uint8_t{' '} : it->second;
      });
      for (auto& o : b.orders) {
        auto it = std::find_if(img.tags.begin(), img.tags.end(), [&](const TOrderImage& t) { return t.tagName == o->meta.tagName; });
        entries.push_back(it == img.tags.end() ? std::vector<TIndexEntry>{} : std::move(it->entries));
      }
    }
    for (size_t i = 0; i < b.orders.size(); ++i) {
      TOrderData& o = *b.orders[i];
      if (o.store->Facts().valid) continue;
      for (const TIndexEntry& e : entries[i])
        if (e.recno == 0 || e.recno > last) {
          if (!Ours(f, f.Header())) ThrowIndexCorrupt(path, 0, "record number " + std::to_string(e.recno) + " beyond the table");
          return "keys of records beyond the end of the table";
        }
      if (o.meta.forExpr.empty() && !o.meta.unique && entries[i].size() != last) return "key count differs from the table's records";
      o.store->Assume(static_cast<int64_t>(entries[i].size()), last);
    }
    return {};
  }

  // A write section that found a change mark nobody will clear (a writer stopped between its record
  // and its keys) cannot trust the orders of that file: they are laid out again from the table, which
  // by now holds this section's own record. True when the bag was rebuilt.
  bool RebuildStale(TBagData& b) {
    if (!b.writing || !b.file->FoundStaleMark()) return false;
    if (RebuildNotice()) RebuildNotice()(b.path);
    Relayout(b);
    return true;
  }

  // Lays a whole bag out again from the table, in place (REINDEX, PACK, ZAP, a stale file).
  void Relayout(TBagData& b) {
    for (auto& o : b.orders) o->pending.Clear();  // the table is read whole again
    Replace(b, b.orders, nullptr);
  }

  // Replaces the bag's content by `orders`, laid out straight into the new file: from the entries
  // carried over a deletion when given, else from keys collected from the table, one order at a time.
  void Replace(TBagData& b, std::vector<std::shared_ptr<TOrderData>> orders, std::vector<TCarried>* carried) {
    // In shared use the records to lay out are those in the file now (others append only inside a
    // write section of the index files, so the count stands while this one holds the file).
    if (!carried) FreshCount();
    uint32_t records = static_cast<uint32_t>(wa_.LastRec());
    std::vector<uint32_t> counts(orders.size());
    std::unique_ptr<TEntryRun> run;  // the order's keys from the table
    std::unique_ptr<TEntrySource> source;
    auto sourceOf = [&](size_t i) -> TEntrySource& {
      source.reset();
      run.reset();
      if (carried && !(*carried)[i].renumber) {
        source = std::make_unique<TRunSource>(*(*carried)[i].run);
        counts[i] = static_cast<uint32_t>((*carried)[i].count);
      } else if (carried) {
        source = std::make_unique<TCarriedSource>((*carried)[i], *orders[i]->store);
        counts[i] = static_cast<uint32_t>((*carried)[i].count);
      } else {
        TOrder view(orders[i]);
        view.key.emplace(wa_.Compile(view.meta.keyExpr, std::nullopt));
        if (!view.meta.forExpr.empty()) view.cond.emplace(wa_.Compile(view.meta.forExpr, false));
        run = Collect(view, {}, 0);
        source = std::make_unique<TRunSource>(*run);
        counts[i] = static_cast<uint32_t>(run->Size());
      }
      return *source;
    };
    std::vector<uint32_t> headers;
    // A single order's keys are collected from the table before the file is touched.
    if (!carried && b.fmt == IndexFormat::Ntx) sourceOf(0);
    TIndexFile& f = *b.file;
    bool began = !b.writing;
    if (began) f.BeginWrite();
    try {
      f.ReplaceWith([&](const TIndexFile::TPut& put) {
        uint64_t size = 0;
        std::string header;
        if (b.fmt == IndexFormat::Ntx) {
          TEntrySource& src = source ? *source : sourceOf(0);
          header = WriteNtxTo(orders[0]->meta, src, counts[0], put, size);
        } else {
          std::vector<TOrderImage> metas;
          std::vector<uint8_t> pads;
          for (auto& o : orders) {
            metas.push_back(o->meta);
            pads.push_back(CdxPadByte(o->type));
          }
          header = WriteCdxFileTo(b.structural, metas, pads, sourceOf, [&](size_t i, std::string& h, uint32_t keys) {
            PatchCdxFacts(h, 0, keys, records);
          }, put, size, &headers);
          header.replace(kvhdr::kCdxOffSig, 4, kvhdr::kSig);
        }
        source.reset();
        run.reset();
        return std::make_pair(std::move(header), size);
      });
      b.orders = orders;
      b.foreignSeen = f.Foreign();
      std::vector<uint64_t> counters;
      if (b.fmt == IndexFormat::Ntx) {
        b.orders[0]->file = &f;
        b.orders[0]->store = OpenNtxStore(f);
        b.orders[0]->store->Assume(counts[0], records);
      } else {
        b.directory = OpenCdxStore(f, 0, ' ');
        for (size_t i = 0; i < orders.size(); ++i) {
          orders[i]->file = &f;
          orders[i]->header = headers[i];
          orders[i]->store = OpenCdxStore(f, headers[i], CdxPadByte(orders[i]->type));
          counters.push_back(headers[i] + cdx::kOffCounter);
        }
      }
      f.SetTagCounters(counters);
      ++b.version;
      if (began)
        f.EndWrite([&b] {
          for (auto& o : b.orders) o->store->Finish();
        });
    } catch (...) {
      if (began) f.AbandonWrite(false);
      throw;
    }
  }

  // Adds (or replaces) a tag of an open CDX bag in place: its header and pages at the end of the file,
  // its name in the directory.
  void AddTag(TBagData& b, const std::shared_ptr<TOrderData>& od, TEntryRun& run, uint32_t keys, uint32_t records) {
    TIndexFile& f = *b.file;
    f.BeginWrite();
    try {
      Fresh(b);
      uint64_t base = (f.End() + cdx::kPageSize - 1) / cdx::kPageSize * cdx::kPageSize;
      std::string bytes = WriteCdxTag(base, od->meta, run, CdxPadByte(od->type));
      PatchCdxFacts(bytes, 0, keys, records);
      b.file->Write(base, bytes);
      std::string name = DirKey(od->meta.tagName);
      TCursor c;
      if (b.directory->LowerBound(name, -1, c) && b.directory->Key(c) == name) b.directory->Erase(name, b.directory->Recno(c));
      b.directory->Insert(name, static_cast<uint32_t>(base));
      od->file = &f;
      od->header = base;
      od->store = OpenCdxStore(f, base, CdxPadByte(od->type));
      auto same = std::find_if(b.orders.begin(), b.orders.end(),
                               [&](const std::shared_ptr<TOrderData>& x) { return x->meta.tagName == od->meta.tagName; });
      if (same != b.orders.end()) *same = od;
      else b.orders.push_back(od);
      std::vector<uint64_t> counters;
      for (auto& o : b.orders) counters.push_back(o->header + cdx::kOffCounter);
      f.SetTagCounters(counters);
      f.EndWrite([&b] {
        for (auto& o : b.orders) o->store->Finish();
        b.directory->Finish();
      });
      b.foreignSeen = f.Foreign();
    } catch (...) {
      f.AbandonWrite(false);
      throw;
    }
  }

  // Indexes the records another user appended without our orders since they last saw the table; the
  // record pointer is kept.
  void CatchUp() {
    SyncAll();
    if (bags_.empty() || !wa_.Used()) return;
    PlaceOwed();
    uint32_t n = static_cast<uint32_t>(wa_.LastRec());
    for (TBagData* b : Sorted()) {
      PlaceAll(*b);
      if (b->caughtUpCount == n && b->caughtUpVersion == b->version) continue;
      bool behind = false;
      {
        TReadSection rs(*b->file);
        Fresh(*b);
        for (auto& o : b->orders) behind |= o->store->Records() < n;
      }
      if (!behind) {
        b->caughtUpCount = n;
        b->caughtUpVersion = b->version;
        continue;
      }
      if (b->file->ReadOnly()) continue;
      std::vector<TOrder*> views = ViewsOf(b);
      int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
      b->file->BeginWrite();
      try {
        Fresh(*b);
        FreshCount();
        n = std::max(n, static_cast<uint32_t>(wa_.LastRec()));
        if (b->file->FoundStaleMark()) {
          // Whoever appended stopped before its keys (and perhaps inside a change of the tree): the orders
          // are laid out again from the table, never caught up on a tree that cannot be trusted.
          b->writing = true;
          RebuildStale(*b);
          b->writing = false;
        } else {
          FillGap(views, n);
        }
        b->file->EndWrite([b] {
          for (auto& o : b->orders) o->store->Finish();
        });
        b->caughtUpCount = n;
        b->caughtUpVersion = b->version;
      } catch (...) {
        b->writing = false;
        b->file->AbandonWrite(false);
        wa_.GoTo(saved);
        throw;
      }
      wa_.GoTo(saved);
    }
  }

  // Inside a write section of the views' file: the records up to `n` that an order does not account for
  // yet (appended by a program without our orders, or by a writer that stopped) get their keys, read
  // from the file. An order never goes back to accounting for fewer records than it does (another
  // writer may have appended, with its keys, since `n` was read).
  bool FillGap(const std::vector<TOrder*>& views, uint32_t n) {
    uint32_t from = n;
    for (TOrder* o : views) from = std::min(from, o->S().Records());
    if (from >= n) return false;
    FreshRecords();
    for (uint32_t r = from + 1; r <= n; ++r) {
      wa_.GoTo(r);
      for (TOrder* o : views) {
        if (o->S().Records() >= r) continue;
        std::optional<std::string> k = Evaluate(*o);
        TCursor c;
        if (k && !o->S().Locate(*k, r, c)) Put(*o, *k, r);
      }
    }
    for (TOrder* o : views)
      if (o->S().Records() < n) o->S().SetRecords(n);
    return true;
  }
  std::vector<TOrder*> ViewsOf(const TBagData* b) {
    std::vector<TOrder*> views;
    for (auto& bag : bags_)
      if (bag->d.get() == b)
        for (auto& o : bag->orders) views.push_back(o.get());
    return views;
  }

  // Matches each bag's views to its shared data: an order another area added or replaced gets a view
  // compiled for this area; the controlling order stays in control.
  void SyncAll() {
    bool stale = false;
    for (auto& b : bags_) stale |= b->version != b->d->version;
    if (!stale) return;
    std::shared_ptr<TOrderData> focused;
    {
      int n = 0;
      for (auto& b : bags_)
        for (auto& o : b->orders)
          if (++n == focus_) focused = o->d;
    }
    for (auto& b : bags_) {
      if (b->version == b->d->version) continue;
      std::vector<std::unique_ptr<TOrder>> views;
      for (const auto& od : b->d->orders) {
        auto old = std::find_if(b->orders.begin(), b->orders.end(), [&](const std::unique_ptr<TOrder>& o) { return o && o->d == od; });
        if (old != b->orders.end()) {
          views.push_back(std::move(*old));
        } else {
          auto o = std::make_unique<TOrder>(od);
          o->key.emplace(wa_.Compile(od->meta.keyExpr, std::nullopt));
          if (!od->meta.forExpr.empty()) o->cond.emplace(wa_.Compile(od->meta.forExpr, false));
          views.push_back(std::move(o));
        }
      }
      b->orders = std::move(views);
      b->version = b->d->version;
    }
    focus_ = 0;
    int n = 0;
    for (auto& b : bags_)
      for (auto& o : b->orders) {
        ++n;
        if (o->d == focused) focus_ = n;
      }
  }

  // Compiles the key and FOR texts against the area and settles the key type.
  void Bind(TOrder& o, const std::string& file) {
    o.key.emplace(wa_.Compile(o.meta.keyExpr, std::nullopt));
    char t = o.key->Type();
    if (t == 'U') t = KeyTypeOf(o.key->Eval());
    if (t != 'C' && t != 'N' && t != 'D' && t != 'L')
      ThrowIndexError(EG_DATATYPE, "Invalid key type (a key must be character, numeric, date or logical)", file, "INDEX");
    o.type = t;
    if (!o.meta.forExpr.empty()) {
      o.cond.emplace(wa_.Compile(o.meta.forExpr, false));
      if (o.cond->Type() != 'L' && o.cond->Type() != 'U')
        ThrowIndexError(EG_DATATYPE, "FOR condition is not logical", file, "INDEX");
    }
  }

  std::string Encode(const TOrder& o, const Value& v) const {
    return o.fmt == IndexFormat::Ntx ? NtxKey(v, o.type, o.meta.keySize, o.meta.keyDec) : CdxKey(v, o.type, o.meta.keySize);
  }

  // The current record's key in an order, nullopt when it fails the FOR condition.
  std::optional<std::string> Evaluate(TOrder& o) {
    if (o.cond && !o.cond->EvalBool()) return std::nullopt;
    return EncodeCurrent(o);
  }

  bool HasKey(TOrder& o, const std::string& key) {
    TCursor c;
    return o.S().LowerBound(key, -1, c) && o.S().Key(c) == key;
  }
  // Places a record's key (a UNIQUE order keeps the record out when another holds the key).
  void Put(TOrder& o, const std::string& key, uint32_t recno) {
    if (o.meta.unique && HasKey(o, key)) return;
    o.S().Insert(key, recno);
  }

  // The entry of a record, found by its key as the area reads it now.
  bool LocateRecord(TOrder& o, uint32_t recno, TCursor& c) {
    if (wa_.Eof() || wa_.RecNo() != recno) return false;
    std::optional<std::string> k = Evaluate(o);
    return k && o.S().Locate(*k, recno, c);
  }

  // A step from the current record: from where the last step ended when nothing changed since, else
  // from the record's entry, or (a record the order does not hold) from where its key would go.
  uint32_t Step(uint32_t from, int dir) {
    batch::Touch();
    TOrder& o = *Current();
    Placed(o);
    TReadSection rs(File(o));
    Fresh(o);
    TCursor c;
    bool ok;
    const bool landed = o.curRec == from && from != 0;
    if (landed && o.cur.version == File(o).Version() && !o.cur.path.empty()) {
      c = o.cur;
      ok = dir > 0 ? WNext(o, c) : WPrev(o, c);
    } else if (landed ? o.S().Locate(o.curKey, from, c) : LocateRecord(o, from, c)) {
      ok = dir > 0 ? WNext(o, c) : WPrev(o, c);
    } else {
      // The entry is gone (its record took another key): the walk goes on from where that key stood.
      const std::string k = landed ? o.curKey : EncodeCurrent(o);
      if (dir > 0) ok = WLowerBound(o, k, +1, c);
      else ok = WLowerBound(o, k, -1, c) ? WPrev(o, c) : WLast(o, c);
    }
    return Land(o, c, ok);
  }
  uint32_t Land(TOrder& o, TCursor& c, bool ok) {
    if (!ok || !InScope(o, c)) {
      o.curRec = 0;
      return 0;
    }
    c.version = File(o).Version();
    o.cur = c;
    o.curRec = o.S().Recno(c);
    o.curKey = o.S().Key(c);
    return Known(o.curRec);
  }
  // A record another user appended is in the index only once it is in the table: the count is read
  // again when the index is ahead of what this area knew.
  uint32_t Known(uint32_t r) {
    if (wa_.Table() && r > wa_.Table()->RecCount()) wa_.Table()->RefreshCount(false);  // inside a read section
    return r;
  }

  // Collects the keys of every record and sorts them in stored order (in runs on scratch files beside
  // the table beyond the build's memory budget); the record pointer is kept. Null when the progress
  // callback cancelled.
  std::unique_ptr<TEntryRun> Collect(TOrder& o, const std::function<bool(uint32_t)>& progress, int every) {
    int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
    uint32_t last = static_cast<uint32_t>(wa_.LastRec());
    bool ok = true;
    FreshRecords();
    TKeySorter sorter(o.meta.keySize, o.fmt == IndexFormat::Ntx && o.meta.descend, o.meta.unique,
                      Settings().indexBuildMemory, wa_.FileName());
    sorter.Reserve(last);
    try {
      for (uint32_t r = 1; r <= last; ++r) {
        wa_.GoTo(r);
        if (!o.cond || o.cond->EvalBool()) sorter.Add(EncodeCurrent(o), r);
        if (progress && every > 0 && r % static_cast<uint32_t>(every) == 0 && !progress(r)) {
          ok = false;
          break;
        }
      }
      if (ok && progress && !progress(last)) ok = false;
    } catch (...) {
      wa_.GoTo(saved);
      throw;
    }
    wa_.GoTo(saved);
    if (!ok) return nullptr;
    return sorter.Finish();
  }

  // Keys taken from records of the table (a build, a catch-up) come from the file, never from what this
  // area read ahead before: in shared use another writer may have changed a record since, and a key
  // evaluated from the old copy would stay in the order as a key the record no longer has.
  void FreshRecords() {
    if (wa_.Table() && wa_.Table()->Shared()) wa_.Table()->DropReadAhead();
  }
  void FreshCount() {
    if (!wa_.Table() || !wa_.Table()->Shared()) return;
    wa_.Table()->RefreshCount(false);
    FreshRecords();
  }

  bool InScope(TOrder& o, const TCursor& c) {
    if (o.scopeTop || o.scopeBottom) {
      std::string k = o.S().Key(c);
      if (o.scopeTop && WalkCmp(o, k, *o.scopeTop) < 0) return false;
      if (o.scopeBottom && WalkCmp(o, k, *o.scopeBottom) > 0) return false;
    }
    return true;
  }
  int64_t ScopeStart(TOrder& o) {
    if (!o.scopeTop) return 0;
    TCursor c;
    return WLowerBound(o, *o.scopeTop, -1, c) ? WRank(o, c) : o.S().Count();
  }

  // Whether a bag's orders may carry their entries over a deletion (see CarryOver).
  bool Carriable(const TBag& b, uint32_t last) {
    for (const auto& v : b.orders)
      if (v->before) return false;  // a record is between its change and its keys
    for (const auto& o : b.d->orders) {
      if (o->meta.unique || o->store->Records() != last) return false;
      for (const std::string* e : {&o->meta.keyExpr, &o->meta.forExpr}) {
        const std::string t = UPPER(*e);
        if (t.find("REC") != std::string::npos || t.find("->") != std::string::npos) return false;
      }
    }
    return true;
  }

  TWorkArea& wa_;
  std::map<const TBagData*, std::vector<TCarried>> carried_;  // from CarryOver to AfterPack
  std::vector<std::unique_ptr<TBag>> bags_;
  std::vector<TBagData*> sorted_, sortedFrom_;  // the bags in lock order, for the list `sortedFrom_`
  int focus_ = 0;
  uint32_t owed_ = 0;  // the record appended in shared use whose keys the orders owe (see dbf_order.h)
  TCursor seekCursor_;
};

TIndexOrderList* ListOf(TWorkArea& wa, bool create) {
  batch::Touch();  // the orders' waiting keys and pages are the batch's until it is written out
  if (auto* l = dynamic_cast<TIndexOrderList*>(wa.Orders())) return l;
  if (!create) return nullptr;
  if (!wa.Used()) ThrowIndexError(EG_NOTABLE, "No table in use", {}, "ORDER");
  wa.SetOrderList(std::make_unique<TIndexOrderList>(wa));
  return static_cast<TIndexOrderList*>(wa.Orders());
}

TOrder* OrderAt(TWorkArea& wa, int n) {
  TIndexOrderList* l = ListOf(wa, false);
  return l ? l->At(n) : nullptr;
}

// The structural CDX of a table: its base name with a ".cdx" extension in any case.
std::string StructuralPath(const std::string& table) {
  fs::path p(table);
  std::string want = UPPER(p.stem().string() + ".CDX");
  std::error_code ec;
  fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  for (const auto& e : fs::directory_iterator(OsName(dir.string()), ec)) {
    const std::string name = sys::SystemName(e.path().filename().string());
    if (UPPER(name) == want) return (dir / name).string();
  }
  return {};
}

}  // namespace

IndexFormat IndexFormatOfDriver(const std::string& driver) {
  return IsCdxFamily(driver) ? IndexFormat::Cdx : IndexFormat::Ntx;
}

bool OrdCreate(TWorkArea& wa, const TIndexCreate& spec) { return ListOf(wa, true)->Create(spec); }

void OrdListAdd(TWorkArea& wa, const std::string& path) {
  TIndexOrderList* l = ListOf(wa, true);
  int before = static_cast<int>(l->All().size());
  l->Open(path, false);
  // With natural order in control, the first order of the file added takes control.
  if (l->Focus() == 0 && static_cast<int>(l->All().size()) > before) l->SetFocus(before + 1);
}

void OrdListClear(TWorkArea& wa) {
  if (TIndexOrderList* l = ListOf(wa, false)) {
    l->SetFocus(0);
    l->CloseBags([](const TBagData& b) { return !b.structural; });
    l->SetFocus(0);
  }
}

void SetIndexRebuildNotice(std::function<void(const std::string& file)> notice) { RebuildNotice() = std::move(notice); }
void SetIndexLeftOutNotice(std::function<void(const std::string& file, const std::string& why)> notice) {
  LeftOutNotice() = std::move(notice);
}

void OrdListRebuild(TWorkArea& wa) {
  if (TIndexOrderList* l = ListOf(wa, false)) l->Rebuild();
  if (wa.Used()) wa.GoTop();
}

void OpenStructuralIndex(TWorkArea& wa) {
  if (!wa.Used() || !IsCdxFamily(wa.Driver())) return;
  std::string path = StructuralPath(wa.FileName());
  if (path.empty()) return;
  // A reader that may not rebuild a structural index its table has outgrown (a writer stopped between
  // its record and its keys) reads the table without it, and is told so.
  try {
    ListOf(wa, true)->Open(path, true, true);
  } catch (const TCannotRebuild& e) {
    if (LeftOutNotice()) LeftOutNotice()(e.path, e.why);
  }
}

std::string OrdSetFocus(TWorkArea& wa, int n) {
  std::string prev = OrdName(wa, 0);
  if (TIndexOrderList* l = ListOf(wa, n != 0)) l->SetFocus(n);
  return prev;
}

std::string OrdSetFocus(TWorkArea& wa, const std::string& tag) {
  std::string prev = OrdName(wa, 0);
  TIndexOrderList* l = ListOf(wa, false);
  if (!l) return prev;
  std::string want = UPPER(TRIM(tag));
  int n = 0, pick = 0;
  for (TOrder* o : l->All()) {
    ++n;
    if (o->meta.tagName == want) {
      pick = n;
      break;
    }
  }
  l->SetFocus(pick);
  return prev;
}

int OrdNumber(TWorkArea& wa) {
  TIndexOrderList* l = ListOf(wa, false);
  return l ? l->Focus() : 0;
}

int OrdCount(TWorkArea& wa) {
  TIndexOrderList* l = ListOf(wa, false);
  return l ? static_cast<int>(l->All().size()) : 0;
}

std::string OrdName(TWorkArea& wa, int n) {
  TOrder* o = OrderAt(wa, n);
  return o ? o->meta.tagName : std::string();
}
std::string OrdKey(TWorkArea& wa, int n) {
  TOrder* o = OrderAt(wa, n);
  return o ? o->meta.keyExpr : std::string();
}
std::string OrdFor(TWorkArea& wa, int n) {
  TOrder* o = OrderAt(wa, n);
  return o ? o->meta.forExpr : std::string();
}
std::string OrdBagName(TWorkArea& wa, int n) {
  TOrder* o = OrderAt(wa, n);
  return o ? o->bag : std::string();
}
bool OrdIsUnique(TWorkArea& wa, int n) {
  TOrder* o = OrderAt(wa, n);
  return o && o->meta.unique;
}
bool OrdDescend(TWorkArea& wa, int n) {
  TOrder* o = OrderAt(wa, n);
  return o && o->meta.descend;
}

std::vector<std::string> OrdKeyTexts(TWorkArea& wa) {
  std::vector<std::string> v;
  if (TIndexOrderList* l = ListOf(wa, false))
    for (TOrder* o : l->All()) v.push_back(o->meta.keyExpr);
  return v;
}

int64_t OrdKeyNo(TWorkArea& wa) {
  if (!wa.Used() || wa.Eof()) return 0;
  TIndexOrderList* l = ListOf(wa, false);
  if (!l || l->Focus() == 0) return wa.RecNo();
  return l->KeyNo(static_cast<uint32_t>(wa.RecNo()));
}

int64_t OrdKeyCount(TWorkArea& wa) {
  if (!wa.Used()) return 0;
  TIndexOrderList* l = ListOf(wa, false);
  if (!l || l->Focus() == 0) return wa.LastRec();
  return l->KeyCount();
}

Value OrdKeyVal(TWorkArea& wa) {
  TOrder* o = OrderAt(wa, 0);
  if (!o || wa.Eof()) return Value();
  std::optional<std::string> k = ListOf(wa, false)->StoredKey(*o);
  if (!k) return Value();
  return KeyValue(*k, o->type, o->fmt, o->meta.keyDec);
}

void OrdScope(TWorkArea& wa, const Value& top, const Value& bottom) {
  TIndexOrderList* l = ListOf(wa, false);
  if (!l || l->Focus() == 0) return;
  l->SetScope(*l->Current(), top, bottom);
}

bool OrdScoped(TWorkArea& wa) {
  TIndexOrderList* l = ListOf(wa, false);
  if (!l || l->Focus() == 0) return false;
  const TOrder* o = l->Current();
  return o && (o->scopeTop || o->scopeBottom);
}

int64_t CMXKEYNO() {
  TWorkArea* wa = WorkAreas().Current();
  return wa && wa->Used() ? OrdKeyNo(*wa) : 0;
}

}  // namespace kv::xbase
