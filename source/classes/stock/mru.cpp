// The recent-files list's menu items.
#include "source/classes/stock/mru.h"

namespace kv::classes {

std::shared_ptr<TMru> TMru::New(std::string cIniFile, std::string cSection, int nMaxItems, std::string cMsg,
                                BAction bAction, PMenu oMenu) {
  auto m = std::make_shared<TMru>(std::move(cIniFile), std::move(cSection), nMaxItems);
  m->cMsg = std::move(cMsg);
  m->bAction = std::move(bAction);
  m->oMenu = std::move(oMenu);
  std::weak_ptr<TMru> weak = m;
  // onRemove destroys the item at the list's index i and erases it, so aItems stays in step with
  // the list. Any other change rebuilds every item through Refresh.
  m->onRemove = [weak](size_t i) {
    auto self = weak.lock();
    if (!self || i >= self->aItems.size()) return;
    self->aItems[i]->Destroy();
    self->aItems.erase(self->aItems.begin() + static_cast<long>(i));
  };
  m->onChange = [weak] {
    if (auto self = weak.lock()) self->Refresh();
  };
  m->Refresh();
  return m;
}

void TMru::Clear() {
  for (const PMenuItem& o : aItems) o->Destroy();
  aItems.clear();
  if (oSeparator) {
    if (PMenu m = oSeparator->oMenu.lock()) {
      // The separator is taken out of the window system's menu by its position, looked up before
      // DelItem drops it from the list.
      REMOVEMENU(m->hMenu, static_cast<UINT>(m->ItemPos(oSeparator.get())), win::MF_BYPOSITION);
      m->DelItem(oSeparator.get());
    }
    oSeparator.reset();
  }
}

void TMru::Refresh() {
  Clear();
  if (!oMenu || Count() == 0) return;
  oMenu->AddSeparator();
  // The separator is found as the menu's last item, just after AddSeparator appended it.
  oSeparator = oMenu->aItems.back();
  std::weak_ptr<TMru> weak = weak_from_this();
  for (size_t i = 0; i < Count(); ++i) {
    TMenuItem::Args a;
    a.cPrompt = Prompts()[i];
    a.cMsg = cMsg;
    a.bAction = [weak](TMenuItem& item) {
      auto self = weak.lock();
      if (!self) return;
      // The index is found when the item is chosen, so the file name stays right after other items
      // are removed.
      for (size_t k = 0; k < self->aItems.size(); ++k)
        if (self->aItems[k].get() == &item && self->bAction) return self->bAction(self->Name(k), *self);
    };
    PMenuItem o = TMenuItem::New(a);
    oMenu->Add(o);
    aItems.push_back(o);
  }
}

}  // namespace kv::classes
