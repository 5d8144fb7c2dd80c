// TRadMenu: the GUI kit's radio group, which holds its radio items, the selected option (from 1) and the
// get-set closure of the group's numeric variable.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/xbase/value.h"

namespace kv::classes {

class TRadio;

class TRadMenu : public std::enable_shared_from_this<TRadMenu> {
 public:
  std::vector<std::weak_ptr<TRadio>> aItems;
  int nOption = 1;
  std::function<xbase::Value(const xbase::Value* pNew)> bSetGet;
  std::function<void(int nOption)> bChange;

  static std::shared_ptr<TRadMenu> New(std::function<xbase::Value(const xbase::Value*)> bSetGet);
  void Add(const std::shared_ptr<TRadio>& oItem);
  // The group takes this item's option, writes it through the closure and checks only that item.
  void Select(const TRadio& oItem);
  void SetOption(int n);
  // Checks the item of the current option.
  void Refresh();
  void GoNext();
  void GoPrev();
};

}  // namespace kv::classes
