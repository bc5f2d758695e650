/*
 * Checks the cut-out client at two levels: first the functions that build the signed text, the
 * HMAC signature and the URL-encoded body and that judge a reply, then whole uploads through
 * SendFile against the matting test service. The service tests point AppConfig.mattingUrl at a URL
 * that names a reply case and a tag unique to the test. RequestsTagged then reads back only this
 * test's requests, and FormOf decodes their form fields. The fixture writes a 40x30 source picture
 * into a temporary user data folder. Each Send installs the service's sign key before it uploads.
 */
#include "app/CutoutClient.h"
#include "app/CutoutWorker.h"
#include "core/AppConfig.h"
#include "core/AppContext.h"
#include "core/CurlRequest.h"

#include "MattingService.h"
#include "TestSupport.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

namespace {

using matting_test::FormOf;
using matting_test::RequestsTagged;
using matting_test::ServiceUrl;
using matting_test::UniqueTag;
using testing_support::TempFolder;

// Fills the identity fields that every request form carries; Send overwrites signKey with the
// service's key before each upload.
CCutoutClient MakeClient() {
    CCutoutClient client;
    client.lc = "zh_CN";
    client.platform = "windows";
    client.adid = "ad7";
    client.version = "1.0.0.1";
    client.uid = "1234567890123456";
    client.partner_id = "0";
    client.product_id = "1";
    client.signKey = "snipvera-development-matting-key";
    return client;
}

// The expected text keeps the form's sorted key order but drops image and mask, which carry
// picture data, and username, whose value is empty.
TEST(CutoutClient, SignedTextLeavesOutPictureSignatureAndEmptyValues) {
    CutoutForm form{{"adid", "a"},        {"alphamatting", "1"}, {"cutobj", "0"},  {"filetype", "png"},
                    {"image", "AAAA"},    {"imagesize", "3"},    {"lc", "zh_CN"},  {"mask", "BBBB"},
                    {"partner_id", "0"},  {"platform", "windows"}, {"product_id", "1"},
                    {"t", "1700000000000"}, {"uid", "u"},        {"username", ""}, {"version", "1.0.0.1"}};
    EXPECT_EQ(CCutoutClient::SignedText(form),
              "adid=a&alphamatting=1&cutobj=0&filetype=png&imagesize=3&lc=zh_CN&partner_id=0&platform=windows&"
              "product_id=1&t=1700000000000&uid=u&version=1.0.0.1");
}

// Under the same exclusions only a=b&c=d is left to sign, so the expected value is the base64 of
// an HMAC-SHA256 over that text keyed with "key".
TEST(CutoutClient, SignatureIsBase64OfHmacSha256) {
    CCutoutClient client;
    client.signKey = "key";
    const CutoutForm form{{"a", "b"}, {"c", "d"}, {"image", "AAAA"}, {"e", ""}};
    EXPECT_EQ(client.SignParams(form), "OdwjPsdcgbj9HskmWEhXlU68U6n50kNKQBONx+dsUPg=");
}

// Only letters, digits and -._~ pass unchanged; a space becomes %20 rather than +, and each byte
// of a multibyte UTF-8 character is escaped on its own, giving %E4%B8%AD.
TEST(CutoutClient, BodyEscapesEveryByteButUnreservedOnes) {
    CutoutForm form{{"a b", "x+y/z="}, {"k", "-._~AZaz09"}, {"u", "\xE4\xB8\xAD&="}};
    std::string body;
    CCutoutClient::UrlEncodeForm(form, body);
    EXPECT_EQ(body, "a%20b=x%2By%2Fz%3D&k=-._~AZaz09&u=%E4%B8%AD%26%3D");
}

// One reply text and whether ParseCutoutReply must accept it.
struct ReplyCase {
    std::string reply;
    bool ok;
};

TEST(CutoutClient, ReplyRules) {
    // 999 brackets after the object's opening brace; the cut-off form and the fully closed form
    // built from it must both fail, while the 20-deep value in nested must pass.
    const std::string deep = R"({"a":)" + std::string(999, '[');  // 1,004 bytes, nested 1,000 deep
    const std::string nested = R"({"result": true, "image": "iVBORw0KGgo=", "extra": )" + std::string(20, '[') +
                               std::string(20, ']') + "}";
    // result may be any nonzero number but not a string, array or null; image must be a non-empty
    // string; the object must start the text, and only trailing whitespace such as CRLF may follow
    // it.
    const ReplyCase cases[] = {
        {R"({"result": true, "image": "iVBORw0KGgo="})", true},
        {R"({"result": 1, "image": "iVBORw0KGgo="})", true},
        {R"({"result": 2.5, "image": "iVBORw0KGgo="})", true},
        {R"({"result": false, "image": "iVBORw0KGgo="})", false},
        {R"({"result": 0, "image": "iVBORw0KGgo="})", false},
        {R"({"result": true, "image": ""})", false},
        {R"({"result": true})", false},
        {R"({"image": "iVBORw0KGgo="})", false},
        {R"( {"result": true, "image": "iVBORw0KGgo="})", false},
        {R"([{"result": true, "image": "iVBORw0KGgo="}])", false},
        {R"({"result": true, "image": )", false},
        {R"({"result": "true", "image": "iVBORw0KGgo="})", false},
        {R"({"result": true, "image": {"a": 1}})", false},
        {R"({"result": true, "image": 42})", false},
        {R"({"result": [1], "image": "iVBORw0KGgo="})", false},
        {R"({"result": null, "image": "iVBORw0KGgo="})", false},
        {"", false},
        {deep, false},
        {deep + std::string(999, ']') + "}", false},
        {nested, true},
        {R"({"result": true, "image": "iVBORw0KGgo="})" "\r\n", true},
        {R"({"result": true, "image": "iVBORw0KGgo="} {"result": false})", false},
        {R"({"result": true, "image": "iVBORw0KGgo="}garbage)", false},
    };
    // Five bytes of prefix plus 999 brackets give the 1,004.
    ASSERT_EQ(deep.size(), 1004u);
    for (const auto& c : cases) {
        Json::Value parsed;
        // Receives the image field's text when the reply is accepted.
        std::string_view image;
        EXPECT_EQ(ParseCutoutReply(c.reply, parsed, image), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_EQ(image, "iVBORw0KGgo=") << c.reply;
        }
    }
}

class CutoutClientService : public ::testing::Test {
protected:
    // UserDataFolder must point into the temporary folder before anything is written, and the
    // 40x30 size lets later checks compare the cut-out's dimensions.
    void SetUp() override {
        InitEnvironment();
        UserDataFolder = folder.path();
        source = folder.file(L"photo.png");
        output = folder.file(L"cutout");
        ASSERT_TRUE(matting_test::WriteTestPicture(source, 40, 30));
    }

    // Takes the client by value so replacing its key leaves the caller's copy untouched; extra
    // carries further query parameters such as &mb=65.
    bool Send(const std::string& replyCase, CCutoutClient client, const std::string& extra = {}) {
        AppConfig.mattingUrl = ServiceUrl(replyCase, tag, extra);
        client.signKey = MattingSignKey();
        CutoutOptions options;
        options.cutobj = 1;
        options.alphamatting = 1;
        return client.SendFile(source, "png", &options, output);
    }

    TempFolder folder;
    std::wstring source;
    std::wstring output;
    std::string tag = UniqueTag();
};

// The cut-out keeps the source's 40x30 size and mixes transparent with opaque pixels; the form
// reports imagesize as the source file's byte count and still sends username although it is empty.
TEST_F(CutoutClientService, CutOutIsWrittenAsPngWithTransparency) {
    ASSERT_TRUE(Send("ok", MakeClient()));
    matting_test::PictureInfo info;
    ASSERT_TRUE(matting_test::ReadPictureInfo(output, info));
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_TRUE(info.hasTransparent);
    EXPECT_TRUE(info.hasOpaque);

    const Json::Value requests = RequestsTagged(tag);
    ASSERT_EQ(requests.size(), 1u);
    const std::string raw = requests[0]["raw"].asString();
    const Json::Value form = FormOf(requests[0]);
    EXPECT_EQ(form["cutobj"].asString(), "1");
    EXPECT_EQ(form["alphamatting"].asString(), "1");
    EXPECT_EQ(form["imagesize"].asString(), std::to_string(testing_support::ReadFileBytes(source).size()));
    EXPECT_EQ(form["username"].asString(), "");
    EXPECT_TRUE(form.isMember("username"));
}

TEST_F(CutoutClientService, HeaderLineIsSentAsIs) {
    ASSERT_TRUE(Send("ok", MakeClient()));
    const Json::Value requests = RequestsTagged(tag);
    ASSERT_EQ(requests.size(), 1u);
    bool found = false;
    for (const auto& header : requests[0]["headers"])
        if (header[0].asString() == "Content-Type'" && header[1].asString() == "'application/x-www-form-urlencoded")
            found = true;
    EXPECT_TRUE(found);
}

// Each case must agree with the reply rules above, and the output file must exist exactly when the
// send succeeds.
TEST_F(CutoutClientService, ReplyCases) {
    const std::pair<const char*, bool> cases[] = {
        {"result-one", true},     {"result-false", false}, {"empty-image", false},   {"leading-blank", false},
        {"bracket", false},       {"invalid-json", false}, {"result-string", false}, {"image-object", false},
        {"close", false},
    };
    for (const auto& [replyCase, ok] : cases) {
        // Deleted first, so a file written by an earlier successful case cannot count for this
        // one.
        DeleteFileW(output.c_str());
        EXPECT_EQ(Send(replyCase, MakeClient()), ok) << replyCase;
        EXPECT_EQ(PathFileExistsW(output.c_str()) != FALSE, ok) << replyCase;
    }
}

// The service's reply for a small picture may take 64 MiB; one of 65 MiB of
// well-formed base64 fails before its body is read.
TEST_F(CutoutClientService, AReplyOverItsLimitFails) {
    // 64 << 20 is 64 MiB; mb=65 asks for a reply one MiB over that.
    ASSERT_EQ(CCurlRequest::kMaxReplyBytes, size_t{64} << 20);
    EXPECT_FALSE(Send("huge", MakeClient(), "&mb=65"));
    EXPECT_FALSE(PathFileExistsW(output.c_str()));
}

TEST_F(CutoutClientService, ExistingOutputIsReplaced) {
    // A 100,000-byte file that the send must truncate, not just overwrite at its start.
    ASSERT_TRUE(testing_support::WriteFileBytes(output, std::string(100000, 'x')));
    ASSERT_TRUE(Send("ok", MakeClient()));
    const std::string written = testing_support::ReadFileBytes(output);
    // Bytes 1 to 3 of a PNG signature spell PNG, and the smaller size shows nothing of the old
    // content remains.
    EXPECT_EQ(written.substr(1, 3), "PNG");
    EXPECT_LT(written.size(), 100000u);
}

TEST_F(CutoutClientService, UnreadableSourceSendsNothing) {
    // No such file exists, so reading the source fails before any request is built.
    source = folder.file(L"missing.png");
    EXPECT_FALSE(Send("ok", MakeClient()));
    EXPECT_EQ(RequestsTagged(tag).size(), 0u);
}

TEST_F(CutoutClientService, UnwritableOutputFailsAndLeavesNothing) {
    // The parent folder does not exist, so the output cannot be created, and the failed send must
    // leave no partial file.
    output = folder.file(L"no-such-folder\\cutout");
    EXPECT_FALSE(Send("ok", MakeClient()));
    EXPECT_FALSE(PathFileExistsW(output.c_str()));
}

// Calls SendFile directly because Send would install the right key; the service refuses the
// signature, so the send fails.
TEST_F(CutoutClientService, WrongKeyIsRefusedByTheService) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    CCutoutClient client = MakeClient();
    client.signKey = "not the key";
    CutoutOptions options;
    EXPECT_FALSE(client.SendFile(source, "png", &options, output));
}


}  // namespace
