// The printer object and its page spool (see printer.h).
#include "results/printer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "common/lang.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/printer.h"
#include "platform/print/setup.h"
#include "platform/sys/cp949.h"
#include "platform/sys/user_file.h"
#include "platform/sys/ini.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/win/msgbox.h"
#include "results/barcode.h"

namespace kv::results {

namespace win = kv::win;
namespace fs = std::filesystem;

namespace {

// The number of bytes at the start of a page file that masking overwrites and keeps.
constexpr std::size_t kMaskSize = 48;

// State shared by every job in the process. M() builds it on first use.
struct Module {
  // The job that PAGEBEGIN, PAGEEND and PRINTEND act on: the one New made last. End clears it only
  // when it still points at the ending job.
  PPrinter current;
  std::string printDir;  // KV_SETPRINTDIR
  // The page files' extension, used both to name pages and to match them in GenPrnHeader and
  // ClearMeta.
  std::string ext = "emf";
  // Set by SETPREVIEWER. Preview hands the job to it instead of ending the job.
  std::function<void(const PPrinter&)> previewer;
  // Page-header masking: the switch, the header written over a page's first bytes, and each masked page's
  // own first bytes (every page has a header of its own: its size, bounds and record count).
  bool lMask = false;
  // "KVSPOOL-PAGE" is 12 characters; zero bytes fill it out to 48.
  std::string cMask = std::string("KVSPOOL-PAGE") + std::string(kMaskSize - 12, '\0');
  // Page path -> that page's original first bytes. An entry exists only while MaskPage's mask is
  // on the file.
  std::map<std::string, std::string> aSaved;
};
Module& M() {
  static Module m;
  return m;
}

bool IsFolder(const std::string& p) {
  struct stat st{};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder under which a job makes its own spool folder.
std::string SpoolBase() {
  // Order of choice: the KV_SETPRINTDIR folder, then TEMP, then TMP. The system temp folder is
  // used when the choice is not an existing folder.
  std::string dir = M().printDir;
  if (dir.empty()) {
    if (const char* t = std::getenv("TEMP"); t && *t) dir = t;
    else if (const char* t2 = std::getenv("TMP"); t2 && *t2) dir = t2;
  }
  // "/tmp/" becomes "/tmp". A lone "/" is kept because its size is 1.
  if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (!IsFolder(dir)) dir = fs::temp_directory_path().string();
  return dir;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// 7 gives "00007"; numbers above 99999 keep all their digits.
std::string Five(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", n);
  return buf;
}

// "text" and, on a line of its own, why (when known).
std::string WithReason(const std::string& cText, const std::string& cWhy) {
  // The reason arrives in UTF-8 and is converted to CP949 to match the message texts.
  return cWhy.empty() ? cText : cText + "\r\n\r\n" + kv::sys::Utf8ToCp949(cWhy);
}

}  // namespace

// ---- creation and the end -------------------------------------------------------------------------------------

PPrinter TPrinter::New(const std::string& cDocument, bool lUser, bool lPreview, const std::string& cModel,
                       bool lModal) {
  auto p = std::make_shared<TPrinter>();
  p->cDocument = cDocument.empty() ? "KvPrint" : cDocument;
  p->lMeta = lPreview;
  p->lPrvModal = lModal;
  print::PrintSetupRecord& setup = print::PrintSetup();
  // With lUser, an accepted setup dialog makes its printer the model. A cancelled dialog, or no
  // lUser, keeps the model passed in.
  if (lUser && print::ShowPrintSetup(win::HWND{})) p->cModel = setup.cPrinter;
  else p->cModel = cModel;
  // "name,driver,port": the name alone picks the printer.
  p->cPrinter = p->cModel.empty() ? setup.cPrinter : p->cModel.substr(0, p->cModel.find(','));
  p->oSettings = setup.settings;
  p->MakeDC();
  if (!p->hDC) {
    // The program goes on: the job has no printer and prints nothing.
    p->Alert(WithReason("Please install a printer!", print::LastPrintError()), "Printer object Error");
  }
  p->nOrient = p->oSettings.nOrientation;
  p->lLandScape = p->nOrient == print::DMORIENT_LANDSCAPE;
  // The newest job becomes current. An earlier job stays alive as long as others still hold it.
  M().current = p;
  return p;
}

// A job dropped without End is ended without printing, which still removes its spool folder and
// pages.
TPrinter::~TPrinter() {
  if (!lEnded_) End(true);
}

void TPrinter::MakeDC() {
  // The old context is freed first, so Rebuild can call this again and again.
  if (hDC) gdi::DeleteDC(hDC);
  hDC = print::CreatePrinterDC(cPrinter, &oSettings);
  // The fallback applies only when no model was named; a job tied to a named model keeps no
  // context when that printer is missing.
  if (!hDC && cPrinter != print::kPdfPrinter && cModel.empty()) {
    // The chosen printer is gone: the PDF printer always exists.
    cPrinter = print::kPdfPrinter;
    hDC = print::CreatePrinterDC(cPrinter, &oSettings);
  }
  // The printable area's offsets from the paper's edge, subtracted by the cm and inch conversions;
  // 0 without a context.
  nXOffset = hDC ? gdi::GetDeviceCaps(hDC, gdi::PHYSICALOFFSETX) : 0;
  nYOffset = hDC ? gdi::GetDeviceCaps(hDC, gdi::PHYSICALOFFSETY) : 0;
}

void TPrinter::Alert(const std::string& cText, const std::string& cTitle) {
  win::MessageBox(win::HWND{}, cText, cTitle, win::MB_OK | win::MB_ICONSTOP);
}

void TPrinter::End(bool lNoPrintNow) {
  // Runs once: the order is bEnd, then close any open page, print, delete the pages, remove the
  // folder, free the font and context, and clear current.
  if (lEnded_) return;
  lEnded_ = true;
  if (bEnd) bEnd();
  // A page still open is closed here without EndPage, so it is neither checked nor masked. Its
  // file is deleted below along with the others.
  if (hDCOut) {
    gdi::HENHMETAFILE h = gdi::CloseEnhMetaFile(hDCOut);
    if (h) gdi::DeleteEnhMetaFile(h);
    hDCOut = HDC{};
  }
  // Mode 1 prints every page. Nothing prints without a context, with lNoPrint set, on request, or
  // with no pages.
  if (hDC && !lNoPrintNow && !lNoPrint && !aMeta.empty()) PrintPass(1);
  ClearMeta();
  // Pages copied in from elsewhere carry a name of their own.
  for (const std::string& f : aMeta) {
    M().aSaved.erase(f);
    if (!cDir.empty() && f.rfind(cDir + "/", 0) == 0) std::remove(f.c_str());
  }
  aMeta.clear();
  if (!cDir.empty()) {
    ::rmdir(cDir.c_str());
    cDir.clear();
  }
  // Only a font that Font() created is deleted; a font handed in by the caller stays with the
  // caller.
  if (hFont && lOwnFont_) gdi::DeleteObject(hFont);
  hFont = HFONT{};
  if (hDC) gdi::DeleteDC(hDC);
  hDC = HDC{};
  if (M().current.get() == this) M().current.reset();
}

// Showing needs metafile mode, at least one page and an installed previewer. Otherwise the job is
// ended here.
void TPrinter::Preview() {
  if (lMeta && !aMeta.empty() && M().previewer) {
    M().previewer(shared_from_this());
    return;
  }
  End();
}

// ---- pages -------------------------------------------------------------------------------------------------

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
std::string TPrinter::GenPrnHeader() const {
  // Picks the first prefix "01_".."99_" that no page file in the spool folder starts with. If
  // 01_00001.emf exists, the answer is "02_"; when all 99 are taken, "99_" is reused.
  for (int n = 1; n <= 99; ++n) {
    char prefix[16];  // room for any int, so the compiler sees no cut
    std::snprintf(prefix, sizeof prefix, "%02d_", n);
    bool taken = false;
    if (DIR* d = ::opendir(cDir.c_str())) {
      const std::string ext = "." + Lower(M().ext);
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) == 0 && name.size() > ext.size() &&
            Lower(name.substr(name.size() - ext.size())) == ext) {
          taken = true;
          break;
        }
      }
      ::closedir(d);
    }
    if (!taken) return prefix;
  }
  return "99_";
}
KV_RESTRICT_ALARM_ON

bool TPrinter::MakeSpool() {
  // The folder is made at most once per job, and never after a failure. mkdtemp fills in the
  // XXXXXX; on failure cDir stays empty.
  if (cDir.empty() && !lFailed) {
    std::string tmpl = SpoolBase() + "/kvspool_XXXXXX";
    if (::mkdtemp(tmpl.data())) cDir = tmpl;
  }
  return !cDir.empty();
}

void TPrinter::StartPage() {
  MakeSpool();
  // The prefix is chosen once, at the job's first page.
  if (cPrnHeader.empty() && !cDir.empty()) cPrnHeader = GenPrnHeader();
  // The page count rises even without a folder; EndPage then finds no page listed and reports it.
  ++nPage;
  if (cDir.empty()) return;  // EndPage tells
  // For example "/tmp/kvspool_ab12cd/01_00003.emf".
  const std::string file = cDir + "/" + cPrnHeader + Five(nPage) + "." + M().ext;
  aMeta.push_back(file);
  // The page is listed before recording starts. If recording cannot start, hDCOut stays null,
  // drawing calls do nothing, and EndPage finds nothing written.
  if (!hDCOut) hDCOut = gdi::CreateEnhMetaFile(hDC, file);
  // Baseline alignment is set again for each page because each page gets a new recording context.
  if (hDCOut && lBaseRow_) gdi::SetTextAlign(hDCOut, gdi::TA_BASELINE);
}

void TPrinter::EndPage() {
  // Reported once per job; later calls stay silent because lFailed is set.
  if (aMeta.empty() || cDir.empty()) {
    if (!lFailed) Alert("The temporal metafile could not be created", "Printer object Error");
    lFailed = true;
    return;
  }
  bool written = false;
  if (hDCOut) {
    gdi::HENHMETAFILE h = gdi::CloseEnhMetaFile(hDCOut);
    // Counts as written only when closing the recording yields a metafile.
    written = static_cast<bool>(h);
    if (h) gdi::DeleteEnhMetaFile(h);
    hDCOut = HDC{};
  }
  const std::string& file = aMeta.back();
  // bSaveFile sees the page's name before it is checked or masked.
  if (bSaveFile) bSaveFile(file);
  ++nCounter;
  // Only the 100th page of a job waits a second; later pages go on at once.
  if (nCounter == 100) std::this_thread::sleep_for(std::chrono::seconds(1));
  // The file must also exist on disk after closing.
  if (!written || ::access(file.c_str(), F_OK) != 0) {
    // Told once per job: a full disk fails every page after the first as well.
    if (!lFailed) {
      Alert(kv::common::SETLANG("임시파일 생성오류: ", "Temporary file error: ") + file + "\r\n\r\n" +
                kv::common::SETLANG("하드디스크 용량을 확인바랍니다. (StartPage() check )",
                                   "Please check the free space of the disk. (StartPage() check )") +
                "\r\n",
            kv::common::SETLANG("출력오류", "Print Error"));
    }
    lFailed = true;
    std::remove(file.c_str());
    return;
  }
  // bAfterEndPage runs before masking, so it sees the page as drawn.
  if (bAfterEndPage) bAfterEndPage(file);
  // Masks the page only while the switch is on.
  ENCRYPTEMF(file);
}

void TPrinter::ClearMeta() {
  // Nothing is deleted before the first page has chosen a prefix.
  if (cDir.empty() || cPrnHeader.empty()) return;
  const std::string ext = "." + Lower(M().ext);
  if (DIR* d = ::opendir(cDir.c_str())) {
    // Names are gathered first and removed after the listing closes, so the folder does not change
    // while readdir walks it.
    std::vector<std::string> doomed;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(cPrnHeader, 0) == 0 && name.size() > ext.size() &&
          Lower(name.substr(name.size() - ext.size())) == ext)
        doomed.push_back(cDir + "/" + name);
    }
    ::closedir(d);
    for (const std::string& f : doomed) std::remove(f.c_str());
  }
}

namespace {

// Answers empty when the file cannot be read or is shorter than 48 bytes.
std::string FirstBytes(const std::string& cFile) {
  std::ifstream in(kv::sys::NativeName(cFile), std::ios::binary);
  std::string b(kMaskSize, '\0');
  if (!in.read(b.data(), static_cast<std::streamsize>(kMaskSize))) return {};
  return b;
}

// Opened for both reading and writing, so the rest of the file is kept and a missing file is not
// created.
bool WriteFirstBytes(const std::string& cFile, const std::string& cBytes) {
  std::fstream io(kv::sys::NativeName(cFile), std::ios::binary | std::ios::in | std::ios::out);
  if (!io) return false;
  io.seekp(0);
  io.write(cBytes.data(), static_cast<std::streamsize>(cBytes.size()));
  return static_cast<bool>(io.flush());
}

}  // namespace

// An empty argument only reads the switch; every call answers the previous value.
bool KV_SETENCRYPTEMF(std::optional<bool> lOn) {
  const bool was = M().lMask;
  if (lOn) M().lMask = *lOn;
  return was;
}

// The header is cut or zero-padded to 48 bytes: "ABC" becomes "ABC" plus 45 zero bytes. An empty
// header keeps the current mask.
std::string KV_SETEMFMASK(const std::string& cHeader) {
  const std::string was = M().cMask;
  if (!cHeader.empty()) {
    std::string h = cHeader.substr(0, kMaskSize);
    h.resize(kMaskSize, '\0');
    M().cMask = h;
  }
  return was;
}

namespace {

// Writes the mask over a page's first bytes, keeping them; a page masked already is left as it is.
void MaskPage(const std::string& cFile) {
  const std::string now = FirstBytes(cFile);
  if (now.empty() || now == M().cMask) return;  // too short to be a page, or masked already
  // The bytes are saved before the write. A failed write drops the record, so the page does not
  // count as masked.
  M().aSaved[cFile] = now;
  if (!WriteFirstBytes(cFile, M().cMask)) M().aSaved.erase(cFile);
}

// Puts a masked page's own first bytes back; false when the page was not masked.
bool UnmaskPage(const std::string& cFile) {
  // An unrecorded page is left untouched.
  auto it = M().aSaved.find(cFile);
  if (it == M().aSaved.end()) return false;
  // The original bytes go back only while the file still starts with the mask. The record is
  // dropped either way.
  const bool masked = FirstBytes(cFile) == M().cMask;
  if (masked) WriteFirstBytes(cFile, it->second);
  M().aSaved.erase(it);
  return masked;
}

}  // namespace

void ENCRYPTEMF(const std::string& cFile) {
  if (M().lMask) MaskPage(cFile);
}

// Removes the mask for good; later reads need no restoring.
void DECRYPTEMF(const std::string& cFile) { UnmaskPage(cFile); }

// A masked page stays masked whatever the switch says now: it is restored only for the read.
gdi::HENHMETAFILE OPENPAGE(const std::string& cFile) {
  const bool masked = UnmaskPage(cFile);
  gdi::HENHMETAFILE h = gdi::GetEnhMetaFile(cFile);
  // Masking again records the page's first bytes anew.
  if (masked) MaskPage(cFile);
  return h;
}

// Left and top are scaled, and so are width and height, each on its own. Bounds 10,20,110,220 at
// ratio 0.5 give 5,10,55,110. An unreadable page gives an all-zero rectangle.
gdi::RECT METASIZE(const std::string& cFile, double nRatio) {
  gdi::RECT r{0, 0, 0, 0};
  gdi::HENHMETAFILE h = OPENPAGE(cFile);
  if (!h) return r;
  gdi::ENHMETAHEADER hd;
  gdi::GetEnhMetaFileHeader(h, hd);
  gdi::DeleteEnhMetaFile(h);
  const int left = static_cast<int>(hd.bounds.left * nRatio), top = static_cast<int>(hd.bounds.top * nRatio);
  r.left = left;
  r.top = top;
  r.right = static_cast<int>((hd.bounds.right - hd.bounds.left) * nRatio) + left;
  r.bottom = static_cast<int>((hd.bounds.bottom - hd.bounds.top) * nRatio) + top;
  return r;
}

// Mode 1 prints all pages, mode 2 the first page only, and mode 3 nFrom..nTo clamped to the pages
// there are. With 5 pages, 0..9 gives 1..5. Any other mode prints everything.
bool TPrinter::PrintPass(int nMode, int nFrom, int nTo, int nCopies,
                         std::function<gdi::RECT(const std::string&)> placement) {
  if (!hDC || aMeta.empty()) return false;
  const int count = static_cast<int>(aMeta.size());
  int first = 1, last = count;
  if (nMode == 2) last = 1;
  if (nMode == 3) first = std::max(1, nFrom), last = std::min(count, nTo);
  // Without cOutFile the document goes to the printer; otherwise it is printed into that file.
  const int started = cOutFile.empty() ? gdi::StartDoc(hDC, cDocument)
                                       : print::StartDocToFile(hDC, cDocument, cOutFile);
  bool ok = started > 0;
  for (int page = first; ok && page <= last; ++page) {
    const std::string& file = aMeta[page - 1];
    // Copies of a page come together (1,1,2,2 for two copies), and fewer than 1 copy counts as 1.
    for (int copy = 1; ok && copy <= std::max(1, nCopies); ++copy) {
      ok = gdi::StartPage(hDC) > 0;
      if (!ok) break;
      // A page that cannot be opened still uses a sheet, left blank.
      if (gdi::HENHMETAFILE h = OPENPAGE(file)) {
        gdi::RECT target;
        // A caller's placement picks the rectangle; otherwise the page's bounds are scaled by
        // nPrnRatio, as in METASIZE.
        if (placement) {
          target = placement(file);
        } else {
          gdi::ENHMETAHEADER hd;
          gdi::GetEnhMetaFileHeader(h, hd);
          const int left = static_cast<int>(hd.bounds.left * nPrnRatio), top = static_cast<int>(hd.bounds.top * nPrnRatio);
          target = {left, top, static_cast<int>((hd.bounds.right - hd.bounds.left) * nPrnRatio) + left,
                    static_cast<int>((hd.bounds.bottom - hd.bounds.top) * nPrnRatio) + top};
        }
        // An empty page has no bounds; there is nothing to play.
        if (target.right >= target.left && target.bottom >= target.top) gdi::PlayEnhMetaFile(hDC, h, target);
        gdi::DeleteEnhMetaFile(h);
      }
      ok = gdi::EndPage(hDC) > 0;
    }
  }
  // Any failed step aborts the whole document rather than ending it.
  if (ok) ok = gdi::EndDoc(hDC) > 0;
  else gdi::AbortDoc(hDC);
  if (!ok) {
    lFailed = true;
    Alert(WithReason("Please install a printer!", print::LastPrintError()), "Printer object Error");
    return false;
  }
  if (!cOutFile.empty()) {
    const std::string made = print::LastPrintedFile();
    std::error_code ec;
    // Paths are compared in UTF-8 because cOutFile is held in CP949. A document already written at
    // the chosen place needs no copy.
    if (!made.empty() && fs::path(made) != fs::path(kv::sys::Cp949ToUtf8(cOutFile))) {
      // The chosen file is replaced whole, whatever file system it lies on; the printer's copy goes after.
      if (const int err = kv::sys::CopyUserFile(made, kv::sys::Cp949ToUtf8(cOutFile))) {
        ec = std::error_code(err, std::generic_category());
      } else {
        std::error_code gone;
        fs::remove(made, gone);
      }
    }
    if (ec) {
      // The printed document is kept where the printer wrote it, or removed; the message says which.
      lFailed = true;
      std::error_code gone;
      // lKeepUnmoved decides whether the printer's copy survives the failure.
      if (!lKeepUnmoved) fs::remove(made, gone);
      Alert(WithReason("The document could not be written to " + cOutFile +
                           (lKeepUnmoved ? "; it is kept as " + kv::sys::Utf8ToCp949(made) : std::string()),
                       ec.message()),
            "Printer object Error");
      return false;
    }
  }
  return true;
}

// ---- drawing -------------------------------------------------------------------------------------------------

HFONT TPrinter::Font() {
  if (!hFont && hDC) {
    // 12 points as a negative character height: -12 x dpi / 72, so 600 dpi gives -100. Weight 400
    // is normal.
    hFont = gdi::CreateFont(-12 * nLogPixelY() / 72, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Arial");
    lOwnFont_ = true;
  }
  return hFont;
}

void TPrinter::Say(int nRow, int nCol, const std::string& cText, HFONT hUse, int nWidth,
                   std::optional<COLORREF> nClrText, int nBkMode, int nPadUse) {
  // Drawing happens only while a page is open.
  if (!hDCOut) return;
  HFONT font = hUse ? hUse : Font();
  // A negative nPadUse falls back to the job's nPad.
  const int pad = nPadUse < 0 ? nPad : nPadUse;
  HFONT old = gdi::SelectObject(hDCOut, font);
  gdi::SetBkMode(hDCOut, nBkMode);
  if (nClrText) gdi::SetTextColor(hDCOut, *nClrText);
  // Pad 1 makes nCol the text's right end and pad 2 its centre. Text 120 wide at column 500 starts
  // at 380 or 440; results below 0 become 0.
  if (pad == 1 || pad == 2) {
    const int w = nWidth > 0 ? nWidth : GetTextWidth(cText, font);
    nCol = std::max(0, nCol - (pad == 1 ? w : w / 2));
  }
  gdi::TextOut(hDCOut, nCol, nRow, cText);
  gdi::SelectObject(hDCOut, old);
}

void TPrinter::CmSay(double nRow, double nCol, const std::string& cText, HFONT hUse) {
  // The coordinates are converted in place to device pixels first.
  Cmtr2Pix(nRow, nCol);
  Say(static_cast<int>(nRow), static_cast<int>(nCol), cText, hUse);
}

void TPrinter::InchSay(double nRow, double nCol, const std::string& cText, HFONT hUse) {
  Inch2Pix(nRow, nCol);
  Say(static_cast<int>(nRow), static_cast<int>(nCol), cText, hUse);
}

void TPrinter::SayBitmap(int nRow, int nCol, HBITMAP hBitmap, int nWidth, int nHeight) {
  if (!hDCOut || !hBitmap) return;
  const gdi::SIZE sz = gdi::GetBitmapSize(hBitmap);
  HDC mem = gdi::CreateCompatibleDC(hDCOut);
  HBITMAP old = gdi::SelectObject(mem, hBitmap);
  // A width or height of 0 or less uses the bitmap's own size.
  gdi::StretchBlt(hDCOut, nCol, nRow, nWidth > 0 ? nWidth : sz.cx, nHeight > 0 ? nHeight : sz.cy, mem, 0, 0, sz.cx,
                  sz.cy, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
}

void TPrinter::SetPos(int nRow, int nCol) {
  if (hDCOut) gdi::MoveToEx(hDCOut, nCol, nRow);
}

void TPrinter::Line(int nTop, int nLeft, int nBottom, int nRight, HPEN hPen) {
  if (!hDCOut) return;
  // Without a pen, the context's current pen draws.
  HPEN old = hPen ? gdi::SelectObject(hDCOut, hPen) : HPEN{};
  gdi::MoveToEx(hDCOut, nLeft, nTop);
  gdi::LineTo(hDCOut, nRight, nBottom);
  if (hPen) gdi::SelectObject(hDCOut, old);
}

void TPrinter::Box(int nTop, int nLeft, int nBottom, int nRight, HPEN hPen) {
  if (!hDCOut) return;
  HPEN old = hPen ? gdi::SelectObject(hDCOut, hPen) : HPEN{};
  // The hollow brush leaves the box's inside unpainted.
  HBRUSH oldBrush = gdi::SelectObject(hDCOut, HBRUSH(gdi::GetStockObject(gdi::NULL_BRUSH)));
  gdi::Rectangle(hDCOut, nLeft, nTop, nRight, nBottom);
  gdi::SelectObject(hDCOut, oldBrush);
  if (hPen) gdi::SelectObject(hDCOut, old);
}

void TPrinter::FillRect(int nTop, int nLeft, int nBottom, int nRight, HBRUSH hBrush) {
  if (hDCOut) gdi::FillRect(hDCOut, gdi::RECT{nLeft, nTop, nRight, nBottom}, hBrush);
}

void TPrinter::SETBASEROW(bool lOn) {
  // Kept so that every later page starts with the same alignment.
  lBaseRow_ = lOn;
  if (hDCOut) gdi::SetTextAlign(hDCOut, lOn ? gdi::TA_BASELINE : gdi::TA_TOP);
}

int TPrinter::CM2P_VPOS(double nCm) const {
  // 2.54 cm at 600 dpi with offset 50 gives 600 - 50 = 550.
  return static_cast<int>(std::lround(nCm / 2.54 * nLogPixelY())) - nYOffset;
}
int TPrinter::CM2P_HPOS(double nCm) const {
  return static_cast<int>(std::lround(nCm / 2.54 * nLogPixelX())) - nXOffset;
}
// The inverse adds the offset back before scaling.
double TPrinter::P2CM_VPOS(int nPixels) const { return (nPixels + nYOffset) * P2CMFACY(); }
double TPrinter::P2CM_HPOS(int nPixels) const { return (nPixels + nXOffset) * P2CMFACX(); }
double TPrinter::P2CMFACX() const { return nLogPixelX() > 0 ? 2.54 / nLogPixelX() : 0; }
double TPrinter::P2CMFACY() const { return nLogPixelY() > 0 ? 2.54 / nLogPixelY() : 0; }

double TPrinter::PaperWidthCm() const {
  const int w = hDC ? gdi::GetDeviceCaps(hDC, gdi::PHYSICALWIDTH) : 0;
  // Without a physical width, the printable width plus the offset on both sides.
  return (w > 0 ? w : nHorzRes() + 2 * nXOffset) * P2CMFACX();
}
double TPrinter::PaperHeightCm() const {
  const int h = hDC ? gdi::GetDeviceCaps(hDC, gdi::PHYSICALHEIGHT) : 0;
  return (h > 0 ? h : nVertRes() + 2 * nYOffset) * P2CMFACY();
}

void TPrinter::BOXCM(double nTop, double nLeft, double nBottom, double nRight, HPEN hPen) {
  Box(CM2P_VPOS(nTop), CM2P_HPOS(nLeft), CM2P_VPOS(nBottom), CM2P_HPOS(nRight), hPen);
}

void TPrinter::LINECM(double nTop, double nLeft, double nBottom, double nRight, HPEN hPen) {
  Line(CM2P_VPOS(nTop), CM2P_HPOS(nLeft), CM2P_VPOS(nBottom), CM2P_HPOS(nRight), hPen);
}

void TPrinter::FRAMEROW(double nRowCm, double nLeftMargin, double nRightMargin, HPEN hPen) {
  // From 0.1 cm left of the left margin to 0.1 cm past the right margin, which is measured from
  // the paper's right edge.
  LINECM(nRowCm, nLeftMargin - 0.1, nRowCm, PaperWidthCm() - nRightMargin + 0.1, hPen);
}

void TPrinter::FRAMECM(double nTopMargin, double nLeftMargin, double nBottomMargin, double nRightMargin, HPEN hPen) {
  // The box lies 0.1 cm outside all four margins.
  BOXCM(nTopMargin - 0.1, nLeftMargin - 0.1, PaperHeightCm() - nBottomMargin + 0.1,
        PaperWidthCm() - nRightMargin + 0.1, hPen);
}

// The width of "B" serves as the cell width for CharSay.
int TPrinter::CharWidth() { return GetTextWidth("B", Font()); }
int TPrinter::CharHeight() { return GetTextHeight("B", Font()); }

void TPrinter::CharSay(int nRow, int nCol, const std::string& cText) {
  // Cells count from 1: row 1, column 1 is pixel 0,0.
  Say((nRow - 1) * CharHeight(), (nCol - 1) * CharWidth(), cText, Font());
}

bool TPrinter::ImportPicture(const std::string& cFile, gdi::HENHMETAFILE h, const std::string& cWhy) {
  // The handle is deleted on both paths, so the caller never frees it.
  if (!hDCOut || !h) {
    if (h) gdi::DeleteEnhMetaFile(h);
    Alert(WithReason(kv::common::SETLANG("그림을 읽을 수 없습니다: ", "The picture could not be read: ") + cFile,
                     hDCOut ? cWhy : "no page is open"),
          "Printer object Error");
    return false;
  }
  // The picture is stretched over the whole printable area.
  gdi::PlayEnhMetaFile(hDCOut, h, gdi::RECT{0, 0, nHorzRes() - 1, nVertRes() - 1});
  gdi::DeleteEnhMetaFile(h);
  return true;
}

namespace {
std::vector<std::uint8_t> ReadBytes(const std::string& cFile) {
  std::vector<std::uint8_t> bytes;
  if (FILE* f = std::fopen(kv::sys::Cp949ToUtf8(cFile).c_str(), "rb")) {
    std::uint8_t buf[65536];
    // The whole file is read in 64 KB pieces.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
}  // namespace

bool TPrinter::ImportWMF(const std::string& cFile, bool lPlaceable) {
  const std::vector<std::uint8_t> bytes = ReadBytes(cFile);
  if (bytes.empty()) return ImportPicture(cFile, {}, "the file is missing, empty or cannot be read");
  // The first four bytes are read little-endian and compared with kPlaceableKey.
  const bool placeable = bytes.size() >= 4 && (bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                static_cast<std::uint32_t>(bytes[3]) << 24) == kPlaceableKey;
  // A placeable file is demanded only with lPlaceable; otherwise any Windows metafile is
  // converted.
  if (lPlaceable && !placeable) return ImportPicture(cFile, {}, "it is no placeable Windows metafile");
  return ImportPicture(cFile, gdi::SetWinMetaFileBits(bytes, hDC), "it is no Windows metafile");
}

bool TPrinter::ImportRAW(const std::string& cFile) {
  const std::vector<std::uint8_t> bytes = ReadBytes(cFile);
  if (bytes.empty()) return ImportPicture(cFile, {}, "the file is missing, empty or cannot be read");
  // The data is tried as an enhanced metafile first, then as a Windows metafile.
  gdi::HENHMETAFILE h = gdi::SetEnhMetaFileBits(bytes);
  if (!h) h = gdi::SetWinMetaFileBits(bytes, hDC);
  return ImportPicture(cFile, h, "it is no metafile");
}

void TPrinter::CopyPages(const std::vector<std::string>& aFiles) {
  // Without a spool folder nothing is copied and the job is marked failed.
  if (!MakeSpool()) {
    Alert("The temporal metafile could not be created", "Printer object Error");
    lFailed = true;
    return;
  }
  std::vector<std::string> copied, failed;
  int n = 0;
  for (const std::string& from : aFiles) {
    char name[32];
    // Copies are named kv0001., kv0002. and so on, then the extension.
    std::snprintf(name, sizeof name, "kv%04d.", ++n);
    const std::string to = cDir + "/" + name + M().ext;
    if (KV_COPY32(from, to)) copied.push_back(to);
    else failed.push_back(from);
  }
  // The copies go ahead of any pages already drawn, and the page count grows by the number copied.
  aMeta.insert(aMeta.begin(), copied.begin(), copied.end());
  nPage += static_cast<int>(copied.size());
  if (!failed.empty()) {
    std::string list;
    // Every page that failed is named in one message.
    for (const std::string& f : failed) list += "\r\n" + f;
    Alert(kv::common::SETLANG("다음 쪽 파일을 복사할 수 없습니다:", "These page files could not be copied:") + list,
          "Printer object Error");
  }
}

void TPrinter::FileView(const std::vector<std::string>& aFiles) {
  CopyPages(aFiles);
  // Metafile mode is forced, so the copies reach the previewer even in a printing job.
  lMeta = true;
  Preview();
}

void TPrinter::FilePrint(const std::vector<std::string>& aFiles) {
  CopyPages(aFiles);
  // End prints the copied pages as it would drawn ones.
  End();
}

// ---- units and capabilities ---------------------------------------------------------------------------------

int TPrinter::nVertRes() const { return hDC ? gdi::GetDeviceCaps(hDC, gdi::VERTRES) : 0; }
int TPrinter::nHorzRes() const { return hDC ? gdi::GetDeviceCaps(hDC, gdi::HORZRES) : 0; }
int TPrinter::nVertSize() const { return hDC ? gdi::GetDeviceCaps(hDC, gdi::VERTSIZE) : 0; }
int TPrinter::nHorzSize() const { return hDC ? gdi::GetDeviceCaps(hDC, gdi::HORZSIZE) : 0; }
int TPrinter::nLogPixelX() const { return hDC ? gdi::GetDeviceCaps(hDC, gdi::LOGPIXELSX) : 0; }
int TPrinter::nLogPixelY() const { return hDC ? gdi::GetDeviceCaps(hDC, gdi::LOGPIXELSY) : 0; }

std::pair<double, double> TPrinter::GetPhySize() const {
  const double px = nLogPixelX(), py = nLogPixelY();
  if (px <= 0 || py <= 0) return {0, 0};
  // The printable size in millimetres: 4800 pixels at 600 dpi gives 203.2 mm.
  return {nHorzRes() / px * 25.4, nVertRes() / py * 25.4};
}

std::pair<double, double> TPrinter::Cmtr2Pix(double& nRow, double& nCol) const {
  const double vs = nVertSize(), hs = nHorzSize();
  // Centimetres become millimetres, then pixels through the device's size in mm. 1 cm with VERTRES
  // 6600 over VERTSIZE 279 gives about 236.6, less the offset. Results below 0 become 0, and a
  // device of no size gives 0.
  nRow = vs > 0 ? std::max(0.0, nRow * 10 * nVertRes() / vs - nYOffset) : 0;
  nCol = hs > 0 ? std::max(0.0, nCol * 10 * nHorzRes() / hs - nXOffset) : 0;
  return {nRow, nCol};
}

std::pair<double, double> TPrinter::Inch2Pix(double& nRow, double& nCol) const {
  // The same conversion through inches: the device's size in mm divided by 25.4.
  const double vs = nVertSize() / 25.4, hs = nHorzSize() / 25.4;
  nRow = vs > 0 ? std::max(0.0, nRow * nVertRes() / vs - nYOffset) : 0;
  nCol = hs > 0 ? std::max(0.0, nCol * nHorzRes() / hs - nXOffset) : 0;
  return {nRow, nCol};
}

double TPrinter::Pix2Mmtr(int nPixels, bool lVertical) const {
  const int ppi = lVertical ? nLogPixelY() : nLogPixelX();
  return ppi > 0 ? nPixels * 25.4 / ppi : 0;
}

double TPrinter::Pix2Inch(int nPixels, bool lVertical) const {
  const int ppi = lVertical ? nLogPixelY() : nLogPixelX();
  return ppi > 0 ? static_cast<double>(nPixels) / ppi : 0;
}

int TPrinter::GetTextWidth(const std::string& cText, HFONT hUse) const {
  if (!hDC) return 0;
  // The cast is needed because Font() may create the font on first use.
  HFONT font = hUse ? hUse : const_cast<TPrinter*>(this)->Font();
  HFONT old = gdi::SelectObject(hDC, font);
  gdi::SIZE sz{};
  gdi::GetTextExtentPoint32(hDC, cText, sz);
  gdi::SelectObject(hDC, old);
  return sz.cx;
}

int TPrinter::GetTextHeight(const std::string& cText, HFONT hUse) const {
  if (!hDC) return 0;
  HFONT font = hUse ? hUse : const_cast<TPrinter*>(this)->Font();
  HFONT old = gdi::SelectObject(hDC, font);
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(hDC, tm);
  gdi::SelectObject(hDC, old);
  (void)cText;
  // The font's full height, the same for any text.
  return tm.tmHeight;
}

// ---- settings -------------------------------------------------------------------------------------------------

void TPrinter::Rebuild() {
  // The pages drawn so far are deleted, since new settings bring a new context. The page list and
  // count start again from zero.
  if (nPage > 0) {
    if (hDCOut) {
      gdi::HENHMETAFILE h = gdi::CloseEnhMetaFile(hDCOut);
      if (h) gdi::DeleteEnhMetaFile(h);
      hDCOut = HDC{};
    }
    ClearMeta();
  }
  aMeta.clear();
  nPage = 0;
  if (hFont && lOwnFont_) gdi::DeleteObject(hFont);
  hFont = HFONT{};
  // Dropped so that the next Font() call builds the font for the new resolution.
  lOwnFont_ = false;
  MakeDC();
  lLandScape = oSettings.nOrientation == print::DMORIENT_LANDSCAPE;
  lModified = true;
}

void TPrinter::SetLandscape() {
  oSettings.nOrientation = print::DMORIENT_LANDSCAPE;
  Rebuild();
}

void TPrinter::SetPortrait() {
  oSettings.nOrientation = print::DMORIENT_PORTRAIT;
  Rebuild();
}

void TPrinter::SetCopies(int n) {
  // Fewer than 1 copy counts as 1.
  oSettings.nCopies = std::max(1, n);
  Rebuild();
}

void TPrinter::SetSize(int nPaperCode) {
  oSettings.nPaperSize = nPaperCode;
  Rebuild();
}

void TPrinter::SetBin(int nBin) {
  oSettings.nDefaultSource = nBin;
  Rebuild();
}

namespace {
// The part n (1 driver, 2 port) of a model "name,driver,port", trimmed; "" when the model has none.
std::string ModelPart(const std::string& cModel, int n) {
  // For model "Lab, cups ,usb", part 1 is "cups" and part 2 is "usb"; a missing part gives "".
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = cModel.find(',', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  const std::size_t end = cModel.find(',', at);
  return kv::sys::Trim(cModel.substr(at, end == std::string::npos ? std::string::npos : end - at));
}
}  // namespace

std::string TPrinter::GetDriver() const {
  const std::string given = ModelPart(cModel, 1);
  if (!given.empty()) return given;
  return cPrinter == print::kPdfPrinter ? "PDF" : "CUPS";
}

std::string TPrinter::GetPort() const {
  const std::string given = ModelPart(cModel, 2);
  if (!given.empty()) return given;
  return cPrinter == print::kPdfPrinter ? print::PdfFolder() : print::PrinterUri(cPrinter);
}

void TPrinter::DraftMode(bool lOn) {
  oSettings.bDraft = lOn;
  Rebuild();
}

bool TPrinter::Setup() {
  // A cancelled dialog leaves the job's printer and pages as they are.
  if (!print::ShowPrintSetup(win::HWND{})) return false;
  cPrinter = print::PrintSetup().cPrinter;
  oSettings = print::PrintSetup().settings;
  Rebuild();
  return true;
}

// ---- the current job ------------------------------------------------------------------------------------------

PPrinter PRINTBEGIN(const std::string& cDocument, bool lUser, bool lPreview,
                    const std::variant<std::monostate, int, std::string>& xModel, bool lModal) {
  // With no model, the job is made as asked. An int picks the 1-based position in the printer
  // list; a string picks the first name containing it, ignoring case.
  if (std::holds_alternative<std::monostate>(xModel)) return TPrinter::New(cDocument, lUser, lPreview, "", lModal);
  std::vector<std::string> names;
  // Names are cut to 250 characters.
  for (const print::PrinterInfo& p : print::EnumPrinters()) names.push_back(p.cName.substr(0, 250));
  std::string found;
  if (const int* n = std::get_if<int>(&xModel)) {
    if (*n >= 1 && *n <= static_cast<int>(names.size())) found = names[*n - 1];
  } else {
    const std::string want = Lower(std::get<std::string>(xModel));
    for (const std::string& name : names) {
      if (Lower(name).find(want) != std::string::npos) {
        found = name;
        break;
      }
    }
  }
  // No match: a beep, then the setup dialog lets the user choose.
  if (found.empty()) {
    win::MessageBeep(0);
    return TPrinter::New(cDocument, true, lPreview, "", lModal);
  }
  return TPrinter::New(cDocument, false, lPreview, found, lModal);
}

void PAGEBEGIN() {
  if (M().current) M().current->StartPage();
}

void PAGEEND() {
  if (M().current) M().current->EndPage();
}

void PRINTEND() {
  // current is taken first; whatever Preview or End then does leaves no job current.
  PPrinter p = std::move(M().current);
  M().current.reset();
  if (!p) return;
  // Metafile jobs go to the preview, which ends them without a previewer; others are ended and
  // printed.
  if (p->lMeta) p->Preview();
  else p->End();
}

PPrinter CURRENTPRINTER() { return M().current; }

std::string KV_SETPRINTDIR(const std::string& cFolder) {
  // An empty folder only reads the setting; the answer is the folder now set.
  if (!cFolder.empty()) M().printDir = cFolder;
  return M().printDir;
}

std::string KV_GETPRNEXT() { return M().ext; }
void KV_SETPRNEXT(const std::string& cExt) {
  // An empty extension is ignored.
  if (!cExt.empty()) M().ext = cExt;
}

void SETPREVIEWER(std::function<void(const PPrinter&)> fn) { M().previewer = std::move(fn); }

}  // namespace kv::results
