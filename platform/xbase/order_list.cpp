// The order list of a work area: its open NTX files and CDX tags, the controlling order, the views
// matched to the orders every area of the process shares, and the ord*() functions over it.
//
//   no list --ordListAdd, INDEX ON, a structural CDX at open--> orders open, natural order or one
//   of them in control --ordSetFocus--> another in control --ordListClear, close--> no orders
// Another area adding or replacing an order moves the shared bag's version: this area's views are
// matched to it again (SyncAll) before the list is used, the controlling order staying in control.
#include "platform/xbase/order_list_internal.h"

namespace kv::xbase::orderlist {

std::function<void(const std::string&)>& RebuildNotice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}

std::function<void(const std::string&, const std::string&)>& LeftOutNotice() {
  static std::function<void(const std::string&, const std::string&)> notice;
  return notice;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  // The current folder as the system's text, so that a name relative to it stays in one encoding.
  fs::path p = fs::path(path).is_absolute() ? fs::path(path) : fs::path(sys::SystemName(fs::current_path(ec).string())) / path;
  return (ec ? fs::path(path) : p).lexically_normal().string();
}

// --- the list itself ---------------------------------------------------------------------------
std::vector<TOrder*> TIndexOrderList::All() {
  SyncAll();
  std::vector<TOrder*> v;
  for (auto& b : bags_)
    for (auto& o : b->orders) v.push_back(o.get());
  return v;
}

TOrder* TIndexOrderList::At(int n) {
  SyncAll();
  if (n == 0) n = focus_;
  if (n < 1) return nullptr;
  for (auto& b : bags_) {
    if (n <= static_cast<int>(b->orders.size())) return b->orders[static_cast<size_t>(n - 1)].get();
    n -= static_cast<int>(b->orders.size());
  }
  return nullptr;
}

void TIndexOrderList::SetFocus(int n) {
  int count = static_cast<int>(All().size());
  focus_ = (n >= 1 && n <= count) ? n : 0;
}

TBag* TIndexOrderList::FindBag(const std::string& path) {
  std::string c = Canonical(path);
  for (auto& b : bags_)
    if (b->d->path == c) return b.get();
  return nullptr;
}

TOrder* TIndexOrderList::Current() {
  TOrder* o = At(0);
  if (!o) ThrowIndexError(EG_NOORDER, "No controlling order", wa_.FileName(), "ORDER");
  return o;
}

// The bags in the order their locks are taken (by path, so that two processes never wait on each
// other's second file).
const std::vector<TBagData*>& TIndexOrderList::Sorted() {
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

// Matches each bag's views to its shared data: an order another area added or replaced gets a view
// compiled for this area; the controlling order stays in control.
void TIndexOrderList::SyncAll() {
  bool stale = false;
  for (auto& b : bags_) stale |= b->version != b->d->version;
  if (!stale) return;
  std::shared_ptr<TOrderData> focused;
  std::string focusedName, focusedBag;
  {
    int n = 0;
    for (auto& b : bags_)
      for (auto& o : b->orders)
        if (++n == focus_) {
          focused = o->d;
          focusedName = o->meta.tagName;
          focusedBag = b->d->path;
        }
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
        // The order given again under its name (with another key or condition): a walk under way goes
        // on in it from the record it stands on, at that record's key there, passing over the records
        // it met.
        auto was = std::find_if(b->orders.begin(), b->orders.end(),
                                [&](const std::unique_ptr<TOrder>& x) { return x && x->meta.tagName == od->meta.tagName; });
        if (was != b->orders.end() && (*was)->curRec && (*was)->walkDir && !wa_.Eof() &&
            wa_.RecNo() == static_cast<int64_t>((*was)->curRec))
          if (std::optional<std::string> k = Evaluate(*o)) {
            o->curRec = (*was)->curRec;
            o->curKey = std::move(*k);
            o->walkDir = (*was)->walkDir;
            o->met = std::move((*was)->met);
          }
        views.push_back(std::move(o));
      }
    }
    b->orders = std::move(views);
    b->version = b->d->version;
  }
  focus_ = 0;
  int n = 0, named = 0;
  for (auto& b : bags_)
    for (auto& o : b->orders) {
      ++n;
      if (o->d == focused) focus_ = n;
      if (focused && !named && b->d->path == focusedBag && o->meta.tagName == focusedName) named = n;
    }
  // An order given again by another user with another key or condition is a new order under the old
  // name: it stays in control.
  if (!focus_) focus_ = named;
}

// Compiles the key and FOR texts against the area and settles the key type.
void TIndexOrderList::Bind(TOrder& o, const std::string& file) {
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

// The current record's key in an order, nullopt when it fails the FOR condition.
std::optional<std::string> TIndexOrderList::Evaluate(TOrder& o) {
  if (o.cond && !o.cond->EvalBool()) return std::nullopt;
  return EncodeCurrent(o);
}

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
  for (const auto& e : fs::directory_iterator(OsName(dir.string()), ec)) {
    const std::string name = sys::SystemName(e.path().filename().string());
    if (UPPER(name) == want) return (dir / name).string();
  }
  return {};
}

}  // namespace kv::xbase::orderlist

namespace kv::xbase {

using namespace orderlist;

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
