// A fresh temporary folder per test, removed afterwards, with small file helpers.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kv::test {

class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp overwrites the six X's in pattern's own buffer, so on success pattern names the
    // created folder; on failure path_ is left empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "kvmulti.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchFolder() {
    // The error_code overload keeps removal failures from throwing out of the destructor; they are
    // ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream truncates any existing file and closes at the end of this statement.
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }
  // Counts only the folder's direct entries, files and subfolders alike, not their contents.
  size_t Count() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
  }

 private:
  std::string path_;
};

}  // namespace kv::test
