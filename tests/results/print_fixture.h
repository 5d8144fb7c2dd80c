// Printing on the headless screen: the results fixture with the PDF printer chosen, its folder and the spool
// folder inside the test's own folder, and helpers that read back what was printed.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "results/printer.h"
#include "tests/pdf_border.h"
#include "tests/results/results_fixture.h"

namespace kv::results::testing {

class PrintFixture : public ResultsFixture {
 protected:
  void SetUp() override {
    ResultsFixture::SetUp();
    fs::create_directories(dir_ / "pdf");
    fs::create_directories(dir_ / "spool");
    // Without the printers' border, so that the pages' geometry is checked in device pixels from the paper's
    // corner; UsePrinterBorder puts the default 10 mm back.
    std::ofstream(dir_ / "korvex.ini") << "[Printer]\r\nFolder=" << (dir_ / "pdf").string() << "\r\nMargin=0\r\n";
    kv::print::ResetPrintSetup();
    kv::print::PrintSetup().cPrinter = kv::print::kPdfPrinter;
    KV_SETPRINTDIR((dir_ / "spool").string());
  }
  void TearDown() override {
    KV_SETPRINTDIR(fs::temp_directory_path().string());
    kv::print::ResetPrintSetup();
    ResultsFixture::TearDown();
  }

  void UsePrinterBorder() {
    std::ofstream(dir_ / "korvex.ini") << "[Printer]\r\nFolder=" << (dir_ / "pdf").string() << "\r\n";
  }
  // Every file under the spool folder (the jobs' folders are made inside it).
  std::vector<std::string> SpoolFiles() const {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "spool")) v.push_back(e.path().string());
    return v;
  }
  // The PDF files the PDF printer wrote.
  std::vector<fs::path> Pdfs() const {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(dir_ / "pdf")) v.push_back(e.path());
    return v;
  }
  // The text of a PDF, one string per page (pdftotext, layout kept).
  std::vector<std::string> PdfPages(const fs::path& pdf) {
    const fs::path txt = dir_ / "pdf.txt";
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<std::string> pages(1);
    for (char c : Slurp(txt.string())) {
      if (c == '\f') pages.emplace_back();
      else pages.back() += c;
    }
    if (pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
  }
  // The words of a text, blanks collapsed.
  static std::string Words(const std::string& s) {
    std::istringstream in(s);
    std::string w, out;
    while (in >> w) out += (out.empty() ? "" : " ") + w;
    return out;
  }
  // One page of a PDF in grey levels at nDpi (pdftoppm); empty when it cannot be made.
  struct TGrey {
    int w = 0, h = 0;
    std::vector<unsigned char> v;
    int At(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
    // The share of dark pixels in a rectangle given in hundredths of the page.
    double Dark(int l, int t, int r, int b) const {
      long dark = 0, all = 0;
      for (int y = t * h / 100; y < b * h / 100; ++y)
        for (int x = l * w / 100; x < r * w / 100; ++x) dark += At(x, y) < 128, ++all;
      return all ? static_cast<double>(dark) / all : 0;
    }
  };
  // With a crop (x, y, w, h in pixels of the picture at nDpi) only that part is made.
  TGrey PdfGrey(const fs::path& pdf, int nPage = 1, int nDpi = 50, std::vector<int> aCrop = {}) {
    const fs::path out = dir_ / "grey";
    const std::string n = std::to_string(nPage);
    std::string crop;
    if (aCrop.size() == 4)
      crop = " -x " + std::to_string(aCrop[0]) + " -y " + std::to_string(aCrop[1]) + " -W " + std::to_string(aCrop[2]) +
             " -H " + std::to_string(aCrop[3]);
    const std::string cmd = "pdftoppm -gray -r " + std::to_string(nDpi) + crop + " -f " + n + " -l " + n +
                            " -singlefile '" + pdf.string() + "' '" + out.string() + "'";
    TGrey g;
    if (std::system(cmd.c_str()) != 0) return g;
    std::ifstream in(out.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maxv = 0;
    in >> magic >> g.w >> g.h >> maxv;
    in.get();
    if (magic != "P5" || g.w <= 0 || g.h <= 0) return TGrey{};
    g.v.resize(static_cast<std::size_t>(g.w) * g.h);
    in.read(reinterpret_cast<char*>(g.v.data()), static_cast<std::streamsize>(g.v.size()));
    return g;
  }
  // The words of a PDF page with their left and top edges in points (pdftotext -bbox).
  struct TWord {
    std::string text;
    double x = 0, y = 0, x1 = 0, y1 = 0;  // left, top, right, bottom
  };
  std::vector<TWord> PdfWords(const fs::path& pdf, int nPage = 1) {
    const fs::path html = dir_ / "words.html";
    const std::string n = std::to_string(nPage);
    const std::string cmd = "pdftotext -bbox -f " + n + " -l " + n + " '" + pdf.string() + "' '" + html.string() + "'";
    std::vector<TWord> v;
    if (std::system(cmd.c_str()) != 0) return v;
    const std::string s = Slurp(html.string());
    for (std::size_t at = s.find("<word "); at != std::string::npos; at = s.find("<word ", at + 1)) {
      TWord w;
      const std::size_t xm = s.find("xMin=\"", at), ym = s.find("yMin=\"", at), gt = s.find('>', at);
      w.x = std::atof(s.c_str() + xm + 6);
      w.y = std::atof(s.c_str() + ym + 6);
      w.x1 = std::atof(s.c_str() + s.find("xMax=\"", at) + 6);
      w.y1 = std::atof(s.c_str() + s.find("yMax=\"", at) + 6);
      w.text = s.substr(gt + 1, s.find("</word>", gt) - gt - 1);
      v.push_back(w);
    }
    return v;
  }
  // The words of every page of a PDF that reach into the paper's unprintable border of nMm millimetres.
  std::vector<std::string> WordsInBorder(const fs::path& pdf, double nMm = 10) {
    return kvtest::WordsInBorder(pdf.string(), (dir_ / "border.html").string(), nMm);
  }
  static std::vector<std::string> NonEmptyLines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
      if (!Words(l).empty()) v.push_back(Words(l));
    return v;
  }
};

// While alive, files the process writes cannot grow past nBytes (writes beyond fail as on a full disk).
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t nBytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSig_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = nBytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSig_);
  }

 private:
  rlimit old_{};
  void (*oldSig_)(int) = nullptr;
};

}  // namespace kv::results::testing
