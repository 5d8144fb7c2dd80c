// Save as Text: a text file (a result page) copied under a name the user gives, in the dialog "Txt2Txt"
// titled "Text File 저장" / "Save as Text" (name entry 120, the file chooser 121, meter 10). The bytes are
// copied as they are: a page is CP949 text with CR LF line ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kv::results {

// The dialog; answers the file written ("" when nothing was saved).
std::string TXT2TXT(const std::string& cTextFile);

// The kit's file chooser on a filter text "Name (*.x) |*.x|Other |*.*"; lSave the save dialog. Answers the
// chosen path ("" when cancelled).
std::string CGETFILE(const std::string& cMask, const std::string& cTitle, const std::string& cInitDir, bool lSave,
                     const std::string& cFile = {});

// The checks of a target name before a copy (CHECKALL with an extension): empty -> "Please enter a File
// Name!" and false; a name without a dot gets "." + the extension in upper case; a name without a folder
// goes to the data folder; an existing file asks before it is overwritten. cFile receives the full name.
bool CHECKTARGET(std::string& cFile, const std::string& cExt);

// Copies the file through a temporary name and a rename, so a failed copy never leaves half a file; the
// meter (nLines steps) is told as lines go. False after the error box when it failed.
bool COPY2TXT(const std::string& cSource, const std::string& cTarget, const std::function<void(int, int)>& bMeter = {});

}  // namespace kv::results
