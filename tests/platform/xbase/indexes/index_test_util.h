// Helpers of the index tests: a scratch folder per test, copies of the shared fixtures, readers of the
// fixture runtime's ORDER/KEYS/SEEK dumps, and a walk of an area in its controlling order.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kvidx {

inline std::string Fixtures() {
  if (const char* e = std::getenv("KV_SHARED_FIXTURES")) return std::string(e) + "/xbase";
  return KV_FIXTURES_DIR "/xbase";
}

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvxidx.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline void Copy(const std::string& name, const TempDir& dir) {
  std::filesystem::copy_file(Fixtures() + "/" + name, dir / name, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(dir / name, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Undoes the dumps' escapes: \xHH, \r, \n, \t, \", \\ .
inline std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'x' && i + 2 < s.size() + 1) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else out += c;
  }
  return out;
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> v;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') v.push_back(line);
  return v;
}

inline std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  v.push_back(cur);
  return v;
}

// A value written as C:"..." N:n.nn D:YYYYMMDD L:T/F.
kv::xbase::Value ParseValue(const std::string& s);

// Record numbers visited from GO TOP by SKIP until EOF.
inline std::vector<uint32_t> Walk(kv::xbase::TWorkArea& wa) {
  std::vector<uint32_t> v;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) v.push_back(static_cast<uint32_t>(wa.RecNo()));
  return v;
}

}  // namespace kvidx
