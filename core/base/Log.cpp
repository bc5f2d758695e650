#include "core/base/Log.h"

#include "core/base/Handles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>

wchar_t LogFilePath[MAX_PATH] = L"c:\\ftlog.log";
BYTE TraceEnabled = 0;

namespace {

constexpr int kMessageChars = 512;

// Held while a line goes into the file; statically initialised and never
// throwing, so that a line can be written from anywhere, at any time.
SRWLOCK g_logLock = SRWLOCK_INIT;

// The innermost CaughtFailureScope of each thread; null where none lives.
thread_local core::CaughtFailureScope* t_failureScope = nullptr;

class LogLock {
public:
    LogLock() noexcept { AcquireSRWLockExclusive(&g_logLock); }
    ~LogLock() { ReleaseSRWLockExclusive(&g_logLock); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
};
constexpr size_t kLineBytes = 564;  // time, "-", message and CR LF together

void FormatMessageText(wchar_t (&buffer)[kMessageChars], const wchar_t* format, va_list args) {
    // _vsnwprintf keeps the Microsoft meaning of "%s" in wide formats.
    _vsnwprintf(buffer, kMessageChars - 1, format, args);
    buffer[kMessageChars - 1] = L'\0';
}

// ANSI form of the longest prefix of `message` that fits `room` bytes,
// never splitting a surrogate pair or a double-byte character.
std::string AnsiPrefixThatFits(const wchar_t* message, size_t room) {
    int chars = lstrlenW(message);
    while (chars > 0) {
        const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, message, chars, nullptr, 0, nullptr, nullptr);
        if (bytes >= 0 && static_cast<size_t>(bytes) <= room) {
            std::string out(static_cast<size_t>(bytes), '\0');
            WideCharToMultiByte(CP_THREAD_ACP, 0, message, chars, out.data(), bytes, nullptr, nullptr);
            return out;
        }
        --chars;
        if (chars > 0 && IS_HIGH_SURROGATE(message[chars - 1])) --chars;
    }
    return {};
}

std::wstring SystemErrorText(DWORD code) {
    if (code == 0xFFFFFFFF) code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
                   nullptr);
    core::UniqueLocal owner(text);
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

std::string FormatLogLine(const std::tm& localTime, const wchar_t* message) {
    char stamp[kMessageChars + 1] = {};
    const size_t stampLength = std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &localTime);
    std::string line(stamp, stampLength);
    line += '-';
    const size_t room = kLineBytes - line.size() - 2;
    line += AnsiPrefixThatFits(message, room);
    line += "\r\n";
    return line;
}

void WriteLogLine(const wchar_t* format, ...) {
    wchar_t message[kMessageChars] = {};
    va_list args;
    va_start(args, format);
    FormatMessageText(message, format, args);
    va_end(args);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    const std::string line = FormatLogLine(local, message);

    // Lines come from several threads: one at a time here, and the file open
    // for appending with sharing, so that neither another writer nor a
    // reader of the log makes a line get lost or cut into another.
    const LogLock lock;
    core::UniqueFile file(CreateFileW(LogFilePath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void LogCurrentException(const wchar_t* where) noexcept {
    // A buffer of the line's size: the text needs no allocation.
    wchar_t text[kMessageChars] = L"unknown exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            const char* what = e.what();
            const int bytes = static_cast<int>(std::min(std::strlen(what), static_cast<size_t>(kMessageChars - 1)));
            const int chars = MultiByteToWideChar(CP_ACP, 0, what, bytes, text, kMessageChars - 1);
            text[chars > 0 ? chars : 0] = L'\0';
        } catch (...) {
        }
    }
    if (core::CaughtFailureScope* scope = t_failureScope) {
        // The buffer starts zeroed and its last character is never written.
        if (!scope->Any())
            _snwprintf(scope->first_, std::size(scope->first_) - 1, L"%s failed: %s", where ? where : L"", text);
        return;
    }
    try {
        WriteLogLine(L"%s failed: %s", where ? where : L"", text);
    } catch (...) {
        // Lost like any line that cannot be written.
    }
}

namespace core {

CaughtFailureScope::CaughtFailureScope() noexcept : outer_(t_failureScope) { t_failureScope = this; }

CaughtFailureScope::~CaughtFailureScope() { t_failureScope = outer_; }

}  // namespace core

void DebugTrace(const wchar_t* format, ...) {
    if (!TraceEnabled) return;
    wchar_t message[kMessageChars] = {};
    va_list args;
    va_start(args, format);
    FormatMessageText(message, format, args);
    va_end(args);
    OutputDebugStringW(message);
}

void EnableDebugTrace(BYTE value) { TraceEnabled = value; }

void SetLogFilePath(const wchar_t* path) { lstrcpynW(LogFilePath, path, MAX_PATH); }

const wchar_t* GetLogFilePath() { return LogFilePath; }

void ShowLastErrorBox(DWORD code) {
    MessageBoxW(nullptr, SystemErrorText(code).c_str(), L"\u63D0\u793A", MB_OK);
}

void TraceLastError(DWORD code) { OutputDebugStringW(SystemErrorText(code).c_str()); }
