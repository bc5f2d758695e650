/*
 * Tests how InitServerUrls fills the global ServerUrls table from the [Hosts] section of
 * Config.ini in AppFolder. Each test points AppFolder at a fresh temporary folder, optionally
 * writes host entries, then calls InitServerUrls and reads the table through member pointers. The
 * table starts empty and is filled by the first call only. Without Config.ini it gets built-in
 * addresses on ".invalid" hosts. Host values that are not plain hosts are ignored. The SMS
 * template still formats correctly with empty arguments. ReadHostSetting returns long values
 * whole.
 */
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "services/ServerUrls.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using testing_support::TempFolder;

using Entry = std::wstring ServerUrlTable::*;

// The twenty entries in their order.
const std::pair<const wchar_t*, Entry> kEntries[] = {
    {L"StatHost", &ServerUrlTable::StatHost},
    {L"SetupUrl", &ServerUrlTable::SetupUrl},
    {L"NewVersionUrl", &ServerUrlTable::NewVersionUrl},
    {L"VersionListUrl", &ServerUrlTable::VersionListUrl},
    {L"CdCabUrl", &ServerUrlTable::CdCabUrl},
    {L"PatchVersionUrl", &ServerUrlTable::PatchVersionUrl},
    {L"PatchCabUrl", &ServerUrlTable::PatchCabUrl},
    {L"SmsLoginUrl", &ServerUrlTable::SmsLoginUrl},
    {L"QrLoginUrl", &ServerUrlTable::QrLoginUrl},
    {L"QqLoginUrl", &ServerUrlTable::QqLoginUrl},
    {L"UserInfoUrl", &ServerUrlTable::UserInfoUrl},
    {L"SendSmsUrl", &ServerUrlTable::SendSmsUrl},
    {L"BindReferrerUrl", &ServerUrlTable::BindReferrerUrl},
    {L"RemoteConfigUrl", &ServerUrlTable::RemoteConfigUrl},
    {L"ClientApiBase", &ServerUrlTable::ClientApiBase},
    {L"ToolPageUrl", &ServerUrlTable::ToolPageUrl},
    {L"FeedbackPageUrl", &ServerUrlTable::FeedbackPageUrl},
    {L"AgreementPageUrl", &ServerUrlTable::AgreementPageUrl},
    {L"PrivacyPageUrl", &ServerUrlTable::PrivacyPageUrl},
    {L"DefaultLocale", &ServerUrlTable::DefaultLocale},
};

// WritePrivateProfileStringW creates Config.ini when it is missing and adds or replaces the key
// under the [Hosts] section.
void WriteHost(const TempFolder& program, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"Hosts", key, value, program.file(L"Config.ini").c_str()));
}

// The host part of an address: between "//" and the next "/".
std::wstring HostOf(const std::wstring& url) {
    const size_t start = url.find(L"//");
    if (start == std::wstring::npos) return url;
    return url.substr(start + 2, url.find(L'/', start + 2) - start - 2);
}

TEST(ServerUrls, EmptyBeforeInit) {
    // This holds only while InitServerUrls has not yet filled the table in this process.
    for (const auto& [name, entry] : kEntries) EXPECT_TRUE((ServerUrls.*entry).empty()) << name;
}

TEST(ServerUrls, BuiltInHostsAreReservedNames) {
    TempFolder program;  // no Config.ini
    // AppFolder is the folder whose Config.ini InitServerUrls reads. lstrcpynW copies at most
    // MAX_PATH - 1 characters and always adds the closing zero.
    lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
    InitServerUrls();
    for (const auto& [name, entry] : kEntries) {
        // DefaultLocale is a locale, not an address, so its value is checked on its own after the
        // loop.
        if (entry == &ServerUrlTable::DefaultLocale) continue;
        const std::wstring host = HostOf(ServerUrls.*entry);
        EXPECT_TRUE(host.ends_with(L".invalid")) << name << L" " << ServerUrls.*entry;
    }
    EXPECT_EQ(ServerUrls.DefaultLocale, L"zh_CN");
}

TEST(ServerUrls, HostsSectionRedirectsEveryAddress) {
    TempFolder program;
    lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
    WriteHost(program, L"Stat", L"127.0.0.1:8001");
    WriteHost(program, L"Update", L"127.0.0.1:8002");
    WriteHost(program, L"Service", L"127.0.0.1:8003");
    WriteHost(program, L"Client", L"127.0.0.1:8004");
    WriteHost(program, L"ToolSite", L"127.0.0.1:8005");
    WriteHost(program, L"Feedback", L"localhost");
    InitServerUrls();
    // The entries follow the order of kEntries. Each [Hosts] key replaces the host in its group of
    // addresses: Update for the download addresses, Service for the login, account, agreement and
    // privacy addresses, and one key each for Stat, Client, ToolSite and Feedback. The paths and
    // query templates stay the same.
    const std::wstring expected[] = {
        L"127.0.0.1:8001",
        L"http://127.0.0.1:8002/snipvera/SnipveraSetup.exe",
        L"http://127.0.0.1:8002/snipvera/newversion.htm",
        L"http://127.0.0.1:8002/snipvera/version.htm",
        L"http://127.0.0.1:8002/snipvera/cd.cab",
        L"http://127.0.0.1:8002/snipvera/patchversion.htm",
        L"http://127.0.0.1:8002/snipvera/patch.dll.cab",
        L"https://127.0.0.1:8003/api/public_api/smsLogin.html"
        L"?adid=%s&code=%s&machine_code=%s&p=2&partner_id=%s&phone=%s&product_id=%d",
        L"https://127.0.0.1:8003/index/index/offiaccountLogin2.html"
        L"?adid=%s&machine_code=%s&p=2&partner_id=%s&product_id=%d",
        L"https://127.0.0.1:8003/index/index/qqlogin.html?adid=%s&machine_code=%s&p=2&partner_id=%s&product_id=%d",
        L"https://127.0.0.1:8003/api/user/userinfo.html?machine_code=%s&product_id=%d&X-token=%s",
        L"https://127.0.0.1:8003/api/sms/sendsms.html?phone=%s&time=%s&token=%s",
        L"https://127.0.0.1:8003/api/activity/bindPid?code=%s&product_id=%d&X-token=%s",
        L"https://127.0.0.1:8003/api_ovx/image_matting/config?time=%s&sign=%s",
        L"http://127.0.0.1:8004/api",
        L"https://127.0.0.1:8005/glimmeron.html?product_id=1",
        L"http://localhost/msg/?a=0&t=0&appid=2011",
        L"https://127.0.0.1:8003/vipAgreement.html",
        L"https://127.0.0.1:8003/privacy.html",
        L"zh_CN",
    };
    // This keeps the expected list aligned with kEntries, so adding an entry without its expected
    // address fails to compile.
    static_assert(std::size(expected) == std::size(kEntries));
    for (size_t i = 0; i < std::size(kEntries); ++i)
        EXPECT_EQ(ServerUrls.*kEntries[i].second, expected[i]) << kEntries[i].first;
}

TEST(ServerUrls, FilledOnlyOnce) {
    TempFolder program;
    lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
    WriteHost(program, L"Client", L"127.0.0.1:8004");
    InitServerUrls();
    WriteHost(program, L"Client", L"127.0.0.1:9999");
    // If a second call filled the table again, DefaultLocale would go back to "zh_CN" and
    // ClientApiBase would pick up port 9999.
    ServerUrls.DefaultLocale = L"changed";  // a second fill would restore it
    InitServerUrls();
    EXPECT_EQ(ServerUrls.ClientApiBase, L"http://127.0.0.1:8004/api");
    EXPECT_EQ(ServerUrls.DefaultLocale, L"changed");
}

TEST(ServerUrls, HostValuesThatAreNotHostsAreIgnored) {
    TempFolder program;
    lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
    WriteHost(program, L"Service", L"evil%s.example");  // would shift the template's arguments
    WriteHost(program, L"Update", L"127.0.0.1/other");
    WriteHost(program, L"Client", L"two words");
    InitServerUrls();
    // Each rejected value leaves that group on its built-in ".invalid" host. The three rejected
    // cases are a '%' conversion, a path after the host and a space.
    EXPECT_EQ(HostOf(ServerUrls.SendSmsUrl), L"api.snipvera.invalid");
    EXPECT_EQ(HostOf(ServerUrls.CdCabUrl), L"update.snipvera.invalid");
    EXPECT_EQ(HostOf(ServerUrls.ClientApiBase), L"client.snipvera.invalid");
}

TEST(ServerUrls, SmsLoginWithEmptyValuesKeepsEveryKey) {
    TempFolder program;
    lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
    WriteHost(program, L"Service", L"127.0.0.1:8003");
    InitServerUrls();
    wchar_t url[512];  // the runtime's own formatter, where %s takes a wide text
    // The arguments follow the template's placeholders: adid, code, machine_code, partner_id,
    // phone, then product_id as an integer. Empty adid and partner_id must still produce their
    // "adid=" and "partner_id=" keys.
    _snwprintf(url, 512, ServerUrls.SmsLoginUrl.c_str(), L"", L"123456", L"ABCD", L"", L"13800000000", 1);
    EXPECT_STREQ(url, L"https://127.0.0.1:8003/api/public_api/smsLogin.html"
                      L"?adid=&code=123456&machine_code=ABCD&p=2&partner_id=&phone=13800000000&product_id=1");
}

TEST(ServerUrls, ReadHostSettingReadsLongValues) {
    TempFolder program;
    lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
    // 22 characters of scheme and host plus 700 path characters give a 722-character value that
    // must come back whole.
    const std::wstring url = L"http://127.0.0.1:8123/" + std::wstring(700, L'p');
    WriteHost(program, L"Matting", url.c_str());
    EXPECT_EQ(ReadHostSetting(L"Matting"), url);
    // A key that is not in [Hosts] reads as the empty text.
    EXPECT_EQ(ReadHostSetting(L"Absent"), L"");
}

}  // namespace
