// The run's result log: every result page shown in a result window, in the order shown, kept in the table
// _tmp_log.LOG of the program folder (CDX driver, FPT memo beside it) until the exit sweep. The Report
// viewer (F9) reads it back.
//
//   field  type  width  content
//   TITLE  C     20     the page's title: its first line that is not blank, every blank removed (LOGTITLE)
//   TEXT   M     10     the whole page text
//   GRAPH  M     10     the chart of a result with a Graph tab, as the chart control's settings text;
//                       empty for a result without one
//
// Records are only appended during a run; a result's GRAPH is written again when its window closes. A log that cannot be read any more (a damaged header, memo file
// or record) is rebuilt the next time it is opened: the entries that can still be read are carried into a
// fresh log, in order, and the run goes on; nothing of it ever stops the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::results {

// The lines of a text (CR LF or LF ends a line; a last line without one counts).
std::vector<std::string> TEXTLINES(const std::string& cText);
// Whether the text occurs in the line at a character boundary, so that half of a double-byte character
// never matches.
bool CONTAINSTEXT(const std::string& cLine, const std::string& cText);

// Full name of the log: the program folder + "/_tmp_log.LOG".
std::string RESULTLOGFILE();

// The title rule: the text cut into lines of 80 columns with word wrap; the first line that is not empty
// once every blank is removed, with every blank removed, cut to 20 bytes without splitting a double-byte
// character.
std::string LOGTITLE(const std::string& cText);

// Appends one result (the whole text of a page file); answers its record number, 0 when it could not be
// logged (the page file is unreadable, or the log cannot be made: the error box says why).
int64_t SAVERESULT(const std::string& cFile);
// The same from the text itself.
int64_t SAVERESULTTEXT(const std::string& cText);

struct TLogEntry {
  std::string cTitle;  // right-trimmed
  std::string cText;
  std::string cGraph;  // the chart's settings text ("" without a chart)
};
// Stores a result's chart (the chart control's settings text) in its record's GRAPH; false, after the
// error box when the log could not be written, when the record is not there.
bool SAVERESULTGRAPH(int64_t nRec, const std::string& cGraph);
// Every logged result in order. An unreadable log is rebuilt first (see above); no log: nothing.
std::vector<TLogEntry> READLOG();
bool LOGEXISTS();

// Writes every result's text, each followed by two line breaks (CR LF), from the first; true when the
// whole file was written. An existing file is replaced.
bool WRITELOGTEXT(const std::string& cFile, const std::vector<TLogEntry>& aEntries);

// Makes an empty log (MakeLogDbf); false, after the error box, when it cannot be created.
bool MAKELOGDBF();

}  // namespace kv::results
