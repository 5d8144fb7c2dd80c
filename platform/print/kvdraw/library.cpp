// libkvdraw.so: the exported functions of kv_kvdraw, linked in whole (this file only gives the library a
// source of its own).
#include "platform/print/kvdraw/kvdraw.h"
