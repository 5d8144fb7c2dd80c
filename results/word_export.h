// The pages of a print job as a word-processor document (.docx, Office Open XML): one picture of each page,
// each on a page of its own the size of the printer's paper, landscape when the paper is wider than high.
// Word, LibreOffice Writer and the other word processors open it.
#pragma once

#include <string>

#include "platform/gdi/image.h"
#include "results/printer.h"

namespace kv::results {

// A page of the job played on white paper at nDpi dots per inch; an empty image when it cannot be read.
gdi::Image PAGEPICTURE(const TPrinter& oPrinter, const std::string& cFile, int nDpi);

// Writes the job's pages to cFile (CP949 name) through a scratch file and a rename, the pictures made at
// nDpi dots per inch. False with the reason in cError when nothing could be written.
bool WORDEXPORT(const TPrinter& oPrinter, const std::string& cFile, std::string& cError, int nDpi = 150);

}  // namespace kv::results
