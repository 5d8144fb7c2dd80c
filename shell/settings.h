// The settings dialogs of the Options and Data menus: the configuration (language, date format, the texts
// of true and false, where the grid's cell editor moves), the frame font, the grids' screen colour and the
// data folder with its checks.
#pragma once

#include <string>

namespace kv::common {
class TMru;
}  // namespace kv::common

namespace kv::shell {

// Options > Configuration: dialog "OPTION". There is no cancel: however it is closed, the values shown are
// applied; "Default" (102) resets them first. The [Configuration] keys are written at once, the language
// at exit (the message table and the menus take it at the next start); every database window is redrawn.
void APPCONFIG();

// Options > Fonts: the font dialog on the frame font; the frame takes the choice and the fifteen keys of
// [FONT] are written at once (the next start builds the frame font from them).
void SELECTFONT();

// Options > Screen Color: the colour dialog starting at the grids' back colour; the choice becomes
// NBACKCOLOR (grids made afterwards use it; saved at exit).
void SCREENCOLOR();

// Data > Directory: dialog "DIRECTORY" proposing NOW_DRIVE while a database window is active, else the
// folder of the newest recent table (the list read from korvex.ini when none is given). "..." (102)
// picks a folder by one of its files; OK (1) closes only when ISDRIVE accepts the folder; Cancel (2)
// changes nothing. True when NOW_DRIVE changed.
bool WORKDIR(const kv::common::TMru* oMru = nullptr);

// The folder check with its alerts: "Drive name is not valid!" for a folder that is not an absolute path,
// else DISKERROR of the error code when no file can be made there. The folder gets its trailing "/".
bool ISDRIVE(std::string& cFolder);
// The alert of a file error code, titled "Driver error" (nothing for 0).
void DISKERROR(int nCode);

}  // namespace kv::shell
