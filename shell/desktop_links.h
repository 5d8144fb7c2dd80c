// Help > Web Page and Help > Send Mail, and the error window's link: a web address or a mail link handed to
// the desktop's default application (xdg-open), started directly with the link as its one argument, never
// through a shell. Where no such program is installed, or the setting gives no usable link, the user is
// told why in a message box and nothing is started; where the opener finds no browser or mail program to
// hand the link to, the user is told so when it gives up (it is waited for without holding the windows).
#pragma once

#include <string>

namespace kv::shell {

// The program that hands links to the desktop's applications (default /usr/bin/xdg-open); tests put a
// program of their own in its place. Answers the one it replaces.
std::string SETDESKTOPOPENER(std::string cProgram);

// The address of a web shortcut file (its URL= line), "" when the file or the line is missing.
std::string URLOFSHORTCUT(const std::string& cFile);

// Opens the web page of the shortcut file (program folder + "/korvex.url"). Only an http or https address
// is opened: a shortcut that points anywhere else (a file, a program) is refused.
bool WEBPAGE(const std::string& cUrlFile);

// Opens the mail program on a "mailto:" link to a plain address; "" (no support address set) says so.
bool MAILTO(const std::string& cLink);

}  // namespace kv::shell
