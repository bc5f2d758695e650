/*
 * Reads service replies field by field, with every mismatched type turned into an empty value.
 * ReadServiceReply parses the reply, checks "code" and copies "msg" on refusal. FillTemplate
 * replaces the placeholders of the address templates with ready-made text values.
 */
#include "services/ServiceReply.h"

#include "core/base/TextConvert.h"
#include "core/net/JsonReply.h"

#include <windows.h>

const Json::Value& JsonMember(const Json::Value& object, const char* key) noexcept {
    // One shared null value, so the returned reference stays valid after the call.
    static const Json::Value absent;
    if (!object.isObject()) return absent;
    // Looks the key up without inserting anything into `object`.
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : absent;
}

uint32_t JsonUInt(const Json::Value& value) noexcept {
    return value.isConvertibleTo(Json::uintValue) ? value.asUInt() : 0;
}

std::string JsonText(const Json::Value& value) {
    return value.isConvertibleTo(Json::stringValue) ? value.asString() : std::string();
}

bool ReadServiceReply(const std::wstring& text, Json::Value& root, std::wstring& message) {
    root = Json::Value();
    // A cheap check before parsing: a reply that begins with a blank or a byte-order mark is
    // refused here.
    if (text.empty() || text.front() != L'{') return false;
    if (!ParseJsonReply(WideToString(text, CP_UTF8), root)) return false;
    const Json::Value& code = JsonMember(root, "code");
    if (!code.isConvertibleTo(Json::uintValue)) return false;
    if (code.asUInt() == 1) return true;
    const std::string msg = JsonText(JsonMember(root, "msg"));
    message = BytesToCString(msg.data(), msg.size());
    return false;
}

// Example: "a=%s&b=%d&c=%x" with {"1","2"} gives "a=1&b=2&c=%x"; with {"1"} it gives
// "a=1&b=&c=%x". A "%" at the very end is copied as it stands.
std::wstring FillTemplate(const std::wstring& pattern, std::initializer_list<std::wstring> values) {
    std::wstring out;
    out.reserve(pattern.size() + 64);
    const std::wstring* next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'%' && i + 1 < pattern.size() && (pattern[i + 1] == L's' || pattern[i + 1] == L'd')) {
            if (next != values.end()) out += *next++;
            // Skips the "s" or "d" so that only the value lands in the output.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
