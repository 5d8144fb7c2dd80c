// Registration of every standard control class.
#include "platform/win/ctl_internal.h"

namespace kv::win {

void RegisterControlClasses() {
  ctl::RegisterButton();
  ctl::RegisterEdit();
  ctl::RegisterStatic();
}

}  // namespace kv::win
