// The session's operations and its registry values (in the registry
// sandbox), and the head picture against the account stand-in.
#include "StandIns.h"

#include "core/Handles.h"
#include "core/OemConfig.h"
#include "services/AccountApi.h"
#include "services/ServerUrls.h"
#include "services/SessionRegistry.h"
#include "services/UserSession.h"

#include <windows.h>

#include <optional>

namespace services_test {
namespace {

using testing_support::FromUtf8;

// The raw bytes of a value under the session key; nullopt when absent.
std::optional<std::string> SavedBytes(const wchar_t* name) {
    core::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSessionRegistryKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    // An 8192-byte buffer: a larger value fails the query with ERROR_MORE_DATA and reads as
    // absent; on success size is set to the bytes actually stored.
    char buffer[8192];
    DWORD size = sizeof(buffer);
    if (RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(buffer, size);
}

// ASSERT here returns only from WriteToken, so a failed write is reported but the calling loop
// goes on.
void WriteToken(const std::wstring& token) { ASSERT_TRUE(WriteSessionText(L"jwt", token)); }

using Session = ServiceTest;

TEST_F(Session, TokenIsSavedAsItsCharactersWithoutClosingZero) {
    EXPECT_TRUE(SaveToken(L"abc"));
    EXPECT_EQ(CopyUserSession().token, L"abc");
    // The program writes six bytes; Wine's registry keeps a closing zero of
    // its own after them.
    const auto bytes = SavedBytes(L"jwt");
    ASSERT_TRUE(bytes);
    // The value holds UTF-16 little-endian units, two bytes per character, so "abc" is six bytes.
    EXPECT_EQ(bytes->substr(0, 6), std::string("a\0b\0c\0", 6));
    EXPECT_LE(bytes->size(), 8u);
}

TEST_F(Session, LoadRestoresTokensThatFitTheBuffer) {
    struct Case {
        size_t length;
        bool restored;
    };
    // 2599 characters plus the closing zero fill the 2600-character read buffer exactly; 2600 or
    // more no longer fit and the token stays empty.
    for (const Case c : {Case{1, true}, Case{2599, true}, Case{2600, false}, Case{4000, false}}) {
        SCOPED_TRACE(c.length);
        WriteToken(std::wstring(c.length, L't'));
        {
            const auto lock = LockUserSession();
            // Cleared so the loaded token, or its absence, is what the check sees.
            g_UserSession.token.clear();
        }
        LoadSavedSession();
        EXPECT_EQ(CopyUserSession().token, c.restored ? std::wstring(c.length, L't') : L"");
    }
}

TEST_F(Session, LoadFillsTheIdentifiers) {
    {
        const auto lock = LockUserSession();
        // Identifiers cleared so that LoadSavedSession has to fill each of them.
        g_UserSession.machineCode.clear();
        g_UserSession.productId = 0;
        g_UserSession.statAppId = 0;
    }
    LoadSavedSession();
    const UserSession session = CopyUserSession();
    EXPECT_EQ(session.productId, 1);
    EXPECT_EQ(session.statAppId, 54);
    EXPECT_EQ(session.machineCode.size(), 16u);
    EXPECT_EQ(session.adId, InstallAdId);
    EXPECT_EQ(session.partnerId, std::wstring(OemConfig.partnerId));
    EXPECT_EQ(session.token, L"");
}

TEST_F(Session, LogoutKeepsTheInviteCodeAndTheHeadPictureValue) {
    ASSERT_TRUE(SaveToken(L"token"));
    ASSERT_TRUE(WriteSessionText(L"HeadImage", L"C:\\head"));
    {
        const auto lock = LockUserSession();
        g_UserSession.loggedIn = true;
        g_UserSession.userType = 2;
        g_UserSession.id = L"7";
        g_UserSession.user = L"Ann";
        g_UserSession.level = L"1";
        g_UserSession.inviteCode = L"AB12CD";
        g_UserSession.headImagePath = L"C:\\head";
    }
    // Logout clears the login fields and the token and deletes the saved jwt value, but keeps the
    // invite code and the HeadImage registry value.
    ClearUserSession();
    const UserSession session = CopyUserSession();
    EXPECT_FALSE(session.loggedIn);
    EXPECT_EQ(session.userType, 0u);
    EXPECT_EQ(session.id + session.user + session.level + session.headImagePath + session.token, L"");
    EXPECT_EQ(session.inviteCode, L"AB12CD");
    EXPECT_FALSE(SavedBytes(L"jwt"));
    EXPECT_TRUE(SavedBytes(L"HeadImage"));
}

TEST_F(Session, LoginWithoutTokenSavesAnEmptyOne) {
    ASSERT_TRUE(SaveToken(L"old"));
    std::wstring message;
    // A login reply without a jwt member succeeds and replaces the saved "old" token with an empty
    // one; the saved value is at most one closing zero.
    EXPECT_TRUE(ParseLoginReply(L"{\"code\":1,\"data\":{}}", message));
    EXPECT_EQ(CopyUserSession().token, L"");
    const auto bytes = SavedBytes(L"jwt");
    ASSERT_TRUE(bytes);
    EXPECT_LE(bytes->size(), 2u);

    // SmsLogin behaves the same on a reply with no data member at all.
    Script("account", "/api/public_api/", {BodyReply("{\"code\":1}")});
    EXPECT_TRUE(SmsLogin(L"13800000000", L"1", message));
    EXPECT_EQ(CopyUserSession().token, L"");
}

// The next start reads back at most 2600 characters with the closing zero:
// a longer token is no login, and what was saved stays.
TEST_F(Session, LoginTokensLongerThanTheSavedValueHoldsAreRefused) {
    struct Case {
        size_t length;
        bool accepted;
    };
    // 2599 is the longest token that fits; a 4 Mi-character token checks that a reply far beyond
    // the limit is refused the same way.
    for (const Case c : {Case{2599, true}, Case{2600, false}, Case{4 * 1024 * 1024, false}}) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(SaveToken(L"old"));
        const std::string token(c.length, 't');
        std::wstring message;
        // A refused token sets no error message: the message stays empty either way.
        EXPECT_EQ(ParseLoginReply(FromUtf8("{\"code\":1,\"data\":{\"jwt\":\"" + token + "\"}}"), message), c.accepted);
        EXPECT_EQ(message, L"");
        const std::wstring kept = c.accepted ? std::wstring(c.length, L't') : L"old";
        EXPECT_EQ(CopyUserSession().token, kept);
        const auto bytes = SavedBytes(L"jwt");
        ASSERT_TRUE(bytes);
        // The saved bytes start with the kept token's raw UTF-16 units, followed at most by a
        // closing zero.
        EXPECT_EQ(bytes->substr(0, kept.size() * 2),
                  std::string(reinterpret_cast<const char*>(kept.data()), kept.size() * 2));
        EXPECT_LE(bytes->size(), kept.size() * 2 + 2);
        // SaveToken enforces the same length limit by itself.
        EXPECT_EQ(SaveToken(std::wstring(c.length, L'u')), c.accepted);
    }
}

TEST_F(Session, EmptyHeadPictureKeepsThePath) {
    {
        const auto lock = LockUserSession();
        g_UserSession.headImagePath = L"C:\\earlier";
    }
    // An empty head_pic member leaves the earlier path alone.
    Script("account", "/api/user/", {BodyReply("{\"code\":1,\"data\":{\"id\":5,\"head_pic\":\"\"}}")});
    std::wstring message;
    ASSERT_TRUE(QueryUserInfo(message));
    EXPECT_EQ(CopyUserSession().headImagePath, L"C:\\earlier");
}

TEST_F(Session, FailedHeadDownloadLeavesNeitherPictureNorValue) {
    ASSERT_TRUE(testing_support::WriteFileBytes(folder_.file(L"head"), "old picture"));
    ASSERT_TRUE(WriteSessionText(L"HeadImage", folder_.file(L"head")));
    {
        const auto lock = LockUserSession();
        g_UserSession.headImagePath = folder_.file(L"head");
    }
    const std::string missing = testing_support::ToUtf8(testing_support::FixtureUrl("account")) + TestSegment() +
                                "/head/missing.png";
    // The picture route answers 404, while the user info names that missing picture.
    Script("account", "/head/", {BodyReply("gone", 404)});
    Script("account", "/api/user/", {BodyReply("{\"code\":1,\"data\":{\"id\":5,\"head_pic\":\"" + missing + "\"}}")});
    std::wstring message;
    ASSERT_TRUE(QueryUserInfo(message));
    // The failed download removes the old file and the HeadImage value, yet the session still
    // names the old path.
    EXPECT_EQ(GetFileAttributesW(folder_.file(L"head").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(SavedBytes(L"HeadImage"));
    EXPECT_EQ(CopyUserSession().headImagePath, folder_.file(L"head"));
}

// A picture over the cap (1 MiB and a byte) or one whose body stops early
// leaves neither a picture nor a part of one, and names none.
TEST_F(Session, HeadPictureOverItsCapOrCutIsNotKept) {
    // The cap is 1 << 20 = 1048576 bytes.
    ASSERT_EQ(kMaxHeadPictureBytes, 1u << 20);
    const struct {
        const char* name;
        Json::Value reply;
    } cases[] = {{"over the cap", HugeReply(1)}, {"cut", ResetReply("\x89PNG")}};
    for (const auto& c : cases) {
        const std::string url =
            testing_support::ToUtf8(testing_support::FixtureUrl("account")) + TestSegment() + "/head/1.png";
        Script("account", "/head/", {c.reply});
        UpdateHeadImage(FromUtf8(url));
        EXPECT_EQ(GetFileAttributesW(folder_.file(L"head").c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
        // Neither the picture nor its head.upd download file may be left behind.
        EXPECT_EQ(GetFileAttributesW(folder_.file(L"head.upd").c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
        EXPECT_FALSE(SavedBytes(L"HeadImage")) << c.name;
    }
}

TEST_F(Session, HeadPictureIsSavedAndNamed) {
    const std::string url = testing_support::ToUtf8(testing_support::FixtureUrl("account")) + TestSegment() +
                            "/head/1.png";
    UpdateHeadImage(FromUtf8(url));
    EXPECT_EQ(CopyUserSession().headImagePath, folder_.file(L"head"));
    const auto value = SavedBytes(L"HeadImage");
    ASSERT_TRUE(value);
    // Reads the value back as UTF-16 of exactly the path's length and round-trips it through
    // UTF-8, so it must equal the path character for character.
    EXPECT_EQ(FromUtf8(testing_support::ToUtf8(std::wstring(reinterpret_cast<const wchar_t*>(value->data()),
                                                             folder_.file(L"head").size()))),
              folder_.file(L"head"));
    // At most the path's two bytes per character plus one closing zero.
    EXPECT_LE(value->size(), folder_.file(L"head").size() * 2 + 2);
    // A saved PNG starts with the byte 0x89 and "PNG".
    EXPECT_EQ(testing_support::ReadFileBytes(folder_.file(L"head")).substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace services_test
