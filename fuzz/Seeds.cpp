/*
 * Reads and writes whole files, lists a folder's files in sorted order, and turns files or lines
 * of a file into seeds. Each seed carries the fields its FieldFinder reports, or none when the
 * finder is null. SourcePath and BuildPath join a relative path onto FUZZ_SOURCE_DIR or
 * FUZZ_BUILD_DIR with backslashes throughout. ScratchFolder makes the current process's folder
 * once. ScratchFolderOf derives that same name from any process id, so another process can find a
 * worker's folder and RemoveFolder can delete it with its contents.
 */
#include "fuzz/Seeds.h"

#include "core/base/Handles.h"

#include <windows.h>

#include <algorithm>

namespace fuzz {
namespace {

// An empty relative path gives the root alone, with no trailing backslash. Slashes in the root are
// turned too, so "C:/src" and "fuzz/seeds" become "C:\src\fuzz\seeds".
std::wstring Join(std::wstring_view root, std::wstring_view relative) {
    std::wstring path(root);
    if (!relative.empty()) {
        path += L'\\';
        path += relative;
    }
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

}  // namespace

std::wstring SourcePath(std::wstring_view relative) { return Join(FUZZ_SOURCE_DIR, relative); }
std::wstring BuildPath(std::wstring_view relative) { return Join(FUZZ_BUILD_DIR, relative); }

std::string ReadFileBytes(const std::wstring& path) {
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // Files over 64 MB come back empty, exactly like unreadable ones, so callers cannot tell the
    // two apart. The bound also keeps the DWORD cast of the size below in range.
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024 * 1024) return {};
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips ReadFile and is returned as is. A failed or short read returns empty.
    if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        return {};
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
    // CREATE_ALWAYS truncates an existing file. Empty `bytes` writes nothing but still succeeds
    // once the file is opened.
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::vector<std::wstring> FilesIn(const std::wstring& folder, const wchar_t* pattern, bool recurse) {
    std::vector<std::wstring> paths;
    WIN32_FIND_DATAW found{};
    // The first pass collects the matching files and skips directories that match. The second pass
    // searches "*", so every subfolder is entered whether or not its name matches `pattern`; "."
    // and ".." are skipped.
    if (core::UniqueFind find(FindFirstFileW((folder + L"\\" + pattern).c_str(), &found)); find) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) paths.push_back(folder + L"\\" + found.cFileName);
        } while (FindNextFileW(find.get(), &found));
    }
    if (recurse) {
        if (core::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found)); find) {
            do {
                const std::wstring name = found.cFileName;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") {
                    const std::vector<std::wstring> inner = FilesIn(folder + L"\\" + name, pattern, true);
                    paths.insert(paths.end(), inner.begin(), inner.end());
                }
            } while (FindNextFileW(find.get(), &found));
        }
    }
    // Sorting the full paths after recursion puts a subfolder's files among the others by plain
    // string order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

Seed MakeSeed(std::string bytes, FieldFinder finder) {
    Seed seed{std::move(bytes), {}};
    // The finder sees the bytes only after they have been moved into the seed, so the fields refer
    // to the seed's own copy.
    if (finder) seed.fields = finder(seed.bytes);
    return seed;
}

std::vector<Seed> SeedsFromFiles(const std::vector<std::wstring>& paths, FieldFinder finder) {
    std::vector<Seed> seeds;
    for (const std::wstring& path : paths) {
        std::string bytes = ReadFileBytes(path);
        if (!bytes.empty()) seeds.push_back(MakeSeed(std::move(bytes), finder));
    }
    return seeds;
}

std::vector<Seed> SeedsFromLines(const std::wstring& path, FieldFinder finder) {
    std::vector<Seed> seeds;
    const std::string text = ReadFileBytes(path);
    size_t at = 0;
    // Splitting on '\n' and dropping one trailing '\r' handles both LF and CRLF files. A last line
    // without a newline is still taken. For example, "a\r\n\r\nb" gives the seeds "a" and "b".
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) seeds.push_back(MakeSeed(std::move(line), finder));
        at = end + 1;
    }
    return seeds;
}

std::wstring ScratchFolderOf(unsigned long processId) {
    wchar_t temp[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    // If GetTempPathW fails or needs more than MAX_PATH, the folder goes under the current
    // directory instead. GetTempPathW's result ends in a backslash, so the name is appended
    // directly.
    std::wstring path = n > 0 && n < MAX_PATH ? std::wstring(temp, n) : std::wstring(L".\\");
    return path + L"snipvera-fuzz-" + std::to_wstring(processId);
}

const std::wstring& ScratchFolder() {
    // The function-local static is initialised once, even with several threads. The result of
    // CreateDirectoryW is ignored, so a folder left by an earlier process with the same id is
    // reused.
    static const std::wstring folder = [] {
        std::wstring path = ScratchFolderOf(GetCurrentProcessId());
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }();
    return folder;
}

// Deletion is depth-first and ignores every failure. If anything inside could not be deleted,
// RemoveDirectoryW quietly fails as well.
void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    if (core::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found)); find) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(path);
            else DeleteFileW(path.c_str());
        } while (FindNextFileW(find.get(), &found));
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace fuzz
