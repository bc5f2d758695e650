// A moment by which a blocking operation must end, for operations made of
// several waits (a fetch: connect, request and reads) that share one limit
// in all.
#pragma once

#include <windows.h>

namespace core {

class Deadline {
public:
    explicit Deadline(DWORD milliseconds) : end_(GetTickCount64() + milliseconds) {}

    // Milliseconds left, 0 once the moment has passed.
    [[nodiscard]] DWORD Left() const {
        const ULONGLONG now = GetTickCount64();
        return now < end_ ? static_cast<DWORD>(end_ - now) : 0;
    }
    [[nodiscard]] bool Passed() const { return Left() == 0; }

private:
    ULONGLONG end_;
};

}  // namespace core
