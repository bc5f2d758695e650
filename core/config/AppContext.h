// Program-wide values filled once at start-up on the UI thread and read freely
// afterwards: folders, language code, OS name, install channel and product
// names. There is no object; each value is a global of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

extern wchar_t AppFolder[MAX_PATH];    // folder of the executable, no trailing backslash
extern std::wstring AppDataFolder;     // roaming application data (CSIDL 26)
extern std::wstring UserDataFolder;    // AppDataFolder + "\Snipvera" (see InitAppDataFolder)
extern int32_t LanguageCode;           // code-page-like language number, 936 by default
extern std::wstring OsName;
extern std::wstring InstallAdId;
extern std::wstring AppProductName;
extern std::wstring AppShortName;
extern uint8_t DebugMode;
extern int32_t NoRestartAfterCrash;
extern int32_t productId;
extern int32_t statAppId;

// Sets LanguageCode to 936, AppFolder, OsName and InstallAdId. Runs once per
// process, however often it is called.
void InitEnvironment();

// Fills AppDataFolder and UserDataFolder and creates the latter. When the
// roaming folder cannot be had, or "Snipvera" cannot be created under it,
// UserDataFolder falls back to "%TEMP%\Snipvera" so that it is never empty.
void InitAppDataFolder();

// folder + "\" + name, exactly one backslash added.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
std::wstring UserDataPath(const std::wstring& name);
std::wstring AppPath(const std::wstring& name);

// Deletes the files directly in UserDataFolder\data. Does nothing while
// UserDataFolder is empty.
void PurgeDataFolder();

// LanguageCode for an LCID: 0 keeps `current`; LCIDs outside the table give 0
// (English).
[[nodiscard]] int32_t LanguageCodeFromLcid(int lcid, int32_t current);

// Applies [Setting] LCID of the user's Config.ini to LanguageCode.
void LoadLanguageCode();

// AppProductName and AppShortName: "ProductName" and "ShortName" of section
// "UI" of the language file, each replaced by the OEM settings' value when
// that is not empty. Needs the language code and OemConfig.Load.
void LoadProductNames();

// OS name of a version, or nullptr when the version has no name.
[[nodiscard]] const wchar_t* OsNameForVersion(DWORD major, DWORD minor, WORD servicePackMajor);
[[nodiscard]] bool GetOsName(wchar_t* buffer, int size);
std::wstring GetOsNameString();

// Install channel id: HKCU\Software\Snipvera "adid", else derived from the
// installer name under HKLM (and then stored under HKCU).
std::wstring GetAdId();

// "major.minor.build.revision" of the running executable, else the
// registry's "SoftwareVersion", else empty.
std::wstring GetFileVersionText();
