// The network addresses of the program: the statistics host, the update
// files, the account and configuration endpoints, the client API and the
// pages shown in the web-browser dialog. Requesters fill the "%s"/"%d"
// templates themselves.
//
// Every address is built from one of six hosts (statistics, update, service,
// client, tool site, feedback). Each host has a built-in default under the
// reserved ".invalid" domain, so that an unconfigured build talks to nobody;
// the program folder's Config.ini replaces it from section "Hosts" (keys
// Stat, Update, Service, Client, ToolSite, Feedback; a value is a host name
// or address, optionally with ":port"; read with ReadHostSetting of
// core/config/AppConfig.h). The matting address, a setting of its own, is read
// from the same section (key "Matting", a whole URL).
#pragma once

#include <string>

struct ServerUrlTable {
    std::wstring StatHost;      // bare host, no scheme and no path
    std::wstring ToolSiteHost;  // bare host of the toolbox's files
    std::wstring SetupUrl;
    std::wstring NewVersionUrl;
    std::wstring VersionListUrl;
    std::wstring CdCabUrl;
    std::wstring PatchVersionUrl;
    std::wstring PatchCabUrl;
    std::wstring SmsLoginUrl;
    std::wstring QrLoginUrl;
    std::wstring QqLoginUrl;
    std::wstring UserInfoUrl;
    std::wstring SendSmsUrl;
    std::wstring BindReferrerUrl;
    std::wstring RemoteConfigUrl;
    std::wstring ClientApiBase;
    std::wstring ToolPageUrl;
    std::wstring FeedbackPageUrl;
    std::wstring AgreementPageUrl;
    std::wstring PrivacyPageUrl;
    std::wstring DefaultLocale;
};

// Empty until InitServerUrls; read-only afterwards, from any thread.
extern ServerUrlTable ServerUrls;

// Fills the table, reading the hosts of Config.ini once, and gives the OEM
// settings their default tool page (SetOemLineDefault). Runs once per
// process; later calls do nothing. Needs AppFolder.
void InitServerUrls();
