// The printers: enumeration, the PDF printer's folder and file names, and the printer contexts whose jobs
// end as a kept PDF or a server job.
#include "platform/print/printers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "platform/gdi/printer.h"
#include "platform/print/cups_client.h"
#include "platform/sys/cp949.h"
#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/sys/user_file.h"

namespace kv::print {

namespace {

// Sizes are in tenths of a millimetre, portrait. PaperOf falls back to the first entry, so A4 must
// stay first. The PWG name's text before its last '_' is the short form PaperCodeOf also accepts,
// e.g. "iso_a4".
const PaperSize kPapers[] = {
    {9, "A4", 2100, 2970, "iso_a4_210x297mm"},
    {1, "Letter", 2159, 2794, "na_letter_8.5x11in"},
    {3, "Tabloid", 2794, 4318, "na_ledger_11x17in"},
    {5, "Legal", 2159, 3556, "na_legal_8.5x14in"},
    {7, "Executive", 1842, 2667, "na_executive_7.25x10.5in"},
    {8, "A3", 2970, 4200, "iso_a3_297x420mm"},
    {11, "A5", 1480, 2100, "iso_a5_148x210mm"},
    {12, "B4 (JIS)", 2570, 3640, "jis_b4_257x364mm"},
    {13, "B5 (JIS)", 1820, 2570, "jis_b5_182x257mm"},
    {20, "Envelope #10", 1048, 2413, "na_number-10_4.125x9.5in"},
    {27, "Envelope DL", 1100, 2200, "iso_dl_110x220mm"},
};

// Process-wide results: lastError is cleared when each job begins and set by whichever step fails;
// lastFile and the written notice concern PDF-printer jobs only.
struct State {
  std::string spoolOverride;
  std::string lastFile, lastError;
  std::function<void(const std::string&)> written;
};
State& St() {
  static State s;
  return s;
}

// What a printer context's job needs between StartDoc and EndDoc.
struct Job {
  // Kept in CP949 and converted to UTF-8 at each call to the print server.
  std::string printer;  // CP949
  bool pdf = false;
  PrinterSettings settings;
  std::string explicitFile;  // CP949, from StartDocToFile
  // A file the user named in the print setup: the pages go to a scratch file beside it, which takes its
  // name when the job ends, so a job that fails or is cancelled leaves the old file as it was.
  std::unique_ptr<sys::TUserFileWrite> chosen;
};
// Keyed by the context's number. Weak, so the map never keeps a job alive; the sink's lambdas own
// it, and expired entries are dropped on each CreatePrinterDC.
std::map<std::uintptr_t, std::weak_ptr<Job>>& Jobs() {
  static std::map<std::uintptr_t, std::weak_ptr<Job>> jobs;
  return jobs;
}

// Empty when HOME is unset or empty.
std::string Home() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : "";
}

// The documents folder of the desktop's user folders (XDG_DOCUMENTS_DIR), else ~/Documents, else home.
std::string DocumentsFolder() {
  std::string home = Home();
  // Without a home folder the program's folder is used.
  if (home.empty()) return sys::ProgramFolder();
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string dirs = (cfg && *cfg ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // rfind at position 0 is a prefix test; every other line of user-dirs.dirs is skipped.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // "$HOME/Docs" becomes home + "/Docs". A value that is still not absolute is ignored and
    // scanning goes on.
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  if (sys::IsDirectory(home + "/Documents")) return home + "/Documents";
  return home;
}

// A job's name as a file name: no folders, no control characters, no characters other systems refuse;
// at most about a hundred bytes, never cutting a character.
std::string SafeFileName(const std::string& utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    // Control bytes, DEL and the listed separators become '_'; bytes from 0x80 up pass unchanged,
    // so UTF-8 characters survive.
    if (c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      out += '_';
    else
      out += static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && (out.front() == ' ' || out.front() == '.')) out.erase(0, 1);
  // If byte 100 is a UTF-8 continuation byte, the cut backs up to its lead byte, e.g. a three-byte
  // character at 99..101 gives n = 99, dropping it whole.
  if (out.size() > 100) {
    std::size_t n = 100;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
    out.resize(n);
  }
  // A name left empty by the cleaning falls back to a fixed name.
  return out.empty() ? "Korvex" : out;
}

// A new file in the folder, named base.pdf or base (2).pdf ..., reserved by creating it.
std::string ReserveFile(const std::string& folder, const std::string& base) {
  // O_EXCL makes the open fail with EEXIST when the name is taken, so each job gets its own file:
  // "Report.pdf" taken gives "Report (2).pdf". Any other error, or 9999 taken names, answers "".
  for (int i = 1; i < 10000; ++i) {
    std::string name = i == 1 ? base + ".pdf" : base + " (" + std::to_string(i) + ").pdf";
    std::string path = sys::JoinPath(folder, name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

std::string StripPdf(std::string name) {
  // Case-insensitive, and only for names longer than the extension: "Q1.PDF" becomes "Q1", ".pdf"
  // stays.
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pdf") name.resize(name.size() - 4);
  }
  return name;
}

gdi::PrintJobSink SinkFor(std::shared_ptr<Job> job) {
  gdi::PrintJobSink sink;
  // Answers the path the pages are written to; "" stops the job with lastError set.
  sink.begin = [job](const std::string& docName) -> std::string {
    State& s = St();
    s.lastError.clear();
    if (job->pdf) {
      // A file the user named in the print setup is where the pages go; a folder named there takes the
      // place of the printer's own.
      const std::string chosen = sys::Cp949ToUtf8(job->settings.cPdfFile);
      // Drops a scratch file left from an earlier job on the same context.
      job->chosen.reset();
      if (!chosen.empty() && !sys::IsDirectory(chosen)) {
        job->chosen = std::make_unique<sys::TUserFileWrite>(chosen, ".pdf");
        if (job->chosen->Begin() != 0) {
          job->chosen.reset();
          s.lastError = "the file " + chosen + " cannot be written";
          return "";
        }
        return job->chosen->Scratch();
      }
      std::string folder = chosen.empty() ? PdfFolder() : chosen;
      if (folder.empty()) {
        s.lastError = "the PDF printer's folder cannot be made";
        return "";
      }
      std::string name = job->explicitFile.empty() ? sys::Cp949ToUtf8(docName)
                                                   : sys::BaseName(sys::Cp949ToUtf8(job->explicitFile));
      std::string path = ReserveFile(folder, SafeFileName(StripPdf(name)));
      if (path.empty()) s.lastError = "no file can be written in " + folder;
      return path;
    }
    // Checked again here because the destination may have gone since the context was made.
    if (!cups::HasDestination(sys::Cp949ToUtf8(job->printer))) {
      s.lastError = "the printer " + sys::Cp949ToUtf8(job->printer) + " is not available";
      return "";
    }
    std::string folder = SpoolFolder();
    std::string tmpl = sys::JoinPath(folder, "job-XXXXXX.pdf");
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkstemps replaces the six X's, keeps the 4-byte ".pdf" suffix and creates the file
    // exclusively.
    int fd = folder.empty() ? -1 : ::mkstemps(buf.data(), 4);
    if (fd < 0) {
      s.lastError = "the spool folder cannot be written";
      return "";
    }
    ::close(fd);
    return std::string(buf.data());
  };
  // Answers 1 for a kept PDF, the server's job id for a printer job, or SP_ERROR.
  sink.end = [job](const std::string& path, const std::string& docName, int pages) -> int {
    State& s = St();
    if (job->pdf) {
      std::string kept = path;
      // Moved out so the scratch file is released at the end of this block whether Commit succeeds
      // or not.
      if (std::unique_ptr<sys::TUserFileWrite> chosen = std::move(job->chosen)) {
        kept = sys::Cp949ToUtf8(job->settings.cPdfFile);
        if (chosen->Commit() != 0) {
          s.lastError = "the file " + kept + " cannot be written";
          return gdi::SP_ERROR;
        }
      }
      // The user's chosen file when there was one, else the reserved path.
      s.lastFile = kept;
      if (s.written) s.written(kept);
      return 1;
    }
    std::string error;
    std::string title = sys::Cp949ToUtf8(job->explicitFile.empty() ? docName : job->explicitFile);
    int id = cups::SubmitPdf(sys::Cp949ToUtf8(job->printer), path, title, job->settings, error);
    // The spooled copy is removed whether or not the submission succeeded.
    std::remove(path.c_str());
    if (id <= 0) {
      s.lastError = error;
      return gdi::SP_ERROR;
    }
    return id;
  };
  // Removes the partly written output, chosen scratch file included.
  sink.abort = [job](const std::string& path) {
    job->chosen.reset();  // its scratch file goes with it
    std::remove(path.c_str());
  };
  return sink;
}

}  // namespace

const PaperSize& PaperOf(int nCode) {
  for (const PaperSize& p : kPapers)
    if (p.nCode == nCode) return p;
  return kPapers[0];
}

// "na_letter" matches the short form of "na_letter_8.5x11in" and gives 1; unknown names give 0,
// which no entry uses.
int PaperCodeOf(const std::string& cPwg) {
  for (const PaperSize& p : kPapers) {
    std::string full = p.cPwg;
    std::string shortName = full.substr(0, full.rfind('_'));
    if (cPwg == full || cPwg == shortName) return p.nCode;
  }
  return 0;
}

std::vector<PrinterInfo> EnumPrinters() {
  std::vector<PrinterInfo> out;
  bool anyDefault = false;
  for (const cups::Destination& d : cups::Destinations()) {
    out.push_back({sys::Utf8ToCp949(d.cName), d.bDefault, false});
    anyDefault = anyDefault || d.bDefault;
  }
  // The PDF printer is the default only when no server destination is.
  out.push_back({kPdfPrinter, !anyDefault, true});
  return out;
}

std::string DefaultPrinter() {
  for (const PrinterInfo& p : EnumPrinters())
    if (p.bDefault) return p.cName;
  return kPdfPrinter;
}

// Answers 0 for an unknown server printer; the PDF printer always succeeds here.
HDC CreatePrinterDC(const std::string& cPrinter, const PrinterSettings* pSettings) {
  auto job = std::make_shared<Job>();
  job->printer = cPrinter.empty() ? DefaultPrinter() : cPrinter;
  job->pdf = job->printer == kPdfPrinter;
  if (!job->pdf && !cups::HasDestination(sys::Cp949ToUtf8(job->printer))) {
    St().lastError = "the printer " + sys::Cp949ToUtf8(job->printer) + " is not available";
    return 0;
  }
  if (pSettings) job->settings = *pSettings;
  const PaperSize& paper = PaperOf(job->settings.nPaperSize);
  gdi::PrinterPage page;
  bool landscape = job->settings.nOrientation == DMORIENT_LANDSCAPE;
  // Landscape swaps the sides: A4 becomes 2970 by 2100 tenths of a millimetre.
  page.widthTenthMm = landscape ? paper.nHeight : paper.nWidth;
  page.heightTenthMm = landscape ? paper.nWidth : paper.nHeight;
  page.marginTenthMm = PrintMarginTenthMm();
  HDC dc = gdi::CreatePrinterDC(page, SinkFor(job));
  if (!dc) return 0;
  auto& jobs = Jobs();
  // Prunes contexts whose jobs have ended before adding this one.
  for (auto it = jobs.begin(); it != jobs.end();) it = it->second.expired() ? jobs.erase(it) : std::next(it);
  jobs[dc.Number()] = job;
  // The context's driver holds the job through the sink; the map only finds it again.
  return dc;
}

int StartDocToFile(HDC hDC, const std::string& cDocName, const std::string& cFileName) {
  auto it = Jobs().find(hDC.Number());
  std::shared_ptr<Job> job = it == Jobs().end() ? nullptr : it->second.lock();
  if (!job) return gdi::SP_ERROR;
  // Set before gdi::StartDoc so the job's start finds it; kept after success for the job's title
  // at the end, cleared when StartDoc fails.
  job->explicitFile = cFileName;
  int r = gdi::StartDoc(hDC, cDocName);
  job->explicitFile = r > 0 ? job->explicitFile : std::string();
  return r;
}

std::string LastPrintedFile() { return St().lastFile; }
void SetPdfWrittenNotice(std::function<void(const std::string& cFile)> fn) { St().written = std::move(fn); }
std::string LastPrintError() { return St().lastError; }

// korvex.ini is found case-insensitively in the program folder; a leading '~' expands to home; the
// folder is created when missing, and "" answers a folder that cannot be made.
std::string PdfFolder() {
  std::string folder;
  std::string ini = sys::FindFileNoCase(sys::ProgramFolder(), "korvex.ini");
  if (!ini.empty()) {
    if (auto v = sys::Profile::Load(ini).Get("Printer", "Folder"); v && !v->empty()) folder = sys::Cp949ToUtf8(*v);
  }
  if (!folder.empty() && folder[0] == '~') folder = Home() + folder.substr(1);
  if (folder.empty()) folder = DocumentsFolder();
  if (!sys::IsDirectory(folder) && !sys::MakeFolders(folder, 0755)) return "";
  return folder;
}

int PrintMarginTenthMm() {
  constexpr int kDefault = 100;  // 10 mm, inside what any printer can print
  std::string ini = sys::FindFileNoCase(sys::ProgramFolder(), "korvex.ini");
  if (ini.empty()) return kDefault;
  auto v = sys::Profile::Load(ini).Get("Printer", "Margin");
  if (!v || v->empty()) return kDefault;
  char* end = nullptr;
  const double mm = std::strtod(v->c_str(), &end);
  // A non-number, a negative value or NaN (which fails mm >= 0) gives the default.
  if (end == v->c_str() || !(mm >= 0)) return kDefault;
  // Capped at 50 mm: "12.5" gives 125, "80" gives 500.
  return static_cast<int>(std::lround(std::min(mm, 50.0) * 10));
}

std::string SpoolFolder() {
  // A folder set by SetSpoolFolder takes precedence.
  if (!St().spoolOverride.empty()) return St().spoolOverride;
  // The user's runtime folder is private to the user; a shared temporary folder gets a per-user name.
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = run && *run ? std::string(run) + "/korvex-spool"
                                   : std::string(tmp && *tmp ? tmp : "/tmp") + "/korvex-spool-" + std::to_string(::getuid());
  // Mode 0700 keeps spooled jobs to their owner; "" when it cannot be made, which fails the job's
  // start.
  if (!sys::IsDirectory(folder) && !sys::MakeFolders(folder, 0700)) return "";
  return folder;
}

void SetSpoolFolder(const std::string& cFolder) { St().spoolOverride = cFolder; }

}  // namespace kv::print
