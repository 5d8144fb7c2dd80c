// Code 39 bar codes on printer pages, and the small file helpers of the spool and the preview.
#pragma once

#include <string>

#include "results/printer.h"

namespace kv::results {

// The modules of the Code 39 symbol of cText: upper-cased, cut to 32 characters, framed by "*"; each
// character of the set 0-9 A-Z - . space * $ / + % as its pattern in 16 modules (a wide element 3, a narrow
// one 1, bars '1', spaces '0', then a one-module gap); characters outside the set are left out. With lCheck
// the standard modulo-43 check character goes before the closing "*".
std::string CODE39MODULES(const std::string& cText, bool lCheck = false);

// Draws the symbol on the open page of oPrn from pixel (nRow, nCol): modules nBarWidth cm wide, bars nHeight
// cm high, along the page (lHorizontal) or down it.
void KV_3OF9(int nRow, int nCol, const std::string& cText, TPrinter& oPrn, bool lCheck = false, COLORREF nColor = 0,
             bool lHorizontal = true, double nBarWidth = 0.025, double nHeight = 1.5);

// Copies a file over a target, which is replaced whole (a read-only one too); false when it cannot, and the
// target is then as it was.
bool KV_COPY32(const std::string& cSource, const std::string& cTarget);
// Deletes the preview's temporary pictures Kv_Tmpx1.emf and Kv_Tmpx2.emf of the current folder.
void KVMETACLS();
// Copies a file over a target this user may write, replaced whole; false when it cannot (the target as it was).
bool KV_COPYFILE(const std::string& cSource, const std::string& cTarget);
bool KV_DELFILE(const std::string& cFile);

}  // namespace kv::results
