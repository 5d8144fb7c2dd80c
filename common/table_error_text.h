// What the common database error box says in its own text: that the table operation could not be
// completed, the file it met the error in and why, in the interface's language. The engine's line (the
// subsystem, the codes and its English reason) stays for the box's Details.
#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/error.h"

namespace kv::common {

// The data runtime's reason (an error's whole description) as the interface's language says it: unchanged
// in English; in Korean its Korean sentence in CP949, or the reason as it is when it is not one the runtime
// gives. What a damaged file's detail says ("Corruption detected: record count beyond the end of the file
// (byte 4)", or a damaged index's whole reason as ENGINEREASON gives it) is put in Korean too.
std::string TABLEREASON(const std::string& cDescription);

// The runtime's whole reason for an error: its description, and for a damaged index what was found wrong
// with it, which the runtime keeps apart ("Corruption detected on auto-open index file: node pointer out of
// range (byte 65536)").
std::string ENGINEREASON(const kv::xbase::KvError& oError);
// What the details line of an error ends with: the file name, else the operation; for a damaged index
// what was found wrong with it (the box's text names the file).
std::string DETAILSUBJECT(const kv::xbase::KvError& oError);

// The box's text: "The table operation could not be completed." / "데이터베이스 작업을 마치지 못했습니다.",
// then the error's file (when it names one) and its reason on lines of their own (CR LF between).
std::string TABLEERRORTEXT(const kv::xbase::KvError& oError);

// The details line of an error (MSGERROR): "Error " / "Attention " / "(DOS Error n) " (in Korean "오류 ",
// "주의 ", "(DOS 오류 n) "), the subsystem, "/" + subcode, two blanks and the description as the engine
// gave it in either language, ": " + the file name or operation.
std::string MSGERRORTEXT(int severity, int osCode, std::string_view subSystem, int subCode,
                         std::string_view description, std::string_view fileOrOperation);

}  // namespace kv::common
