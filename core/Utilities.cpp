/*
 * Small helpers used across the program: a size formatter that picks bytes, KB, MB or GB, a
 * dotted-version comparer that counts missing parts as 0, and a reader of file sizes and whole
 * files. It also holds a microsecond clock since 1970, a deleter for the files in the data folder
 * and two operating-system tests. The functions keep no state of their own; PurgeDataFolder reads
 * UserDataFolder.
 */
#include "core/Utilities.h"

#include "core/AppContext.h"
#include "core/Handles.h"
#include "core/LangFile.h"
#include "core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string_view>

int SizeText(uint64_t size, wchar_t* buffer, int bufferBytes) {
    // Two bytes per wchar_t: a 128-byte buffer holds 64 characters, the closing zero included.
    const int count = bufferBytes / 2;
    // With no buffer or no room, nothing is written and 1 is still returned.
    if (!buffer || count <= 0) return 1;
    const double value = static_cast<double>(size);
    int written;
    // The tests are strictly greater: exactly 1073741824 bytes shows as "1024.00MB", and exactly
    // 1048576 as "1024.00KB".
    if (size > 1073741824ull) {
        written = _snwprintf(buffer, count, L"%.2f%ls", value / 1073741824.0, L"GB");
    } else if (size > 1048576ull) {
        written = _snwprintf(buffer, count, L"%.2f%ls", value / 1048576.0, L"MB");
    } else if (size <= 1024) {
        const std::wstring unit = GetLangString(L"Byte", L"UI");
        written = _snwprintf(buffer, count, L"%d%ls", static_cast<int>(size), unit.c_str());
    } else {
        written = _snwprintf(buffer, count, L"%.2f%ls", value / 1024.0, L"KB");
    }
    // _snwprintf writes no closing zero when the text fills or overflows the buffer, so the last
    // character is zeroed and the text is cut.
    if (written < 0 || written >= count) buffer[count - 1] = L'\0';
    return 1;
}

std::wstring SizeText(uint64_t size) {
    wchar_t buffer[64] = {};
    SizeText(size, buffer, sizeof(buffer));
    return buffer;
}

namespace {

// Next dotted part of `rest`, cut to the 15 characters a part may hold.
int NextVersionPart(std::wstring_view& rest) {
    const size_t dot = rest.find(L'.');
    // With no dot, min(npos, 15) is 15, so the last part is cut as well; _wtoi reads its leading
    // number, or 0 when there is none.
    std::wstring part(rest.substr(0, std::min<size_t>(dot, 15)));
    rest = dot == std::wstring_view::npos ? std::wstring_view() : rest.substr(dot + 1);
    return _wtoi(part.c_str());
}

// How the remaining parts compare with missing ones, which count as 0: the
// sign of the first part that is not 0 (a part may be negative).
int SignOfRemainingParts(std::wstring_view rest, bool more) {
    while (more) {
        more = rest.find(L'.') != std::wstring_view::npos;
        const int part = NextVersionPart(rest);
        if (part != 0) return part < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace

int CompareVersions(const std::wstring& a, const std::wstring& b) {
    std::wstring_view restA = a, restB = b;
    // An empty string has no parts, so "" equals "0" and "0.0".
    bool moreA = !a.empty(), moreB = !b.empty();
    while (moreA && moreB) {
        moreA = restA.find(L'.') != std::wstring_view::npos;
        moreB = restB.find(L'.') != std::wstring_view::npos;
        const int partA = NextVersionPart(restA);
        const int partB = NextVersionPart(restB);
        if (partA != partB) return partA < partB ? -1 : 1;
    }
    if (moreB) return -SignOfRemainingParts(restB, true);
    if (moreA) return SignOfRemainingParts(restA, true);
    return 0;
}

uint64_t GetFileSize64(const std::wstring& path, bool shared) {
    // With share mode 0 the open fails while any other handle has the file open.
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, shared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

bool ReadFileBytes(const wchar_t* path, std::string& bytes, uint64_t maxBytes) noexcept {
    bytes.clear();
    const core::UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    // ReadFile takes a DWORD count and is called once, so files above MAXDWORD bytes are refused
    // whatever maxBytes allows.
    if (!file || !GetFileSizeEx(file.get(), &size) || uint64_t(size.QuadPart) > maxBytes ||
        uint64_t(size.QuadPart) > MAXDWORD)
        return false;
    try {
        // resize throws when memory runs out; the throw is caught here to keep the noexcept
        // promise.
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (...) {
        LogCurrentException(L"ReadFileBytes");  // no memory for it
        return false;
    }
    DWORD read = 0;
    // An empty file skips ReadFile and returns true with empty bytes; a short read counts as a
    // failure.
    if (!bytes.empty() &&
        (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

uint64_t GetTimeMicros() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // FILETIME counts 100-nanosecond ticks since 1601; subtracting the ticks up to 1970 moves the
    // origin, and dividing by 10 gives microseconds.
    return (ticks - 116444736000000000ull) / 10;
}

void PurgeDataFolder() {
    if (UserDataFolder.empty()) return;
    const std::wstring folder = JoinPath(UserDataFolder, L"data");
    WIN32_FIND_DATAW entry{};
    core::UniqueFind find(FindFirstFileW(JoinPath(folder, L"*.*").c_str(), &entry));
    if (!find) return;
    do {
        // Folders are skipped, "." and ".." among them; a file that cannot be deleted is left and
        // the loop goes on.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        DeleteFileW(JoinPath(folder, entry.cFileName).c_str());
    } while (FindNextFileW(find.get(), &entry));
}

bool IsPreVista() {
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    // The extended structure is tried first, then the plain one if the call refuses it; false when
    // both fail.
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) return extended.dwMajorVersion < 6;
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    if (GetVersionExW(&plain)) return plain.dwMajorVersion < 6;
    return false;
}

bool IsWow64() {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // Looked up at run time rather than linked, so a kernel32 without this export only makes the
    // answer false.
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
    if (!isWow64Process) return false;
    BOOL wow64 = FALSE;
    // True only when the call succeeds and reports a 32-bit process running on a 64-bit system.
    return isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}
