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

void DebugTrace(const wchar_t* format, ...);
void EnableDebugTrace(BYTE value);

void SetLogFilePath(const wchar_t* path);
const wchar_t* GetLogFilePath();

// The system's text for an error code (0xFFFFFFFF: GetLastError()).
void ShowLastErrorBox(DWORD code);
void TraceLastError(DWORD code);
