// node.dll's log: one line for each failure the engine catches and goes on
// from, written into the program's log file. The engine carries its own
// runtime, so it writes the file itself with its own copy of core's log
// writer; the program's binding names the file (wkeSetLogFile, beside the
// contract) before it starts the engine. Until a file is named nothing is
// written.
#pragma once

namespace webengine {

// The program's log file; null or empty changes nothing.
void SetLogFile(const wchar_t* path) noexcept;

// Inside a catch block: the line "node.dll <where> failed: <what>" (the
// exception's what(), or "unknown exception").
void LogFailure(const wchar_t* where) noexcept;

}  // namespace webengine
