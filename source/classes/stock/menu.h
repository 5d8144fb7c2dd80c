// The part of the GUI kit's menu class that the window classes call: a menu object answers the command of
// one of its items, re-evaluates its items before it opens, and is destroyed with its window. The menus of
// the system (items, popups, bars and accelerators) are built on it elsewhere.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "source/classes/handles.h"

namespace kv::classes {

class TMenu {
 public:
  HMENU hMenu{};
  std::map<int, std::function<void()>> aActions;  // command id -> action
  virtual ~TMenu() = default;
  // Runs the action of the item with that id; false when the menu has none.
  virtual bool Command(int nId) {
    auto it = aActions.find(nId);
    if (it == aActions.end() || !it->second) return false;
    it->second();
    return true;
  }
  virtual void Initiate() {}
  virtual void Destroy() { aActions.clear(); }
  virtual void End() { Destroy(); }
};

}  // namespace kv::classes
