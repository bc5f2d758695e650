/*
 * Formats a byte count as GB, MB or KB with two decimals, or as a whole number followed by the
 * language file's word for bytes.
 */
#include "core/config/SizeText.h"

#include "core/config/LangFile.h"

#include <cstdio>

int SizeText(uint64_t size, wchar_t* buffer, int bufferBytes) {
    const int count = bufferBytes / 2;
    if (!buffer || count <= 0) return 1;
    const double value = static_cast<double>(size);
    int written;
    // The tests are strict, so exactly 1048576 gives "1024.00KB" and 1025 gives "1.00KB".
    if (size > 1073741824ull) {
        written = _snwprintf(buffer, count, L"%.2f%ls", value / 1073741824.0, L"GB");
    } else if (size > 1048576ull) {
        written = _snwprintf(buffer, count, L"%.2f%ls", value / 1048576.0, L"MB");
    } else if (size <= 1024) {
        const std::wstring unit = GetLangString(L"Byte", L"UI");
        written = _snwprintf(buffer, count, L"%d%ls", static_cast<int>(size), unit.c_str());
    } else {
        written = _snwprintf(buffer, count, L"%.2f%ls", value / 1024.0, L"KB");
    }
    // _snwprintf leaves no terminator when the text fills or overflows the buffer, so one is
    // forced into the last slot.
    if (written < 0 || written >= count) buffer[count - 1] = L'\0';
    return 1;
}

std::wstring SizeText(uint64_t size) {
    wchar_t buffer[64] = {};
    SizeText(size, buffer, sizeof(buffer));
    return buffer;
}
