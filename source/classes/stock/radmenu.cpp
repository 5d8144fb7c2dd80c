// TRadMenu.
#include "source/classes/stock/radmenu.h"

#include "source/classes/buttons.h"

namespace kv::classes {

std::shared_ptr<TRadMenu> TRadMenu::New(std::function<xbase::Value(const xbase::Value*)> bSetGet) {
  auto m = std::make_shared<TRadMenu>();
  m->bSetGet = std::move(bSetGet);
  return m;
}

void TRadMenu::Add(const std::shared_ptr<TRadio>& oItem) { aItems.push_back(oItem); }

// SetOption stores the option, writes it through bSetGet as an integer value, then tells bChange.
// It does not check any item, so GoNext and GoPrev call Refresh after it.
void TRadMenu::SetOption(int n) {
  nOption = n;
  if (bSetGet) {
    xbase::Value v = xbase::Value::Int(n);
    bSetGet(&v);
  }
  if (bChange) bChange(n);
}

void TRadMenu::Select(const TRadio& oItem) { SetOption(oItem.nPos); }

void TRadMenu::Refresh() {
  for (auto& w : aItems)
    if (auto r = w.lock()) r->Refresh();
}

void TRadMenu::GoNext() {
  int n = static_cast<int>(aItems.size());
  if (n == 0) return;
  // Wraps from the last option to the first. With three items, option 3 gives 3 % 3 + 1 = 1 and
  // option 1 gives 2.
  SetOption(nOption % n + 1);
  Refresh();
}

void TRadMenu::GoPrev() {
  int n = static_cast<int>(aItems.size());
  if (n == 0) return;
  // Option 1 (or anything below) wraps to the last item, n. Any other option steps back by one.
  SetOption(nOption <= 1 ? n : nOption - 1);
  Refresh();
}

}  // namespace kv::classes
