// What every engine driver shares: the input token reader, the CR LF report writer, the frame that opens both
// files, size checks, and the failures a driver turns into its report text and status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace kv::engine {

// Shows a message through the host's handler (default: stderr) and records it.
void ShowMessage(const std::string& text);

// The input does not match its grammar (a word where a number belongs, fewer values than the header promises).
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A size from the header passes the engine's limits: reported as an allocation failure.
struct AllocationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A numerical routine refused its arguments or failed: the report gets the message, the caller the code.
struct LibraryError : std::runtime_error {
  LibraryError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

// Reads the input file's tokens the way formatted input reads them: any white space separates.
class TokenReader {
 public:
  TokenReader() = default;
  explicit TokenReader(std::string text) : text_(std::move(text)) {}

  int32_t ReadInt(const char* what);
  double ReadReal(const char* what);
  std::string ReadWord(const char* what);
  // A one-letter option word: a single non-blank character followed by white space.
  char ReadLetter(const char* what);
  // The next non-blank character, whatever follows it; 0 at the end of the input.
  char ReadChar();
  // Skips to just after the next line break.
  void SkipLine();
  bool AtEnd();
  // Number of tokens left, for checking a header against the data before anything is sized by it.
  size_t RemainingTokens() const;
  // Throws InputError unless at least `count` tokens remain.
  void RequireTokens(uint64_t count, const char* what) const;

 private:
  void SkipSpace();
  std::string NextToken(const char* what);

  std::string text_;
  size_t pos_ = 0;
};

// The report file: created anew; every "\n" is written as CR LF, as the report format fixes.
// Numbers are formatted by the C library's printf exactly as the formats say. Where glibc differs from the
// runtime the reports were first written with, glibc's behaviour stands and readers rely only on the tokens:
// an exact binary tie rounds to even ("%10.0f" of 2.5 is "2"), exponents have two digits ("1.7764e-15"), and
// non-finite values print as "inf" and "nan".
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile() { Close(); }
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  bool Create(const std::string& path);
  bool ReopenAppend();
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(const std::string& text);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

struct Frame {
  TokenReader in;
  ReportFile out;
};

// Frame steps 1 and 2: reads the input and creates the report; on failure shows the message box text and
// returns -1 (no report is created when the input cannot be read).
int32_t OpenFrame(const char* inFile, const char* outFile, Frame& frame);

// Runs a driver body; maps InputError and LibraryError to their report text and -1 / the library code, and
// AllocationError or std::bad_alloc to "Allocation failure" and -1.
int32_t Guarded(Frame& frame, const std::function<int32_t()>& body);

// Largest number of values the engine will hold for one array; a header asking for more is refused as an
// allocation failure before anything is allocated.
constexpr uint64_t kMaxCells = 20'000'000;
// Largest input file the engine reads (far above the text of kMaxCells numbers).
constexpr uint64_t kMaxInputBytes = 512ULL << 20;
// Product of the factors, refused as an allocation failure when it passes kMaxCells.
uint64_t CheckedCells(std::initializer_list<int64_t> factors);

// The library-style message for a count below its minimum ("NE_INT_ARG_LT: ..."), and the failure carrying it
// with the routines' code for an integer argument.
std::string IntBelowMessage(const char* name, int64_t value, int64_t minimum);
[[noreturn]] void FailIntBelow(const char* name, int64_t value, int64_t minimum);

// Upper-cases an ASCII option letter.
char UpperLetter(char c);

}  // namespace kv::engine
