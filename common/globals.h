// The application-wide settings: public variables created by the initialisation procedure and read by
// name everywhere. All texts are CP949 bytes; folders end with "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/lang.h"

namespace kv::common {

inline constexpr int kLangKorean = 1;
inline constexpr int kLangEnglish = 2;

extern int NOW_LANG;                 // 1 Korean, 2 English ([Language] Lang Type)
extern TMessageTable AMSG_;          // the 57 report labels, built once at start-up in NOW_LANG
extern std::string NOW_DRIVE;        // data folder with a trailing "/" ([Path] Directory)
extern double SYS_MIS;               // missing-value code ([Missing] Miss Value); may hold a fraction
extern int VAR_NUM;                  // count of the fields chosen in the variable-selection dialog
extern std::vector<std::string> AVAR;  // the chosen field names (empty: the user cancelled)
// The array form of a selection whose answer is made of arrays: KVXASK("mregr") answers
// {numeric predictors, character predictors} here, either list possibly empty but not both. AVAR then
// holds every name of those arrays in order, so that an empty AVAR still means cancel everywhere.
// Emptied with AVAR by every selection; empty after any keyword whose answer is a plain list.
extern std::vector<std::vector<std::string>> AVAR2;
extern std::string CRDDDRIVER;       // default table driver ([Configuration] Driver RDD)
extern std::string CFORMATDATE;      // date format, lower case ([Configuration] Date Format)
extern std::string CYESLOGIC;        // text shown for true ([Configuration] True)
extern std::string CNOLOGIC;         // text shown for false ([Configuration] False)
extern int NEDITDIR;                 // 1-3, where the grid's cell editor moves after a cell ([Configuration] Edit by)
extern bool LCENTURY;                // four-digit years; never read from the file
extern std::string CFONTNAME;        // grid font ([Font] Font Name)
extern int NFONTSIZE;                // [Font] Font Size
extern bool LFONTBOLD;               // [Font] Font Bold
extern std::uint32_t NBACKCOLOR;     // grid colours as 0x00BBGGRR ([Font] Back Color, Fore Color: decimal texts)
extern std::uint32_t NFORECOLOR;

// Step 1 of the initialisation: every public back to its value before the configuration is read.
void RESETGLOBALS();

}  // namespace kv::common
