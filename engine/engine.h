// The multivariate engine: eight drivers that read a problem from a text file and write a plain-text report.
// kvcalc exports them by name; korvex links this library for its in-process principal components.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::engine {

// Each driver takes the input and report file names and returns the engine status:
// 0 success; -1 a file cannot be opened, memory ran out, the input is malformed or oversized
// (LOGISTIC also: a bad option letter or a failed fit); 1 COXREG's fit failed; otherwise the numerical
// routine's positive error code (for LOGISTIC the code of an accepted warning, with the results written).
int32_t run_coxreg(const char* inFile, const char* outFile);
int32_t run_pca(const char* inFile, const char* outFile);
int32_t run_factor(const char* inFile, const char* outFile);
int32_t run_factorot(const char* inFile, const char* outFile);
int32_t run_hcluster(const char* inFile, const char* outFile);
int32_t run_kcluster(const char* inFile, const char* outFile);
int32_t run_kendall(const char* inFile, const char* outFile);
int32_t run_logistic(const char* inFile, const char* outFile);

// The engine's only user interface: a message box (no owner, empty caption, OK) when a file cannot be opened.
// There is no window system below the engine, so the host installs the box it wants; the default writes the
// text to stderr. Every message is also recorded so that tests can read what would have been shown.
using MessageHandler = void (*)(const char* text);
void SetMessageHandler(MessageHandler handler);  // nullptr restores the default
const std::vector<std::string>& RecordedMessages();
void ClearRecordedMessages();

}  // namespace kv::engine
