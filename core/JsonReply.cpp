#include "core/JsonReply.h"

#include "core/Log.h"

#include <json/reader.h>

#include <memory>

bool ParseJsonReply(std::string_view text, Json::Value& root) noexcept {
    Json::Value().swap(root);
    // JSON text holds no raw zero byte, and jsoncpp would take one for the end.
    if (text.find('\0') != std::string_view::npos) return false;
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["stackLimit"] = kJsonReplyDepthLimit;
        builder["failIfExtra"] = true;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const char* begin = text.empty() ? "" : text.data();
        Json::Value parsed;
        if (!reader->parse(begin, begin + text.size(), &parsed, nullptr)) return false;
        root.swap(parsed);
        return true;
    } catch (...) {
        // jsoncpp throws past its depth limit and on allocation failure.
        LogCurrentException(L"ParseJsonReply");
        return false;
    }
}
