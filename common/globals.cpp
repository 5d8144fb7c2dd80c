// Storage of the application-wide settings and their values before the configuration is read.
#include "common/globals.h"

namespace kv::common {

// Korean is the language until the configuration says otherwise; RESETGLOBALS restores this same
// starting value.
int NOW_LANG = kLangKorean;
// AMSG_ stays default-constructed until MESSAGE fills it.
TMessageTable AMSG_;
std::string NOW_DRIVE;
double SYS_MIS = 0;
int VAR_NUM = 0;
std::vector<std::string> AVAR;
std::vector<std::vector<std::string>> AVAR2;
std::string CRDDDRIVER;
std::string CFORMATDATE;
std::string CYESLOGIC;
std::string CNOLOGIC;
int NEDITDIR = 0;
// LCENTURY starts true, and is reset to true, unlike the other flags.
bool LCENTURY = true;
std::string CFONTNAME;
int NFONTSIZE = 0;
bool LFONTBOLD = false;
std::uint32_t NBACKCOLOR = 0;
std::uint32_t NFORECOLOR = 0;

// Each assignment matches a definition above, so any new global needs an entry in both lists.
void RESETGLOBALS() {
  NOW_LANG = kLangKorean;
  AMSG_ = TMessageTable();
  NOW_DRIVE.clear();
  SYS_MIS = 0;
  VAR_NUM = 0;
  AVAR.clear();
  AVAR2.clear();
  CRDDDRIVER.clear();
  CFORMATDATE.clear();
  CYESLOGIC.clear();
  CNOLOGIC.clear();
  NEDITDIR = 0;
  LCENTURY = true;
  CFONTNAME.clear();
  NFONTSIZE = 0;
  LFONTBOLD = false;
  NBACKCOLOR = 0;
  NFORECOLOR = 0;
}

}  // namespace kv::common
