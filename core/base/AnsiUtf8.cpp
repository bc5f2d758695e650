/*
 * Converts byte strings between the thread's ANSI code page and UTF-8 by way of wide text.
 */
#include "core/base/AnsiUtf8.h"

#include "core/base/TextConvert.h"

std::string AnsiToUtf8(const std::string& ansi) {
    return WideToString(StringToWide(ansi, CP_THREAD_ACP), CP_UTF8);
}

std::string Utf8ToAnsi(const std::string& utf8) {
    return WideToString(StringToWide(utf8, CP_UTF8), CP_THREAD_ACP);
}
