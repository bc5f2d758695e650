/*
 * Records which paths one module passes to CreateFileW, GetFileAttributesW and
 * GetFileAttributesExW by redirecting those imports of the module to recorder functions. Each
 * recorder appends the path to a shared list under a mutex, then forwards the call unchanged and
 * returns the real result. Saw searches that list case-insensitively. The list and lock are
 * globals because the hooks are plain function pointers with no context, which is why only one
 * recorder works at a time.
 */
#include "FileOpenRecorder.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>

namespace testing_support {
namespace {

std::mutex g_lock;
std::vector<std::wstring> g_paths;

using CreateFileProc = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using AttributesProc = DWORD(WINAPI*)(LPCWSTR);
using AttributesExProc = BOOL(WINAPI*)(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID);

void Record(LPCWSTR path) {
    std::lock_guard guard(g_lock);
    // A null path is kept as an empty string, so the number of recorded entries still matches the
    // number of calls.
    g_paths.emplace_back(path ? path : L"");
}

HANDLE WINAPI RecordCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE templateFile) {
    Record(path);
    return CreateFileW(path, access, share, security, disposition, flags, templateFile);
}

DWORD WINAPI RecordAttributes(LPCWSTR path) {
    Record(path);
    return GetFileAttributesW(path);
}

BOOL WINAPI RecordAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    Record(path);
    return GetFileAttributesExW(path, level, info);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

}  // namespace

FileOpenRecorder::FileOpenRecorder(const wchar_t* module) {
    const std::pair<const char*, void*> hooks[] = {
        {"CreateFileW", reinterpret_cast<void*>(&RecordCreateFile)},
        {"GetFileAttributesW", reinterpret_cast<void*>(&RecordAttributes)},
        {"GetFileAttributesExW", reinterpret_cast<void*>(&RecordAttributesEx)},
    };
    // Functions the module does not import produce a patch whose Patched() is false, and that
    // patch is dropped. Hooked is false only when all three are dropped.
    for (const auto& [name, recorder] : hooks) {
        auto patch = std::make_unique<ImportPatch>(module, SystemFunction(L"kernel32.dll", name), recorder);
        if (patch->Patched()) patches_.push_back(std::move(patch));
    }
    std::lock_guard guard(g_lock);
    // The list is cleared once the patches are in place, so paths left by an earlier recorder
    // never count.
    g_paths.clear();
}

FileOpenRecorder::~FileOpenRecorder() = default;

bool FileOpenRecorder::Hooked() const { return !patches_.empty(); }

bool FileOpenRecorder::Saw(const std::wstring& part) const {
    // Both sides are lowered with towlower before a substring search. An empty part matches any
    // recorded path.
    const std::wstring wanted = Lower(part);
    std::lock_guard guard(g_lock);
    return std::any_of(g_paths.begin(), g_paths.end(),
                       [&](const std::wstring& path) { return Lower(path).find(wanted) != std::wstring::npos; });
}

}  // namespace testing_support
