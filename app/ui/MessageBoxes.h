// Message boxes of the program, all shown as a modal CMessageDlg: by text,
// by language key (section "Message"), by base64-kept key name, and the
// close question of the main window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Shows the dialog over `owner` and returns its result (6 or 7); 0 when it
// cannot be allocated.
int ShowMessageDlg(HWND owner, const std::wstring& text, const std::wstring& caption, uint32_t type, bool htmlText);

// Text = the key's entry, caption = "Title", both in section "Message".
int LangMessageBox(const wchar_t* key, HWND owner, uint32_t type);
int LangMessageBoxB64(const std::string& base64Key, HWND owner, uint32_t type);
int LangErrorBox(const wchar_t* key, HWND owner);
int LangErrorBoxB64(const std::string& base64Key, HWND owner);

// Asks whether to quit unless the user turned the question off
// (HKCU Software\Snipvera "CloseConfirm" = 0); true to close.
bool ConfirmClose(HWND owner);
