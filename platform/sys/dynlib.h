// Dynamic libraries loaded by absolute path (never through the loader's search path), as kvcalc is for
// each engine call: load, look the entry point up by name, call, unload.
#pragma once

#include <string>

namespace kv::sys {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Close(); }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& o) noexcept : handle_(o.handle_), error_(std::move(o.error_)) { o.handle_ = nullptr; }

  // False (with Error() set) for a relative path or a library that does not load.
  bool Open(const std::string& absolutePath);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // The exported symbol, or nullptr (Error() then says why).
  void* Symbol(const char* name);
  template <class F>
  F Function(const char* name) { return reinterpret_cast<F>(Symbol(name)); }
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace kv::sys
