/*
 * Converts between byte text and wide text with two calls each: one to size the output, one to
 * fill it. BytesToCString picks UTF-8 or the thread's ANSI code page by checking the bytes with
 * IsTextUTF8 first. Lengths above 0x7FFFFFFF give empty text, since the system calls take int
 * counts.
 */
#include "core/base/TextConvert.h"

#include <new>
#include <vector>

bool IsTextUTF8(const char* bytes, size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned min;
        unsigned cp;
        // The lead byte fixes the number of continuation bytes, the smallest code point that
        // length may carry and the payload bits; bytes 0x80-0xBF and 0xF8-0xFF cannot lead and
        // fail.
        if ((c & 0xE0) == 0xC0) {
            extra = 1; min = 0x80; cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; min = 0x800; cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; min = 0x10000; cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end fails: E2 82 as the last two bytes gives length - i = 2,
        // not above extra 2.
        if (length - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // C0 80 decodes to cp 0, below min 0x80, so this overlong form fails; ED A0 80 gives
        // 0xD800, a surrogate, and fails too.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

namespace {

std::wstring MultiByteToWide(UINT codePage, const char* bytes, int length) {
    // A zero length returns early instead of reaching the system call; a length of -1 converts up
    // to and including the closing zero.
    if (length == 0) return {};
    const int count = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    if (count <= 0) return {};
    std::wstring out(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(codePage, 0, bytes, length, out.data(), count);
    return out;
}

void DropByteOrderMark(std::wstring& text) {
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
}

}  // namespace

std::wstring BytesToCString(const char* bytes, size_t length) {
    if (!bytes || length == 0) return {};
    if (IsTextUTF8(bytes, length)) {
        if (length > 0x7FFFFFFF) return {};
        std::wstring text = MultiByteToWide(CP_UTF8, bytes, static_cast<int>(length));
        DropByteOrderMark(text);
        return text;
    }
    // The ANSI reading stops at the first zero byte, while the UTF-8 branch converts all length
    // bytes.
    size_t ansiLength = 0;
    while (ansiLength < length && bytes[ansiLength] != '\0') ++ansiLength;
    if (ansiLength > 0x7FFFFFFF) return {};
    return MultiByteToWide(CP_THREAD_ACP, bytes, static_cast<int>(ansiLength));
}

std::wstring Utf8TextToCString(const char* utf8) {
    if (!utf8) return {};
    std::wstring text = MultiByteToWide(CP_UTF8, utf8, -1);
    // The -1 count leaves the converted closing zero at the end, which is dropped here.
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::unique_ptr<char[]> WideToUtf8Buffer(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    // The buffer is one longer than the UTF-8 length and zero-filled, so it stays terminated even
    // when the conversion yields 0 and nothing is written.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]());
    if (!buffer) return nullptr;
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), buffer.get(), length, nullptr,
                            nullptr);
    }
    return buffer;
}

std::string WideToString(const std::wstring& text, UINT codePage) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    // A failed conversion gives 0 and so empty text.
    if (length <= 0) return {};
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

std::wstring StringToWide(const std::string& bytes, UINT codePage) {
    if (bytes.size() > 0x7FFFFFFF) return {};
    return MultiByteToWide(codePage, bytes.data(), static_cast<int>(bytes.size()));
}
