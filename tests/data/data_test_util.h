// Helpers of the data tests: a scratch folder, whole-file reads and writes, and small tables built byte
// by byte (so that names a table creator would refuse, such as "1ST", can be tried).
#pragma once

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvdata {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvdata.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
inline void WriteAll(const std::string& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct Field {
  std::string name;
  char type;
  int len;
  int dec = 0;
};

// A dBASE III table (version 3, no memo) of `records` records whose character fields hold "A".."Z" by
// record and numeric fields the record number, right-aligned.
//   offset size  meaning
//   0      1     version 3
//   1      3     last update YY MM DD
//   4      4     record count (little-endian)
//   8      2     header length = 32 + 32 * fields + 1
//   10     2     record length = 1 + the field lengths
//   32     32*n  field descriptors: name (11, NUL padded), type at 11, length at 16, decimals at 17
//   ..     1     0x0D terminator; then the records (deletion flag " " first) and 0x1A
inline std::string DbfBytes(const std::vector<Field>& fields, int records) {
  int recLen = 1;
  for (auto& f : fields) recLen += f.len;
  const int hdrLen = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string b(32, '\0');
  b[0] = 3;
  b[1] = 126, b[2] = 12, b[3] = 14;
  b[4] = static_cast<char>(records);
  b[8] = static_cast<char>(hdrLen & 0xFF), b[9] = static_cast<char>(hdrLen >> 8);
  b[10] = static_cast<char>(recLen & 0xFF), b[11] = static_cast<char>(recLen >> 8);
  for (auto& f : fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[11] = f.type;
    d[16] = static_cast<char>(f.len);
    d[17] = static_cast<char>(f.dec);
    b += d;
  }
  b += '\x0d';
  for (int r = 1; r <= records; ++r) {
    b += ' ';
    for (auto& f : fields) {
      std::string v = f.type == 'N' ? std::to_string(r) : std::string(1, static_cast<char>('A' + (r - 1) % 26));
      if (f.type == 'N') b += std::string(f.len - std::min<int>(f.len, v.size()), ' ') + v.substr(0, f.len);
      else b += v.substr(0, f.len) + std::string(f.len - std::min<int>(f.len, v.size()), ' ');
    }
  }
  b += '\x1a';
  return b;
}

}  // namespace kvdata
