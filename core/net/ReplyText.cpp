/*
 * Turns reply bytes into wide text, decoding them as UTF-8 or in the thread's ANSI code page, and
 * gives empty text instead of throwing when memory runs out.
 */
#include "core/net/ReplyText.h"

#include "core/base/TextConvert.h"

#include <new>

std::wstring HttpUtf8ToCString(const std::string& utf8) {
    try {
        return StringToWide(utf8, CP_UTF8);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::wstring DecodeReplyText(const std::string& bytes, bool utf8) {
    if (utf8) return HttpUtf8ToCString(bytes);
    try {
        return StringToWide(bytes, CP_THREAD_ACP);
    } catch (const std::bad_alloc&) {
        return {};
    }
}
