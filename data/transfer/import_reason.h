// Why an import failed, in the interface's language. The readers below the interface (the text reader, the
// workbook reader and the spreadsheet server) say why in English, for kvdbf and the logs; the import dialogs
// show the reason after their own headline, in Korean when the interface speaks Korean.
#pragma once

#include <string>

namespace kv::data {

// cDetail (an import's TImportResult::cDetail) as the interface's language says it: unchanged in English; in
// Korean each known reason (with the line, column, cell, part or file it names, and a reason it wraps) as a
// Korean sentence in CP949. A reason not known is shown as it is.
std::string IMPORTREASON(const std::string& cDetail);

}  // namespace kv::data
