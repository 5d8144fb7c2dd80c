// Printing on the headless screen: the results fixture with the PDF printer chosen, its folder and the spool
// folder inside the test's own folder, and helpers that read back what was printed.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "results/printer.h"
#include "tests/results/results_fixture.h"

namespace kv::results::testing {

class PrintFixture : public ResultsFixture {
 protected:
  void SetUp() override {
    ResultsFixture::SetUp();
    fs::create_directories(dir_ / "pdf");
    fs::create_directories(dir_ / "spool");
    std::ofstream(dir_ / "korvex.ini") << "[Printer]\r\nFolder=" << (dir_ / "pdf").string() << "\r\n";
    kv::print::ResetPrintSetup();
    kv::print::PrintSetup().cPrinter = kv::print::kPdfPrinter;
    KV_SETPRINTDIR((dir_ / "spool").string());
  }
  void TearDown() override {
    KV_SETPRINTDIR(fs::temp_directory_path().string());
    kv::print::ResetPrintSetup();
    ResultsFixture::TearDown();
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
