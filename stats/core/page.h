// The result page file (the one page file of the system that a procedure writes its report into) and the
// run's cumulative result file. The lines themselves are built with the page builder and cells of
// stats/core/report_lines.h, included here.
//
// Page file "_TMP____.$$$" in the current folder: CP949 lines joined by CR LF, none after the last.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stats/core/report_lines.h"

namespace kv::stats {

inline constexpr const char* kPageFileName = "_TMP____.$$$";
inline constexpr const char* kCumulativeFileName = "_tmp_prn.OUT";

// A line file: Add appends one line to the file at once (CR LF between lines, none after the last).
// Every Add reopens the file for appending, so a writer stays usable after Close and after another
// writer or SETPRNTXT emptied its file: its next line then starts the file again.
class TTxtFile {
 public:
  explicit TTxtFile(std::string cFile) : cFile_(std::move(cFile)) {}
  // Appends a line; false when the file cannot be written (the line is then lost and the caller
  // decides what to report).
  bool Add(std::string_view cLine);
  // Appends the lines as Add does, opening the file once.
  bool AddLines(const std::vector<std::string>& aLines);
  void Close() { lOpen_ = false; }
  bool IsOpen() const { return lOpen_; }
  const std::string& FileName() const { return cFile_; }
  // The file's lines, for reading a page back (CR LF, LF or CR end a line).
  std::vector<std::string> ReadLines() const;

 private:
  std::string cFile_;
  bool lOpen_ = true;
};

struct TPageSet {
  std::string cPageFile;                 // "_TMP____.$$$"
  std::shared_ptr<TTxtFile> oPage;       // the page writer (held until a result window takes it)
  std::shared_ptr<TTxtFile> oCum;        // the writer on the cumulative file
};

// Empties the page file in the current folder, makes sure the cumulative file exists (default: the
// program folder's "_tmp_prn.OUT"), and returns the page name with the two writers. A page writer held
// from an earlier procedure that never showed its page is kept and writes into the emptied file.
TPageSet SETPRNTXT(const std::optional<std::string>& cCumFile = std::nullopt);
// Copies the page into the cumulative file and closes both writers.
void SETPRNSCR(TTxtFile& oPage, TTxtFile& oCum);
// The page writer, for the result window, and forgetting it once the window has taken it.
std::shared_ptr<TTxtFile> GET_OTEMPTXT();
void SET_OTEMPTXTNIL();

// Appends n empty lines.
void QREPEAT(TTxtFile& oPage, int n);
// The sample SD of the values (one value: the divisions by zero yield 0).
double ARRAY2STAT(const std::vector<double>& aValues);

}  // namespace kv::stats
