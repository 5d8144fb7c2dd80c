// Region arithmetic over disjoint rectangles.
#include "platform/gdi/region.h"

#include <algorithm>

namespace kv::gdi {

// Takes the larger near edges and the smaller far edges, so {0,0,10,10} with {5,5,20,20} gives
// {5,5,10,10}. Rectangles that do not overlap collapse to RECT{}, so callers need only test Empty.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.Empty()) return RECT{};
  return r;
}

RECT Offset(RECT r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

namespace {
// a minus b as at most four disjoint rectangles appended to out.
void SubtractRect(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i = Intersect(a, b);
  if (i.Empty()) {
    out.push_back(a);
    return;
  }
  // The top and bottom bands span a's full width, while the side strips span only the overlap's
  // rows, so the pieces never overlap. For example, a={0,0,10,10} minus b={3,3,6,6} gives
  // {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
  if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}
}  // namespace

Region::Region(const RECT& r) {
  if (!r.Empty()) rects_.push_back(r);
}

Region Region::OfDisjoint(std::vector<RECT> rects) {
  Region out;
  // Empty rectangles are dropped so that rects_ holds only rectangles with pixels, which lets
  // Empty() test just the vector.
  rects.erase(std::remove_if(rects.begin(), rects.end(), [](const RECT& r) { return r.Empty(); }), rects.end());
  out.rects_ = std::move(rects);
  return out;
}

RECT Region::Box() const {
  if (rects_.empty()) return RECT{};
  RECT b = rects_[0];
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (r.Contains(x, y)) return true;
  return false;
}

bool Region::Intersects(const RECT& q) const {
  for (const RECT& r : rects_)
    if (!gdi::Intersect(r, q).Empty()) return true;
  return false;
}

int Region::Kind() const {
  if (rects_.empty()) return NULLREGION;
  Region box(Box());
  // Because the rectangles are disjoint, their summed area equals the bounding box's area only
  // when they fill it exactly, and then the region is a single rectangle.
  return box.Area() == Area() ? SIMPLEREGION : COMPLEXREGION;
}

long long Region::Area() const {
  long long a = 0;
  // Each width is widened to long long before multiplying, so a large rectangle's area is counted
  // in 64 bits.
  for (const RECT& r : rects_) a += static_cast<long long>(r.Width()) * r.Height();
  return a;
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) r = gdi::Offset(r, dx, dy);
}

namespace {
bool Covers(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
}  // namespace

void Region::Union(const RECT& r) {
  if (r.Empty()) return;
  // The common cases cost no cutting: the first rectangle, one already covered, one meeting none of them, or
  // one that covers the only one.
  if (rects_.empty()) {
    rects_.push_back(r);
    return;
  }
  bool meets = false;
  for (const RECT& have : rects_) {
    // If an existing rectangle already covers r, every pixel of r is in the region and nothing is
    // added.
    if (Covers(have, r)) return;
    meets = meets || !gdi::Intersect(have, r).Empty();
  }
  if (!meets) {  // a new run of a scan line, a cell beside the others
    rects_.push_back(r);
    return;
  }
  if (rects_.size() == 1 && Covers(r, rects_[0])) {
    rects_[0] = r;
    return;
  }
  // r is cut by each existing rectangle in turn. What survives is disjoint from all of them and
  // from itself, so appending it keeps the invariant. If everything is cut away, the loop returns
  // early.
  std::vector<RECT> pieces{r};
  for (const RECT& have : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) SubtractRect(p, have, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Union(const Region& o) {
  // Copying the other region whole keeps its cutting and skips the per-rectangle checks.
  if (rects_.empty()) {
    rects_ = o.rects_;
    return;
  }
  for (const RECT& r : o.rects_) Union(r);
}

void Region::Intersect(const RECT& q) {
  std::vector<RECT> out;
  for (const RECT& r : rects_) {
    RECT i = gdi::Intersect(r, q);
    if (!i.Empty()) out.push_back(i);
  }
  rects_.swap(out);
}

void Region::Intersect(const Region& o) {
  std::vector<RECT> out;
  // Pieces of disjoint rectangles intersected pairwise are themselves disjoint, so no further
  // cutting is needed.
  for (const RECT& a : rects_)
    for (const RECT& b : o.rects_) {
      RECT i = gdi::Intersect(a, b);
      if (!i.Empty()) out.push_back(i);
    }
  rects_.swap(out);
}

void Region::Subtract(const RECT& q) {
  if (q.Empty()) return;
  std::vector<RECT> out;
  for (const RECT& r : rects_) SubtractRect(r, q, out);
  rects_.swap(out);
}

void Region::Subtract(const Region& o) {
  for (const RECT& r : o.rects_) Subtract(r);
}

void Region::Xor(const Region& o) {
  // Computes (this minus o) joined with (o minus this). Both copies are made before *this changes,
  // so the second subtraction uses the original area.
  Region a = *this;
  a.Subtract(o);
  Region b = o;
  b.Subtract(*this);
  a.Union(b);
  *this = a;
}

bool Region::SameArea(const Region& o) const {
  if (rects_ == o.rects_) return true;  // the usual answer for a clip set again as it was
  // Two single non-empty rectangles that differ cover different pixels.
  if (rects_.size() == 1 && o.rects_.size() == 1) return false;
  Region a = *this;
  // The two areas match exactly when their symmetric difference is empty.
  a.Xor(o);
  return a.Empty();
}

}  // namespace kv::gdi
