// The signed-in user as the whole process sees it, and the identifiers every
// service request sends. One process-wide instance, g_UserSession.
//
// The account requests write it on one-shot threads (the main window's
// user-information query, the login's completion) while the UI thread and
// the cut-out worker read it. So it has one lock: writers assign under
// LockUserSession(), readers work on a copy (CopyUserSession()), never on the
// shared fields themselves.
//
// The login token survives restarts in HKCU "Software\Snipvera" "jwt"
// (REG_SZ, written without its closing zero) until the user logs out.
#pragma once

#include "core/AppContext.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct UserSession {
    std::wstring token;  // the account service's "jwt", sent as "X-token"
    bool loggedIn = false;
    uint32_t userType = 0;  // 1 official-account QR code, 2 QQ, others phone
    std::wstring id;
    std::wstring user;
    std::wstring level;
    std::wstring inviteCode;     // the user's own referral code; kept at logout
    std::wstring headImagePath;  // the downloaded head picture
    std::wstring machineCode;
    std::wstring adId;
    std::wstring partnerId;
    int32_t productId = ::productId;  // every "product_id=%d"
    int32_t statAppId = ::statAppId;  // the statistics "AppId"
};

extern UserSession g_UserSession;

// Held while g_UserSession's fields are assigned.
[[nodiscard]] std::unique_lock<std::mutex> LockUserSession();

// All fields, taken at one moment.
[[nodiscard]] UserSession CopyUserSession();

// Start-up step D, after the settings and the OEM settings: the ids, the
// saved token (a value that does not fit 2600 characters with its closing
// zero is not restored), the machine code when none is set yet, the install
// ad id and the OEM partner id.
void LoadSavedSession();

// The longest token that the next start gives back from the registry
// (2600 characters with the closing zero).
inline constexpr size_t kMaxTokenLength = 2599;

// Sets the token and saves it; false when the registry write failed (the
// token is set all the same). A token longer than kMaxTokenLength is
// refused: false, and neither the session nor the registry changes.
[[nodiscard]] bool SaveToken(const std::wstring& token);

// Logout: forgets the token (in the registry too), the user's fields and the
// logged-in state. The invite code and the saved head picture's registry
// value stay.
void ClearUserSession();

// The SMS request's token: md5 (lower-case hex) of `text` followed by the
// language file's "SMSKey" (base64 of the key bytes), all in the ANSI code
// page.
std::wstring MakeSmsToken(const std::wstring& text);

// Downloads the user's head picture (at most kMaxHeadPictureBytes) to
// "head" in the user data folder. The old picture and "HeadImage" go first;
// on success headImagePath and "HeadImage" name the new one, on failure
// headImagePath keeps its value. Nothing happens for an empty url.
inline constexpr unsigned long kMaxHeadPictureBytes = 1 << 20;
void UpdateHeadImage(const std::wstring& url);
