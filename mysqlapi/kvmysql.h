/* kvmysql: the flat MySQL access library. 28 exported functions over the classic MySQL client API that take and
 * give only integers and NUL-terminated texts, for callers that can pass nothing else. A column value may hold
 * NUL bytes (binary and some text columns): _KVGRDATA hands back the whole value and _KVGRLEN its length in
 * bytes, so such a value is read whole rather than up to its first NUL.
 *
 * Handles (connections and stored results) are pointer-sized opaque numbers issued by the library, never reused;
 * 0 means "none". A handle that was closed or freed, or never issued, is refused with the function's failure value
 * (0, a null text, or a non-zero status). Row references from _DATA_SEEK and _FROWTELL are pointer-sized too.
 *
 * Three process-wide slots (last field description, last row, table list) make the library non-reentrant: one
 * thread at a time, one result at a time per slot. Freeing a result empties the slots that belong to it.
 *
 * Texts travel in the connection character set euckr, which the MySQL/MariaDB server implements as the whole of
 * code page 949 (the Korean code page every text of Korvex is kept in), so Korean text reaches and leaves columns
 * of any character set unchanged.
 *
 * SQLQUERY runs the statement text as given: the library escapes nothing. Callers build statements with values
 * through CLIP2SQL (platform/xbase/valuefuncs.h), the one SQL escaping of the system: it writes a value as an
 * SQL literal, a text quoted and escaped exactly as the client library's mysql_real_escape_string does.
 *
 * Some export names begin with an underscore and a capital letter; they are the library's published names. */
#ifndef KVMYSQL_H
#define KVMYSQL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t KVHANDLE;   /* connection or result handle; 0 = none */
typedef intptr_t KVROWREF;   /* reference to a row of a stored result; 0 = none */

KVHANDLE SQLCONNECT(const char* cHost, const char* cUser, const char* cPassword);
void _SQLCLOSE(KVHANDLE hConn);
int32_t SQLSELECTDB(KVHANDLE hConn, const char* cDatabase);
int32_t SQLQUERY(KVHANDLE hConn, const char* cStatement);
KVHANDLE SQLSTORER(KVHANDLE hConn);
uint64_t SQLNROWS(KVHANDLE hResult);
uint32_t SQLNUMFI(KVHANDLE hResult);
void SQLFREER(KVHANDLE hResult);
const char* FETCH_FIELD(KVHANDLE hResult);
const char* _KVFNAME(void);
int32_t _KVFTYPE(void);
uint32_t _KVFLEN(void);
uint32_t _KVFDECI(void);
uint32_t _KVFFLAGS(void);
const char* _KVFTABLE(void);
KVROWREF _DATA_SEEK(KVHANDLE hResult, int32_t nRow);
uint32_t _FIELDNUM(KVHANDLE hResult);
KVROWREF _KVFEROW(KVHANDLE hResult);
const char* _KVGRDATA(int32_t nCol);
const char* _KVGRMEMO(int32_t nCol);
/* Length in bytes of column nCol of the remembered row (NULs inside the value count; after _KVGRMEMO, the cut
 * length); 0 for SQL NULL, an empty value, an empty row slot or a column past the row's fields. */
uint32_t _KVGRLEN(int32_t nCol);
int32_t _KVAND32(int32_t a, int32_t b);
const char* _GETERROR(KVHANDLE hConn);
KVROWREF _FROWTELL(KVHANDLE hResult);
uint64_t _GETTABLES(KVHANDLE hConn);
void _FREEDUMMY(void);
const char* _GETDUMMY(void);
int32_t _KVMYEOF(KVHANDLE hResult);

#ifdef __cplusplus
}
#endif

#endif
