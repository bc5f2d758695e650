#include "app/ui/ChooseImageFiles.h"

#include "app/ui/MessageBoxes.h"
#include "app/ui/SystemCalls.h"
#include "core/AppConfig.h"
#include "core/LangFile.h"
#include "core/LangFormat.h"
#include "core/MessageKeys.h"
#include "core/Utilities.h"

#include <cwchar>

namespace {

constexpr DWORD kFileBufferChars = 13000;
constexpr DWORD kOpenFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;

// One filter entry: "<PicFilter>(BMP/JPG/PNG/Exif/TIFF)", then the patterns,
// each ended by a NUL, and the closing NUL of the list.
std::wstring PictureFilter() {
    std::wstring filter = GetLangString(L"PicFilter", L"UI") + L"(BMP/JPG/PNG/Exif/TIFF)";
    filter += L'\0';
    filter += L"*.bmp;*.jpg;*.jpeg;*.png;*.exif;*.tif;*.tiff;*.tiff2";
    filter += L'\0';
    filter += L'\0';
    return filter;
}

// The dialog's answer as full paths: the folder is the text before
// nFileOffset (up to its first NUL, which ends it in a selection of
// several), and the names follow it, each ended by a NUL, the list by an
// empty name. Nothing when the offset lies outside the buffer.
std::vector<std::wstring> SplitSelection(const std::wstring& buffer, size_t offset) {
    std::vector<std::wstring> paths;
    if (offset == 0 || offset >= buffer.size()) return paths;
    std::wstring folder = buffer.substr(0, offset);
    folder.resize(wcsnlen(folder.c_str(), folder.size()));
    if (folder.empty()) return paths;
    if (folder.back() != L'\\') folder += L'\\';
    for (size_t at = offset; at < buffer.size() && buffer[at] != L'\0';) {
        const size_t length = wcsnlen(buffer.c_str() + at, buffer.size() - at);
        paths.push_back(folder + buffer.substr(at, length));
        at += length + 1;
    }
    return paths;
}

// "LimitBigSize" filled with the size limit for people.
std::wstring TooLargeText() {
    return FormatLangText(GetLangStringB64InSection(MsgKeyLimitBigSize, L"Message"), {AppConfig.FileSizeText()});
}

}  // namespace

bool ChooseImageFiles(HWND owner, std::vector<std::wstring>& paths, bool multiple) {
    const std::wstring title = GetLangString(L"ChoosePath", L"UI");
    const std::wstring filter = PictureFilter();
    std::wstring buffer(kFileBufferChars, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = kFileBufferChars;
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = kOpenFlags | (multiple ? OFN_ALLOWMULTISELECT : 0);
    if (!SystemCalls.getOpenFileName(&dialog)) return false;

    for (std::wstring& path : SplitSelection(buffer, dialog.nFileOffset)) {
        if (ExceedsFileSizeLimit(path)) {
            if (multiple) continue;
            ShowMessageDlg(owner, TooLargeText(), GetLangString(L"Error", L"Message"), MB_ICONERROR, false);
            paths.clear();
            return false;
        }
        paths.push_back(std::move(path));
    }
    return true;
}

bool ExceedsFileSizeLimit(const std::wstring& path) {
    return GetFileSize64(path, true) > static_cast<uint64_t>(AppConfig.fileSize);
}
