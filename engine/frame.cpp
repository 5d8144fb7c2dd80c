// The driver frame: token reader, CR LF report writer and the mapping of failures to report text and status.
#include "engine/frame.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <vector>

namespace kv::engine {

namespace {
// The same six characters C's isspace accepts in the C locale, tested without depending on any
// locale setting.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

void TokenReader::SkipSpace() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

std::string TokenReader::NextToken(const char* what) {
  SkipSpace();
  if (pos_ >= text_.size()) throw InputError(std::string("the input ends where ") + what + " was expected");
  const size_t start = pos_;
  while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

// The whole token must be an integer: "12x" and "3.0" leave characters after the number, and
// "3000000000" passes the int32 range, so each is an input error.
int32_t TokenReader::ReadInt(const char* what) {
  const std::string token = NextToken(what);
  // strtoll sets errno only on overflow, so it is cleared first to keep an earlier failure from
  // being mistaken for this one.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(token.c_str(), &end, 10);
  if (end == token.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    throw InputError(std::string("\"") + token + "\" is not an integer (" + what + ")");
  }
  return static_cast<int32_t>(value);
}

double TokenReader::ReadReal(const char* what) {
  const std::string token = NextToken(what);
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  // Only an empty parse or trailing characters are refused; strtod still accepts forms such as
  // "1e-3" or "-.5".
  if (end == token.c_str() || *end != '\0') {
    throw InputError(std::string("\"") + token + "\" is not a number (" + what + ")");
  }
  return value;
}

std::string TokenReader::ReadWord(const char* what) { return NextToken(what); }

char TokenReader::ReadLetter(const char* what) {
  const std::string token = NextToken(what);
  // A token such as "SS" or "Wt" is refused, so an option is exactly one character followed by
  // white space or the end of the input.
  if (token.size() != 1) throw InputError(std::string("\"") + token + "\" is not a one-letter option (" + what + ")");
  return token[0];
}

char TokenReader::ReadChar() {
  SkipSpace();
  if (pos_ >= text_.size()) return 0;
  return text_[pos_++];
}

// Starts at the current position without skipping white space, so called just after a line break
// it discards the whole next line.
void TokenReader::SkipLine() {
  while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  if (pos_ < text_.size()) ++pos_;
}

bool TokenReader::AtEnd() {
  SkipSpace();
  return pos_ >= text_.size();
}

size_t TokenReader::RemainingTokens() const {
  size_t count = 0;
  bool inToken = false;
  for (size_t i = pos_; i < text_.size(); ++i) {
    const bool space = IsSpace(text_[i]);
    // A token is counted where a non-space follows a space or the current position; the reader
    // itself does not move.
    if (!space && !inToken) ++count;
    inToken = !space;
  }
  return count;
}

void TokenReader::RequireTokens(uint64_t count, const char* what) const {
  const size_t have = RemainingTokens();
  // Checking before anything is sized means a header that promises more values than the file holds
  // fails as an input error rather than an allocation.
  if (have < count) {
    throw InputError(std::string("the header promises ") + std::to_string(count) + " values for " + what +
                     " but the input holds " + std::to_string(have));
  }
}

bool ReportFile::Create(const std::string& path) {
  Close();
  path_ = path;
  // Binary mode keeps the CR LF pairs exactly as Write produces them, with no further translation.
  file_ = std::fopen(path.c_str(), "wb");  // not in place: the engine's report file in korvex's work folder
  return file_ != nullptr;
}

bool ReportFile::ReopenAppend() {
  Close();
  // Reuses the path kept by Create; appending keeps whatever was written before the file was
  // closed.
  file_ = std::fopen(path_.c_str(), "ab");
  return file_ != nullptr;
}

void ReportFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void ReportFile::Write(const std::string& text) {
  // Text written while the report is closed, as between Close and ReopenAppend, is dropped.
  if (file_ == nullptr) return;
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  std::fwrite(out.data(), 1, out.size(), file_);
}

void ReportFile::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass on a copy of the argument list only measures the text, because a list that has
  // been consumed cannot be reused for the second pass.
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // One extra byte for vsnprintf's terminator, which is not passed on to Write; a negative size
  // from a formatting error prints nothing.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 0) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  Write(std::string(buffer.data(), static_cast<size_t>(size > 0 ? size : 0)));
}

int32_t OpenFrame(const char* inFile, const char* outFile, Frame& frame) {
  const std::string inName = inFile != nullptr ? inFile : "";
  const std::string outName = outFile != nullptr ? outFile : "";
  std::error_code ec;
  std::ifstream input(inName, std::ios::binary);
  // Null or empty names fail here; the error_code form keeps is_directory from throwing.
  if (inName.empty() || !input || std::filesystem::is_directory(inName, ec)) {
    ShowMessage("Unable To Open Input File: " + inName);
    return -1;
  }
  // The whole input is held in memory; an input far larger than any problem the engine solves is refused
  // as an allocation failure rather than read.
  std::string text;
  bool tooLarge = false;
  try {
    input.seekg(0, std::ios::end);
    const std::streamoff size = input.tellg();
    input.seekg(0, std::ios::beg);
    // An oversized file is never read: the text stays empty and the failure is reported only after
    // the report exists.
    if (size > static_cast<std::streamoff>(kMaxInputBytes)) {
      tooLarge = true;
    } else {
      text.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    }
  } catch (const std::bad_alloc&) {
    tooLarge = true;
  }
  // A read error is shown as an open failure, before the report is created.
  if (input.bad()) {
    ShowMessage("Unable To Open Input File: " + inName);
    return -1;
  }
  frame.in = TokenReader(std::move(text));
  if (outName.empty() || !frame.out.Create(outName)) {
    ShowMessage("Unable To Open Output File: " + outName);
    return -1;
  }
  // The report is created first so that the allocation failure can be written to it.
  if (tooLarge) {
    frame.out.Print("Allocation failure\n");
    return -1;
  }
  return 0;
}

// Exceptions other than these four pass through to the driver's caller.
int32_t Guarded(Frame& frame, const std::function<int32_t()>& body) {
  try {
    return body();
  } catch (const LibraryError& e) {
    frame.out.Print("%s\n", e.what());
    return e.code;
  } catch (const InputError& e) {
    frame.out.Print("Input file error: %s\n", e.what());
    return -1;
  } catch (const AllocationError&) {
    frame.out.Print("Allocation failure\n");
    return -1;
  } catch (const std::bad_alloc&) {
    frame.out.Print("Allocation failure\n");
    return -1;
  }
}

uint64_t CheckedCells(std::initializer_list<int64_t> factors) {
  uint64_t product = 1;
  for (int64_t f : factors) {
    if (f < 0) throw AllocationError("negative size");
    // Dividing before multiplying keeps the product from overflowing: {5000, 5000} gives
    // 25,000,000, which passes kMaxCells, and is refused. A zero factor makes the product 0.
    if (f != 0 && product > kMaxCells / static_cast<uint64_t>(f)) throw AllocationError("size too large");
    product *= static_cast<uint64_t>(f);
  }
  if (product > kMaxCells) throw AllocationError("size too large");
  return product;
}

std::string IntBelowMessage(const char* name, int64_t value, int64_t minimum) {
  std::ostringstream text;
  text << "NE_INT_ARG_LT: On entry, " << name << " must not be less than " << minimum << ": " << name << " = "
       << value << ".";
  return text.str();
}

void FailIntBelow(const char* name, int64_t value, int64_t minimum) {
  // Code 2 is the status a driver returns for any count below its minimum.
  throw LibraryError(2, IntBelowMessage(name, value, minimum));
}

// Only a to z change; any other character comes back unchanged.
char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace kv::engine
