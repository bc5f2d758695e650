// The remote configuration's signature helper. The fetch itself is part of
// CAppConfig (core/AppConfig.h: StartRemoteConfig, RemoteConfigThreadProc,
// FetchRemoteConfig), defined in RemoteConfig.cpp beside ActivityBind and
// ActivityBindDay.
#pragma once

#include <string>

// MD5 of the text in the ANSI code page, as 32 lower-case hex digits.
std::wstring Md5HexOfText(const std::wstring& text);
