// Write sections beside other writers. Every change of a record reaches the orders inside write
// sections of their files, begun in path order, all or none; a record appended in shared use owes its
// keys until its first commit, which places them in its own sections; records others appended without
// our orders (or whose writer stopped before its commit) are caught up.
//
//   idle --BeforeChange--> old keys remembered --BeforeWrite / BeforeAppend--> sections begun (locks
//        taken, marks on disk) --AfterChange / AfterAppend--> keys moved, sections ended (counters
//        moved on, marks off) --> idle
//   shared append --> table written, no section, keys owed --commit (BeforeWrite ... AfterChange) or
//        PlaceOwed--> keys placed after the records before it that the orders lack --> idle
//   a section that fails --> given up clean (nothing changed: marks off) or marked (the next user
//        checks the orders against the table)
//   a walk or seek finding an order behind the table --CatchUp--> a section in which the keys of the
//        missing records are read from the file (but for records another user's append still holds,
//        whose commit places them), or the file laid out again when a stopped writer left its mark
#include "platform/xbase/order_list_internal.h"

namespace kv::xbase::orderlist {

// The record's key and FOR result before the change: when both come out the same, the order is
// left alone (a UNIQUE order keeps a record out that was out before, as the classic drivers do).
void TIndexOrderList::BeforeChange(uint32_t recno) {
  SyncAll();
  for (auto& b : bags_)
    for (auto& o : b->orders) {
      // A record whose keys wait to be placed keeps the key it had in the order: nothing to remember.
      o->beforePending = Deferred(*b->d, *o) && o->d->pending.Has(recno);
      o->before = {recno, o->beforePending ? std::nullopt : Evaluate(*o)};
    }
}

// A shared file none of whose orders' keys (or FOR results) the change moves gets no write section: its
// lock, mark and counter would change nothing in it. A private file always gets one (it costs nothing),
// as does a file owed the record's keys or one whose orders hold no key remembered for the record.
//
// Every other shared file gets a read section until the change's keys are placed: a user adding a tag
// takes the file's write lock to read the table for it, so the tag list this change looked at stays the
// file's until the record is written. A tag another user added before (seen as the sections begin)
// joins the list, and its key for the record is the one the record has on disk, which this write changes.
void TIndexOrderList::BeforeWrite() {
  Sections(true);
  try {
    RememberStored();
  } catch (...) {
    WriteFailed(true);
    throw;
  }
}

// A failure gives up every section (`clean`: the table was not written yet).
void TIndexOrderList::Sections(bool clean) {
  try {
    SyncAll();
    Begin([this](const TBagData& b) { return KeysMove(b); }, true);
    SyncAll();
    // A read section that found a tag the change moves a key of (an order this list did not know) gives
    // way to a write section.
    for (bool again = true; again;) {
      again = false;
      for (TBagData* b : Sorted())
        if (b->guarded && KeysMove(*b)) {
          Unguard(*b);
          again = true;
        }
      if (!again) break;
      Begin([this](const TBagData& b) { return KeysMove(b); }, true);
      SyncAll();
    }
  } catch (...) {
    WriteFailed(clean);
    throw;
  }
}

void TIndexOrderList::RememberStored() {
  uint32_t recno = 0;
  for (auto& b : bags_)
    for (auto& o : b->orders)
      if (o->before) recno = o->before->first;
  if (!recno || wa_.Eof() || wa_.RecNo() != recno) return;
  std::vector<TOrder*> fresh;
  for (auto& b : bags_)
    if (b->d->writing && !b->d->file->Private())
      for (auto& o : b->orders)
        if (!o->before) fresh.push_back(o.get());
  if (fresh.empty()) return;
  wa_.WithStoredRecord([&] {
    for (TOrder* o : fresh) o->before = {recno, Evaluate(*o)};
  });
}

bool TIndexOrderList::KeysMove(const TBagData& d) {
  if (d.file->Private() || owed_ || d.unkept) return true;
  const auto recno = static_cast<uint32_t>(wa_.Eof() ? 0 : wa_.RecNo());
  for (auto& b : bags_) {
    if (b->d.get() != &d) continue;
    for (auto& o : b->orders)
      if (!o->before || o->before->first != recno || o->beforePending || Evaluate(*o) != o->before->second) return true;
  }
  return false;
}

void TIndexOrderList::WriteFailed(bool clean) {
  for (auto& b : bags_) {
    Unguard(*b->d);
    if (b->d->writing) {
      b->d->writing = false;
      b->d->file->AbandonWrite(clean);
    }
  }
}

void TIndexOrderList::AfterChange(uint32_t recno) {
  Sections(false);
  const bool owed = owed_ == recno;
  if (owed) owed_ = 0;
  Written([&] {
    for (auto& b : bags_) {
      // A file left without a section: none of its keys moved.
      if (RebuildStale(*b->d) || (!b->d->writing && !b->d->file->ReadOnly())) {
        for (auto& o : b->orders) o->before.reset();
        continue;
      }
      const bool placing = owed && Owes(*b->d);
      if (placing) FillBefore(*b->d, recno);
      for (auto& o : b->orders) {
        std::optional<std::string> now = Evaluate(*o);
        bool known = o->before && o->before->first == recno;
        std::optional<std::string> was = known ? o->before->second : std::nullopt;
        bool pendingBefore = known && o->beforePending;
        o->before.reset();
        if (placing) {
          // The record appended in shared use: its blank key is in the order only if someone caught
          // the record up meanwhile (the order then accounts for it).
          if (o->S().Records() < recno) was.reset();
          else if (known && was == now) continue;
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

// The owed keys of the record appended last, as the table holds it (blank, or as a commit wrote it),
// each placed unless someone caught the record up. A change of the record still in the buffer keeps
// them owed: they go in with the change, in its commit's section.
void TIndexOrderList::PlaceOwed() {
  const uint32_t r = owed_;
  if (!r || Changing(r)) return;
  owed_ = 0;  // also when this fails: the record is then caught up like another user's
  if (!wa_.Used() || wa_.Eof() || wa_.RecNo() != r) return;
  BeforeWrite();
  Written([&] {
    for (auto& b : bags_) {
      if (!b->d->writing || !Owes(*b->d) || RebuildStale(*b->d)) continue;
      FillBefore(*b->d, r);
      for (auto& o : b->orders) {
        if (o->S().Records() >= r) continue;
        if (std::optional<std::string> k = Evaluate(*o)) Put(*o, *k, r);
        if (o->S().Records() + 1 == r) o->S().SetRecords(r);
      }
    }
  });
}

bool TIndexOrderList::Changing(uint32_t recno) const {
  for (const auto& b : bags_)
    for (const auto& o : b->orders)
      if (o->before && o->before->first == recno) return true;
  return false;
}

// Inside a write section of b, before the keys of `recno` go in: the records before it that b's orders
// do not account for yet (another writer's records whose keys are still owed, records appended without
// our orders) get theirs first, so that no order holds a key past the records it accounts for. The
// area is back on `recno` afterwards.
void TIndexOrderList::FillBefore(TBagData& b, uint32_t recno) {
  if (FillGap(b, recno - 1)) wa_.GoTo(recno);
}

// A private user's files, and a shared file our writer has not signed yet (whose readers could not
// tell a record owed from a stale order), take the new record's keys at once. The others owe them until
// the record's first commit, which places them in the section that writes its values: the append itself
// writes the record and the count without opening the index files, and the record's keys go in once,
// where they would otherwise go in blank and move at the commit. A writer stopped before its commit
// leaves the orders accounting for fewer records than the table, which the next catch-up mends.
void TIndexOrderList::BeforeAppend() {
  SyncAll();
  for (TBagData* b : Sorted())
    if (!b->file->Private() && !b->file->ReadOnly() && !Ours(*b->file, b->file->Header())) Sign(*b);
  Begin([](const TBagData& b) { return !Owes(b); });
}

// A shared file our writer has not signed (another program's) is signed in a write section of its own
// before a record is appended, its orders' facts written as they stand, so that the record owes its keys
// there as in our own files: placed at the append they were a blank record's, which other users' walks
// met at the top before the record's commit moved them.
void TIndexOrderList::Sign(TBagData& b) {
  TIndexFile& f = *b.file;
  f.BeginWrite();
  try {
    Fresh(b);
    for (auto& o : b.orders) o->store->Assume(o->store->Count(), o->store->Records());
    f.EndWrite([&b] {
      for (auto& o : b.orders) o->store->Finish();
    });
  } catch (...) {
    f.AbandonWrite(false);
    throw;
  }
}

void TIndexOrderList::AfterAppend(uint32_t recno) {
  for (auto& b : bags_)
    if (!b->d->writing && Owes(*b->d)) owed_ = recno;
  Written([&] {
    for (auto& b : bags_) {
      if (!b->d->writing) continue;
      if (RebuildStale(*b->d)) continue;
      // Records before this one that an order lacks (their writer stopped, or wrote without our
      // orders) get their keys now, so that the order accounts for every record again.
      if (!b->d->file->Private()) FillBefore(*b->d, recno);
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

// After a rewrite that kept the table's records 1..kept where they were and added the rest behind
// them: a private user's orders that account for exactly those records take the added records' keys as
// its appends do (waiting, placed in key order at the latest by the flush). The mark BeforeRewrite put
// on each file stays until that flush has written the pages, so that a kill before it has the next open
// lay the orders out from the table. Any other list is laid out again, as after a pack, and so are
// orders given many records against those they hold (more than an eighth, where placing waiting keys
// would merge them with every entry and lay the file out anyway): the layout from the table keeps to
// the build's memory budget, the waiting keys of a large load would not.
void TIndexOrderList::AfterAppendedByRewrite(uint32_t kept) {
  SyncAll();
  const auto n = static_cast<uint32_t>(wa_.LastRec());
  bool placing = !bags_.empty() && n >= kept && static_cast<uint64_t>(n - kept) * 8 <= kept;
  for (const auto& b : bags_) {
    const TBagData& d = *b->d;
    placing = placing && d.file->Private() && !d.file->ReadOnly() && !d.writing && !d.unkept;
    for (const auto& o : d.orders) placing = placing && o->store->Records() == kept;
  }
  if (!placing) {
    AfterPack();
    return;
  }
  owed_ = 0;
  carried_.clear();
  Begin([](const TBagData&) { return true; });
  Written([&] {
    for (uint32_t r = kept + 1; r <= n; ++r) {
      wa_.GoTo(r);
      for (auto& b : bags_)
        for (auto& o : b->orders) {
          std::optional<std::string> now = Evaluate(*o);
          if (Deferred(*b->d, *o)) o->d->Defer(r, true, std::nullopt, now);
          else if (now) Put(*o, *now, r);
          if (o->S().Records() + 1 == r) o->S().SetRecords(r);
        }
    }
  });
}

void TIndexOrderList::EndWrites() {
  std::optional<KvError> first;
  for (TBagData* b : Sorted()) {
    Unguard(*b);
    if (!b->writing) continue;
    b->writing = false;
    if (b->unkept) {
      b->file->AbandonWrite(false);
      continue;
    }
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

// Indexes the records another user appended without our orders since they last saw the table; the
// record pointer is kept.
void TIndexOrderList::CatchUp() {
  SyncAll();
  if (bags_.empty() || !wa_.Used()) return;
  PlaceOwed();
  // A record of ours still owing its keys while its change waits in the buffer is not caught up (its
  // commit places them; reading it here would write the change from inside the catch-up), nor are the
  // records after it.
  const auto upTo = [this](uint32_t n) { return owed_ ? std::min(n, owed_ - 1) : n; };
  uint32_t n = upTo(static_cast<uint32_t>(wa_.LastRec()));
  for (TBagData* b : Sorted()) {
    PlaceAll(*b);
    if (b->caughtUpCount == n && b->caughtUpVersion == b->version && !b->file->MayHaveMoved()) continue;
    bool behind = false, marked = false;
    {
      TReadSection rs(*b->file);
      Fresh(*b);
      for (auto& o : b->orders) behind |= o->store->Records() < n;
      // A writer that stopped in the middle of a change left its mark (and perhaps a record whose keys
      // never moved): the orders are laid out again below before anything reads them.
      marked = b->file->MarkSeenReading();
    }
    SyncAll();
    if (!behind && !marked) {
      b->caughtUpCount = n;
      b->caughtUpVersion = b->version;
      continue;
    }
    if (b->file->ReadOnly()) {
      // A user that may not lay them out again reads none of those orders, as at open.
      if (marked) ThrowIndexCorrupt(b->path, 0, kStoppedWriter);
      continue;
    }
    int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
    b->file->BeginWrite();
    try {
      Fresh(*b);
      FreshCount();
      n = std::max(n, upTo(static_cast<uint32_t>(wa_.LastRec())));
      if (b->file->FoundStaleMark()) {
        // Whoever appended stopped before its keys (and perhaps inside a change of the tree): the orders
        // are laid out again from the table, never caught up on a tree that cannot be trusted.
        b->writing = true;
        RebuildStale(*b);
        b->writing = false;
      } else {
        FillGap(*b, n);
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
    // What the catch-up read ahead of the table under its sections is older than the records others
    // commit once they end: the walk or seek that follows reads the records it lands on afresh. A walk
    // back from the bottom met the last record as it read ahead before its writer's commit (blank).
    FreshRecords();
  }
}

// Inside a write section of b's file: the records up to `n` that an order does not account for yet
// (appended by a program without our orders, or by a writer that stopped before its commit) get their
// keys, read from the file. A record another user holds locked is left out: one appended and not yet
// committed holds its lock until its commit has placed its keys, and the keys it has now are a blank
// record's, which that commit would move to their own place under the walks of other users, who then met
// the record twice, the first time at the top of the order. Such a record keeps the orders accounting for
// the records before it only, so that every catch-up looks at it again until its writer has placed its
// keys or has died and let the lock go. An order never goes back to accounting for fewer records than it
// does (another writer may have appended, with its keys, since `n` was read). Whether the area moved.
bool TIndexOrderList::FillGap(TBagData& b, uint32_t n) {
  std::vector<TOrder*> views = ViewsOf(&b);
  uint32_t from = n;
  for (TOrder* o : views) from = std::min(from, o->S().Records());
  if (from >= n) return false;
  if (b.gapVersion != b.version || b.gapFile != b.file->Replacements()) {
    b.gapSeen = 0;
    b.gapHeld.clear();
    b.gapVersion = b.version;
    b.gapFile = b.file->Replacements();
  }
  FreshRecords();
  TDbfTable* table = wa_.Table();
  std::vector<uint32_t> held;
  bool moved = false;
  for (uint32_t r = from + 1; r <= n; ++r) {
    // A record this process found in the orders before is there still: in shared use a key leaves an
    // order only for the record's next key, in the same write section (a file laid out again since,
    // which may have left out records then held, is looked at afresh).
    if (r <= b.gapSeen && !std::binary_search(b.gapHeld.begin(), b.gapHeld.end(), r)) continue;
    if (table && table->LockedElsewhere(r)) {
      held.push_back(r);
      continue;
    }
    wa_.GoTo(r);
    moved = true;
    for (TOrder* o : views) {
      if (o->S().Records() >= r) continue;
      std::optional<std::string> k = Evaluate(*o);
      TCursor c;
      if (k && !o->S().Locate(*k, r, c)) Put(*o, *k, r);
    }
  }
  for (uint32_t r : b.gapHeld)
    if (r > n) held.push_back(r);
  b.gapHeld = std::move(held);
  b.gapSeen = std::max(b.gapSeen, n);
  const uint32_t upTo = b.gapHeld.empty() || b.gapHeld.front() > n ? n : b.gapHeld.front() - 1;
  for (TOrder* o : views)
    if (o->S().Records() < upTo) o->S().SetRecords(upTo);
  return moved;
}

std::vector<TOrder*> TIndexOrderList::ViewsOf(const TBagData* b) {
  std::vector<TOrder*> views;
  for (auto& bag : bags_)
    if (bag->d.get() == b)
      for (auto& o : bag->orders) views.push_back(o.get());
  return views;
}

bool TIndexOrderList::HasKey(TOrder& o, const std::string& key) {
  TCursor c;
  return o.S().LowerBound(key, -1, c) && o.S().Key(c) == key;
}

// Places a record's key (a UNIQUE order keeps the record out when another holds the key).
void TIndexOrderList::Put(TOrder& o, const std::string& key, uint32_t recno) {
  if (o.meta.unique && HasKey(o, key)) return;
  o.S().Insert(key, recno);
}

void TIndexOrderList::FreshCount() {
  if (!wa_.Table() || !wa_.Table()->Shared()) return;
  wa_.Table()->RefreshCount(false);
  FreshRecords();
}

}  // namespace kv::xbase::orderlist
