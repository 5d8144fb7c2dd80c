// dlopen by absolute path, local binding, so two loads of one library never mix their symbols with ours.
#include "platform/sys/dynlib.h"

#include <dlfcn.h>

namespace kv::sys {

bool DynamicLibrary::Open(const std::string& absolutePath) {
  Close();
  error_.clear();
  if (absolutePath.empty() || absolutePath.front() != '/') {
    error_ = "not an absolute library path: " + absolutePath;
    return false;
  }
  handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : absolutePath + ": cannot load";
  }
  return handle_ != nullptr;
}

void DynamicLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) {
  if (!handle_) {
    error_ = "library not loaded";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(handle_, name);
  if (!p) {
    const char* e = dlerror();
    error_ = e ? e : std::string(name) + ": not found";
  }
  return p;
}

}  // namespace kv::sys
