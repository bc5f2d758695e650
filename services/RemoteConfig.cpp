// The remote configuration: once per run, on a thread of its own, the
// service's current values for the cut-outs (open, batch size, file-size
// limit, matting address) and the referral activity. Until it answers, and
// whenever it fails, the defaults stand; a reply is applied whole or not at
// all.
#include "services/RemoteConfig.h"

#include "core/AppConfig.h"
#include "core/Base64.h"
#include "core/HttpText.h"
#include "core/LangFile.h"
#include "core/Log.h"
#include "core/Md5.h"
#include "core/MessageKeys.h"
#include "core/OneShotThreads.h"
#include "core/TextConvert.h"
#include "core/Utilities.h"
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

void CAppConfig::StartRemoteConfig() {
    const std::lock_guard<std::mutex> lock(serviceLock);
    if (remoteConfigThread) return;
    remoteConfigThread.reset(CreateThread(nullptr, 0, &CAppConfig::RemoteConfigThreadProc, this, 0, nullptr));
    if (remoteConfigThread) core::TrackOneShotThread(remoteConfigThread.get());
}

DWORD WINAPI CAppConfig::RemoteConfigThreadProc(LPVOID parameter) noexcept {
    auto* config = static_cast<CAppConfig*>(parameter);
    if (!config) return 0;
    try {
        config->FetchRemoteConfig();
    } catch (...) {
        LogCurrentException(L"CAppConfig::FetchRemoteConfig");  // the defaults stay
    }
    try {
        const std::lock_guard<std::mutex> lock(config->serviceLock);
        config->remoteConfigThread.reset();
    } catch (...) {
        LogCurrentException(L"CAppConfig::RemoteConfigThreadProc");  // the handle stays with the object
    }
    return 0;
}

void CAppConfig::FetchRemoteConfig() {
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

    const std::lock_guard<std::mutex> lock(serviceLock);
    open = JsonUInt(JsonMember(data, "open")) != 0;
    batchCount = static_cast<int32_t>(JsonUInt(JsonMember(data, "batchCount")));
    fileSize = limit;
    mattingUrl = std::move(url);
    fileSizeText = sizeText;
    ActivityBind = static_cast<int32_t>(JsonUInt(JsonMember(data, "activity_bind")));
    ActivityBindDay = static_cast<int32_t>(JsonUInt(JsonMember(data, "activity_bind_day")));
}
