// A scratch folder of the fuzz run's own (one per process, so runs side by side never share files), made on
// first use and removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline std::string FuzzScratchFolder(const char* what) {
  namespace fs = std::filesystem;
  static std::string made;  // one folder a run: a target asks for it once
  if (made.empty()) {
    made = (fs::temp_directory_path() / (std::string("kv_fuzz_") + what + "_" + std::to_string(::getpid()))).string();
    fs::create_directories(made);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(made, ec);
    });
  }
  return made;
}

// Writes the fuzz input as the file `name` in the run's scratch folder for `what`; its path, "" when it
// cannot be written.
inline std::string FuzzInputFile(const char* what, const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = FuzzScratchFolder(what) + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written ? path : std::string();
}
