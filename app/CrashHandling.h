// What happens when the program crashes, and the crash report at the next
// start.
//
// InstallCrashHandling (the first step of the start-up) makes every crash
// end in UnhandledExceptionFilterProc: hardware faults on any thread reach
// it directly, and an uncaught C++ exception reaches it through the
// terminate handler, in the program's runtime and in duikitu.dll's. The
// filter tells the user, writes the minidump "Error.tmp" into the program
// folder and starts the program again when the downloaded configuration
// asks for it. At the next start UploadLastDump hands that dump to the
// statistics reporter once.
//
// The restart switch and the reporter come from the online services: the
// start-up hands them in through SetExcepRunAutoSource and
// SetErrorFileUploader. Until it does, the switch reads 0 and no upload
// starts. The box and the restart go through the system-call table
// (app/ui/SystemCalls.h), so that tests answer the one and record the other.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

// The code of the exception the terminate handler raises: error severity
// with the customer bit set, so it can be no system code ("SNP").
inline constexpr DWORD kUncaughtExceptionCode = 0xE0534E50;

// The terminate handler of every module: raises kUncaughtExceptionCode as
// a non-continuable exception, so that the crash filter handles an
// uncaught C++ exception like any other crash. Never returns.
[[noreturn]] void RaiseOnTerminate() noexcept;

// cd.dat [Config] "ExcepRunAuto" of the update engine; 1 asks for a
// restart after a crash. Called by the crash filter, on the crashing thread.
using ExcepRunAutoSource = int (*)() noexcept;
void SetExcepRunAutoSource(ExcepRunAutoSource source) noexcept;

// StatReporter::StartErrorFileUpload: starts uploading the file at `path`;
// true when the upload was started.
using ErrorFileUploader = bool (*)(const std::wstring& path, bool async);
void SetErrorFileUploader(ErrorFileUploader uploader) noexcept;

// Start-up step A: the crash filter, and RaiseOnTerminate as the terminate
// handler of this module's runtime and of duikitu.dll's.
void InstallCrashHandling() noexcept;

// The process-wide unhandled-exception filter: the "ExceptInfo" box with
// the exception's code and address, the dump "Error.tmp" in AppFolder, the
// restart (RestartIfExcepRunAuto); always EXCEPTION_EXECUTE_HANDLER, so the
// process ends.
LONG WINAPI UnhandledExceptionFilterProc(EXCEPTION_POINTERS* pointers) noexcept;

// Starts the program's own file again, with its path as the whole command
// line, unless NoRestartAfterCrash is 1; only when ExcepRunAuto is 1.
void RestartIfExcepRunAuto() noexcept;

// At start-up, with the settings loaded: hands AppFolder + "/Error.tmp" to
// the uploader when SendAction is on and the dump is new. A dump counts as
// handled (HKCU "Software\Snipvera" "UpDumpDay" = its modification time,
// seconds since 1970) before its size is looked at, so a dump that is
// empty or larger than 2 MiB is never tried again. True when an upload was
// started.
[[nodiscard]] bool UploadLastDump();
