// Helpers for the engine tests: a scratch folder per test, file I/O, and calling an export of libkvcalc.so
// through dlopen by absolute path, exactly as korvex does.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::current_path() / "engineXXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A data file of tests/engine/data.
inline std::string Fixture(const std::string& name) { return std::string(KV_SOURCE_DIR) + "/tests/engine/data/" + name; }

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The report with its CR LF line ends turned back into "\n", after checking that every "\n" had its CR.
inline std::string ReportLf(const std::string& path) {
  const std::string raw = ReadText(path);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    if (raw[i] == '\n') {
      EXPECT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at byte " << i << " of " << path;
    }
    out += raw[i];
  }
  return out;
}

struct ExportResult {
  int32_t status = 0;
  std::string stderrText;
};

// GCC 12 at -O1 reports the copy of the long KV_BIN_DIR text into a new string as running past a short
// string's inline buffer (-Warray-bounds or -Wstringop-overflow in char_traits.h); the string has grown to
// hold it first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
// dlopen(KV_BIN_DIR/libkvcalc.so), dlsym(name), call, dlclose; stderr of the call is captured.
inline ExportResult CallExport(const char* name, const std::string& in, const std::string& out) {
  ExportResult result;
  const std::string lib = std::string(KV_BIN_DIR) + "/libkvcalc.so";
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  if (handle == nullptr) return result;
  using Entry = int32_t (*)(const char*, const char*);
  auto entry = reinterpret_cast<Entry>(dlsym(handle, name));
  EXPECT_NE(entry, nullptr) << name;
  if (entry != nullptr) {
    char errPath[] = "/tmp/kvcalc_stderrXXXXXX";
    const int errFd = mkstemp(errPath);
    fflush(stderr);
    const int saved = dup(2);
    dup2(errFd, 2);
    result.status = entry(in.c_str(), out.c_str());
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(errFd);
    result.stderrText = ReadText(errPath);
    unlink(errPath);
  }
  dlclose(handle);
  return result;
}
#pragma GCC diagnostic pop

// Runs the export on each set's data file (tests/engine/data/<stem>_<set>.dat) and expects it to succeed
// with the report of its reference (<stem>_<set>.ref, written by the set's R script).
inline void ExpectReportsMatchReferences(const char* name, const std::string& stem, std::initializer_list<const char*> sets) {
  for (const char* set : sets) {
    ScratchDir dir;
    const auto r = CallExport(name, Fixture(stem + "_" + set + ".dat"), dir.File("out.txt"));
    EXPECT_EQ(r.status, 0) << set;
    EXPECT_EQ(ReportLf(dir.File("out.txt")), ReadText(Fixture(stem + "_" + set + ".ref"))) << set;
  }
}

// Whitespace-separated numbers of the report lines from `skip` lines below the first line containing `mark`,
// up to the next empty line: the way korvex reads engine reports back.
inline std::vector<std::vector<double>> ReadBlock(const std::string& report, const std::string& mark, int skip) {
  std::vector<std::string> lines;
  std::istringstream s(report);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  std::vector<std::vector<double>> rows;
  size_t at = 0;
  while (at < lines.size() && lines[at].find(mark) == std::string::npos) ++at;
  if (at == lines.size()) return rows;
  for (size_t i = at + static_cast<size_t>(skip); i < lines.size(); ++i) {
    if (lines[i].find_first_not_of(" \r") == std::string::npos) break;
    std::istringstream ls(lines[i]);
    std::vector<double> row;
    for (std::string tok; ls >> tok;) row.push_back(std::strtod(tok.c_str(), nullptr));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kvtest
