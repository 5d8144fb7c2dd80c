// The error window: the report of a fatal error shown before the program ends, with the program's web page
// and the mail button.
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "platform/win/types.h"
#include "source/classes/window.h"
#include <string>

namespace kv::shell {

// Dialog "D_ERROR": "Korvex Version 5.0" in blue Arial of 20 pixels (text 100), the report (edit 101, shown
// from its first line), the link to the program's web page (501, when korvex.url lies in the program
// folder), Close (201) and Mail (202): Mail sends Error.txt of the current folder by the error mail's
// settings ([Error Mail] From, To, Server, Port, Account, CA File; the password from KORVEX_MAIL_PASSWORD or the
// owner-only file named by Password File; Timeout, the seconds each step may wait, 30; Allow Plain Text=1 lets
// the login go over a server that offers no encryption, off unless set) and says "Email sent!" or what went
// wrong; the window stays.
void ERRORWND(const std::string& cReportText);

// What an error that leaves a window's handler becomes (installed for the message loop by the wiring): a
// damaged table, memo or index is a data error, said in the alert that names the file, and korvex goes on;
// any other error (a runtime error object, or a failure of the program itself) goes through the error
// handler: Error.txt, this window, then the exit with code 1.
void DISPATCHFAULT(std::exception_ptr oError);

class TKvSmtpServer;
// The error mail on oWnd's message loop, its outcome told over the dialog hDialog.
std::shared_ptr<TKvSmtpServer> SMTP(const kv::classes::PWindow& oWnd, kv::win::HWND hDialog);
void EMAILDONE(kv::win::HWND hDialog);

// Opens the web shortcut: the desktop's opener, started with the file as its one argument (no shell).
// Installed by the wiring; tests put their own in its place.
using TUrlOpener = std::function<void(const std::string& cUrlFile)>;
TUrlOpener SETURLOPENER(TUrlOpener fn);

}  // namespace kv::shell
