// The column browse over a table object: its own skipper, length and record pointer; the incremental seek
// and the orders through it; a table over several tables hands over its context, which the browse restores
// while it paints or has the focus and saves when it lets go.
#include <algorithm>
#include <numeric>

#include "controls/grid/browse.h"
#include "grid_fixture.h"

namespace kv::controls {
namespace {

using xbase::Value;

// Names "N001".."N030" in records 1..30, kept in reverse order under the tag NAME.
class TNames : public TBrowseTable {
 public:
  // Sizes the order to n and fills it with 1..n, so position i holds record i+1 until an order
  // reverses it.
  explicit TNames(int n) : order_(static_cast<std::size_t>(n)) { Natural(); }
  long long RecCount() override { return static_cast<long long>(order_.size()); }
  void GoTop() override { at_ = 0, eof_ = false; }
  void GoBottom() override { at_ = order_.size() - 1, eof_ = false; }
  // Clamps the target into 0..count-1 and returns how far the pointer actually moved. At position
  // 28 of 30, skipping 5 lands on 29 and returns 1. Skipping never sets eof.
  long long Skipper(long long n) override {
    long long to = std::clamp<long long>(static_cast<long long>(at_) + n, 0, RecCount() - 1);
    long long moved = to - static_cast<long long>(at_);
    at_ = static_cast<std::size_t>(to);
    eof_ = false;
    return moved;
  }
  // Maps the position in the current order to its record number.
  long long RecNo() override { return order_[at_]; }
  void GoTo(long long rec) override {
    at_ = static_cast<std::size_t>(std::find(order_.begin(), order_.end(), rec) - order_.begin());
    eof_ = false;
  }
  bool Eof() override { return eof_; }
  // The 1-based position in the current order, which the grid's bar follows.
  long long KeyNo() override { return static_cast<long long>(at_) + 1; }
  // Remembers the record, reverses the order for "NAME" and goes back to that record, so the
  // pointer stays put. Every tag answers "C". Any other tag leaves the order as it is.
  std::string SetOrder(const std::string& tag) override {
    long long rec = RecNo();
    if (tag == "NAME") std::reverse(order_.begin(), order_.end());
    GoTo(rec);
    return "C";
  }
  std::string KeyText() override { return Name(RecNo()); }
  // Takes the first name in order_ that starts with the key. Under NAME, "N007" sits at index 23
  // of 30.
  bool Seek(const Value& key) override {
    // Soft: the first name at or after the key in the order (names run backwards here).
    for (std::size_t i = 0; i < order_.size(); ++i) {
      std::string name = Name(order_[i]);
      // The comma expression moves to i, clears eof and returns true.
      if (name.compare(0, key.Str().size(), key.Str()) == 0) return at_ = i, eof_ = false, true;
    }
    // A key that matches nothing sets eof and leaves the position where it was.
    eof_ = true;
    return false;
  }
  std::shared_ptr<TBrowseContext> Context() override { return ctx; }
  void ClearEofBlocks() override { ++cleared; }
  // "N%03lld" gives "N007" for record 7.
  static std::string Name(long long rec) {
    char b[8];
    std::snprintf(b, sizeof b, "N%03lld", rec);
    return b;
  }
  // Handed to the grid through Context(). It stays null unless a test sets it.
  std::shared_ptr<TBrowseContext> ctx;
  // Counts ClearEofBlocks calls. The grid makes one when the object is set.
  int cleared = 0;

 private:
  void Natural() { std::iota(order_.begin(), order_.end(), 1); }
  std::vector<long long> order_;
  std::size_t at_ = 0;
  bool eof_ = false;
};

// Counts Save and Restore calls, so a test can see when the grid hands the context over.
struct TCountingContext : TBrowseContext {
  int saved = 0, restored = 0;
  void Save() override { ++saved; }
  void Restore() override { ++restored; }
};

class DbfObjectTest : public GridFixture {
 protected:
  void TearDown() override {
    if (brw_) brw_->End();
    brw_.reset();
    GridFixture::TearDown();
  }
  std::shared_ptr<TCBrowse> Grid(const std::shared_ptr<TNames>& t) {
    TCBrowse::Args a;
    a.nWidth = 300, a.nHeight = 200, a.lPixel = true, a.oWnd = wnd_, a.oFont = font_;
    brw_ = TCBrowse::New(a);
    TCColumn::Args c;
    c.cHeading = "NAME";
    c.nWidth = 100;
    TNames* raw = t.get();
    // The column reads the name of whatever record the object is on, so each painted row follows
    // the object's pointer.
    c.bData = [raw](const Value*) { return Value::Char(TNames::Name(raw->RecNo())); };
    brw_->AddColumn(TCColumn::New(c));
    // Setting the object makes the alias "DBFOBJECT" and clears the object's end-of-file blocks.
    brw_->SetoDBF(t);
    brw_->Create();
    win::headless::RunUntilIdle();
    return brw_;
  }
  std::shared_ptr<TCBrowse> brw_;
};

TEST_F(DbfObjectTest, TheGridMovesThroughTheObjectAndSeeksInItsOrder) {
  auto t = std::make_shared<TNames>(30);
  auto b = Grid(t);
  EXPECT_EQ(b->cAlias, "DBFOBJECT");
  EXPECT_EQ(t->cleared, 1) << "the object's end-of-file blocks are cleared";
  // The number of visible rows, so PageDown from record 2 is expected to land on 2 + rows.
  int rows = b->nRowCount();
  struct Step {
    std::function<void()> move;
    long long rec;
  } steps[] = {
      {[&] { b->GoDown(); }, 2},
      {[&] { b->PageDown(); }, 2 + rows},
      {[&] { b->GoBottom(); }, 30},
      {[&] { b->GoTop(); }, 1},
  };
  for (auto& s : steps) {
    s.move();
    win::headless::RunUntilIdle();
    EXPECT_EQ(t->RecNo(), s.rec);
  }
  // Giving column 0 the order NAME lets SetOrder(1) reverse the object. cOrderType takes the "C"
  // that SetOrder returns.
  b->aColumns[0]->cOrder = "NAME";
  ASSERT_TRUE(b->SetOrder(1));
  EXPECT_EQ(b->cOrderType, "C");
  // Seek matches case exactly, yet record 7 is found, so the typed 'n' reaches it as "N" and
  // builds "N007".
  for (int k : {'n', '0', '0', '7'}) b->KeyChar(k, 0);
  EXPECT_EQ(t->RecNo(), 7);
  // Under the reversed order, record 7 is at index 23, which gives KeyNo 24.
  EXPECT_EQ(b->BarPos(), 24) << "the bar shows the object's place in its order";
  b->KeyChar('9', 0);  // "N0079" is longer than the key: refused
  b->ResetSeek();
  // After ResetSeek, "X" matches no name, so Seek fails and the pointer stays on record 7.
  for (int k : {'x'}) b->KeyChar(k, 0);  // nothing starts with X: the record stays
  EXPECT_EQ(t->RecNo(), 7);
}

TEST_F(DbfObjectTest, AContextIsRestoredWhileTheGridPaintsUnfocusedOrHasTheFocus) {
  auto t = std::make_shared<TNames>(10);
  auto ctx = std::make_shared<TCountingContext>();
  t->ctx = ctx;
  auto b = Grid(t);
  EXPECT_EQ(b->oCtx, ctx) << "taken over from the object";
  *ctx = TCountingContext{};
  b->Refresh();
  win::headless::RunUntilIdle();
  EXPECT_EQ(ctx->restored, 1) << "painted without the focus: restored";
  EXPECT_EQ(ctx->saved, 1) << "and saved again";
  b->GotFocus(HWND{});
  EXPECT_EQ(ctx->restored, 2) << "the focus restores it";
  b->LostFocus(HWND{});
  EXPECT_EQ(ctx->saved, 2) << "losing the focus saves it";
  // Clearing the context turns lAutoCtx off, so a later paint neither restores nor saves.
  b->SetContext(nullptr);
  EXPECT_FALSE(b->lAutoCtx);
  b->Refresh();
  win::headless::RunUntilIdle();
  EXPECT_EQ(ctx->restored, 2) << "no automatic context any more";
}

}  // namespace
}  // namespace kv::controls
