// Walking and seeking the controlling order. A step lands on an entry and keeps it (cursor, record,
// key); the next step goes on from there:
//   cursor current (the file unchanged since) --> the next entry from the cursor
//   file changed meanwhile --> the kept entry found again by its key and record, then the next one
//   entry gone (its record took another key) --> from where that key stood
//   a record the walk met already (its key moved ahead of the walk) --> passed over
// A seek in shared use reads from memory without a lock while the file's counters stand still
// (trusted), else under the read lock after a catch-up.
// Every read section here begins through ReadOrder: a change mark met there (a writer stopped between
// its record and its keys since the walk began) has the orders laid out again first, and the step goes
// on from its kept entry in the new layout, as it does when another user laid the order out again.
#include "platform/xbase/order_list_internal.h"

namespace kv::xbase::orderlist {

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
  int c = KeyCmp(key.data(), prefix.data(), std::min(key.size(), prefix.size()));
  if (!c && key.size() < prefix.size()) c = -1;
  return o.meta.descend ? -c : c;
}

uint32_t TIndexOrderList::First() { return Edge(true); }
uint32_t TIndexOrderList::Last() { return Edge(false); }

// The first (top) or the last entry of the controlling order within its scope.
uint32_t TIndexOrderList::Edge(bool top) {
  CatchUp();
  TOrder& o = *Current();
  std::optional<TReadSection> rs;
  ReadOrder(o, rs);
  TCursor c;
  bool ok;
  if (top) ok = o.scopeTop ? WLowerBound(o, *o.scopeTop, -1, c) : WFirst(o, c);
  else ok = o.scopeBottom ? (WLowerBound(o, *o.scopeBottom, +1, c) ? WPrev(o, c) : WLast(o, c)) : WLast(o, c);
  o.walkDir = 0;
  return Land(o, c, ok);
}

uint32_t TIndexOrderList::Seek(const Value& key, bool soft, bool last, bool* found) {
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
  std::string s = SeekKey(key, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
  std::optional<TReadSection> rs;
  ReadOrder(o, rs);
  return SeekIn(o, s, soft, last, found);
}

// The search of a seek, inside a read section of the order's file.
uint32_t TIndexOrderList::SeekIn(TOrder& o, const std::string& s, bool soft, bool last, bool* found) {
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
  o.walkDir = 0;
  o.curRec = o.S().Recno(o.cur);
  o.curKey.assign(o.S().KeyView(o.cur));
  Known(o.curRec);
  if (match(o.cur)) {
    *found = true;
    return o.curRec;
  }
  return soft ? o.curRec : 0;
}

bool TIndexOrderList::KeyMatches(const Value& key) {
  TOrder& o = *Current();
  if (KeyTypeOf(key) != o.type) return false;
  std::string s = SeekKey(key, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
  return EncodeCurrent(o).compare(0, s.size(), s) == 0;
}

// A record changed by another user between the step that landed on it and the area's read is not the
// entry's: it is passed over (and not counted as met), to be met at its new key if that lies ahead.
bool TIndexOrderList::AsLanded() {
  TOrder& o = *Current();
  if (!o.curRec || o.curRec != wa_.RecNo() || File(o).Private()) return true;
  std::optional<std::string> k = Evaluate(o);
  if (k && *k == o.curKey) return true;
  o.met.Remove(o.curRec);
  return false;
}

int64_t TIndexOrderList::KeyNo(uint32_t recno) {
  TOrder& o = *Current();
  std::optional<TReadSection> rs;
  ReadOrder(o, rs);
  TCursor c;
  if (!LocateRecord(o, recno, c) || !InScope(o, c)) return 0;
  return WRank(o, c) - ScopeStart(o) + 1;
}

int64_t TIndexOrderList::KeyCount() {
  CatchUp();
  TOrder& o = *Current();
  std::optional<TReadSection> rs;
  ReadOrder(o, rs);
  int64_t end = o.S().Count();
  if (o.scopeBottom) {
    TCursor c;
    if (WLowerBound(o, *o.scopeBottom, +1, c)) end = WRank(o, c);
  }
  return std::max<int64_t>(0, end - ScopeStart(o));
}

void TIndexOrderList::SetScope(TOrder& o, const Value& top, const Value& bottom) {
  auto seekKey = [&](const Value& v) -> std::optional<std::string> {
    if (v.IsNil() || KeyTypeOf(v) != o.type) return std::nullopt;
    return SeekKey(v, o.type, o.fmt, o.meta.keySize, o.meta.keyDec);
  };
  o.scopeTop = seekKey(top);
  o.scopeBottom = seekKey(bottom);
}

// The current record's stored key in an order (ordKeyVal), nullopt when it has none there. In shared use
// another user may have changed the record since this area read it: its entry is then the one of the key
// the record has on disk, which the order holds while we hold the read lock.
std::optional<std::string> TIndexOrderList::StoredKey(TOrder& o) {
  std::optional<TReadSection> rs;
  ReadOrder(o, rs);
  TCursor c;
  const auto recno = static_cast<uint32_t>(wa_.RecNo());
  if (LocateRecord(o, recno, c)) return o.S().Key(c);
  if (File(o).Private() || wa_.Eof()) return std::nullopt;
  bool found = false;
  wa_.WithStoredRecord([&] {
    std::optional<std::string> k = Evaluate(o);
    found = k && o.S().Locate(*k, recno, c);
  });
  if (!found) return std::nullopt;
  return o.S().Key(c);
}

// Whether a seek may go straight to the controlling order's pages: nothing of this list waiting to be
// placed, and the order caught up with every record this area knows. A private file is then current;
// a shared one still needs its counters looked at (TIndexFile::BeginTrusted). The count is not read
// again: a record another user appended is caught up once the order's counters move, or when a walk
// starts. Answers the controlling order when it may, else null.
TOrder* TIndexOrderList::Trusted() {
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

// The entry of a record, found by its key as the area reads it now.
bool TIndexOrderList::LocateRecord(TOrder& o, uint32_t recno, TCursor& c) {
  if (wa_.Eof() || wa_.RecNo() != recno) return false;
  std::optional<std::string> k = Evaluate(o);
  return k && o.S().Locate(*k, recno, c);
}

// Begins the read section of the order's file (its keys placed, its pages current). A change mark
// seen there, which costs a step nothing the section did not read anyway, is one a writer left when it
// stopped in the middle of a change: the orders are laid out again (CatchUp; a user that may not
// write them is refused) before anything reads them, so that no walk under way goes on over the keys
// it left.
void TIndexOrderList::ReadOrder(TOrder& o, std::optional<TReadSection>& rs) {
  Placed(o);
  rs.emplace(File(o));
  for (int mended = 0; File(o).MarkSeenReading(); ++mended) {
    rs.reset();
    // Laid out again, and another writer stopped at once: not walked on blindly either.
    if (mended == 2) ThrowIndexCorrupt(o.d->bag, 0, kStoppedWriter);
    CatchUp();
    Placed(o);
    rs.emplace(File(o));
  }
  Fresh(o);
}

// A step from the current record: from where the last step ended when nothing changed since, else
// from the record's entry, or (a record the order does not hold) from where its key would go. Steps in
// one direction, each from where the last one landed, are one walk, which meets a record once.
uint32_t TIndexOrderList::Step(uint32_t from, int dir) {
  if (uint32_t r = 0; StepTrusted(from, dir, r)) return r;
  TOrder& o = *Current();
  std::optional<TReadSection> rs;
  ReadOrder(o, rs);
  TCursor c;
  bool ok;
  const bool landed = o.curRec == from && from != 0;
  const bool current = landed && o.cur.version == File(o).Version() && !o.cur.path.empty();
  if (!landed || o.walkDir != dir) {
    o.met.Clear();
    if (from) o.met.Add(from);
    o.walkDir = dir;
  }
  // The order changed since the last step (or the walk starts anew here): whoever changed it wrote its
  // records first, so what was read ahead of the table may be older than the entries met from now on.
  if (!current) FreshRecords();
  if (current) {
    c = o.cur;
    ok = dir > 0 ? WNext(o, c) : WPrev(o, c);
  } else if (landed ? o.S().Locate(o.curKey, from, c) : LocateRecord(o, from, c)) {
    ok = dir > 0 ? WNext(o, c) : WPrev(o, c);
  } else if (landed) {
    // The entry the walk stood on is gone (its record took another key). Where it stood among the
    // entries of the same key is not known any more (NTX keeps equal keys in the order they came), so
    // the walk goes on from the first of them in its direction: those it met are passed over below,
    // and those still to come are met. Going on past the whole run missed them.
    if (dir > 0) ok = WLowerBound(o, o.curKey, -1, c);
    else ok = WLowerBound(o, o.curKey, +1, c) ? WPrev(o, c) : WLast(o, c);
  } else {
    // A record the order does not hold: the walk goes on from where its key would stand.
    const std::string k = EncodeCurrent(o);
    if (dir > 0) ok = WLowerBound(o, k, +1, c);
    else ok = WLowerBound(o, k, -1, c) ? WPrev(o, c) : WLast(o, c);
  }
  // A record the walk met already is passed over: another user moved its key ahead of the walk since
  // (or this area did, through the record the walk stood on). Its change came during the walk, which
  // meets such a record once or not at all.
  while (ok && o.met.Has(o.S().Recno(c))) ok = dir > 0 ? WNext(o, c) : WPrev(o, c);
  const uint32_t r = Land(o, c, ok);
  if (r) o.met.Add(r);
  else o.walkDir = 0;
  return r;
}

// The step of a walk under way in shared use, from the entry the last step landed on, while nothing of
// ours waits to be placed and the order's file stands as this list last saw it: its counters and mark
// read through the mapping (no system call), its orders' places taken up (Fresh), the cursor made at
// the file's version now. The pages in memory are then those a locked step would read, so the step
// reads them without the lock, as a seek does; a page it must read from the file takes the lock, and
// when the counters moved meanwhile (TIndexMoved) nothing of the step is kept and it runs again under
// the lock. False when the step is not taken here.
bool TIndexOrderList::StepTrusted(uint32_t from, int dir, uint32_t& r) {
  if (owed_ || from == 0) return false;
  TOrder* t = At(0);
  if (!t) return false;
  TOrder& o = *t;
  TIndexFile& f = File(o);
  if (f.Private() || f.Writing() || !o.d->pending.Empty() || o.curRec != from || o.walkDir != dir ||
      o.cur.path.empty() || o.cur.version != f.Version())
    return false;
  for (auto& b : bags_)
    if (b->d->file.get() == o.d->file && b->d->foreignSeen != f.Foreign()) return false;
  if (!f.BeginTrusted()) return false;
  uint32_t landed = 0;
  try {
    TCursor& c = stepCursor_;  // kept, so that a step does not allocate its path
    c.path.assign(o.cur.path.begin(), o.cur.path.end());
    bool ok = dir > 0 ? WNext(o, c) : WPrev(o, c);
    while (ok && o.met.Has(o.S().Recno(c))) ok = dir > 0 ? WNext(o, c) : WPrev(o, c);
    // Everything the landing reads is read before anything of the order's place changes.
    if (ok && InScope(o, c)) {
      landed = o.S().Recno(c);
      o.curKey.assign(o.S().KeyView(c));
      c.version = f.Version();
      std::swap(o.cur, c);
    }
    f.EndRead();
  } catch (const TIndexMoved&) {
    f.EndRead();
    return false;
  } catch (...) {
    f.EndRead();
    throw;
  }
  o.curRec = landed;
  r = Known(landed);
  if (r) o.met.Add(r);
  else o.walkDir = 0;
  return true;
}

uint32_t TIndexOrderList::Land(TOrder& o, TCursor& c, bool ok) {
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
uint32_t TIndexOrderList::Known(uint32_t r) {
  if (wa_.Table() && r > wa_.Table()->RecCount()) wa_.Table()->RefreshCount(false);  // inside a read section
  return r;
}

bool TIndexOrderList::InScope(TOrder& o, const TCursor& c) {
  if (o.scopeTop || o.scopeBottom) {
    std::string k = o.S().Key(c);
    if (o.scopeTop && WalkCmp(o, k, *o.scopeTop) < 0) return false;
    if (o.scopeBottom && WalkCmp(o, k, *o.scopeBottom) > 0) return false;
  }
  return true;
}

int64_t TIndexOrderList::ScopeStart(TOrder& o) {
  if (!o.scopeTop) return 0;
  TCursor c;
  return WLowerBound(o, *o.scopeTop, -1, c) ? WRank(o, c) : o.S().Count();
}

}  // namespace kv::xbase::orderlist
