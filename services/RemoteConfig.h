// The remote configuration: the service's values for the cut-outs, written
// into the program's settings (core/config/AppConfig.h), and the referral
// activity's values, with the signature helper of its request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class CAppConfig;

// The referral activity's values: whether binding a referrer is on (1) and
// its days (7).
extern std::atomic<int32_t> ActivityBind;
extern std::atomic<int32_t> ActivityBindDay;

// Starts the fetch for `config` on a thread of its own unless one runs
// (config.remoteConfigThread, under config.serviceLock); the thread asks the
// service for its values and writes them, all or none.
void StartRemoteConfig(CAppConfig& config);
// The fetch itself, on the calling thread.
void FetchRemoteConfig(CAppConfig& config);

// MD5 of the text in the ANSI code page, as 32 lower-case hex digits.
std::wstring Md5HexOfText(const std::wstring& text);
