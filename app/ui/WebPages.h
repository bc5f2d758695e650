// Opening web pages: addresses from pages, the toolbox archive and oem.ini
// reach the system browser only as http or https addresses; the feedback
// page opens in the program's browser dialog.
#pragma once

#include <windows.h>

#include <string>

// The address to open: an "http://" or "https://" address as it is, a bare
// address ("www.example.com/x") with "http://" in front; empty (refused) for
// any other scheme, a file or network path, or text with spaces, quotes or
// control characters.
std::wstring SafeWebAddress(const std::wstring& address);

// Opens the address maximised in the default browser, falling back to
// Internet Explorer; refused addresses are ignored silently.
void OpenUrl(const std::wstring& address, HWND owner);

// Shows a page in the program's modal browser dialog (owner, address, title).
using BrowserDialogOpener = void (*)(HWND owner, const std::wstring& url, const std::wstring& title);
// The browser dialog installs itself here; until then no page is shown.
void SetBrowserDialogOpener(BrowserDialogOpener opener);
// The feedback page of the server table, titled with language "Feedback".
void ShowFeedbackPage(HWND owner);
