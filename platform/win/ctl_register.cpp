// Registration of every standard control class.
#include "platform/win/ctl_internal.h"

namespace kv::win {

void RegisterControlClasses() {
  ctl::RegisterButton();
  ctl::RegisterEdit();
  ctl::RegisterStatic();
  ctl::RegisterListBox();
  ctl::RegisterComboBox();  // after LISTBOX: its drop-down list calls the list box procedure
  ctl::RegisterScrollBar();
  ctl::RegisterProgress();
  ctl::RegisterToolTip();
}

}  // namespace kv::win
