// The print server as the printers see it: its destinations and its default, and handing a finished PDF to
// a destination as a job (libcups). The server is the one libcups is pointed at (CUPS_SERVER, client.conf).
#pragma once

#include <string>
#include <vector>

#include "platform/print/printers.h"

namespace kv::print::cups {

struct Destination {
  std::string cName;  // UTF-8, as the server names it
  bool bDefault = false;
};
// Empty when no server answers (within a few seconds).
std::vector<Destination> Destinations();
bool HasDestination(const std::string& utf8Name);

// Sends the PDF to the destination; the job's number, or 0 with the reason in `error`.
int SubmitPdf(const std::string& utf8Name, const std::string& pdfPath, const std::string& utf8Title,
              const PrinterSettings& s, std::string& error);

}  // namespace kv::print::cups
