// The signed-in user as the whole process sees it, and the identifiers every
// service request sends. One process-wide instance; plain fields, written on
// the UI thread or by one-shot service threads, read without a lock.
#pragma once

#include <cstdint>
#include <string>

struct UserSession {
    std::wstring token;
    bool loggedIn = false;
    uint32_t userType = 0;
    std::wstring id;
    std::wstring user;
    std::wstring level;
    std::wstring inviteCode;
    std::wstring headImagePath;
    std::wstring machineCode;
    std::wstring adId;
    std::wstring partnerId;
    int32_t productId = 1;
    int32_t statAppId = 54;
};

extern UserSession g_UserSession;
