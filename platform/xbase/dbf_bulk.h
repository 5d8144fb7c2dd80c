// Bulk commands between a work area and other files: COPY TO (DBF with memos, SDF, DELIMITED),
// APPEND FROM (DBF fields matched by name, SDF, DELIMITED), COPY STRUCTURE and SORT TO.
//
// Text layouts (one record a line, CR LF, one Ctrl-Z after the last line):
//   SDF        every non-memo field at its width: C as stored; N as STR(value, len, dec); D YYYYMMDD
//              (8 blanks when empty); L T or F.
//   DELIMITED  non-memo fields separated by ","; C right-trimmed and enclosed in the delimiter (default
//              '"'); N trimmed; D YYYYMMDD; L T or F. WITH BLANK: one blank between fields, nothing
//              enclosed.
// A number that holds no value (stored blank or as asterisks: a missing value) is written as blanks (SDF)
// or nothing (DELIMITED), never as 0. A NUL byte of a text, padding or inside it, is written as a blank.
// Reading them back is the reverse (L is true for T t Y y; an empty number leaves its field blank); a
// line shorter than the record leaves the remaining fields blank, and reading stops at a Ctrl-Z.
//
// Between tables (COPY TO, APPEND FROM, SORT TO) a field of the same type, length and decimals is copied
// byte for byte, and a number that holds no value stays blank in any numeric field it goes to.
//
// A file written here never replaces an existing one half-done: the new table or text is written under
// a scratch name in the target's folder and renamed over the target when complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/dbf_scope.h"
#include "platform/xbase/dbf_workarea.h"

namespace kv::xbase {

enum class TFileFormat { Dbf, Sdf, Delimited };

struct TTextOptions {
  TFileFormat format = TFileFormat::Dbf;
  char delimiter = '"';   // DELIMITED WITH c (0 with separator ' ' = WITH BLANK)
  char separator = ',';
  int64_t* nulValues = nullptr;  // when given, counts the texts written with a NUL inside them as a blank
  static TTextOptions Sdf() { return {TFileFormat::Sdf}; }
  static TTextOptions Delimited(char c = '"') { return {TFileFormat::Delimited, c, ','}; }
  static TTextOptions DelimitedBlank() { return {TFileFormat::Delimited, 0, ' '}; }
};

// COPY TO target [FIELDS list] [scope] [SDF | DELIMITED [WITH c]]. fields empty = all. A DBF target gets
// the area's memo format and keeps records' deletion marks; answers the count copied. A target that is
// the area's own table is refused.
int64_t DbCopyTo(TWorkArea& area, const std::string& target, const std::vector<std::string>& fields,
                 const TScope& scope, const TTextOptions& opt = {});

// APPEND FROM source [FIELDS list] [scope] [SDF | DELIMITED [WITH c]]. A DBF source is opened read-only
// and shared in a work area of its own; fields are matched by name (types must agree, C and M mix), and
// the scope with FOR and WHILE is evaluated in the source. For text sources FOR sees the line as a
// record of the target's structure. Appended records are locked one at a time in shared use. Answers
// the count appended.
int64_t DbAppendFrom(TWorkArea& area, const std::string& source, const std::vector<std::string>& fields,
                     const TScope& scope, const TTextOptions& opt = {});

// COPY STRUCTURE TO target [FIELDS list].
void DbCopyStructure(TWorkArea& area, const std::string& target, const std::vector<std::string>& fields = {});

// One key of SORT ... ON field [/A] [/D] [/C].
struct TSortKey {
  std::string field;
  bool descending = false;
  bool caseless = false;  // /C: letters compared as upper case
};

// SORT TO target ON keys [scope]: the records of the scope, in key order (equal keys keep their order),
// written to a new table of the same structure. Answers the count.
int64_t DbSort(TWorkArea& area, const std::string& target, const std::vector<TSortKey>& keys, const TScope& scope);

}  // namespace kv::xbase
