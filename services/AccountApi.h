// The account requests: server time, SMS code, SMS login, a login page's
// reply, user information and binding a referrer code. Each is one blocking
// GET (HttpGetText, replies read as UTF-8) of a ServerUrls template filled
// with the values as they stand (nothing is URL-encoded), and may run on any
// thread. All but GetServerTime and ParseLoginReply show the wait cursor
// while they wait.
//
// The result is true when the service answered "code" 1. Otherwise `message`
// receives the service's "msg", or is left alone when the service could not
// be reached or its reply could not be read: the caller then shows its own
// network-error text.
#pragma once

#include <string>

// The client host's time ("time" of its reply, decimal seconds); empty on
// any failure.
std::wstring GetServerTime(std::wstring& message);

// Asks the service to send a login code to `phone`, signed with the server
// time; false at once when there is no server time.
[[nodiscard]] bool SendSmsCode(const std::wstring& phone, std::wstring& message);

// Logs in with the phone number and the code sent to it; on success the
// reply's "data"."jwt" is saved as the token (an empty one when missing). A
// token longer than kMaxTokenLength fails the login, without a message.
[[nodiscard]] bool SmsLogin(const std::wstring& phone, const std::wstring& code, std::wstring& message);

// Reads a login reply that a login page handed over, as SmsLogin reads its
// own.
[[nodiscard]] bool ParseLoginReply(const std::wstring& text, std::wstring& message);

// Fetches the user's data with the session's token; on success the session
// holds them, is logged in and the head picture is fetched when the reply
// names one.
[[nodiscard]] bool QueryUserInfo(std::wstring& message);

// Binds the referrer's invitation code to the logged-in user.
[[nodiscard]] bool BindReferrerCode(const std::wstring& code, std::wstring& message);
