// Helpers of the table tests: a scratch folder per test, copies of the shared fixtures, and a reader of
// the escaped CSV dumps the fixture runtime wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

// Where the shared xBase fixtures live (read-only; tests copy them first).
inline std::string SharedXbaseFixtures() {
  if (const char* e = std::getenv("KV_SHARED_FIXTURES")) return std::string(e) + "/xbase";
  return KV_FIXTURES_DIR "/xbase";
}

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvxtab.XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    if (!p) throw std::runtime_error("mkdtemp failed");
    path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline bool CopyFixture(const std::string& name, const std::string& dir) {
  std::error_code ec;
  std::filesystem::copy_file(SharedXbaseFixtures() + "/" + name, dir + "/" + name,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::permissions(dir + "/" + name, std::filesystem::perms::owner_write,
                                        std::filesystem::perm_options::add, ec);
  return !ec;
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

// The escapes of the fixture dumps: \xHH \r \n \t \" \\.
inline std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i]);
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'x': out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16))); i += 2; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

// Splits one line of a fixture dump: commas outside quotes separate, quotes are removed, escapes kept.
inline std::vector<std::string> SplitDumpLine(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted && c == '\\' && i + 1 < line.size()) {
      out.back().push_back(c);
      out.back().push_back(line[++i]);
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace kvtest
