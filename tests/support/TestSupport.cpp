/*
 * Implements the shared test helpers: scratch folders removed recursively, a registry sandbox that
 * redirects the predefined hives, byte and text conversions, fixture-server access, a client-area
 * capture, CreateThread substitutes and a thread counter. The fixture calls chain: FixtureRequests
 * asks FixtureCall, which takes its port from FixtureUrl, which reads it through FixturePort from
 * a file in SNIPVERA_FIXTURE_DIR. Unique names combine the process id, the tick count and one
 * shared atomic counter, so parallel processes and objects made in the same tick get distinct
 * folders and keys.
 */
#include "TestSupport.h"

#include "core/Handles.h"
#include "core/InternetHandles.h"

#include <shlwapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>

namespace testing_support {
namespace {

std::wstring EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    // Zero means the variable is unset or empty. A length of 1024 or more means the buffer was too
    // small and the call returned the size it needs. Both cases give an empty string.
    if (length == 0 || length >= 1024) return {};
    return buffer;
}

std::wstring UniqueName(const wchar_t* prefix) {
    // One counter shared by all callers, so two objects created in the same tick still get
    // different names.
    static std::atomic<unsigned> counter{0};
    wchar_t name[96] = {};
    // For example, prefix "reg" in process 4242 at tick 1000 with counter 0 gives
    // "reg-4242-1000-0".
    wsprintfW(name, L"%ls-%lu-%lu-%lu", prefix, GetCurrentProcessId(), GetTickCount(), counter.fetch_add(1));
    return name;
}

// Removes a folder with everything in it, through "\\?\" paths so that
// entries deeper than MAX_PATH go too. (Wine's SHFileOperationW, given such a
// tree, deletes the entries of the working folder instead.)
void DeleteTree(const std::wstring& path) {
    const std::wstring full = path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
    WIN32_FIND_DATAW found{};
    core::UniqueFind find(FindFirstFileW((full + L"\\*").c_str(), &found));
    // A missing or unreadable folder goes straight to RemoveDirectoryW, whose failure is ignored.
    if (find) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = full + L"\\" + name;
            // Reparse-point folders are removed as entries rather than entered, so the walk never
            // follows one out of the tree.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                DeleteTree(child);
            } else {
                // Clears read-only and other attributes first, because DeleteFileW refuses a
                // read-only file.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.get(), &found));
    }
    // Closes the search handle before removing the folder it enumerates.
    find.reset();
    RemoveDirectoryW(full.c_str());
}

}  // namespace

TempFolder::TempFolder() {
    // GetTempPathW's result ends with a backslash, so the unique name is appended directly.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp) + UniqueName(L"snipvera-test");
    // Failure to create the folder is not reported; callers meet it when they use the path.
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { DeleteTree(path_); }

// root_ is unique per object, so sandboxes in parallel processes get separate keys under the real
// HKEY_CURRENT_USER.
RegistrySandbox::RegistrySandbox() : root_(L"Software\\SnipveraTests\\" + UniqueName(L"reg")) {
    RegCreateKeyExW(HKEY_CURRENT_USER, (root_ + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &user_, nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, (root_ + L"\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &machine_, nullptr);
    // Both keys are created from the real hive before it is overridden. The override applies to
    // the whole process, so every thread sees the private keys until the destructor undoes it.
    RegOverridePredefKey(HKEY_CURRENT_USER, user_);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_);
}

RegistrySandbox::~RegistrySandbox() {
    // The overrides are undone first, so SHDeleteKeyW below reaches the real HKEY_CURRENT_USER and
    // removes the user and machine keys together.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(user_);
    RegCloseKey(machine_);
    SHDeleteKeyW(HKEY_CURRENT_USER, root_.c_str());
}

std::string ReadFileBytes(const std::wstring& path) {
    // Sharing write access lets a file that is still open for writing elsewhere be read. A missing
    // file gives an empty string, the same as an empty file.
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, so the result holds exactly bytes.
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // A short write counts as failure as well as a failed call.
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa". An empty
    // part matches at every position, so "aaa" gives 4.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call, with no output buffer, returns the byte count needed. The second call fills
    // a string of exactly that size. Empty input returns early because a zero length makes the
    // conversion fail.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string ToHex(const uint8_t* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // Each byte gives two digits, high nibble first: 0xA5 gives "a5".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) return {};
    // Same two-call sizing as ToUtf8, counting UTF-16 units instead of bytes.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

namespace {

// Reads the file "<server><extension>" (for example "transport.port") and drops trailing CR and
// LF. An unset variable or a missing file gives an empty port.
std::wstring FixturePort(const std::string& server, const wchar_t* extension) {
    const std::wstring folder = EnvironmentValue(L"SNIPVERA_FIXTURE_DIR");
    if (folder.empty()) return {};
    std::string port = ReadFileBytes(folder + L"\\" + FromUtf8(server) + extension);
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    return FromUtf8(port);
}

}  // namespace

std::wstring FixtureUrl(const std::string& server) {
    const std::wstring port = FixturePort(server, L".port");
    // An empty port gives an empty URL, which callers take to mean the server is not running.
    return port.empty() ? std::wstring() : L"http://127.0.0.1:" + port;
}

std::wstring FixtureTlsUrl(const std::string& server) {
    const std::wstring port = FixturePort(server, L".tlsport");
    return port.empty() ? std::wstring() : L"https://127.0.0.1:" + port;
}

std::string FixtureCall(const std::string& server, const std::string& method, const std::string& path,
                        const std::string& body) {
    const std::wstring base = FixtureUrl(server);
    if (base.empty()) return {};
    const int port = _wtoi(base.c_str() + base.rfind(L':') + 1);
    // Direct access ignores proxy settings, so the call reaches the loopback fixture even when a
    // proxy is configured.
    core::UniqueInternet session(InternetOpenW(L"snipvera-tests", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    core::UniqueInternet connection(InternetConnectW(session.get(), L"127.0.0.1", static_cast<INTERNET_PORT>(port),
                                                     nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // RELOAD and NO_CACHE_WRITE make every call go to the server instead of being answered from or
    // stored in the cache.
    core::UniqueInternet request(HttpOpenRequestW(connection.get(), FromUtf8(method).c_str(),
                                                  FromUtf8(path).c_str(), nullptr, nullptr, nullptr,
                                                  INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request) return {};
    // The body goes out as the request's optional data. An empty body sends none.
    if (!HttpSendRequestW(request.get(), nullptr, 0, const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size())))
        return {};
    std::string reply;
    char buffer[8192];
    DWORD read = 0;
    while (InternetReadFile(request.get(), buffer, sizeof(buffer), &read) && read > 0) reply.append(buffer, read);
    return reply;
}

Json::Value FixtureRequests(const std::string& server, const std::function<bool(const std::string&)>& keep) {
    Json::Value all;
    Json::Reader().parse(FixtureCall(server, "GET", "/__requests"), all);
    // kept starts as an array, so a run with no matching requests still yields [] rather than
    // null.
    Json::Value kept(Json::arrayValue);
    for (const auto& request : all)
        if (keep(request["target"].asString())) kept.append(request);
    return kept;
}

ClientPicture::ClientPicture(HWND wnd) {
    RECT rc;
    GetClientRect(wnd, &rc);
    // The client rectangle's origin is 0,0, so right and bottom are the width and height.
    width_ = rc.right;
    BITMAPINFO bmi{};
    // A negative height makes the DIB top-down, so row y starts at bits_ + y * width_ as At
    // expects. At 32 bits per pixel each row is width_ DWORDs with no padding.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), rc.right, -rc.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    // The window paints its client area into the memory DC before SendMessageW returns.
    SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
}

ClientPicture::~ClientPicture() {
    // Puts the original object back before deleting the bitmap, because a bitmap still selected
    // into a DC cannot be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

std::wstring SourcePath(const std::wstring& relative) {
    // SNIPVERA_SOURCE_DIR_W comes from the build and is joined to relative with a backslash.
    return std::wstring(SNIPVERA_SOURCE_DIR_W) + L"\\" + relative;
}

namespace {

DWORD WINAPI EndAtOnce(void*) { return 0; }

}  // namespace

// Fails the way CreateThread does when memory runs out: a null handle, with
// ERROR_NOT_ENOUGH_MEMORY as the last error.
HANDLE StartNoThread(LPTHREAD_START_ROUTINE, void*) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

HANDLE StartEndedThread(LPTHREAD_START_ROUTINE, void*) {
    // Starts a real thread that returns at once and waits for it, so the caller gets a valid,
    // already signalled handle. The requested routine and argument are never run.
    const HANDLE thread = CreateThread(nullptr, 0, &EndAtOnce, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    return thread;
}

int ThreadCount() {
    // The snapshot lists the threads of every process, so entries are filtered by owner below.
    core::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    return count;
}

}  // namespace testing_support
