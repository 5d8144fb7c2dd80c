// Index files of a work area's list: opened (shared with every area of the process that has them open),
// checked against the table, laid out again in place, and closed.
//
//   closed --Open--> checked: a file left marked by a writer that stopped, an NTX file laid out while
//                    other users had the table open, or one whose counts disagree with the table, is
//                    rebuilt (ours) or refused (another program's) --> open
//   open --REINDEX, PACK, ZAP, a stale mark found in a write section, INDEX ON into an NTX file--> laid
//          out again: a new file under the same name, the old copy marked replaced so that every other
//          user follows --> open
//   open --INDEX ON into a CDX bag--> the tag added, or laid out over the pages of the tag of its name
//          (AddTag); the bag's tag set moves, so that every other user reads its tags again --> open
//   open --the last area closes it--> its pages written (private use) or the file erased (temporary)
#include "platform/xbase/order_list_internal.h"

namespace kv::xbase::orderlist {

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

bool SameOrder(const TOrderImage& a, const TOrderImage& b) {
  return a.keyExpr == b.keyExpr && a.forExpr == b.forExpr && a.unique == b.unique && a.descend == b.descend &&
         a.keySize == b.keySize;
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

// Whether the first header carries our writer's signature (the system built or kept this file).
bool Ours(const TIndexFile& f, const std::string& h) {
  return f.Format() == IndexFormat::Ntx ? h.compare(kvhdr::kNtxOffSig, 4, kvhdr::kSig) == 0
                                        : h.compare(kvhdr::kCdxOffSig, 4, kvhdr::kSig) == 0;
}

bool Marked(const TIndexFile& f, const std::string& h) {
  return f.Format() == IndexFormat::Ntx ? h[kvhdr::kNtxOffMark] != 0 : h[kvhdr::kCdxOffMark] != 0;
}

bool MadeBeside(const TIndexFile& f, const std::string& h) {
  return f.Format() == IndexFormat::Ntx && Ours(f, h) && h[kvhdr::kNtxOffBeside] != 0;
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

TIndexOrderList::~TIndexOrderList() {
  try {
    WriteFailed(false);
    CloseBags([](const TBagData&) { return true; });
  } catch (...) {
    // a destructor cannot report; Close() called by the work area does
  }
}

void TIndexOrderList::BeforeRewrite() {
  SyncAll();
  for (auto& b : bags_) {
    if (b->d->file->ReadOnly()) continue;
    b->d->file->MarkOnDisk();
    SyncFile(b->d->path);
  }
}

void TIndexOrderList::AfterPack() {
  owed_ = 0;
  auto carried = std::move(carried_);
  carried_.clear();
  SyncAll();
  std::vector<std::vector<char>> spare;
  for (auto& b : bags_) {
    auto it = carried.find(b->d.get());
    if (it == carried.end() || it->second.size() != b->d->orders.size()) {
      if (Rekeyed(*b->d, spare)) continue;
      spare.clear();  // a sort's room
      Relayout(*b->d);
      continue;
    }
    spare.clear();
    for (auto& o : b->d->orders) o->pending.Clear();  // merged into the carried entries
    try {
      Replace(*b->d, b->d->orders, &it->second);
    } catch (const TCarryFailed&) {
      Relayout(*b->d);
    }
  }
}

void TIndexOrderList::Close() {
  focus_ = 0;
  CloseBags([](const TBagData&) { return true; });
}

// Opens an index file into the list (nothing when it is already open here); a file another area of
// the process has open is shared, not read again.
// mayLeaveOut: an index that a read-only user cannot rebuild is left out (TCannotRebuild reaches the
// caller); otherwise it is the corruption error.
TBag* TIndexOrderList::Open(const std::string& path, bool structural, bool mayLeaveOut) {
  if (TBag* b = FindBag(path)) return b;
  std::string canonical = Canonical(path);
  if (auto shared = SharedBag(canonical)) {
    // Another area of this process has the file open; one that had the table open without it while
    // the file was laid out never placed its changes there either.
    if (!shared->file->ReadOnly() && !shared->writing && OpenedBeside(*shared)) {
      if (RebuildNotice()) RebuildNotice()(canonical);
      Relayout(*shared);
    }
    return Attach(shared);
  }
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

TBag* TIndexOrderList::Attach(const std::shared_ptr<TBagData>& data) {
  bags_.push_back(std::make_unique<TBag>(data));
  SyncAll();
  return bags_.back().get();
}

bool TIndexOrderList::OpenedBeside(TBagData& b) {
  if (b.fmt != IndexFormat::Ntx || b.file->Private()) return false;
  TReadSection rs(*b.file);
  return MadeBeside(*b.file, b.file->Header());
}

void TIndexOrderList::SettleBeside(TBagData& b) {
  try {
    if (!wa_.Table() || b.file->ReadOnly() || b.writing || OthersHaveTable() || !OpenedBeside(b)) return;
    if (RebuildNotice()) RebuildNotice()(b.path);
    Relayout(b);
  } catch (const KvError&) {
  }
}

bool TIndexOrderList::Create(const TIndexCreate& spec) {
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
  std::string path = Canonical(spec.bag);
  std::shared_ptr<TBagData> data = SharedBag(path);
  if (!data && fmt == IndexFormat::Cdx && fs::exists(OsName(path)) && LooksLikeCdx(ReadHead(path, cdx::kHeaderSize, "INDEX")))
    data = Open(path, IsStructuralPath(path))->d;
  // An NTX file given again is laid out again in place, as REINDEX does it, so that the users who hold
  // it open follow the new file (its old copy marked replaced) instead of going on in a file nobody else
  // reads or writes any more. One that cannot be opened (damaged, on a key this table cannot evaluate)
  // is written anew, as a new file is.
  if (!data && fmt == IndexFormat::Ntx && !spec.temporary && wa_.Shared() && fs::exists(OsName(path)) &&
      LooksLikeNtx(ReadHead(path, ntx::kPageSize, "INDEX"))) {
    try {
      data = Open(path, false)->d;
    } catch (const KvError&) {
      data.reset();
    }
  }
  if (data && data->fmt != fmt) ThrowIndexError(EG_CREATE, "Index file is open in the other format", spec.bag, "INDEX");
  o->bag = path;
  std::shared_ptr<TOrderData> added = o->d;
  // Shared use: a record another user still holds whose keys the file's orders lack (appended, its commit
  // to come) is left out, as a layout again leaves it: its commit, which does not know the new order,
  // would leave it there under its blank record's key. The order accounts for the records before the
  // first of them; the catch-up after the commit places the rest.
  uint32_t keys = 0, records = 0;
  // An NTX file is known only to those who open it: another user who had the table open while its keys
  // were read never places a change in it. Such a file is marked, and every open lays it out again.
  const bool ntxShared = fmt == IndexFormat::Ntx && !spec.temporary;
  bool beside = false;
  auto collect = [&](uint32_t& accounts) -> std::unique_ptr<TEntryRun> {
    const TOthers others = Look();
    const uint32_t last = static_cast<uint32_t>(wa_.LastRec());
    // Of the records other users hold, those whose keys the file's orders hold already (an edit under
    // way, an append committed and not yet unlocked) are laid out with the others: left out, a walk or
    // a seek of the new order missed them until a catch-up put them back.
    const std::vector<uint32_t> held = data && !data->orders.empty() ? Unplaced(data->orders, HeldElsewhere(last)) : HeldElsewhere(last);
    std::unique_ptr<TEntryRun> run = Collect(*o, spec.progress, spec.every, last, held);
    accounts = held.empty() ? last : held.front() - 1;
    keys = run ? static_cast<uint32_t>(run->Size()) : 0;
    beside = ntxShared && ChangedBeside(others);
    return run;
  };
  if (data && data->fmt == IndexFormat::Cdx && fmt == IndexFormat::Cdx) {
    if (!AddTag(*data, added, collect)) return false;
  } else {
    if (data) {
      // An open file laid out again in place, as an NTX order or a CDX holding only this tag. In shared
      // use its keys are collected under the file's write lock, as a tag's are (see AddTag): a record
      // committed between the keys read and the file replaced would otherwise keep its key only in the
      // file the new one replaces.
      TIndexFile& f = *data->file;
      const bool locked = !f.Private() && !data->writing;
      if (locked) {
        f.BeginWrite();
        data->writing = true;
      }
      try {
        if (locked) FreshCount();
        std::unique_ptr<TEntryRun> run = collect(records);
        if (!run) {
          if (locked) {
            data->writing = false;
            f.AbandonWrite(true);
          }
          return false;
        }
        std::vector<std::shared_ptr<TOrderData>> one{added};
        std::vector<std::unique_ptr<TEntryRun>> runs;
        runs.push_back(std::move(run));
        data->fmt = fmt;
        std::vector<TCarried> given = Given(runs);
        Replace(*data, one, &given, beside);
        if (locked) {
          // The records the keys account for: those before the first one left to its writer's commit.
          data->orders[0]->store->Assume(keys, records);
          data->writing = false;
          f.EndWrite([&data] {
            for (auto& o : data->orders) o->store->Finish();
          });
        }
      } catch (...) {
        if (locked) {
          data->writing = false;
          f.AbandonWrite(false);
        }
        throw;
      }
    } else {
      std::unique_ptr<TEntryRun> run = collect(records);
      if (!run) return false;
      if (fmt == IndexFormat::Ntx) {
        // The pages go to the file as they are laid out, the header last.
        WriteReplacing(path, ".idx", "INDEX", [&](const TSpanWriter& put) {
          TRunSource src(*run);
          uint64_t size = 0;
          std::string header = WriteNtxTo(added->meta, src, run->Size(), put, size);
          PatchNtxFacts(header, keys, records);
          header[kvhdr::kNtxOffBeside] = beside ? 1 : 0;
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
        data = OpenData(path, path, fmt == IndexFormat::Cdx && IsStructuralPath(path), spec.temporary, true);
      } catch (const TCannotRebuild& e) {
        ThrowIndexCorrupt(e.path, 0, e.why);
      }
      OpenBags()[path] = data;
    }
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

void TIndexOrderList::Rebuild() {
  wa_.Commit();
  SyncAll();
  for (auto& b : bags_) Relayout(*b->d);
}

// A CDX bag named after the table, beside it, is its structural index.
bool TIndexOrderList::IsStructuralPath(const std::string& path) const {
  fs::path t(Canonical(wa_.FileName())), p(Canonical(path));
  return HasExtension(path, ".CDX") && t.parent_path() == p.parent_path() &&
         UPPER(t.stem().string()) == UPPER(p.stem().string());
}

// After another process changed a CDX bag, its tags may sit elsewhere, and its tag list may have changed:
// a tag another user added joins the bag's orders (this process keeps its keys from then on), one given
// again under its name with another key or condition takes the old one's place, and one removed leaves.
// A tag given again as it was stays the order every area holds, read from its new pages; when the file's
// tag set moved, a tag whose header stayed where it was may have been given again too (in the place of
// the one it replaced), and is read again all the same. Either way the bag's version moves, so that what
// this process remembers of the orders' records (caught up, the gap) is looked at afresh. A tag whose
// key cannot be evaluated here leaves the bag marked by every write section of this process.
// An NTX file another user laid out again (a new file under its name) may hold its order on another key:
// the order is read from its header again.
void TIndexOrderList::Fresh(TBagData& b) {
  if (b.foreignSeen == b.file->Foreign()) return;
  b.foreignSeen = b.file->Foreign();
  if (b.fmt != IndexFormat::Cdx) {
    if (b.tagSet == b.file->Replacements() || b.orders.size() != 1) return;
    b.tagSet = b.file->Replacements();
    TOrderImage t = ReadNtxHeader(b.file->Header(), b.path);
    std::shared_ptr<TOrderData>& o = b.orders[0];
    if (!SameOrder(t, o->meta) || t.keyDec != o->meta.keyDec) {
      auto od = std::make_shared<TOrderData>(IndexFormat::Ntx, t);
      od->file = b.file.get();
      od->bag = b.path;
      TOrder view(od);
      Bind(view, b.path);
      od->store = OpenNtxStore(*b.file);
      o = od;
    }
    ++b.version;
    return;
  }
  std::map<std::string, uint64_t> tags = Directory(b);
  std::vector<uint64_t> counters;
  for (auto& [name, at] : tags) counters.push_back(at + cdx::kOffCounter);
  const uint64_t tagSet = U32(b.file->Header(), kvhdr::kCdxOffTagSet);
  const bool regiven = tagSet != b.tagSet;
  b.tagSet = tagSet;
  std::vector<std::shared_ptr<TOrderData>> orders;
  bool changed = false, unkept = false;
  auto join = [&](const std::string& name, uint64_t at) {
    try {
      orders.push_back(CdxOrder(b, name, at, b.path));
    } catch (const KvError&) {
      unkept = true;
    }
    changed = true;
  };
  for (auto& o : b.orders) {
    const std::string name = DirKey(o->meta.tagName);
    auto it = tags.find(name);
    if (it == tags.end()) {
      changed = true;
      continue;
    }
    const uint64_t at = it->second;
    tags.erase(it);
    if (at == o->header && !regiven) {
      orders.push_back(o);
      continue;
    }
    const TOrderImage t = ReadCdxTagHeader(b.file->Read(at, cdx::kHeaderSize), at, b.path);
    if (!SameOrder(t, o->meta)) {
      join(name, at);
      continue;
    }
    o->header = at;
    o->store = OpenCdxStore(*b.file, o->header, CdxPadByte(o->type));
    orders.push_back(o);
    changed = true;
  }
  std::vector<std::pair<uint64_t, std::string>> added;
  for (auto& [name, at] : tags) added.push_back({at, name});
  std::sort(added.begin(), added.end());
  for (auto& [at, name] : added) join(name, at);
  b.unkept = unkept;
  if (changed) {
    b.orders = std::move(orders);
    ++b.version;
  }
  b.file->SetTagCounters(counters);
}

std::shared_ptr<TOrderData> TIndexOrderList::CdxOrder(TBagData& b, const std::string& name, uint64_t at, const std::string& path) {
  TIndexFile& f = *b.file;
  if (at < static_cast<uint64_t>(cdx::kHeaderSize) || at % cdx::kPageSize != 0 || at + cdx::kHeaderSize > f.End())
    ThrowIndexCorrupt(path, 0, "tag header pointer out of range");
  TOrderImage t = ReadCdxTagHeader(f.Read(at, cdx::kHeaderSize), at, path);
  std::string n = name;
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  t.tagName = n;
  auto od = std::make_shared<TOrderData>(IndexFormat::Cdx, t);
  od->file = &f;
  od->header = at;
  od->bag = b.path;
  TOrder view(od);
  Bind(view, path);
  if ((od->type == 'N' || od->type == 'D') && od->meta.keySize != 8)
    ThrowIndexCorrupt(path, 0, "key length does not fit the key type of tag " + od->meta.tagName);
  od->store = OpenCdxStore(f, od->header, CdxPadByte(od->type));
  return od;
}

void TIndexOrderList::Fresh(TOrder& o) {
  for (auto& b : bags_)
    if (b->d.get() && b->d->file.get() == o.d->file) Fresh(*b->d);
}

std::map<std::string, uint64_t> TIndexOrderList::Directory(TBagData& b) {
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
std::shared_ptr<TBagData> TIndexOrderList::OpenData(const std::string& path, const std::string& canonical, bool structural, bool temporary,
                                                    bool made) {
  std::string head = ReadHead(path, cdx::kHeaderSize, "ORDLISTADD");
  auto data = std::make_shared<TBagData>();
  data->path = canonical;
  data->structural = structural;
  data->temporary = temporary;
  if (LooksLikeCdx(head)) data->fmt = IndexFormat::Cdx;
  else if (LooksLikeNtx(ReadHead(path, ntx::kPageSize, "ORDLISTADD"))) data->fmt = IndexFormat::Ntx;
  else ThrowIndexCorrupt(path, 0, "neither an NTX nor a CDX index");
  data->file = std::make_unique<TIndexFile>(path, data->fmt, temporary || !wa_.Shared(), wa_.ReadOnly());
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
        data->orders.push_back(CdxOrder(*data, name, at, path));
        counters.push_back(at + cdx::kOffCounter);
      }
      f.SetTagCounters(counters);
    }
    data->foreignSeen = f.Foreign();
    data->tagSet = data->fmt == IndexFormat::Cdx ? U32(f.Header(), kvhdr::kCdxOffTagSet) : f.Replacements();
  }
  for (auto& od : data->orders) {
    if (od->fmt != IndexFormat::Ntx) continue;
    od->bag = canonical;
    TOrder view(od);
    Bind(view, path);
  }
  std::string why = Mismatch(*data, path, made);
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
std::string TIndexOrderList::Mismatch(TBagData& b, const std::string& path, bool made) {
  TIndexFile& f = *b.file;
  uint32_t last = static_cast<uint32_t>(wa_.LastRec());
  TReadSection rs(f);
  if (Marked(f, f.Header())) return kStoppedWriter;
  if (!made && MadeBeside(f, f.Header())) return kMadeBeside;
  bool walk = false;
  for (auto& o : b.orders) {
    TOrderFacts facts = o->store->Facts();
    if (!facts.valid) {
      walk = true;
      continue;
    }
    if (facts.records > last) return "keys of records beyond the end of the table";
    // Keys past the records an order accounts for are those of records appended after one whose writer
    // was still at work when the order was last caught up (FillGap): the next catch-up accounts for them.
    if (o->meta.forExpr.empty() && !o->meta.unique && (facts.keys < facts.records || facts.keys > last))
      return "key count differs from the table's records";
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
bool TIndexOrderList::RebuildStale(TBagData& b) {
  if (!b.writing || !b.file->FoundStaleMark()) return false;
  if (RebuildNotice()) RebuildNotice()(b.path);
  Relayout(b);
  return true;
}

// Lays a whole bag out again from the table, in place (REINDEX, PACK, ZAP, a stale file).
void TIndexOrderList::Relayout(TBagData& b) {
  // Laid out without a tag this process cannot evaluate, the file would lose that tag: a user that can
  // evaluate every tag lays it out.
  if (b.unkept) ThrowIndexError(EG_UNSUPPORTED, "A tag of the index has a key this program cannot evaluate", b.path, "INDEX");
  for (auto& o : b.orders) o->pending.Clear();  // the table is read whole again
  Replace(b, b.orders, nullptr);
}

// Replaces the bag's content by `orders`, laid out straight into the new file: from the entries
// carried over a deletion when given, else from keys collected from the table, one order at a time.
void TIndexOrderList::Replace(TBagData& b, std::vector<std::shared_ptr<TOrderData>> orders, std::vector<TCarried>* carried,
                              std::optional<bool> beside) {
  // The records to lay out are those in the file now. In shared use they are read under the file's
  // write lock: a record another user commits meanwhile waits for it, where one committed between
  // the records read and the lock taken would be laid out as it was before (its new key lost when the
  // new file replaces the old). Each order takes exactly these records.
  TIndexFile& f = *b.file;
  bool began = !b.writing;
  uint32_t records = 0;
  // Looked at before the records are read and again once they are (see ChangedBeside).
  const TOthers others = Look();
  // Shared use: records another user holds are left to their writers' commits, as a catch-up leaves
  // them (FillGap): the orders account for the records before the first of them.
  std::vector<uint32_t> held;
  uint32_t accounted = 0;
  auto count = [&] {
    if (!carried) FreshCount();
    records = static_cast<uint32_t>(wa_.LastRec());
    if (!carried && !f.Private()) held = Unplaced(orders, HeldElsewhere(records));
    accounted = held.empty() ? records : held.front() - 1;
  };
  std::vector<uint32_t> counts(orders.size());
  std::unique_ptr<TEntryRun> run;  // the order's keys from the table
  std::unique_ptr<TEntrySource> source;
  auto sourceOf = [&](size_t i) -> TEntrySource& {
    source.reset();
    run.reset();
    if (carried && (*carried)[i].keys) {
      source = RekeyedSource((*carried)[i], *orders[i]->store);
      counts[i] = static_cast<uint32_t>((*carried)[i].count);
    } else if (carried && !(*carried)[i].renumber) {
      source = std::make_unique<TRunSource>(*(*carried)[i].run);
      counts[i] = static_cast<uint32_t>((*carried)[i].count);
    } else if (carried) {
      source = std::make_unique<TCarriedSource>((*carried)[i], *orders[i]->store);
      counts[i] = static_cast<uint32_t>((*carried)[i].count);
    } else {
      TOrder view(orders[i]);
      view.key.emplace(wa_.Compile(view.meta.keyExpr, std::nullopt));
      if (!view.meta.forExpr.empty()) view.cond.emplace(wa_.Compile(view.meta.forExpr, false));
      run = Collect(view, {}, 0, records, held);
      source = std::make_unique<TRunSource>(*run);
      counts[i] = static_cast<uint32_t>(run->Size());
    }
    return *source;
  };
  std::vector<uint32_t> headers;
  // A private file's single order is collected from the table before the file is touched (nobody
  // else writes the table meanwhile).
  if (f.Private() || !began) count();
  if (!carried && b.fmt == IndexFormat::Ntx && f.Private()) sourceOf(0);
  if (began) f.BeginWrite();
  try {
    if (!f.Private() && began) count();
    f.ReplaceWith([&](const TIndexFile::TPut& put) {
      uint64_t size = 0;
      std::string header;
      if (b.fmt == IndexFormat::Ntx) {
        TEntrySource& src = source ? *source : sourceOf(0);
        header = WriteNtxTo(orders[0]->meta, src, counts[0], put, size);
        const bool mark = beside ? *beside : MadeBeside(f, f.Header()) && ChangedBeside(others);
        header[kvhdr::kNtxOffBeside] = mark ? 1 : 0;
      } else {
        std::vector<TOrderImage> metas;
        std::vector<uint8_t> pads;
        for (auto& o : orders) {
          metas.push_back(o->meta);
          pads.push_back(CdxPadByte(o->type));
        }
        header = WriteCdxFileTo(b.structural, metas, pads, sourceOf, [&](size_t i, std::string& h, uint32_t keys) {
          PatchCdxFacts(h, 0, keys, accounted);
        }, put, size, &headers);
        header.replace(kvhdr::kCdxOffSig, 4, kvhdr::kSig);
        // The tags may stand where others stood before: those who follow the file read them all again.
        Put32(header, kvhdr::kCdxOffTagSet, U32(f.Header(), kvhdr::kCdxOffTagSet) + 1);
      }
      source.reset();
      run.reset();
      return std::make_pair(std::move(header), size);
    });
    b.orders = orders;
    b.foreignSeen = f.Foreign();
    b.tagSet = b.fmt == IndexFormat::Cdx ? U32(f.Header(), kvhdr::kCdxOffTagSet) : f.Replacements();
    std::vector<uint64_t> counters;
    if (b.fmt == IndexFormat::Ntx) {
      b.orders[0]->file = &f;
      b.orders[0]->store = OpenNtxStore(f);
      b.orders[0]->store->Assume(counts[0], accounted);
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

// Adds (or replaces) a tag of an open CDX bag in place: its header and pages, its name in the directory.
// A tag given again is laid out over the pages of the one it replaces (its header in the old one's place),
// then on pages of the free list, then at the end of the file; the pages it leaves go on the free list. In
// shared use its keys are collected (`collect`: null when the build was cancelled) under the file's write
// lock: every other user that writes the table takes that lock, or a read section on the file, around each
// record's write and looks at the tag list there, so each record is read either before its change (whose
// writer then finds the tag and moves its key) or after it. Nobody reads a page while the lock is held, and
// every user reads the tag list again (the file's counters moved, and its tag set) before it reads a page
// of the new tag: none goes on in the old tag's pages.
bool TIndexOrderList::AddTag(TBagData& b, const std::shared_ptr<TOrderData>& od, const TCollect& collect) {
  TIndexFile& f = *b.file;
  std::unique_ptr<TEntryRun> run;
  uint32_t records = 0;
  if (f.Private()) {
    run = collect(records);
    if (!run) return false;
  }
  f.BeginWrite();
  try {
    Fresh(b);
    if (!f.Private()) {
      FreshCount();
      run = collect(records);
      if (!run) {
        f.AbandonWrite(true);
        return false;
      }
    }
    const uint32_t keys = static_cast<uint32_t>(run->Size());
    const std::string name = DirKey(od->meta.tagName);
    TCursor c;
    const bool again = b.directory->LowerBound(name, -1, c) && b.directory->Key(c) == name;
    const uint64_t oldAt = again ? b.directory->Recno(c) : 0;
    // A file in large-file mode (another program's) keeps the old way: the tag at the end, nothing reused.
    // So does a tag given again over a tree that is damaged (a loop, a page another tree uses too), which
    // is how a user mends it: no page of another order is laid over, the damaged pages are left alone.
    const bool large = static_cast<uint8_t>(f.Header()[cdx::kOffSignature]) == cdx::kSigLarge;
    bool reuse = again && !large, freeList = !large;
    std::vector<uint64_t> old;
    if (reuse) {
      try {
        old = CdxTagPages(f, oldAt);
      } catch (const KvError&) {
        reuse = freeList = false;
      }
    }
    // Laid out as if at the end of the file, then given its places.
    const uint64_t end = (f.End() + cdx::kPageSize - 1) / cdx::kPageSize * cdx::kPageSize;
    std::string bytes = WriteCdxTag(end, od->meta, *run, CdxPadByte(od->type));
    run.reset();
    PatchCdxFacts(bytes, 0, keys, records);
    const size_t pages = (bytes.size() - cdx::kHeaderSize) / cdx::kPageSize;
    const uint64_t base = reuse ? oldAt : f.Extend(cdx::kHeaderSize);
    std::vector<uint64_t> to;
    to.reserve(pages);
    size_t kept = 0;
    for (; kept < old.size() && to.size() < pages; ++kept) to.push_back(old[kept]);
    while (to.size() < pages) {
      uint64_t p = 0;
      try {
        p = freeList ? CdxTakeFreePage(f) : 0;
      } catch (const KvError&) {
        freeList = false;  // a free list naming a page in use is left as it is; its next split says so
      }
      to.push_back(p ? p : f.Extend(cdx::kPageSize));
    }
    // The pages go out in runs of neighbours, the header by itself.
    std::vector<std::pair<uint64_t, std::string>> placed = MoveCdxTag(bytes, end, base, to);
    bytes.clear();
    f.Write(placed[0].first, placed[0].second);
    std::sort(placed.begin() + 1, placed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 1; i < placed.size();) {
      std::string span = std::move(placed[i].second);
      const uint64_t at = placed[i].first;
      for (++i; i < placed.size() && placed[i].first == at + span.size() && span.size() < (1u << 20); ++i) span += placed[i].second;
      f.Write(at, span);
    }
    for (size_t i = kept; i < old.size(); ++i) CdxFreePage(f, old[i]);
    if (again) b.directory->Erase(name, static_cast<uint32_t>(oldAt));
    b.directory->Insert(name, static_cast<uint32_t>(base));
    Put32(f.Header(), kvhdr::kCdxOffTagSet, U32(f.Header(), kvhdr::kCdxOffTagSet) + 1);
    f.TouchHeader();
    b.tagSet = U32(f.Header(), kvhdr::kCdxOffTagSet);
    auto same = std::find_if(b.orders.begin(), b.orders.end(),
                             [&](const std::shared_ptr<TOrderData>& x) { return x->meta.tagName == od->meta.tagName; });
    // Given again as it was: the order every area holds stays, on its new pages, so that a walk of another
    // area goes on from its key; given otherwise, the new order takes its place.
    std::shared_ptr<TOrderData> now = od;
    if (same != b.orders.end() && SameOrder((*same)->meta, od->meta) && (*same)->type == od->type) {
      now = *same;
      now->pending.Clear();  // the table was read whole
    }
    now->file = &f;
    now->header = base;
    now->store = OpenCdxStore(f, base, CdxPadByte(now->type));
    if (same != b.orders.end()) *same = now;
    else b.orders.push_back(now);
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
  return true;
}

// Of the records another user holds, those some order lacks at the key the record has on disk (appended,
// their keys owed to their writer's commit). A record whose keys are placed (committed, its writer not yet
// done with it) is laid out with the others: left out, it was missing from the order until a catch-up put
// it back, and a walk or seek in between missed it. The area's record is kept.
std::vector<uint32_t> TIndexOrderList::Unplaced(const std::vector<std::shared_ptr<TOrderData>>& orders, std::vector<uint32_t> held) {
  if (held.empty()) return held;
  std::vector<std::unique_ptr<TOrder>> views;
  for (const auto& od : orders) {
    if (!od->store) return held;
    TOrder& v = *views.emplace_back(std::make_unique<TOrder>(od));
    v.key.emplace(wa_.Compile(v.meta.keyExpr, std::nullopt));
    if (!v.meta.forExpr.empty()) v.cond.emplace(wa_.Compile(v.meta.forExpr, false));
  }
  const int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
  std::vector<uint32_t> out;
  try {
    for (uint32_t r : held) {
      wa_.GoTo(r);
      bool placed = true;
      for (auto& v : views) {
        std::optional<std::string> k = Evaluate(*v);
        if (!k) continue;
        TCursor c;
        try {
          placed = v->S().Locate(*k, r, c);
        } catch (const KvError&) {
          placed = false;  // a tree a stopped writer left in the middle of a change
        }
        if (!placed) break;
      }
      if (!placed) out.push_back(r);
    }
  } catch (...) {
    wa_.GoTo(saved);
    throw;
  }
  wa_.GoTo(saved);
  return out;
}

// Collects the keys of every record and sorts them in stored order (in runs on scratch files beside
// the table beyond the build's memory budget); the record pointer is kept. Null when the progress
// callback cancelled.
std::vector<uint32_t> TIndexOrderList::HeldElsewhere(uint32_t last) {
  std::vector<uint32_t> held;
  if (TDbfTable* t = wa_.Table(); t && t->Shared())
    for (uint32_t r = 1; r <= last; ++r)
      if (t->LockedElsewhere(r)) held.push_back(r);
  return held;
}

std::unique_ptr<TEntryRun> TIndexOrderList::Collect(TOrder& o, const std::function<bool(uint32_t)>& progress, int every,
                                                    std::optional<uint32_t> upTo, const std::vector<uint32_t>& leaveOut) {
  int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
  uint32_t last = upTo ? *upTo : static_cast<uint32_t>(wa_.LastRec());
  bool ok = true;
  FreshRecords();
  TKeySorter sorter(o.meta.keySize, o.fmt == IndexFormat::Ntx && o.meta.descend, o.meta.unique,
                    Settings().indexBuildMemory, wa_.FileName());
  sorter.Reserve(last);
  try {
    auto out = leaveOut.begin();
    for (uint32_t r = 1; r <= last; ++r) {
      if (out != leaveOut.end() && *out == r) {
        ++out;
        continue;
      }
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

}  // namespace kv::xbase::orderlist
