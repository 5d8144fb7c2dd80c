// The data side of Data > Directory: checking that a folder can take the system's files, and which
// message a refusal shows. The dialog and its alerts sit on the window classes.
#pragma once

#include <string>

namespace kv::common {

// The file error code of the last VALIDDRIVE (0 after success), as the classic DOS codes: 3 path not
// found, 5 access denied, 15 invalid drive, 19 write-protected, 21 not ready, 29 write fault.
int ERRORLEVEL();

// Whether a file can be created in the folder (given with its trailing "/"): the probe "TEMP____.$$$"
// is created (never over an existing file), closed and deleted. Sets ERRORLEVEL.
bool VALIDDRIVE(const std::string& cFolder);

// The AMSG_ entry DISKERROR shows for a file error code: 51 for 5 and 19, 52 for 3 and 21, 53 for 29,
// 50 for every other code; 0 (nothing to show) for 0.
int DISKERRORMSG(int nCode);

// ISDRIVE without its alerts: trims the folder and gives it its trailing "/"; returns 0 when the folder
// is usable, else the AMSG_ entry to show: 50 "Drive name is not valid!" for a folder that is not an
// absolute path (this platform's form of a drive), or DISKERRORMSG(ERRORLEVEL()) when VALIDDRIVE fails.
// Blanks inside the name are kept: they belong to folder names.
int ISDRIVECHECK(std::string& cFolder);

class TMru;

// Data > Directory: the folder the dialog proposes, without a trailing "/": NOW_DRIVE while a database
// window is active, else the folder of the newest recent table, else NOW_DRIVE.
std::string WORKDIRPROPOSAL(bool lChildActive, const TMru& oMru);
// After OK (the folder passed ISDRIVECHECK): NOW_DRIVE becomes the folder with its trailing "/";
// it is saved by the exit procedure.
void WORKDIRAPPLY(const std::string& cFolder);

}  // namespace kv::common
