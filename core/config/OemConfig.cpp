/*
 * Holds the program-wide partner settings object and fills it from oem.ini in the program folder
 * through the Windows profile API. Each read and write passes the file path again, so nothing is
 * cached between calls. Load pulls texts and switches, LoadLanguageCode and SaveOemLanguage read
 * and write the start language, and the "Line" default comes from a function that other code
 * registers first.
 */
#include "core/config/OemConfig.h"

#include "core/base/SystemHelpers.h"
#include "core/config/AppContext.h"

#include <windows.h>

COemConfig OemConfig;

namespace {

// Null until SetOemLineDefault runs; until then Load reads "Line" with an empty default.
std::wstring (*LineDefault)() = nullptr;

std::wstring OemPath() { return AppPath(L"oem.ini"); }

// The key's text (at most 259 characters) into `field`, unless the read
// gives nothing.
void ReadText(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, std::wstring& field) {
    wchar_t buffer[MAX_PATH] = {};
    // The result counts characters without the terminator and is capped at MAX_PATH - 1. An absent
    // key copies `fallback`, so only an empty fallback, or a key set to nothing, leaves the field
    // untouched.
    const DWORD length = GetPrivateProfileStringW(section, key, fallback, buffer, MAX_PATH, OemPath().c_str());
    if (length != 0) field.assign(buffer, length);
}

// Any non-zero integer counts as on; an absent key gives `fallback`.
bool ReadSwitch(const wchar_t* section, const wchar_t* key, int fallback) {
    return GetPrivateProfileIntW(section, key, fallback, OemPath().c_str()) != 0;
}

}  // namespace

void COemConfig::Load() {
    const std::wstring path = OemPath();
    // Unlike the ReadText fields, partnerId is overwritten every time: an absent key leaves it
    // empty, and text beyond 15 characters is cut.
    GetPrivateProfileStringW(L"Partner", L"Id", L"", partnerId, 16, path.c_str());
    ReadText(L"Partner", L"NewVersion", L"", newVersion);
    ReadText(L"Partner", L"Update", L"", updateText);
    // The temporary from LineDefault() lives until the end of this statement, so its c_str() stays
    // valid through the read.
    ReadText(L"URL", L"Line", LineDefault ? LineDefault().c_str() : L"", line);
    ReadText(L"UI", L"TitleLogo", L"", titleLogo);
    ReadText(L"UI", L"TitleText", L"", titleText);
    ReadText(L"UI", L"AboutLogo", L"", aboutLogo);
    ReadText(L"UI", L"ProductName", L"", productName);
    ReadText(L"UI", L"ShortName", L"", shortName);
    ReadText(L"UI", L"CompanyName", L"", companyName);
    ReadText(L"UI", L"OfficialSite", L"", officialSite);
    ReadText(L"UI", L"DlgBgImage", L"", dlgBgImage);
    showOfficial = ReadSwitch(L"UI", L"ShowOfficial", 1);
    showPrivacy = ReadSwitch(L"UI", L"ShowPrivacy", 1);
    openOfficial = ReadSwitch(L"Other", L"OpenOfficial", 0);
    ReadText(L"Other", L"Tutorials", L"", tutorials);
    showTool = ReadSwitch(L"Other", L"ShowTool", 1);
}

int COemConfig::LoadLanguageCode() {
    const int lcid = static_cast<int>(GetPrivateProfileIntW(L"LANG", L"LCID", 0, OemPath().c_str()));
    LanguageCode = LanguageCodeFromLcid(lcid, LanguageCode);
    return lcid;
}

void SetOemLineDefault(std::wstring (*lineDefault)()) { LineDefault = lineDefault; }

void SaveOemLanguage(int lcid) {
    WritePrivateProfileStringW(L"LANG", L"LCID", std::to_wstring(lcid).c_str(), OemPath().c_str());
}

void COemConfig::ClearOpenOfficial() {
    openOfficial = false;
    // Writing "0" makes the next Load read false as well.
    WritePrivateProfileStringW(L"Other", L"OpenOfficial", L"0", OemPath().c_str());
}

bool COemConfig::LoadSkinResource() {
    DWORD size = 0;
    skinData = static_cast<const unsigned char*>(GetResourceData(GetModuleHandleW(nullptr), 202, &size, "DATA"));
    skinSize = skinData ? size : 0;
    return skinData && skinSize != 0;
}
