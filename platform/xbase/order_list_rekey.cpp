// Orders kept over a rewrite that left every record where it was (REPLACE of the data menu): each order
// whose keys all stay is left as it is, and one whose keys changed but keep their sequence is written
// from its old entries with the new keys, without a sort. Everything is checked against the table's
// keys now: the old entries give only a sequence of records, taken when it names every record once
// and comes out in stored order, so the order laid out is the one a fresh sort gives.
#include <cctype>

#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order_list_internal.h"

namespace kv::xbase::orderlist {

namespace {

// Whether entry a comes before entry b in stored order: by key (descending when asked), equal keys by
// record number, as a build sorts them.
bool ComesBefore(const TRecordKeys& k, std::string_view a, uint32_t ra, std::string_view b, uint32_t rb) {
  const int c = std::memcmp(a.data(), b.data(), k.keyLen);
  if (c) return k.descend ? c > 0 : c < 0;
  return ra < rb;
}

class TRekeyedSource final : public TEntrySource {
 public:
  TRekeyedSource(const TCarried& c, TOrderStore& store) : c_(c), in_(store.Walk()), seen_(c.keys->Records() + 1) {}
  bool Next(std::string_view& key, uint32_t& recno) override {
    const TRecordKeys& keys = *c_.keys;
    std::string_view old;
    if (!in_->Next(old, recno)) {
      if (given_ != c_.count) throw TCarryFailed{};
      return false;
    }
    if (recno == 0 || recno > keys.Records() || seen_[recno] || ++given_ > c_.count) throw TCarryFailed{};
    seen_[recno] = true;
    key = keys.Of(recno);
    if (last_ && !ComesBefore(keys, keys.Of(last_), last_, key, recno)) throw TCarryFailed{};
    last_ = recno;
    return true;
  }
  size_t SizeHint() const override { return c_.count; }

 private:
  const TCarried& c_;
  std::unique_ptr<TEntrySource> in_;
  std::vector<bool> seen_;
  size_t given_ = 0;
  uint32_t last_ = 0;
};

// The field an order's key names alone (its expression the name of a field of the table and nothing
// else, which compiles to that field of the current area), 0 for any other expression.
int KeyField(TWorkArea& wa, std::string_view expr) {
  while (!expr.empty() && expr.front() == ' ') expr.remove_prefix(1);
  while (!expr.empty() && expr.back() == ' ') expr.remove_suffix(1);
  if (expr.empty() || (expr.front() >= '0' && expr.front() <= '9')) return 0;
  for (const char c : expr)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return 0;
  return wa.FieldPos(expr);
}

// The current record's key for an order keyed on field `field` alone (its decimals `dec`), written to
// out from the field's stored bytes as reading the field would give them: a C field's text, an N
// field's number. False where the stored form needs the value read in full.
bool KeyFromStored(TWorkArea& wa, const TOrder& o, int field, int dec, char* out) {
  std::string_view b;
  char stored = 0;
  if (!wa.FieldBytes(field, b, stored)) return false;
  const size_t len = static_cast<size_t>(o.meta.keySize);
  if (o.type == 'C' && stored == 'C') {
    const size_t n = std::min(b.size(), len);
    std::memcpy(out, b.data(), n);
    std::memset(out + n, ' ', len - n);
    return true;
  }
  if (o.type != 'N' || (stored != 'N' && stored != 'F')) return false;
  if (o.fmt == IndexFormat::Ntx) return b.size() == len && NtxKeyOfNumberText(b, o.meta.keyDec, out);
  if (len != 8) return false;
  const std::string k = CdxDoubleKey(ParseNumberField(reinterpret_cast<const uint8_t*>(b.data()), b.size(), dec));
  std::memcpy(out, k.data(), len);
  return true;
}

enum class TKeysNow { Same, Sequence, Other };

// How an order's old entries stand to its records' keys now: every key the same, the keys changed but
// the old sequence still in stored order, or neither (an entry naming no record or one twice, a record
// without its entry, a sequence out of order).
TKeysNow HowKeysStand(TOrderStore& store, const TRecordKeys& keys) {
  const uint32_t n = keys.Records();
  std::vector<bool> seen(n + 1);
  std::unique_ptr<TEntrySource> in = store.Walk();
  std::string_view old;
  uint32_t recno = 0, last = 0, count = 0;
  bool same = true;
  while (in->Next(old, recno)) {
    if (recno == 0 || recno > n || seen[recno] || old.size() != keys.keyLen) return TKeysNow::Other;
    seen[recno] = true;
    ++count;
    const std::string_view now = keys.Of(recno);
    same = same && std::memcmp(old.data(), now.data(), keys.keyLen) == 0;
    if (last && !ComesBefore(keys, keys.Of(last), last, now, recno)) return TKeysNow::Other;
    last = recno;
  }
  if (count != n) return TKeysNow::Other;
  return same ? TKeysNow::Same : TKeysNow::Sequence;
}

}  // namespace

std::unique_ptr<TEntrySource> RekeyedSource(const TCarried& c, TOrderStore& store) {
  return std::make_unique<TRekeyedSource>(c, store);
}

// After a rewrite of a private table: the bag's orders kept or written from their old sequence when
// every one of them allows it (no FOR condition, not UNIQUE, every record's key held in memory within
// the build's budget). True when the bag is done; false leaves it to be laid out again from the table.
bool TIndexOrderList::Rekeyed(TBagData& b, std::vector<std::vector<char>>& spare) {
  if (!b.file->Private() || b.file->ReadOnly() || b.orders.empty()) return false;
  const uint32_t n = static_cast<uint32_t>(wa_.LastRec());
  size_t bytes = 0;
  for (const auto& o : b.orders) {
    if (!o->meta.forExpr.empty() || o->meta.unique || o->meta.keySize < 1) return false;
    bytes += static_cast<size_t>(n) * static_cast<size_t>(o->meta.keySize);
  }
  // Half the budget: an order whose keys must be sorted after all sorts them within the budget beside them.
  if (n == 0 || bytes > Settings().indexBuildMemory / 2) return false;
  const int64_t saved = wa_.Eof() ? 0 : wa_.RecNo();
  std::vector<TCarried> carried(b.orders.size());
  // The key arrays made here go back to `spare` for the next order or bag, so that their pages are
  // touched once.
  std::vector<std::shared_ptr<TRecordKeys>> made;
  const auto giveBack = [&] {
    carried.clear();
    for (auto& k : made) spare.push_back(std::move(k->bytes));
  };
  bool changed = false;
  try {
    for (size_t i = 0; i < b.orders.size(); ++i) {
      TOrder view(b.orders[i]);
      view.key.emplace(wa_.Compile(view.meta.keyExpr, std::nullopt));
      auto keys = made.emplace_back(std::make_shared<TRecordKeys>());
      keys->keyLen = static_cast<size_t>(view.meta.keySize);
      keys->descend = view.fmt == IndexFormat::Ntx && view.meta.descend;
      if (!spare.empty()) {
        keys->bytes = std::move(spare.back());
        spare.pop_back();
      }
      keys->bytes.resize(static_cast<size_t>(n) * keys->keyLen);
      const int field = KeyField(wa_, view.meta.keyExpr);
      const int dec = field ? wa_.FieldDescAt(field).dec : 0;
      for (uint32_t r = 1; r <= n; ++r) {
        wa_.GoTo(r);
        char* at = keys->bytes.data() + (r - 1) * keys->keyLen;
        if (field && KeyFromStored(wa_, view, field, dec, at)) continue;
        const std::string k = EncodeCurrent(view);
        if (k.size() != keys->keyLen) {
          wa_.GoTo(saved);
          giveBack();
          return false;
        }
        std::memcpy(at, k.data(), k.size());
      }
      TCarried& c = carried[i];
      c.count = n;
      switch (HowKeysStand(*b.orders[i]->store, *keys)) {
        case TKeysNow::Same: c.keys = std::move(keys); break;
        case TKeysNow::Sequence:
          c.keys = std::move(keys);
          changed = true;
          break;
        case TKeysNow::Other: {
          made.pop_back();  // freed once sorted: the sort needs the room
          TKeySorter sorter(view.meta.keySize, keys->descend, false, Settings().indexBuildMemory, wa_.FileName());
          sorter.Reserve(n);
          for (uint32_t r = 1; r <= n; ++r) sorter.Add(keys->Of(r), r);
          keys.reset();
          c.run = sorter.Finish();
          c.count = c.run->Size();
          changed = true;
          break;
        }
      }
    }
  } catch (...) {
    wa_.GoTo(saved);
    throw;
  }
  wa_.GoTo(saved);
  for (auto& o : b.orders) o->pending.Clear();  // the keys were read from the table whole
  // Every key as it was: the file stays as it is (its mark goes with the next flush).
  if (!changed) {
    giveBack();
    return true;
  }
  try {
    Replace(b, b.orders, &carried);
  } catch (const TCarryFailed&) {
    giveBack();
    return false;
  }
  giveBack();
  return true;
}

}  // namespace kv::xbase::orderlist
