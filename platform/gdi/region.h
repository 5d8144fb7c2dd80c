// Regions: an area made of disjoint rectangles, used for clipping, update areas and the region objects.
#pragma once

#include <vector>

#include "platform/gdi/types.h"

namespace kv::gdi {

// A set of pixels kept as disjoint rectangles. The operations keep them disjoint, so that a fill over
// every rectangle touches each pixel once (which matters for raster operations such as inversion).
class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);
  // The area of rectangles that do not overlap one another (a shape's scan-line runs), taken as they are:
  // no rectangle is compared with the others.
  static Region OfDisjoint(std::vector<RECT> rects);

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Box() const;
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  int Kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION

  void Clear() { rects_.clear(); }
  void Offset(int dx, int dy);
  void Union(const RECT& r);
  void Union(const Region& o);
  void Intersect(const RECT& r);
  void Intersect(const Region& o);
  void Subtract(const RECT& r);
  void Subtract(const Region& o);
  void Xor(const Region& o);
  // The same pixels as the other region (the rectangles may be cut differently).
  bool SameArea(const Region& o) const;
  long long Area() const;

 private:
  std::vector<RECT> rects_;
};

}  // namespace kv::gdi
