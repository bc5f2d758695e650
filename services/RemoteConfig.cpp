// The remote configuration: once per run, on a thread of its own, the
// service's current values for the cut-outs (open, batch size, file-size
// limit, matting address) and the referral activity. Until it answers, and
// whenever it fails, the defaults stand; a reply is applied whole or not at
// all.
#include "services/RemoteConfig.h"

#include "core/base/Base64.h"
#include "core/base/Log.h"
#include "core/base/OneShotThreads.h"
#include "core/base/TextConvert.h"
#include "core/config/AppConfig.h"
#include "core/config/LangFile.h"
#include "core/config/MessageKeys.h"
#include "core/config/SizeText.h"
#include "core/crypto/Md5.h"
#include "core/net/HttpText.h"
#include "services/AccountApi.h"
#include "services/ServerUrls.h"
#include "services/ServiceReply.h"

std::atomic<int32_t> ActivityBind{1};
std::atomic<int32_t> ActivityBindDay{7};

std::wstring Md5HexOfText(const std::wstring& text) {
    char digest[260] = {};
    Md5Hex(WideToString(text, CP_ACP).c_str(), digest, sizeof(digest));
    return StringToWide(digest, CP_ACP);
}

namespace {

DWORD WINAPI RemoteConfigThreadProc(LPVOID parameter) noexcept {
    auto* config = static_cast<CAppConfig*>(parameter);
    if (!config) return 0;
    try {
        FetchRemoteConfig(*config);
    } catch (...) {
        LogCurrentException(L"FetchRemoteConfig");  // the defaults stay
    }
    try {
        const std::lock_guard<std::mutex> lock(config->serviceLock);
        config->remoteConfigThread.reset();
    } catch (...) {
        LogCurrentException(L"RemoteConfigThreadProc");  // the handle stays with the object
    }
    return 0;
}

}  // namespace

void StartRemoteConfig(CAppConfig& config) {
    const std::lock_guard<std::mutex> lock(config.serviceLock);
    if (config.remoteConfigThread) return;
    config.remoteConfigThread.reset(CreateThread(nullptr, 0, &RemoteConfigThreadProc, &config, 0, nullptr));
    if (config.remoteConfigThread) core::TrackOneShotThread(config.remoteConfigThread.get());
}

void FetchRemoteConfig(CAppConfig& config) {
    std::wstring message;
    const std::wstring time = GetServerTime(message);
    if (time.empty()) return;
    const std::wstring key = StringToWide(Base64Decode(WideToString(GetLangStringB64(MsgKeyApiKey), CP_ACP)), CP_ACP);
    const std::wstring sign = Md5HexOfText(key + L"&" + Md5HexOfText(time));
    Json::Value root;
    if (!ReadServiceReply(HttpGetText(FillTemplate(ServerUrls.RemoteConfigUrl, {time, sign}), true, false), root,
                          message))
        return;
    const Json::Value& data = JsonMember(root, "data");
    // Kilobytes to bytes in 64 bits: 4194304 KB is 4 GiB, not a limit of 0.
    const int64_t limit = static_cast<int64_t>(JsonUInt(JsonMember(data, "fileSize"))) * 1024;
    wchar_t sizeText[260] = {};
    SizeText(static_cast<uint64_t>(limit), sizeText, static_cast<int>(sizeof(sizeText)));
    std::string url = JsonText(JsonMember(data, "url"));

    const std::lock_guard<std::mutex> lock(config.serviceLock);
    config.open = JsonUInt(JsonMember(data, "open")) != 0;
    config.batchCount = static_cast<int32_t>(JsonUInt(JsonMember(data, "batchCount")));
    config.fileSize = limit;
    config.mattingUrl = std::move(url);
    config.fileSizeText = sizeText;
    ActivityBind = static_cast<int32_t>(JsonUInt(JsonMember(data, "activity_bind")));
    ActivityBindDay = static_cast<int32_t>(JsonUInt(JsonMember(data, "activity_bind_day")));
}
