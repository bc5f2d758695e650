// The remote configuration against the account stand-in: the signature,
// the seven values, the 64-bit size limit, and replies that change nothing.
#include "StandIns.h"

#include "core/base/OneShotThreads.h"
#include "core/config/AppConfig.h"
#include "core/config/SizeText.h"
#include "services/RemoteConfig.h"
#include "services/ServerUrls.h"

#include <atomic>
#include <thread>

namespace services_test {
namespace {

using testing_support::FromUtf8;
using testing_support::ToUtf8;

class RemoteConfig : public ServiceTest {
protected:
    // The service values are process-wide, so SetUp saves them and sets known ones and TearDown
    // restores them, keeping one test's configuration from leaking into the next.
    void SetUp() override {
        ServiceTest::SetUp();
        saved_ = Values();
        SetValues({true, 50, kDefaultFileSizeLimit, SizeText(kDefaultFileSizeLimit), "http://matting.test/", 1, 7});
    }
    void TearDown() override {
        SetValues(saved_);
        ServiceTest::TearDown();
    }

    struct ServiceValues {
        bool open;
        int32_t batchCount;
        int64_t fileSize;
        std::wstring fileSizeText;
        std::string mattingUrl;
        int32_t activityBind;
        int32_t activityBindDay;
        // The defaulted comparison covers all seven fields, so one EXPECT_EQ on Values() checks
        // every service value at once.
        bool operator==(const ServiceValues&) const = default;
    };

    static ServiceValues Values() {
        return {AppConfig.open, AppConfig.batchCount, AppConfig.fileSize, AppConfig.FileSizeText(),
                AppConfig.MattingUrl(), ActivityBind, ActivityBindDay};
    }

    static void SetValues(const ServiceValues& values) {
        // Writes all seven values under serviceLock, the same lock the writer thread in
        // ReadersNeverSeeATornAddress takes.
        const std::lock_guard<std::mutex> lock(AppConfig.serviceLock);
        AppConfig.open = values.open;
        AppConfig.batchCount = values.batchCount;
        AppConfig.fileSize = values.fileSize;
        AppConfig.fileSizeText = values.fileSizeText;
        AppConfig.mattingUrl = values.mattingUrl;
        ActivityBind = values.activityBind;
        ActivityBindDay = values.activityBindDay;
    }

    // Answers the configuration request of this test with `body`.
    void Answer(const std::string& name, const std::string& body) {
        // Three copies so that up to three asks of the route are each answered.
        Script("account", "/" + name + "/api_ovx/", {BodyReply(body), BodyReply(body), BodyReply(body)});
        UseStandIns();
        const std::wstring segment = FromUtf8(TestSegment());
        ServerUrls.RemoteConfigUrl.replace(ServerUrls.RemoteConfigUrl.find(segment), segment.size(),
                                           segment + L"/" + FromUtf8(name));
    }

    ServiceValues saved_{};
};

TEST(RemoteConfigSign, DigestsOfTheWorkedExamples) {
    EXPECT_EQ(Md5HexOfText(L"1700000000"), L"24920decf83f6960b80f737a28eeafc1");
    // The signature is the MD5 hex of the key, '&' and the MD5 hex of the time text; the expected
    // strings are fixed for these inputs.
    EXPECT_EQ(Md5HexOfText(L"test-api-key&" + Md5HexOfText(L"1700000000")), L"11813dea910796dcc17e54dacbc8ab61");
    EXPECT_EQ(Md5HexOfText(L"snipvera-dev-api-ff685ef323a0bf9561db745a&" + Md5HexOfText(L"1700000000")),
              L"666b9870e42371227ef96cbc02ea088a");
}

TEST_F(RemoteConfig, ThreadWritesTheServiceValues) {
    SetValues({false, 3, 100, L"100", "", 0, 0});
    StartRemoteConfig(AppConfig);
    // Waits up to 90000 ms for the one-shot configuration thread to finish.
    ASSERT_TRUE(core::WaitOneShotThreads(90000));
    const std::string matting = ToUtf8(testing_support::FixtureUrl("matting"));
    // The reply's fileSize is in kilobytes: 20480 becomes 20480 * 1024 = 20971520 bytes; the
    // matting address is the matting fixture plus /snipvera/cutout.py, or empty when that fixture
    // has no URL.
    EXPECT_EQ(Values(), (ServiceValues{true, 50, 20480LL * 1024, SizeText(20480LL * 1024),
                                       matting.empty() ? "" : matting + "/snipvera/cutout.py", 1, 7}));
    {
        const std::lock_guard<std::mutex> lock(AppConfig.serviceLock);
        // After the wait the thread handle must be cleared.
        EXPECT_FALSE(AppConfig.remoteConfigThread);
    }
    const auto requests = Requests("account");
    // First the server time over plain HTTP, then the configuration request over TLS.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0]["secure"].asBool());
    EXPECT_TRUE(requests[1]["secure"].asBool());
    for (const Json::Value& request : requests) EXPECT_EQ(ErrorsOf(request), "") << request["target"].asString();
}

// The exit waits for the configuration thread instead of freeing the
// settings under it.
TEST_F(RemoteConfig, RunningThreadIsTracked) {
    Json::Value slow = BodyReply("{\"code\":1,\"data\":{\"open\":1,\"batchCount\":7,\"fileSize\":1}}");
    // A two-second stall keeps the first thread running while the second start is tried.
    slow["stall"] = 2;
    Script("account", "/api_ovx/", {slow});
    StartRemoteConfig(AppConfig);
    EXPECT_GE(core::CountOneShotThreads(), 1u);
    StartRemoteConfig(AppConfig);  // one thread at a time
    ASSERT_TRUE(core::WaitOneShotThreads(90000));
    EXPECT_EQ(AppConfig.batchCount, 7);
    // Still two requests, one server time and one configuration, so the second start ran no fetch
    // of its own.
    EXPECT_EQ(Requests("account").size(), 2u);
}

TEST_F(RemoteConfig, ReplyValuesAndTheirConversions) {
    // Absent members become zero or empty rather than keeping the old value: "four-gibibytes" has
    // no batchCount and gets 0, and its 4194304 kilobytes are 4194304 * 1024 = 4294967296 bytes,
    // past 32 bits; "wrong-types" turns every mistyped member into false, 0 or empty.
    const struct {
        const char* name;
        const char* data;
        ServiceValues expected;
    } cases[] = {
        {"kilobytes", "{\"open\":0,\"batchCount\":9,\"fileSize\":20,\"url\":\"http://m/\",\"activity_bind\":0,"
                      "\"activity_bind_day\":30}",
         {false, 9, 20480, SizeText(20480), "http://m/", 0, 30}},
        {"four-gibibytes", "{\"open\":1,\"fileSize\":4194304,\"url\":\"u\"}",
         {true, 0, 4294967296LL, SizeText(4294967296ULL), "u", 0, 0}},
        {"no-url", "{\"open\":1,\"batchCount\":50,\"fileSize\":20480}",
         {true, 50, 20480LL * 1024, SizeText(20480LL * 1024), "", 0, 0}},
        {"wrong-types", "{\"open\":\"1\",\"batchCount\":-1,\"fileSize\":{},\"url\":[],\"activity_bind\":\"1\"}",
         {false, 0, 0, SizeText(0), "", 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.name, std::string("{\"code\":1,\"data\":") + c.data + "}");
        FetchRemoteConfig(AppConfig);
        EXPECT_EQ(Values(), c.expected);
    }
}

TEST_F(RemoteConfig, FailuresKeepEveryValue) {
    const char* bodies[] = {"",
                            " {\"code\":1,\"data\":{\"open\":0}}",
                            "[{\"code\":1}]",
                            "{\"code\":1,\"data\":",
                            "{\"code\":2,\"msg\":\"x\",\"data\":{\"open\":0}}",
                            "{\"code\":\"1\",\"data\":{\"open\":0}}",
                            "{\"code\":-1,\"data\":{\"open\":0}}",
                            "{\"code\":{},\"data\":{\"open\":0}}"};
    const ServiceValues before = Values();
    int n = 0;
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // Each body gets its own route name, case0 to case7.
        Answer("case" + std::to_string(n++), body);
        EXPECT_NO_THROW(FetchRemoteConfig(AppConfig));
        EXPECT_EQ(Values(), before);
    }
    // A reset in the middle of the body, then two closed connections; Answer with the same name
    // points the configuration URL at this /reset/ route.
    Script("account", "/reset/api_ovx/", {ResetReply("{\"code\":1,\"data\":{\"open\":0"), CloseReply(), CloseReply()});
    Answer("reset", "");
    FetchRemoteConfig(AppConfig);
    EXPECT_EQ(Values(), before);

    // No server time: no configuration request at all.
    ServerUrls.ClientApiBase = L"http://" + RefusedHost() + L"/api";
    FetchRemoteConfig(AppConfig);
    EXPECT_EQ(Values(), before);
}

// The cut-out worker reads the matting address while the configuration
// thread replaces it: each read is one whole address.
TEST_F(RemoteConfig, ReadersNeverSeeATornAddress) {
    const std::string shortUrl = "http://a/";
    // A 300-character host makes any mix of the two addresses differ from both.
    const std::string longUrl = "http://" + std::string(300, 'b') + "/snipvera/cutout.py";
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            const std::lock_guard<std::mutex> lock(AppConfig.serviceLock);
            AppConfig.mattingUrl = (i % 2) ? shortUrl : longUrl;
        }
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string url = AppConfig.MattingUrl();
        // The address set in SetUp counts as whole too, since reads can run before the writer's
        // first assignment.
        if (url != shortUrl && url != longUrl && url != "http://matting.test/") ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace services_test
