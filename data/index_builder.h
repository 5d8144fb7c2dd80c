// The index builder of the Data menu: Build Index asks for an index file, a key expression, an optional FOR
// condition, unique and descending, builds the index with the table's driver and makes it the controlling
// order of the active window; Close Index returns the window to natural order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/dbfopen.h"

namespace kv::data {

// The extension an index file gets by the driver's name (exact): ".CDX" for SIXCDX, COMIX and DBFCDXAX,
// ".NSX" for SIXNSX, ".MDX" for DBFMDX, ".NDX" for DBFNDX, ".NTX" for every other (DBFCDX included).
std::string INDEXEXTENSION(const std::string& cDriver);
// The name entry's check (PUTEXT): a name with a dot is kept; a longer name than 8 characters without one
// answers "" (with *pMessage set); otherwise the driver's extension is added.
std::string PUTEXT(const std::string& cName, const std::string& cDriver, std::string* pMessage = nullptr);

// What the dialog asks.
struct TIndexAnswer {
  std::string cFolder, cName, cKey, cFor;
  bool lUnique = false, lDescend = false;
};
// The checks of a build (each a one-second message): "" when the answer may be built.
std::string INDEXANSWERCHECK(const TIndexAnswer& a);
// Builds the index of the answer on the window's table and makes it the controlling order (the window is
// marked indexed); a FOR condition that selects nothing closes it again with the message. True when the
// window is indexed afterwards.
// bMeter, when given, hears the records read every nEvery records. An index the runtime refuses to build
// (a key or condition that fails, a file that can not be written) is reported, and *pRefused set when given.
bool BUILDIDX(TDBFOpen& o, const TIndexAnswer& a, const std::function<bool(uint32_t)>& bMeter = {}, int nEvery = 1,
              bool* pRefused = nullptr);
// The dialog "INDEXBUILD", then BUILDIDX.
bool BUILDINDEX(TDBFOpen& o);
// Natural order again: only while the window is marked indexed.
void CLOSEINDEX(TDBFOpen& o);

}  // namespace kv::data
