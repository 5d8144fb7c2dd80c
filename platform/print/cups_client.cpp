// libcups: destinations of the server and job submission. Every call makes its own connection with a short
// timeout, so that a server that is down costs a moment, not a hang.
#include "platform/print/cups_client.h"

#include <cups/cups.h>

#include "platform/sys/cp949.h"
#include "platform/sys/restrict_alarm.h"

#include <memory>

namespace kv::print::cups {

namespace {

constexpr int kConnectMs = 3000;

struct Http {
  http_t* h = nullptr;
  Http() { h = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr); }
  ~Http() {
    if (h) httpClose(h);
  }
};

// The server's media-source keyword of a paper bin code.
const char* SourceOf(int bin) {
  switch (bin) {
    case 1: return "top";
    case 2: return "bottom";
    case 3: return "middle";
    case 4: return "manual";
    case 5: return "envelope";
    case 6: return "manual";
    case 8: return "tractor";
    case 11: return "large-capacity";
    case 14: return "main";
    default: return "auto";
  }
}

}  // namespace

std::vector<Destination> Destinations() {
  std::vector<Destination> out;
  Http http;
  if (!http.h) return out;
  cups_dest_t* dests = nullptr;
  int n = cupsGetDests2(http.h, &dests);
  for (int i = 0; i < n; ++i)
    if (!dests[i].instance) out.push_back({dests[i].name, dests[i].is_default != 0});
  cupsFreeDests(n, dests);
  return out;
}

bool HasDestination(const std::string& utf8Name) {
  for (const Destination& d : Destinations())
    if (d.cName == utf8Name) return true;
  return false;
}

int SubmitPdf(const std::string& utf8Name, const std::string& pdfPath, const std::string& utf8Title,
              const PrinterSettings& s, std::string& error) {
  Http http;
  if (!http.h) {
    error = "the print server does not answer";
    return 0;
  }
  cups_option_t* options = nullptr;
  int n = 0;
  n = cupsAddOption("copies", std::to_string(s.nCopies < 1 ? 1 : s.nCopies).c_str(), n, &options);
  n = cupsAddOption("media", PaperOf(s.nPaperSize).cPwg, n, &options);
  n = cupsAddOption("media-source", SourceOf(s.nDefaultSource), n, &options);
  if (s.bDraft) n = cupsAddOption("print-quality", "3", n, &options);  // IPP's draft
  if (s.bCollate) n = cupsAddOption("multiple-document-handling", "separate-documents-collated-copies", n, &options);
  // The pages already have the chosen orientation; the server only fits them to the paper.
  int job = cupsPrintFile2(http.h, utf8Name.c_str(), pdfPath.c_str(), utf8Title.c_str(), n, options);
  cupsFreeOptions(n, options);
  if (job <= 0) {
    const char* why = cupsLastErrorString();
    error = why && *why ? why : "the print server refused the job";
    return 0;
  }
  return job;
}

}  // namespace kv::print::cups

namespace kv::print {
KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
std::string PrinterUri(const std::string& cPrinter) {
  const char* server = cupsServer();
  std::string host = server && *server && *server != '/' ? server : "localhost";
  if (host.find(':') == std::string::npos) host += ":" + std::to_string(ippPort());
  return "ipp://" + host + "/printers/" + sys::Cp949ToUtf8(cPrinter);
}
KV_RESTRICT_ALARM_ON
void SetPrintServer(const std::string& cServer) { cupsSetServer(cServer.empty() ? nullptr : cServer.c_str()); }
}  // namespace kv::print
