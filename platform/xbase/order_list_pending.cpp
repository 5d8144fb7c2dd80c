// Keys waiting to be placed in an order, and entries carried over a deletion. A private user (exclusive
// use, temporary files) defers the keys of each change; shared use places them at once.
//
//   none waiting --a change (private use)--> waiting --a read of the order, a commit, a close--> placed
//   placed: few one by one in key order; many against the order merged with its walk and the file laid
//   out again, as a build would
// A deletion (PACK, DELETE FOR) that keeps the other records in their order:
//   none carried --CarryOver--> entries collected (waiting keys merged in) --AfterPack--> laid out
//                                                   \--DropCarried (the rewrite failed)--> none carried
#include "platform/xbase/order_list_internal.h"

namespace kv::xbase::orderlist {

std::vector<TCarried> Given(std::vector<std::unique_ptr<TEntryRun>>& runs) {
  std::vector<TCarried> out(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    out[i].count = runs[i]->Size();
    out[i].run = std::move(runs[i]);
  }
  return out;
}

// A deletion keeps the other records in their order, so an order's entries for them stay in stored
// order under their new numbers: read from its pages (with its waiting keys merged in), they are laid
// out without evaluating or sorting a key. Orders whose entries would not stay right are left to the
// relayout from the table: UNIQUE ones (a removed holder's key passes to another record), keys or
// conditions that read record numbers or other tables, and orders that do not account for every record.
void TIndexOrderList::CarryOver(const std::vector<uint32_t>& kept) {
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

void TIndexOrderList::Flush() {
  for (auto& b : bags_) FlushBag(*b->d);
}

// Places the deferred keys of a bag: one by one in key order, or, when they are many against the
// order, by merging them with the order's walk and laying the file out again (as a build would).
void TIndexOrderList::PlaceAll(TBagData& b) {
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
std::unique_ptr<TFlatRun> TIndexOrderList::Merged(TOrderData& o) {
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

// Before an order is read: its deferred keys, and the keys this list owes, are placed.
void TIndexOrderList::Placed(TOrder& o) {
  PlaceOwed();
  if (o.d->pending.Empty()) return;
  for (auto& b : bags_)
    if (b->d->file.get() == o.d->file) PlaceAll(*b->d);
}

// A private user's pages and the orders' headers go to disk (commit, close).
void TIndexOrderList::FlushBag(TBagData& b) {
  PlaceAll(b);
  b.file->Flush([&b] {
    for (auto& o : b.orders) o->store->Finish();
    if (b.directory) b.directory->Finish();
  });
}

// Whether a bag's orders may carry their entries over a deletion (see CarryOver).
bool TIndexOrderList::Carriable(const TBag& b, uint32_t last) {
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

}  // namespace kv::xbase::orderlist
