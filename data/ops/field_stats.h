// What the database window computes about one field, and the conditions it builds from a user's text:
// the summary of a numeric field, the frequency list of a character or logical field (and its text file),
// the search condition of Go To > Find, and the row-block selection of the record-number grid. No
// windows here: dbwindow_fields.cpp asks and shows.
//
// Conditions are text for the expression compiler. A user's text or a value read from the table goes into
// them only as a literal made by XLITERAL, so quotes, Korean text or a code like -9999.9999 can never
// change what the condition does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::data::ops {

// A character literal of the expression language holding exactly cText (CP949): quoted pieces joined by
// "+" with CHR(39) and CHR(34) for the quote characters ('' for an empty text).
std::string XLITERAL(const std::string& cText);

// The search condition of a field for the trimmed text t (empty when t is empty or the type is not
// searched): numbers t contained in STR(field); dates in DTOC(field); characters and memos in the value
// (case counts); logicals: t with dots added when it has none, UPPER(t) contained in ".T." or ".F." by
// the value.
std::string SEARCHCOND(const kv::xbase::FieldInfo& f, const std::string& cText);

// The summary of a numeric field over the visible records whose value is not the missing-value code.
struct TFieldDesc {
  enum class Status { Ok, NoData, TooSmall } status = Status::Ok;
  int64_t n = 0;
  double nMin = 0, nMax = 0, nSum = 0, nMean = 0, nSD = 0;
};
TFieldDesc FLDDESC(kv::xbase::TWorkArea& wa, int nField, double nSysMis);

// The frequency list of a character or logical field over the visible records: one line per distinct
// value in byte order (an empty character value shows "Missing"/"결측값", logicals "T"/"F"): two blanks,
// the value padded to 10, the count in 8 and the proportion count / N (4 decimals) in 15, each after two
// blanks (one, and the number unpadded, when it is wider). N is the number of visible records, so the
// proportions add up to 1.
std::vector<std::string> FLDFREQ(kv::xbase::TWorkArea& wa, int nField);

// The chart data of a character field: each distinct non-empty value of the visible records (trailing
// blanks dropped, in byte order) with its count. Records whose value is blank are left out.
struct TFreqData {
  std::vector<double> aCounts;
  std::vector<std::string> aValues;
};
TFreqData FREQDATA(kv::xbase::TWorkArea& wa, int nField);

// The frequency list as a text file's lines (CR LF between): title, field, date and time, the column
// line, the lines between two rules of 50 dashes.
std::string FREQFILETEXT(const std::vector<std::string>& aLines, const std::string& cTitle, const std::string& cField,
                         const std::string& cDate, const std::string& cTime);

// The frequency list as printed pages of lines: each page starts with the title, the field, a blank line,
// date, time and the page number, a blank line, the column line and a rule; 50 list lines at most follow,
// and a rule closes the page. An empty list still prints its one page of headings.
std::vector<std::vector<std::string>> FREQPAGES(const std::vector<std::string>& aLines, const std::string& cTitle,
                                                const std::string& cField, const std::string& cDate,
                                                const std::string& cTime);

// The row-block selection after a left click on record nClicked of the record-number grid: with Shift
// (and another record than the anchor) every record from the smaller to the larger; with Ctrl the record
// added, or removed when it is in the block; a plain click clears the block. The anchor becomes nClicked.
void BLOCKCLICK(std::vector<long long>& aBlock, long long& nAnchor, long long nClicked, bool lShift, bool lCtrl);

}  // namespace kv::data::ops
