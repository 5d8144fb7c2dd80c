// kvdbf's index side, shared by its commands: open an index file (NTX or CDX, one tag of it) on a table
// and make it the controlling order.
#pragma once

#include <string>

#include "platform/xbase/dbf_workarea.h"

namespace kvdbf {

// "FILE" or "FILE:TAG" (the tag part cannot hold a "/").
void SplitIndexSpec(const std::string& spec, std::string* file, std::string* tag);

// Opens INDEXFILE[:TAG] on the area and gives it control (a structural CDX is already open).
void UseOrder(kv::xbase::TWorkArea& wa, const std::string& spec);

}  // namespace kvdbf
