// The result page, the cumulative result file and the report line helpers.
#include "stats/core/page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/sys/paths.h"
#include "platform/xbase/error.h"
#include "stats/core/numeric_rules.h"

namespace kv::stats {

namespace {

std::shared_ptr<TTxtFile> g_oPage;  // held from its SETPRNTXT until a result window takes it
std::shared_ptr<TTxtFile> g_oCum;   // replaced at every SETPRNTXT

bool WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool TTxtFile::Add(std::string_view cLine) { return AddLines({std::string(cLine)}); }

bool TTxtFile::AddLines(const std::vector<std::string>& aLines) {
  if (aLines.empty()) return true;
  int fd = ::open(cFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  // A line goes after a CR LF unless the file is still empty (so an empty first line leaves no trace,
  // as the file stays empty).
  const bool lHadText = ok && st.st_size > 0;
  std::string text;
  for (const std::string& line : aLines) {
    if (lHadText || !text.empty()) text += "\r\n";
    text += line;
  }
  ok = ok && WriteAll(fd, text);
  ::close(fd);
  lOpen_ = true;
  return ok;
}

std::vector<std::string> TTxtFile::ReadLines() const {
  std::vector<std::string> lines;
  std::ifstream in(cFile_, std::ios::binary);
  if (!in) return lines;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  if (all.empty()) return lines;
  std::string cur;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  lines.push_back(cur);
  return lines;
}

namespace {

// Creates (or empties) a file; a file that cannot be made is a run-time error of the global handler.
void CreateOrRaise(const std::string& file, const char* mode) {
  // not in place: korvex's own page file is emptied for the next page ("wb"), the cumulative file only made ("ab")
  if (std::FILE* f = std::fopen(file.c_str(), mode)) {
    std::fclose(f);
    return;
  }
  kv::xbase::KvError e(kv::xbase::EG_CREATE, 1004, "Create error", "SETPRNTXT", "BASE");
  e.fileName = file;
  e.osCode = errno;
  kv::xbase::ThrowError(e);
}

}  // namespace

TPageSet SETPRNTXT(const std::optional<std::string>& cCumFile) {
  const std::string cum = cCumFile ? *cCumFile : kv::sys::JoinPath(kv::sys::ProgramFolder(), kCumulativeFileName);
  if (g_oCum) g_oCum->Close();
  CreateOrRaise(kPageFileName, "wb");
  if (!kv::sys::FileExists(cum)) CreateOrRaise(cum, "ab");
  if (!g_oPage) g_oPage = std::make_shared<TTxtFile>(kPageFileName);
  g_oCum = std::make_shared<TTxtFile>(cum);
  return {kPageFileName, g_oPage, g_oCum};
}

void SETPRNSCR(TTxtFile& oPage, TTxtFile& oCum) {
  for (const std::string& line : oPage.ReadLines()) oCum.Add(line);
  oPage.Close();
  oCum.Close();
}

std::shared_ptr<TTxtFile> GET_OTEMPTXT() { return g_oPage; }
void SET_OTEMPTXTNIL() { g_oPage.reset(); }

void QREPEAT(TTxtFile& oPage, int n) {
  for (int i = 0; i < n; ++i) oPage.Add("");
}

double ARRAY2STAT(const std::vector<double>& aValues) {
  // Squares about the mean in a second pass: sum x^2 less (sum x)^2 / n keeps no digits of the spread of
  // values near 1e6.
  double s = 0.0;
  for (double x : aValues) s += x;
  const double n = static_cast<double>(aValues.size());
  const double mean = XDIV(s, n);
  double q = 0.0;
  for (double x : aValues) q += (x - mean) * (x - mean);
  const double var = XDIV(q, n - 1.0);
  return var > 0.0 ? std::sqrt(var) : 0.0;
}

}  // namespace kv::stats
