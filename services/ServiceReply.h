// How the account and configuration replies are read, and how their request
// addresses are filled.
//
// A reply is a JSON object: "code" 1 means success, otherwise "msg" says
// why the service refused; "data" carries the payload. The replies come from
// outside, so no member is trusted to have the type it should: a member that
// jsoncpp cannot convert to the wanted type (Json::Value::isConvertibleTo)
// counts as absent, and an absent member reads as 0, false or an empty text.
// Nothing here throws on a malformed reply.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <initializer_list>
#include <string>

// The member `key` of `object`; the null value when `object` is no object
// or has no such member.
const Json::Value& JsonMember(const Json::Value& object, const char* key) noexcept;

// The value as an unsigned number, 0 when it is not convertible.
[[nodiscard]] uint32_t JsonUInt(const Json::Value& value) noexcept;

// The value as text (numbers and booleans in jsoncpp's spelling), empty
// when it is not convertible.
std::string JsonText(const Json::Value& value);

// The common handling of an account or configuration reply. True when the
// text is a JSON object whose "code" reads 1; `root` then holds it. False
// otherwise: `message` receives "msg" (UTF-8, else ANSI) when the reply
// parsed and carried a usable "code" other than 1, and is left alone when
// the text was empty, did not begin with "{", did not parse or had a
// "code" that is no unsigned number (a string, a negative number, an
// object). `root` holds whatever parsed.
[[nodiscard]] bool ReadServiceReply(const std::wstring& text, Json::Value& root, std::wstring& message);

// The template with each "%s" and "%d", in order, replaced by the next
// value as it stands (nothing is encoded). Placeholders beyond the values
// are left out; any other "%" stays.
std::wstring FillTemplate(const std::wstring& pattern, std::initializer_list<std::wstring> values);
