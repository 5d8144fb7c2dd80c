// The dialogs of File > Save As (DBASE, Excel, Text, HTML) and File > Import (Excel, Text), the shared
// file-name checks, and the summary sent to a new workbook. They only ask and report: the conversions
// are data/transfer/export.h and import.h.
#pragma once

#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "platform/xbase/value.h"

namespace kv::data {

// Save as DBF ("Dbf2Dbf"): answers the copied table's file ("" when nothing was copied), which the
// caller opens in a new window.
std::string DBF2DBF(TDBFOpen& oSelf);
// Export Text ("Dbf2Txt": CSV, TXT, PRN or SDF).
void DBF2TXT(TDBFOpen& oSelf);
// Save as HTML ("Dbf2Dbf" titled "HTML 파일로 저장" / "Save as HTML").
void DBF2HTML(TDBFOpen& oSelf);
// Save as Excel ("Dbf2Xls"): the sheet written (BIFF2 .xls, or .xlsx by its extension), then opened in the
// spreadsheet server and shown.
void DBF2XLS(TDBFOpen& oSelf);
// Import Text File ("Txt2Dbf") and Import Excel ("Xls2Dbf"): answer the new table's file ("" none).
std::string TEXT2DBF(const std::string& cStartFolder = {});
std::string IMPORTTXT(const std::string& cFile, int nFirstLine);
std::string XLS2DBF();
// A workbook chosen in the database window's open dialog becomes the table cTarget (the overwrite and name
// checks of CHECKALL first; a failed conversion is reported): answers the table, "" when none was made.
std::string OPENWORKBOOK(const std::string& cWorkbook, const std::string& cTarget);

// The shared checks. CHECKALL: an empty name is refused; a name without a dot gets "." + the extension
// in upper case; a name without a folder goes to the data folder; a table open in a work area is refused
// (" already in use!"); an existing file asks before it is overwritten unless lNoAsk. cFile receives
// the completed name.
bool CHECKALL(std::string& cFile, const std::string& cExt = "DBF", bool lNoAsk = false);
// A target that is the source table itself is refused ("Output file can not overwrite the current
// database!"): both are compared as real paths, so another spelling of the same file is caught too.
bool NOTSAMEDBF(const std::string& cTarget, const std::string& cSource);
// The save dialog with the filter and title of an extension ("dbf", "csv", "txt", "prn", "sdf", "htm");
// "" when cancelled or when the choice holds "*" or "?".
std::string GETDIRFILE(const std::string& cFolder, const std::string& cExt);

// Summary to a new workbook: {column names, row names, values by column then row}. Numbers are written
// as numbers, texts as texts; a blank value leaves its cell empty.
struct TSummary {
  std::string cTitle = "Descriptive Statistics";  // in A1
  std::vector<std::string> aCols = {"N", "Mean", "SD"};
  std::vector<std::string> aRows = {"A", "B"};
  std::vector<std::vector<xbase::Value>> aValues;
};
void SUMM2WKS(const TSummary& aSummary = {});

}  // namespace kv::data
