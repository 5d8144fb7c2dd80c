// libkvcalc.so: the engine's eight entry points, exported by name. Each takes the input and report file names
// and returns the driver's status; korvex loads the library by absolute path for each call.
#include <cstdint>

#include "engine/engine.h"

namespace {

// No C++ exception may cross into the caller: anything the drivers did not turn into a status is -1.
int32_t Call(int32_t (*driver)(const char*, const char*), const char* inFile, const char* outFile) noexcept {
  try {
    return driver(inFile, outFile);
  } catch (...) {
    return -1;
  }
}

}  // namespace

extern "C" {

int32_t COXREG(const char* inFile, const char* outFile) { return Call(kv::engine::run_coxreg, inFile, outFile); }
int32_t PCA(const char* inFile, const char* outFile) { return Call(kv::engine::run_pca, inFile, outFile); }
int32_t FACTOR(const char* inFile, const char* outFile) { return Call(kv::engine::run_factor, inFile, outFile); }
int32_t FACTOROT(const char* inFile, const char* outFile) { return Call(kv::engine::run_factorot, inFile, outFile); }
int32_t HCLUSTER(const char* inFile, const char* outFile) { return Call(kv::engine::run_hcluster, inFile, outFile); }
int32_t KCLUSTER(const char* inFile, const char* outFile) { return Call(kv::engine::run_kcluster, inFile, outFile); }
int32_t KENDALL(const char* inFile, const char* outFile) { return Call(kv::engine::run_kendall, inFile, outFile); }
int32_t LOGISTIC(const char* inFile, const char* outFile) { return Call(kv::engine::run_logistic, inFile, outFile); }

}  // extern "C"
