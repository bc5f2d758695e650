// The one exception type of the HTTP client library.
//
// Every failure inside namespace Pelno is thrown as httpclientexceptionA (the
// narrow twin) or httpclientexceptionW (the wide twin): a message, a library
// error code (see CHttpToolT::GetConstMessage) and the Win32 or WinInet last
// error current at the failure. Argument checks carry code 0 and a message of
// the form "Class::Operation: szArg can not be NULL.".
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace Pelno {

// An exception with an owned message of the twin's character type.
template <typename CharT>
class basic_errmsg_exception : public std::exception {
public:
    basic_errmsg_exception() noexcept = default;
    explicit basic_errmsg_exception(const CharT* message) noexcept { Store(message); }
    basic_errmsg_exception(const basic_errmsg_exception& other) noexcept : std::exception(other) {
        Store(other.message_.get());
    }
    basic_errmsg_exception& operator=(const basic_errmsg_exception& other) noexcept {
        if (this != &other) Store(other.message_.get());
        return *this;
    }
    ~basic_errmsg_exception() override = default;

    // The narrow twin answers with its message, the wide twin with its class name.
    const char* what() const noexcept override {
        if constexpr (std::is_same_v<CharT, char>) {
            return GetErrorMessage();
        } else {
            return "errmsg_exceptionW";
        }
    }

    // The message, or "NULL" when none is set.
    virtual const CharT* GetErrorMessage() const noexcept {
        static constexpr CharT kNull[] = {'N', 'U', 'L', 'L', 0};
        return message_ ? message_.get() : kNull;
    }

    // Stores a copy; NULL, or memory running out, leaves no message.
    virtual void SetErrorMessage(const CharT* message) noexcept { Store(message); }

private:
    void Store(const CharT* message) noexcept {
        message_.reset();
        if (!message) return;
        const size_t length = std::char_traits<CharT>::length(message);
        message_.reset(new (std::nothrow) CharT[length + 1]);
        if (message_) std::char_traits<CharT>::copy(message_.get(), message, length + 1);
    }

    std::unique_ptr<CharT[]> message_;  // owned; null when no message is set
};

// A message exception whose text can come from a printf format. Formatted
// text is cut to 511 characters.
template <typename CharT>
class basic_varerrmsg_exception : public basic_errmsg_exception<CharT> {
public:
    basic_varerrmsg_exception() noexcept = default;
    explicit basic_varerrmsg_exception(const CharT* format, ...) noexcept {
        va_list args;
        va_start(args, format);
        SetErrorMessageV(format, args);
        va_end(args);
    }

    const char* what() const noexcept override {
        if constexpr (std::is_same_v<CharT, char>) {
            return this->GetErrorMessage();
        } else {
            return "varerrmsg_exceptionW";
        }
    }

    virtual void SetErrorMessageV(const CharT* format, va_list args) noexcept {
        if (!format) {
            this->SetErrorMessage(nullptr);
            return;
        }
        CharT buffer[512] = {};
        if constexpr (std::is_same_v<CharT, char>) {
            std::vsnprintf(buffer, 512, format, args);
        } else {
            // vswprintf leaves nothing usable when the text does not fit, so
            // format into a larger buffer first and keep its first 511 characters.
            for (size_t size = 1024; size <= 65536; size *= 4) {
                std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[size]);
                if (!wide) break;
                va_list copy;
                va_copy(copy, args);
                const int written = std::vswprintf(wide.get(), size, format, copy);
                va_end(copy);
                if (written >= 0) {
                    std::wcsncpy(buffer, wide.get(), 511);
                    break;
                }
            }
        }
        buffer[511] = 0;
        this->SetErrorMessage(buffer);
    }

    virtual void SetErrorMessageF(const CharT* format, ...) noexcept {
        va_list args;
        va_start(args, format);
        SetErrorMessageV(format, args);
        va_end(args);
    }
};

template <typename CharT>
class basic_httpclientexception : public basic_errmsg_exception<CharT> {
public:
    basic_httpclientexception() noexcept = default;
    basic_httpclientexception(const CharT* message, DWORD errorCode, DWORD lastError) noexcept
        : basic_errmsg_exception<CharT>(message), errorCode_(errorCode), lastError_(lastError) {}
    basic_httpclientexception(const basic_httpclientexception&) noexcept = default;
    basic_httpclientexception& operator=(const basic_httpclientexception&) noexcept = default;

    const char* what() const noexcept override {
        if constexpr (std::is_same_v<CharT, char>) {
            return this->GetErrorMessage();
        } else {
            return "httpclientexceptionW";
        }
    }

    // The library error code; 0 for a failed argument check.
    [[nodiscard]] DWORD ErrorCode() const noexcept { return errorCode_; }
    // GetLastError as the thrower saw it, or 0.
    [[nodiscard]] DWORD LastError() const noexcept { return lastError_; }

private:
    DWORD errorCode_ = 0;
    DWORD lastError_ = 0;
};

using errmsg_exceptionA = basic_errmsg_exception<char>;
using errmsg_exceptionW = basic_errmsg_exception<wchar_t>;
using varerrmsg_exceptionA = basic_varerrmsg_exception<char>;
using varerrmsg_exceptionW = basic_varerrmsg_exception<wchar_t>;
using httpclientexceptionA = basic_httpclientexception<char>;
using httpclientexceptionW = basic_httpclientexception<wchar_t>;

}  // namespace Pelno
