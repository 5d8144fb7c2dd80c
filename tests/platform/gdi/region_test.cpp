// Region arithmetic checked pixel by pixel against plain sets of pixels, for the shortcuts (first rectangle,
// a covered one, one covering all, the same rectangles again) and the general cutting alike.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/gdi/region.h"

namespace kv::gdi {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Pixels are taken half-open, from left to right - 1 and from top to bottom - 1. An empty
// rectangle adds none, and pixels that rectangles share are added once.
Pixels Of(const std::vector<RECT>& rects) {
  Pixels p;
  for (const RECT& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) p.insert({x, y});
  return p;
}

// Adds one rectangle at a time to an empty region, so the cases reach Union's shortcuts in the
// order listed.
Region Build(const std::vector<RECT>& rects) {
  Region g;
  for (const RECT& r : rects) g.Union(r);
  return g;
}

// The region holds exactly the pixels, once each (its rectangles stay disjoint).
void ExpectPixels(const Region& g, const Pixels& want) {
  EXPECT_EQ(g.Area(), static_cast<long long>(want.size())) << "rectangles overlap or pixels are missing";
  EXPECT_EQ(Of(g.Rects()), want);
}

struct UnionCase {
  const char* what;
  std::vector<RECT> rects;
};

TEST(Region, UnionHoldsEveryPixelOnce) {
  const UnionCase cases[] = {
      {"nothing", {}},
      {"an empty rectangle", {{5, 5, 5, 9}}},
      {"one rectangle", {{0, 0, 4, 3}}},
      {"the same rectangle twice", {{0, 0, 4, 3}, {0, 0, 4, 3}}},
      {"a rectangle inside the first", {{0, 0, 10, 10}, {2, 2, 5, 5}}},
      {"a rectangle covering the first", {{2, 2, 5, 5}, {0, 0, 10, 10}}},
      {"a rectangle covering two", {{1, 1, 3, 3}, {6, 6, 8, 8}, {0, 0, 10, 10}}},
      {"overlapping", {{0, 0, 6, 6}, {3, 3, 9, 9}}},
      {"a cross", {{4, 0, 6, 10}, {0, 4, 10, 6}}},
      {"scan-line runs", {{1, 0, 4, 1}, {0, 1, 5, 2}, {1, 2, 4, 3}, {2, 3, 3, 4}}},
      {"inside the second of two", {{0, 0, 2, 2}, {5, 5, 9, 9}, {6, 6, 7, 7}}},
  };
  for (const UnionCase& c : cases) {
    SCOPED_TRACE(c.what);
    Region g = Build(c.rects);
    ExpectPixels(g, Of(c.rects));
    // Each case is checked a second time: the built region is copied into an empty one through
    // Union with a whole Region, then joined with the one-row strip at row 3, columns 3..11.
    Region joined;
    joined.Union(g);
    joined.Union(Build({{3, 3, 12, 4}}));
    std::vector<RECT> all = c.rects;
    all.push_back({3, 3, 12, 4});
    ExpectPixels(joined, Of(all));
  }
}

TEST(Region, SameAreaWhateverTheCut) {
  const Region whole(RECT{0, 0, 10, 10});
  const Region halves = Build({{0, 0, 10, 5}, {0, 5, 10, 10}});
  // The left half is one piece, followed by the two right quarters.
  const Region quarters = Build({{0, 0, 5, 10}, {5, 0, 10, 5}, {5, 5, 10, 10}});
  EXPECT_TRUE(whole.SameArea(whole));
  EXPECT_TRUE(whole.SameArea(halves));
  EXPECT_TRUE(halves.SameArea(quarters));
  EXPECT_TRUE(Region().SameArea(Region()));
  // The 10 x 9 rectangle lacks the bottom row.
  EXPECT_FALSE(whole.SameArea(Region(RECT{0, 0, 10, 9})));
  EXPECT_FALSE(whole.SameArea(Region()));
  // The second half stops at column 9 here, so five pixels are missing.
  EXPECT_FALSE(halves.SameArea(Build({{0, 0, 10, 5}, {0, 5, 9, 10}})));
}

}  // namespace
}  // namespace kv::gdi
