/*
 * Builds the table of service addresses from six hosts. Each host is read from the settings and is
 * replaced whole by its built-in default when the value is empty or contains any character outside
 * the host alphabet. InitServerUrls fills the table through a function-local static, so the fill
 * and the OEM default are set up once however many threads call it.
 */
#include "services/ServerUrls.h"

#include "core/config/AppConfig.h"
#include "core/config/OemConfig.h"

#include <algorithm>
#include <cwctype>

ServerUrlTable ServerUrls;

namespace {

// A host value goes into printf templates and URLs: only the characters of
// a host name, an address and a port may pass, so that a stray "%" or "/"
// cannot reshape a request.
bool IsHostText(const std::wstring& value) {
    // Because iswalnum is limited to codes below 0x80, non-ASCII letters are refused.
    // "api.example.invalid:8443" and "[::1]" pass, while "host/x" and "a%s" fail.
    return !value.empty() && std::all_of(value.begin(), value.end(), [](wchar_t c) {
        return (c < 0x80 && std::iswalnum(c)) || c == L'.' || c == L'-' || c == L':' || c == L'[' || c == L']';
    });
}

std::wstring Host(const wchar_t* key, const wchar_t* builtIn) {
    const std::wstring value = ReadHostSetting(key);
    // A failing value is not trimmed or repaired: the whole built-in host is used instead.
    return IsHostText(value) ? value : builtIn;
}

void FillServerUrls() {
    const std::wstring stat = Host(L"Stat", L"stat.snipvera.invalid");
    const std::wstring update = L"http://" + Host(L"Update", L"update.snipvera.invalid");
    // Schemes differ by host: the service and tool site use https, the update, client and feedback
    // hosts use http.
    const std::wstring service = L"https://" + Host(L"Service", L"api.snipvera.invalid");
    const std::wstring client = L"http://" + Host(L"Client", L"client.snipvera.invalid");
    // Kept twice, bare in ToolSiteHost and with https in ToolPageUrl.
    const std::wstring toolSiteHost = Host(L"ToolSite", L"www.snipvera.invalid");
    const std::wstring toolSite = L"https://" + toolSiteHost;
    const std::wstring feedback = L"http://" + Host(L"Feedback", L"feedback.snipvera.invalid");

    ServerUrls.StatHost = stat;
    ServerUrls.ToolSiteHost = toolSiteHost;
    ServerUrls.SetupUrl = update + L"/snipvera/SnipveraSetup.exe";
    ServerUrls.NewVersionUrl = update + L"/snipvera/newversion.htm";
    ServerUrls.VersionListUrl = update + L"/snipvera/version.htm";
    ServerUrls.CdCabUrl = update + L"/snipvera/cd.cab";
    ServerUrls.PatchVersionUrl = update + L"/snipvera/patchversion.htm";
    ServerUrls.PatchCabUrl = update + L"/snipvera/patch.dll.cab";
    ServerUrls.SmsLoginUrl = service +
        L"/api/public_api/smsLogin.html?adid=%s&code=%s&machine_code=%s&p=2&partner_id=%s&phone=%s&product_id=%d";
    ServerUrls.QrLoginUrl =
        service + L"/index/index/offiaccountLogin2.html?adid=%s&machine_code=%s&p=2&partner_id=%s&product_id=%d";
    ServerUrls.QqLoginUrl =
        service + L"/index/index/qqlogin.html?adid=%s&machine_code=%s&p=2&partner_id=%s&product_id=%d";
    ServerUrls.UserInfoUrl = service + L"/api/user/userinfo.html?machine_code=%s&product_id=%d&X-token=%s";
    ServerUrls.SendSmsUrl = service + L"/api/sms/sendsms.html?phone=%s&time=%s&token=%s";
    ServerUrls.BindReferrerUrl = service + L"/api/activity/bindPid?code=%s&product_id=%d&X-token=%s";
    ServerUrls.RemoteConfigUrl = service + L"/api_ovx/image_matting/config?time=%s&sign=%s";
    ServerUrls.ClientApiBase = client + L"/api";
    ServerUrls.ToolPageUrl = toolSite + L"/glimmeron.html?product_id=1";
    ServerUrls.FeedbackPageUrl = feedback + L"/msg/?a=0&t=0&appid=2011";
    ServerUrls.AgreementPageUrl = service + L"/vipAgreement.html";
    ServerUrls.PrivacyPageUrl = service + L"/privacy.html";
    ServerUrls.DefaultLocale = L"zh_CN";
}

}  // namespace

void InitServerUrls() {
    // Static initialization runs the lambda once even when calls race; later calls only read the
    // flag.
    static const bool filled = [] {
        FillServerUrls();
        // The lambda reads ToolPageUrl when the OEM code calls it, and by then the table is
        // filled.
        SetOemLineDefault([] { return ServerUrls.ToolPageUrl; });
        return true;
    }();
    (void)filled;
}
