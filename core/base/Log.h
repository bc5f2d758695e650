// The log file (time-stamped lines appended to LogFilePath) and the debugger
// trace. Formats follow the Microsoft printf rules of the wide functions:
// "%s" takes a wide string.
#pragma once

#include <windows.h>

#include <ctime>
#include <string>

// "c:\ftlog.log" until start-up sets it, before any thread of the program
// starts; unchanged afterwards.
extern wchar_t LogFilePath[MAX_PATH];
extern BYTE TraceEnabled;

// Appends "YYYY-MM-DD hh:mm:ss-<message>\r\n" in the thread's ANSI code page.
// Any thread may write; lines written at the same time all arrive, each
// whole. A line that cannot be written is lost silently.
void WriteLogLine(const wchar_t* format, ...);

// The bytes of one log line, as WriteLogLine writes them. A message whose
// ANSI form does not fit the line buffer is cut at a character boundary.
std::string FormatLogLine(const std::tm& localTime, const wchar_t* message);

// Inside a catch block: writes one line "<where> failed: <text>", the text
// being the exception's what() or "unknown exception". Never throws (a line
// that cannot be written is lost); reading the text allocates nothing.
void LogCurrentException(const wchar_t* where) noexcept;

namespace core {

// While one lives on a thread, LogCurrentException on that thread writes no
// line and keeps the first failure instead, for an owner that fails a whole
// piece of work with one line of its own (a skin build, whose setters each
// catch what they cannot copy). Of nested ones the innermost collects. Each
// module that links core has its own: a scope sees its own module's catches.
class CaughtFailureScope {
public:
    CaughtFailureScope() noexcept;
    ~CaughtFailureScope();
    CaughtFailureScope(const CaughtFailureScope&) = delete;
    CaughtFailureScope& operator=(const CaughtFailureScope&) = delete;

    bool Any() const noexcept { return first_[0] != L'\0'; }
    // "<where> failed: <text>" of the first failure; empty while none came.
    const wchar_t* First() const noexcept { return first_; }

private:
    friend void ::LogCurrentException(const wchar_t* where) noexcept;

    CaughtFailureScope* outer_;  // not owned: the scope this one hides, restored when it ends
    wchar_t first_[256] = {};
};

}  // namespace core

void DebugTrace(const wchar_t* format, ...);
void EnableDebugTrace(BYTE value);

void SetLogFilePath(const wchar_t* path);
const wchar_t* GetLogFilePath();

// The system's text for an error code (0xFFFFFFFF: GetLastError()).
void ShowLastErrorBox(DWORD code);
void TraceLastError(DWORD code);
