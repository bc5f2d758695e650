// Helpers shared by the test executables: private folders and registry keys,
// and the fixture servers of tests/fixtures started by ctest.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <json/json.h>

#include <functional>
#include <string>

namespace testing_support {

// A fresh folder under %TEMP%, removed with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Redirects HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process to
// private keys, so tests of registry values neither see nor change the
// prefix's real ones and may run in parallel.
class RegistrySandbox {
public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

private:
    std::wstring root_;
    HKEY user_ = nullptr;
    HKEY machine_ = nullptr;
};

std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ToUtf8(const std::wstring& text);
// Lower-case hexadecimal digits of the bytes.
std::string ToHex(const uint8_t* bytes, size_t length);
std::wstring FromUtf8(const std::string& text);
// How often `part` occurs in `text` (a log, a page).
size_t CountOf(const std::string& text, const std::string& part);

// "http://127.0.0.1:<port>" of a fixture server; empty when it is not running.
std::wstring FixtureUrl(const std::string& server);

// "https://127.0.0.1:<port>" of a fixture server's TLS listener; empty when
// the server has none or is not running.
std::wstring FixtureTlsUrl(const std::string& server);

// A request to a fixture server through WinInet, for the tests' own use
// (scripting replies, reading recorded requests). Returns the reply body.
std::string FixtureCall(const std::string& server, const std::string& method, const std::string& path,
                        const std::string& body = {});

// The requests a fixture server recorded whose target passes `keep`,
// oldest first (each with its method, target, headers, and body and raw
// bytes in base64).
Json::Value FixtureRequests(const std::string& server, const std::function<bool(const std::string&)>& keep);

// A loopback port that was free a moment ago and that nothing listens on:
// a connection there is refused.
uint16_t RefusedLoopbackPort();

// The repository's source folder (Windows form).
std::wstring SourcePath(const std::wstring& relative);

// A window's client area as the window paints it (WM_PRINTCLIENT into a
// 32-bit bitmap).
class ClientPicture {
public:
    explicit ClientPicture(HWND wnd);
    ~ClientPicture();
    ClientPicture(const ClientPicture&) = delete;
    ClientPicture& operator=(const ClientPicture&) = delete;
    // 0xRRGGBB of a pixel.
    DWORD At(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
    int width_ = 0;
};

// Stand-ins for CreateThread: one that makes no thread, one whose thread
// has already ended.
HANDLE StartNoThread(LPTHREAD_START_ROUTINE, void*);
HANDLE StartEndedThread(LPTHREAD_START_ROUTINE, void*);

// How many threads this process has now.
int ThreadCount();

}  // namespace testing_support
