// The order list of a work area: open NTX files and CDX tags, the controlling order, navigation and
// SEEK through it, key maintenance on record changes, and the ord*() functions over it.
#include "platform/xbase/order_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/order_tree.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

namespace fs = std::filesystem;

namespace {

// What every work area of the process that has an index file open shares: the orders' descriptions and
// trees, and the file's state, so that a change made through one area is seen through the others and
// the file is written once, by the last area to close it.
struct TOrderData {
  TOrderData(IndexFormat f, const TOrderImage& m) : fmt(f), meta(m), tree(f == IndexFormat::Cdx, m.descend) {
    meta.entries.clear();
  }
  IndexFormat fmt;
  TOrderImage meta;  // everything but the entries, which live in the tree
  char type = 'C';
  TOrderTree tree;
  std::string bag;
};

// Which file an index path names, and how it stood when we last read or wrote it.
struct TFileStamp {
  uint64_t ino = 0, size = 0;
  int64_t mtimeSec = 0, mtimeNsec = 0;
  bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
          static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

struct TBagData {
  std::string path;
  IndexFormat fmt = IndexFormat::Ntx;
  bool structural = false, temporary = false, dirty = false;
  std::vector<std::shared_ptr<TOrderData>> orders;
  uint64_t version = 0;  // goes up when an order is added or replaced
  // Records 1..indexedThrough have been seen; records another user appended after it are indexed
  // when a walk or seek starts.
  uint32_t indexedThrough = 0;
  TFileStamp stamp;  // the file as we last read or wrote it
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

// One area's view of an order: the shared data, the key and FOR compiled for this area, its scope.
struct TOrder {
  explicit TOrder(std::shared_ptr<TOrderData> data)
      : d(std::move(data)), fmt(d->fmt), meta(d->meta), type(d->type), tree(d->tree), bag(d->bag) {}
  std::shared_ptr<TOrderData> d;
  IndexFormat& fmt;
  TOrderImage& meta;
  char& type;
  TOrderTree& tree;
  std::string& bag;
  std::optional<TExpr> key, cond;
  std::optional<std::string> scopeTop, scopeBottom;  // seek keys
  // Between BeforeChange and AfterChange: the record and its key before the change (nullopt = the FOR
  // condition failed).
  std::optional<std::pair<uint32_t, std::optional<std::string>>> before;
};

struct TBag {
  explicit TBag(std::shared_ptr<TBagData> data) : d(std::move(data)) {}
  std::shared_ptr<TBagData> d;
  uint64_t version = ~0ULL;  // of d when `orders` was last matched to it
  std::vector<std::unique_ptr<TOrder>> orders;
};

std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  return (ec ? fs::path(path) : p).lexically_normal().string();
}

// The bytes the classic drivers lock while they read (shared) or update (exclusive) an index: NTX
// under the Clipper scheme, CDX under the VFP scheme. Both are taken, since the format is only known
// once the file has been read.
constexpr off_t kNtxLockOffset = 1000000000;
constexpr off_t kCdxLockOffset = 0x7FFFFFFE;

// An index file held under the classic lock bytes (shared for reading, exclusive for replacing it),
// waiting up to two seconds for another program's update. A file system without locks is used as is.
class TIndexLock {
 public:
  TIndexLock(const std::string& path, bool exclusive, bool mustExist, const char* op) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      if (mustExist || errno != ENOENT) ThrowOs(EG_OPEN, op, path, errno);
      return;
    }
    for (off_t at : {kNtxLockOffset, kCdxLockOffset}) {
      struct flock fl {};
      fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
      fl.l_whence = SEEK_SET;
      fl.l_start = at;
      fl.l_len = 1;
      for (int tries = 0; ::fcntl(fd_, F_OFD_SETLK, &fl) != 0; ++tries) {
        if (errno != EAGAIN && errno != EACCES) break;  // no locks here: go on without
        if (tries == 200) {
          ::close(fd_);
          ThrowIndexError(EG_LOCK, "Index file is being updated by another user", path, op);
        }
        ::usleep(10000);
      }
    }
  }
  ~TIndexLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases its locks
  }
  TIndexLock(const TIndexLock&) = delete;
  TIndexLock& operator=(const TIndexLock&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

std::string ReadWhole(const std::string& path, const char* op) {
  TIndexLock lock(path, false, true, op);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(lock.Fd(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOs(EG_READ, op, path, errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Replaces a file through a temporary name in its folder, so that a failure leaves the old file whole.
void WriteAtomic(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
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
      ::unlink(tmp.c_str());
      ThrowOs(EG_WRITE, "INDEX", path, err);
    }
    done += static_cast<size_t>(w);
  }
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    ThrowOs(EG_WRITE, "INDEX", path, err);
  }
}

std::string TagFromPath(const std::string& path) {
  std::string base = fs::path(path).stem().string();
  return UPPER(base.substr(0, cdx::kDirKeyLen));
}

bool HasExtension(const std::string& path, const char* ext) {
  return UPPER(fs::path(path).extension().string()) == ext;
}

// -1, 0, 1: where a stored key lies against a seek key (compared over the seek key's length) in the
// order's walk direction.
int WalkCmp(const TOrder& o, const std::string& key, const std::string& prefix) {
  TTreeKey a{key, 0, 0, 0}, p{prefix, 0, 0, 1};
  int c = TTreeLess::Cmp(a, p);
  c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  return o.meta.descend ? -c : c;
}

}  // namespace

// The list a work area holds. Positions: orders are numbered 1..n in the order their bags were added
// and, inside a CDX bag, in the order of their tag headers.
class TIndexOrderList final : public TOrderList {
 public:
  explicit TIndexOrderList(TWorkArea& wa) : wa_(wa) {}
  ~TIndexOrderList() override {
    try {
      CloseBags([](const TBagData&) { return true; });
    } catch (...) {
      // a destructor cannot report; Close() called by the work area does
    }
  }

  // --- TOrderList --------------------------------------------------------------------------------
  int Focus() const override { return focus_; }

  uint32_t First() override {
    CatchUp();
    TOrder& o = *Current();
    auto it = o.scopeTop ? o.tree.LowerBound(*o.scopeTop, -1) : o.tree.begin();
    return InScope(o, it) ? it->recno : 0;
  }
  uint32_t Last() override {
    CatchUp();
    TOrder& o = *Current();
    auto it = o.scopeBottom ? o.tree.LowerBound(*o.scopeBottom, +1) : o.tree.end();
    if (it == o.tree.begin()) return 0;
    --it;
    return InScope(o, it) ? it->recno : 0;
  }
  uint32_t Next(uint32_t from) override {
    TOrder& o = *Current();
    auto it = o.tree.Locate(from);
    if (it == o.tree.end()) it = o.tree.LowerBound(EncodeCurrent(o), +1);
    else ++it;
    return InScope(o, it) ? it->recno : 0;
  }
  uint32_t Prev(uint32_t from) override {
    TOrder& o = *Current();
    auto it = o.tree.Locate(from);
    if (it == o.tree.end()) it = o.tree.LowerBound(EncodeCurrent(o), -1);
    if (it == o.tree.begin()) return 0;
    --it;
    return InScope(o, it) ? it->recno : 0;
  }

  uint32_t Seek(const Value& key, bool soft, bool last, bool* found) override {
    *found = false;
    CatchUp();
    TOrder& o = *Current();
    if (KeyTypeOf(key) != o.type) return 0;
    std::string s = SeekKey(key, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
    auto match = [&](auto it) { return it != o.tree.end() && WalkCmp(o, it->key, s) == 0; };
    auto it = o.tree.LowerBound(s, -1);
    if (last) {
      auto after = o.tree.LowerBound(s, +1);
      if (after != o.tree.begin()) {
        auto prev = std::prev(after);
        if (match(prev)) it = prev;
      }
    }
    if (!InScope(o, it)) return 0;
    if (match(it)) {
      *found = true;
      return it->recno;
    }
    return soft ? it->recno : 0;
  }

  bool KeyMatches(const Value& key) override {
    TOrder& o = *Current();
    if (KeyTypeOf(key) != o.type) return false;
    std::string s = SeekKey(key, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
    return EncodeCurrent(o).compare(0, s.size(), s) == 0;
  }

  int64_t KeyNo(uint32_t recno) override {
    TOrder& o = *Current();
    auto it = o.tree.Locate(recno);
    if (it == o.tree.end() || !InScope(o, it)) return 0;
    return o.tree.Rank(*it) - ScopeStart(o) + 1;
  }
  int64_t KeyCount() override {
    CatchUp();
    TOrder& o = *Current();
    int64_t end = o.scopeBottom ? RankOf(o, o.tree.LowerBound(*o.scopeBottom, +1)) : static_cast<int64_t>(o.tree.Size());
    return std::max<int64_t>(0, end - ScopeStart(o));
  }

  // The record's key and FOR result before the change: when both come out the same, the order is
  // left alone (a UNIQUE order keeps a record out that was out before, as the classic drivers do).
  void BeforeChange(uint32_t recno) override {
    SyncAll();
    for (auto& b : bags_)
      for (auto& o : b->orders) o->before = {recno, Evaluate(*o)};
  }
  void AfterChange(uint32_t recno) override {
    SyncAll();
    for (auto& b : bags_)
      for (auto& o : b->orders) {
        bool same = o->before && o->before->first == recno && o->before->second == Evaluate(*o);
        o->before.reset();
        if (!same && Place(*o, recno)) b->d->dirty = true;
      }
  }
  void AfterAppend(uint32_t recno) override {
    CatchUp(recno - 1);
    AfterChange(recno);
    for (auto& b : bags_) b->d->indexedThrough = std::max(b->d->indexedThrough, recno);
  }
  void AfterPack() override {
    SyncAll();
    for (auto& b : bags_) {
      for (auto& o : b->orders) Build(*o, {}, 0);
      b->d->dirty = true;
      b->d->indexedThrough = static_cast<uint32_t>(wa_.LastRec());
    }
  }
  void AfterZap() override {
    SyncAll();
    for (auto& b : bags_) {
      for (auto& o : b->orders) o->tree.Clear();
      b->d->dirty = true;
      b->d->indexedThrough = 0;
    }
  }
  void Close() override {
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
    if (n == 0) n = focus_;
    auto v = All();
    return n >= 1 && n <= static_cast<int>(v.size()) ? v[n - 1] : nullptr;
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
  TBag* Open(const std::string& path, bool structural) {
    if (TBag* b = FindBag(path)) return b;
    std::string canonical = Canonical(path);
    if (auto shared = SharedBag(canonical)) return Attach(shared);
    std::string bytes = ReadWhole(path, "ORDLISTADD");
    auto data = std::make_shared<TBagData>();
    data->path = canonical;
    data->structural = structural;
    std::vector<std::unique_ptr<TOrder>> views;
    if (LooksLikeCdx(bytes)) {
      data->fmt = IndexFormat::Cdx;
      TCdxImage img = ReadCdx(bytes, path, [&](const TOrderImage& t) {
        auto o = std::make_unique<TOrder>(std::make_shared<TOrderData>(IndexFormat::Cdx, t));
        Bind(*o, path);
        uint8_t pad = CdxPadByte(o->type);
        views.push_back(std::move(o));
        return pad;
      });
      for (size_t i = 0; i < img.tags.size(); ++i) Load(*views[i], img.tags[i].entries, path);
    } else if (LooksLikeNtx(bytes)) {
      data->fmt = IndexFormat::Ntx;
      TOrderImage img = ReadNtx(bytes, path);
      auto o = std::make_unique<TOrder>(std::make_shared<TOrderData>(IndexFormat::Ntx, img));
      Bind(*o, path);
      Load(*o, img.entries, path);
      views.push_back(std::move(o));
    } else {
      ThrowIndexCorrupt(path, 0, "neither an NTX nor a CDX index");
    }
    for (auto& o : views) {
      o->bag = canonical;
      data->orders.push_back(o->d);
    }
    data->indexedThrough = static_cast<uint32_t>(wa_.LastRec());
    data->stamp = StampOf(path);
    OpenBags()[canonical] = data;
    auto bag = std::make_unique<TBag>(data);
    bag->orders = std::move(views);
    bag->version = data->version;
    bags_.push_back(std::move(bag));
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
    if (!Build(*o, spec.progress, spec.every)) return false;

    std::string path = Canonical(spec.bag);
    std::shared_ptr<TBagData> data = SharedBag(path);
    if (!data && fmt == IndexFormat::Cdx && fs::exists(path)) {
      std::string bytes = ReadWhole(path, "INDEX");
      if (LooksLikeCdx(bytes)) data = Open(path, IsStructuralPath(path))->d;
    }
    if (data && data->fmt != fmt) data->orders.clear();  // the file is being replaced by the other format
    if (!data) {
      data = std::make_shared<TBagData>();
      data->path = path;
      data->structural = fmt == IndexFormat::Cdx && IsStructuralPath(path);
      OpenBags()[path] = data;
    }
    data->fmt = fmt;
    data->temporary = data->temporary || spec.temporary;
    if (data->orders.empty()) data->indexedThrough = static_cast<uint32_t>(wa_.LastRec());
    o->bag = path;
    std::shared_ptr<TOrderData> added = o->d;
    if (fmt == IndexFormat::Ntx) data->orders.clear();
    auto same = std::find_if(data->orders.begin(), data->orders.end(),
                             [&](const std::shared_ptr<TOrderData>& x) { return x->meta.tagName == added->meta.tagName; });
    if (same != data->orders.end()) *same = added;
    else data->orders.push_back(added);
    ++data->version;
    if (!FindBag(path)) bags_.push_back(std::make_unique<TBag>(data));
    SyncAll();
    Save(*data);
    focus_ = 0;
    int n = 0;
    for (TOrder* x : All()) {
      ++n;
      if (x->d == added) focus_ = n;
    }
    return true;
  }

  void Rebuild() {
    wa_.Commit();
    SyncAll();
    for (auto& b : bags_) {
      for (auto& o : b->orders) Build(*o, {}, 0);
      b->d->indexedThrough = static_cast<uint32_t>(wa_.LastRec());
      Save(*b->d);
    }
  }

  // Closes the bags `which` picks. The last area to close a file erases it (temporary) or writes it
  // (changed); the other areas keep it open.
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
      std::vector<std::unique_ptr<TOrder>> views = std::move((*it)->orders);
      it = bags_.erase(it);
      if (d.use_count() > 1) continue;  // still open in another area
      try {
        if (d->temporary) {
          std::error_code ec;
          fs::remove(d->path, ec);
        } else if (d->dirty) {
          Save(*d, &views);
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

 private:
  // A CDX bag named after the table, beside it, is its structural index.
  bool IsStructuralPath(const std::string& path) const {
    fs::path t(Canonical(wa_.FileName())), p(Canonical(path));
    return HasExtension(path, ".CDX") && t.parent_path() == p.parent_path() &&
           UPPER(t.stem().string()) == UPPER(p.stem().string());
  }

  // Indexes the records another user appended since the orders last saw the table (up to `through`,
  // or the table's current count); the record pointer is kept.
  void CatchUp(uint32_t through = UINT32_MAX) {
    SyncAll();
    if (bags_.empty() || !wa_.Used()) return;
    uint32_t n = std::min(through, static_cast<uint32_t>(wa_.LastRec()));
    bool behind = false;
    for (auto& b : bags_) behind |= b->d->indexedThrough < n;
    if (!behind) return;
    int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
    for (auto& b : bags_) {
      for (uint32_t r = b->d->indexedThrough + 1; r <= n; ++r) {
        wa_.GoTo(r);
        for (auto& o : b->orders)
          if (Place(*o, r)) b->d->dirty = true;
      }
      b->d->indexedThrough = std::max(b->d->indexedThrough, n);
    }
    wa_.GoTo(saved);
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

  void Load(TOrder& o, const std::vector<TIndexEntry>& entries, const std::string& file) {
    uint32_t last = static_cast<uint32_t>(wa_.LastRec());
    if (o.fmt == IndexFormat::Cdx && (o.type == 'N' || o.type == 'D') && o.meta.keySize != 8)
      ThrowIndexCorrupt(file, 0, "key length does not fit the key type of tag " + o.meta.tagName);
    for (const TIndexEntry& e : entries) {
      if (e.recno == 0 || e.recno > last) ThrowIndexCorrupt(file, 0, "record number " + std::to_string(e.recno) + " beyond the table");
      o.tree.Insert(e.key, e.recno);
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

  // Moves one record's key in one order after a change; true when the order changed.
  bool Place(TOrder& o, uint32_t recno) {
    bool in = !o.cond || o.cond->EvalBool();
    const TTreeKey* had = o.tree.Find(recno);
    if (!in) return had && o.tree.Erase(recno);
    std::string k = EncodeCurrent(o);
    if (had && had->key == k) return false;
    bool changed = had && o.tree.Erase(recno);
    if (o.meta.unique && o.tree.HasKey(k)) return changed;
    o.tree.Insert(std::move(k), recno);
    return true;
  }

  // Fills an order from every record of the table; the record pointer is kept. False when cancelled.
  bool Build(TOrder& o, const std::function<bool(uint32_t)>& progress, int every) {
    int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
    o.tree.Clear();
    uint32_t last = static_cast<uint32_t>(wa_.LastRec());
    bool ok = true;
    try {
      for (uint32_t r = 1; r <= last; ++r) {
        wa_.GoTo(r);
        if (!o.cond || o.cond->EvalBool()) {
          std::string k = EncodeCurrent(o);
          if (!o.meta.unique || !o.tree.HasKey(k)) o.tree.Insert(std::move(k), r);
        }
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
    return ok;
  }

  // Writes a bag's file under the exclusive lock bytes. With `views` (closing): when another program
  // rewrote the file since we read or wrote it, what it indexed is not in our trees, so the orders are
  // built again from the table first.
  void Save(TBagData& b, std::vector<std::unique_ptr<TOrder>>* views = nullptr) {
    TIndexLock lock(b.path, true, false, "INDEX");
    if (views && wa_.Used() && !(StampOf(b.path) == b.stamp))
      for (auto& v : *views) Build(*v, {}, 0);
    if (b.fmt == IndexFormat::Ntx) {
      TOrderImage img = b.orders.at(0)->meta;
      img.entries = b.orders[0]->tree.Walk();
      WriteAtomic(b.path, WriteNtx(img));
    } else {
      TCdxImage img;
      img.structural = b.structural;
      std::vector<uint8_t> pads;
      for (auto& o : b.orders) {
        TOrderImage t = o->meta;
        t.entries = o->tree.Walk();
        if (t.descend) std::reverse(t.entries.begin(), t.entries.end());  // stored ascending
        img.tags.push_back(std::move(t));
        pads.push_back(CdxPadByte(o->type));
      }
      WriteAtomic(b.path, WriteCdx(img, pads));
    }
    b.dirty = false;
    b.stamp = StampOf(b.path);
  }

  bool InScope(const TOrder& o, TOrderTree::It it) const {
    if (it == o.tree.end()) return false;
    if (o.scopeTop && WalkCmp(o, it->key, *o.scopeTop) < 0) return false;
    if (o.scopeBottom && WalkCmp(o, it->key, *o.scopeBottom) > 0) return false;
    return true;
  }
  int64_t RankOf(const TOrder& o, TOrderTree::It it) const {
    return it == o.tree.end() ? static_cast<int64_t>(o.tree.Size()) : o.tree.Rank(*it);
  }
  int64_t ScopeStart(const TOrder& o) const {
    return o.scopeTop ? RankOf(o, o.tree.LowerBound(*o.scopeTop, -1)) : 0;
  }

  TWorkArea& wa_;
  std::vector<std::unique_ptr<TBag>> bags_;
  int focus_ = 0;
};

namespace {

TIndexOrderList* ListOf(TWorkArea& wa, bool create) {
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
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (UPPER(e.path().filename().string()) == want) return e.path().string();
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

void OrdListRebuild(TWorkArea& wa) {
  if (TIndexOrderList* l = ListOf(wa, false)) l->Rebuild();
  if (wa.Used()) wa.GoTop();
}

void OpenStructuralIndex(TWorkArea& wa) {
  if (!wa.Used() || !IsCdxFamily(wa.Driver())) return;
  std::string path = StructuralPath(wa.FileName());
  if (path.empty()) return;
  ListOf(wa, true)->Open(path, true);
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
  const TTreeKey* k = o->tree.Find(static_cast<uint32_t>(wa.RecNo()));
  if (!k) return Value();
  return KeyValue(k->key, o->type, o->fmt, o->meta.keyDec);
}

void OrdScope(TWorkArea& wa, const Value& top, const Value& bottom) {
  TIndexOrderList* l = ListOf(wa, false);
  if (!l || l->Focus() == 0) return;
  l->SetScope(*l->Current(), top, bottom);
}

int64_t CMXKEYNO() {
  TWorkArea* wa = WorkAreas().Current();
  return wa && wa->Used() ? OrdKeyNo(*wa) : 0;
}

}  // namespace kv::xbase
