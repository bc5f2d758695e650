// A hardware exception (access violation, division by zero, ...) as a C++
// exception of the program's own: SeTranslator builds one from what the
// system reports and throws it, for a thread that installs it as its
// structured-exception translator.
//
// No thread installs it: the toolchain (MinGW, DWARF unwinding) has no
// working translator hook, so hardware faults go straight to the crash
// filter of app/CrashHandling.h, which is what the program relies on.
#pragma once

#include <windows.h>

#include <cstdint>

// Thrown by value.
class CSEHException {
public:
    CSEHException(uint32_t code, const EXCEPTION_RECORD& record, const CONTEXT& context) noexcept
        : code(code), record(record), context(context) {}

    uint32_t code;
    EXCEPTION_RECORD record;  // a copy: its ExceptionRecord link points at the system's chain
    CONTEXT context;          // the registers at the fault
};

// The translator's signature: builds a CSEHException from the code, the
// exception record and the context, and throws it.
[[noreturn]] void SeTranslator(unsigned int code, EXCEPTION_POINTERS* pointers);
