/*
 * Sets up the process-wide paths, language code, OS name and install id that the rest of the
 * program reads from these globals. InitEnvironment fills the values that need no settings file,
 * once per process. InitAppDataFolder then picks the per-user data folder, which UserDataPath and
 * LoadLanguageCode depend on, so it must run before them. LoadProductNames takes OemConfig's names
 * and falls back to the language file's strings. The OS name comes from the system's own version
 * call; registry values under kRegistryKey serve as a cache for the install id and as a fallback
 * for the version text.
 */
#include "core/AppContext.h"

#include "core/Handles.h"
#include "core/LangFile.h"
#include "core/OemConfig.h"
#include "core/RegistryText.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

// Folder of the running executable without a trailing backslash, filled by InitEnvironment and
// joined by AppPath.
wchar_t AppFolder[MAX_PATH] = {};
std::wstring AppDataFolder;
// Empty until InitAppDataFolder finds or creates a usable folder, and it stays empty if both the
// roaming and the temporary folder fail; UserDataPath then gives "\\name".
std::wstring UserDataFolder;
// 0 until InitEnvironment sets 936; LoadLanguageCode may then replace it from the settings file.
int32_t LanguageCode = 0;
std::wstring OsName;
std::wstring InstallAdId;
std::wstring AppProductName;
std::wstring AppShortName;
uint8_t DebugMode = 0;
int32_t NoRestartAfterCrash = 0;
int32_t productId = 1;
int32_t statAppId = 54;

namespace {

// Read under both HKCU and HKLM; only HKCU is written, for the cached adid.
constexpr wchar_t kRegistryKey[] = L"Software\\Snipvera";

// True when `folder` is a folder now; a file of that name does not count.
bool EnsureFolder(const std::wstring& folder) {
    // The result of CreateDirectoryW is ignored because the directory test afterwards decides, so
    // a folder made meanwhile by someone else also counts.
    if (!PathFileExistsW(folder.c_str())) CreateDirectoryW(folder.c_str(), nullptr);
    return PathIsDirectoryW(folder.c_str());
}

// Finds the roaming application-data folder through the shell's item-id API, and returns empty
// when any step fails. The id list is freed with the shell allocator whether or not the path
// conversion worked.
std::wstring RoamingAppDataFolder() {
    core::ComPtr<IMalloc> malloc;
    if (FAILED(SHGetMalloc(malloc.put())) || !malloc) return {};
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &items)) || !items) return {};
    wchar_t path[MAX_PATH] = {};
    const bool ok = SHGetPathFromIDListW(items, path);
    malloc->Free(items);
    return ok ? std::wstring(path) : std::wstring();
}

}  // namespace

// The setup runs in a function-local static's constructor, so it happens once however often this
// is called, and concurrent first calls wait for it.
void InitEnvironment() {
    struct Environment {
        Environment() {
            LanguageCode = 936;
            GetModuleFileNameW(nullptr, AppFolder, MAX_PATH);
            PathRemoveFileSpecW(AppFolder);
            // Both of these calls may leave empty strings; GetAdId may also write the registry.
            OsName = GetOsNameString();
            InstallAdId = GetAdId();
        }
    };
    static Environment environment;
}

// Tries the roaming folder's subfolder first, then a subfolder of the temporary folder. Each call
// starts again from an empty UserDataFolder.
void InitAppDataFolder() {
    AppDataFolder = RoamingAppDataFolder();
    UserDataFolder.clear();
    if (!AppDataFolder.empty()) {
        std::wstring folder = AppDataFolder + L"\\Snipvera";
        if (EnsureFolder(folder)) UserDataFolder = std::move(folder);
    }
    if (UserDataFolder.empty()) {
        // Without a usable roaming folder the settings, the log and the working
        // folder would land at the root of the current drive; use the
        // per-user temporary folder instead.
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        // GetTempPathW returns the length without the terminator, or the size it needs when the
        // buffer is too short. A length above MAX_PATH therefore means truncated text and is
        // skipped, and 0 means failure.
        if (length > 0 && length <= MAX_PATH) {
            std::wstring folder(temp, length);
            while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
            folder += L"\\Snipvera";
            if (EnsureFolder(folder)) UserDataFolder = std::move(folder);
        }
    }
}

// Always inserts exactly one backslash without looking at either part, so JoinPath(L"C:\\App",
// L"a.ini") gives C:\\App\\a.ini.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    std::wstring path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    path += L'\\';
    path += name;
    return path;
}

std::wstring UserDataPath(const std::wstring& name) { return JoinPath(UserDataFolder, name); }

std::wstring AppPath(const std::wstring& name) { return JoinPath(AppFolder, name); }

// A settings LCID of 0 means no setting and keeps current. Each listed id maps to its code; the
// sixteen ids of the first group all give 864. Any other id gives 0.
int32_t LanguageCodeFromLcid(int lcid, int32_t current) {
    switch (lcid) {
    case 0: return current;
    case 1025: case 2049: case 3073: case 4097: case 5121: case 6145: case 7169: case 8193:
    case 9217: case 10241: case 11265: case 12289: case 13313: case 14337: case 15361: case 16385:
        return 864;
    case 1028: return 950;
    case 1031: return 1141;
    case 1034: return 1145;
    case 1036: return 863;
    case 1041: return 932;
    case 1042: return 1361;
    case 1046: case 2070: return 860;
    case 1049: return 866;
    case 1057: return 1057;
    case 2052: return 936;
    default: return 0;
    }
}

void LoadLanguageCode() {
    // GetPrivateProfileIntW returns the default 0 when the file, section or key is missing, and
    // that value keeps the current code. UserDataFolder must already be set.
    const int lcid = static_cast<int>(
        GetPrivateProfileIntW(L"Setting", L"LCID", 0, UserDataPath(L"Config.ini").c_str()));
    LanguageCode = LanguageCodeFromLcid(lcid, LanguageCode);
}

void LoadProductNames() {
    // An empty OEM name falls back to the language file's UI section.
    AppProductName = OemConfig.productName.empty() ? GetLangString(L"ProductName", L"UI") : OemConfig.productName;
    AppShortName = OemConfig.shortName.empty() ? GetLangString(L"ShortName", L"UI") : OemConfig.shortName;
}

const wchar_t* OsNameForVersion(DWORD major, DWORD minor, WORD servicePackMajor) {
    // The key major*100+minor is unique per version: 6.1 gives 601 and 10.0 gives 1000. Any
    // unlisted version gives null, and the OS name is then empty.
    switch (major * 100 + minor) {
    case 500: return L"Windows2000";
    case 501: return L"WindowsXP";
    case 502: return L"Windows2003";
    case 600: return L"Vista";
    case 601: return servicePackMajor == 0 ? L"Windows7" : L"Windows7.1";
    case 602: return L"Windows8";
    case 603: return L"Windows8.1";
    case 1000: return L"Windows10";
    default: return nullptr;
    }
}

bool GetOsName(wchar_t* buffer, int size) {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // RtlGetVersion is resolved at run time from ntdll. A return value of 0 (an NTSTATUS) means
    // success.
    core::UniqueModule ntdll(LoadLibraryW(L"ntdll.dll"));
    if (!ntdll) return false;
    const auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll.get(), "RtlGetVersion")));
    if (!rtlGetVersion) return false;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion(&info) != 0) return false;
    const wchar_t* name = OsNameForVersion(info.dwMajorVersion, info.dwMinorVersion, info.wServicePackMajor);
    if (!name) return false;
    // lstrcpynW copies at most size-1 characters and always terminates the buffer.
    lstrcpynW(buffer, name, size);
    return true;
}

std::wstring GetOsNameString() {
    wchar_t buffer[MAX_PATH] = {};
    if (!GetOsName(buffer, MAX_PATH)) return {};
    return buffer;
}

// An id already cached in HKCU wins. Otherwise the id is cut from the installer name recorded in
// HKLM and cached in HKCU.
std::wstring GetAdId() {
    std::wstring adId;
    if (ReadRegistryText(HKEY_CURRENT_USER, kRegistryKey, L"adid", adId)) return adId;

    std::wstring installer;
    if (!ReadRegistryText(HKEY_LOCAL_MACHINE, kRegistryKey, L"InstallerName", installer)) return {};
    // The path is copied into a terminated buffer because the shell path functions edit it in
    // place.
    std::vector<wchar_t> name(installer.begin(), installer.end());
    name.push_back(L'\0');
    PathRemoveExtensionW(name.data());
    const std::wstring fileName = PathFindFileNameW(name.data());
    const size_t dash = fileName.find(L'-');
    // For the installer C:\\dl\\setup-abc.exe the file name is setup-abc and the id is abc; only
    // the first dash splits, so x-y-z gives y-z. A name without a dash, or one ending in a dash,
    // gives empty and nothing is stored.
    if (dash == std::wstring::npos || dash + 1 >= fileName.size()) return {};
    adId = fileName.substr(dash + 1);
    SHSetValueW(HKEY_CURRENT_USER, kRegistryKey, L"adid", REG_SZ, adId.c_str(),
                static_cast<DWORD>(adId.size() * sizeof(wchar_t)));
    return adId;
}

// Builds the executable's version as four dot-separated numbers from its fixed version resource,
// e.g. 2.1.0.15. Without a readable resource it falls back to the SoftwareVersion value in HKCU,
// else empty.
std::wstring GetFileVersionText() {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(module, &handle);
    if (size > 0) {
        std::vector<BYTE> data(size);
        VS_FIXEDFILEINFO* info = nullptr;
        UINT infoSize = 0;
        if (GetFileVersionInfoW(module, 0, size, data.data()) &&
            VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) && info &&
            infoSize >= sizeof(VS_FIXEDFILEINFO)) {
            wchar_t text[64] = {};
            // Each part is a 16-bit half and at most 65535, so 64 characters are ample.
            wsprintfW(text, L"%d.%d.%d.%d", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                      HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
            return text;
        }
    }
    std::wstring registered;
    if (ReadRegistryText(HKEY_CURRENT_USER, kRegistryKey, L"SoftwareVersion", registered)) return registered;
    return {};
}
