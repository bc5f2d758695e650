/*
 * Shows the program's message dialogs: plain text, text looked up by key in the language file (the
 * key may be given in Base64), error boxes and the close confirmation. Each of them runs a
 * CMessageDlg through RunDialog, which creates, centres and shows it modally. The close
 * confirmation also reads and writes a per-user registry value that lets the user turn it off.
 */
#include "app/ui/MessageBoxes.h"

#include "app/ui/MessageDlg.h"
#include "core/base/Base64.h"
#include "core/base/Log.h"
#include "core/base/TextConvert.h"
#include "core/config/LangFile.h"

#include <shlwapi.h>

#include <memory>
#include <new>

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Snipvera";

// Shows a dialog the way every dialog is shown and returns its result. A
// dialog whose window cannot be made (its skin missing) answers as one
// closed without a choice.
int RunDialog(CMessageDlg& dialog, HWND owner) {
    if (!dialog.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
        WriteLogLine(L"message box: no window for \"%s\"", dialog.text.c_str());
        return dialog.result;
    }
    dialog.CenterWindow();
    dialog.ShowModal();
    return dialog.result;
}

}  // namespace

int ShowMessageDlg(HWND owner, const std::wstring& text, const std::wstring& caption, uint32_t type, bool htmlText) {
    // With nothrow, a failed allocation returns 0 instead of throwing.
    std::unique_ptr<CMessageDlg> dialog(new (std::nothrow) CMessageDlg(text, caption, type, htmlText));
    if (!dialog) return 0;
    return RunDialog(*dialog, owner);
}

int LangMessageBox(const wchar_t* key, HWND owner, uint32_t type) {
    const std::wstring path = GetLanguageFilePath();
    wchar_t title[260] = {};
    wchar_t text[260] = {};
    // Both strings are cut to 259 characters. A missing entry gives an empty title or text, and
    // the dialog still shows.
    ReadLangFileString(L"Message", L"Title", L"", title, 260, path.c_str());
    ReadLangFileString(L"Message", key, L"", text, 260, path.c_str());
    return ShowMessageDlg(owner, text, title, type, false);
}

int LangMessageBoxB64(const std::string& base64Key, HWND owner, uint32_t type) {
    // The decoded bytes are read as ANSI code-page text before the lookup.
    const std::wstring key = StringToWide(Base64Decode(base64Key), CP_ACP);
    return LangMessageBox(key.c_str(), owner, type);
}

int LangErrorBox(const wchar_t* key, HWND owner) { return LangMessageBox(key, owner, 0x10); }

int LangErrorBoxB64(const std::string& base64Key, HWND owner) { return LangMessageBoxB64(base64Key, owner, 0x10); }

bool ConfirmClose(HWND owner) {
    DWORD value = 1, valueType = 0, size = sizeof(value);
    // A missing value, a failed read or a value of another size all count as 1, so the user is
    // asked.
    if (SHGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"CloseConfirm", &valueType, &value, &size) != ERROR_SUCCESS ||
        size != sizeof(value)) {
        value = 1;
    }
    if (value == 0) return true;
    std::unique_ptr<CMessageDlg> dialog(new (std::nothrow) CMessageDlg(
        GetLangString(L"CloseProgram", L"UI"), GetLangString(L"Title", L"Message"), 0x04, false));
    // When memory runs out, the close is refused.
    if (!dialog) return false;
    dialog->showNoShowAgain = true;
    const bool answer = RunDialog(*dialog, owner) == 6;
    // A ticked box stores 0 whatever the answer, so later calls return true without asking.
    if (dialog->IsNoShowAgain()) {
        const DWORD off = 0;
        SHSetValueW(HKEY_CURRENT_USER, kSettingsKey, L"CloseConfirm", REG_DWORD, &off, sizeof(off));
    }
    return answer;
}
