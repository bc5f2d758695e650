// The statistics reporter against the statistics stand-in: the report
// bodies, what counts as an answer, the worker, the fall-back POST and the
// crash-dump upload.
#include "StandIns.h"

#include "core/base/Base64.h"
#include "core/base/OneShotThreads.h"
#include "core/base/Utilities.h"
#include "core/config/AppContext.h"
#include "services/ServerUrls.h"
#include "services/StatReporter.h"

#include <regex>

namespace services_test {
namespace {

using testing_support::ToUtf8;

Json::Value StalledReply(double seconds, const std::string& body) {
    Json::Value reply = BodyReply(body);
    reply["stall"] = seconds;
    return reply;
}

// Gives reporter_ fixed field values so report bodies and query strings are predictable. Its host
// is the StatHost set by ServiceTest::SetUp, which must therefore run first.
class Stat : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        reporter_.host = ServerUrls.StatHost;
        reporter_.appId = 54;
        reporter_.osBit = 32;
        reporter_.channelCode = "p1";
        reporter_.version = "1.2.3.4";
        reporter_.machineCode = "0123456789ABCDEF";
        reporter_.os = "Windows7";
        reporter_.adId = "ad9";
    }
    void TearDown() override {
        // Any worker thread is waited for before the base TearDown resets the session and folder
        // it may still use.
        reporter_.WaitAndClose();
        ServiceTest::TearDown();
    }

    std::vector<Json::Value> RequestsTo(const std::string& endpoint) {
        std::vector<Json::Value> kept;
        for (const Json::Value& request : Requests("stat"))
            if (request["target"].asString().find("/" + endpoint) != std::string::npos) kept.push_back(request);
        return kept;
    }

    StatReporter reporter_;
};

TEST(StatReportBody, EncryptsWithTheKeyAndEncodesInOneLine) {
    EXPECT_EQ(StatReporter::EncryptReportBody("{\n   \"AppId\" : 54\n}\n", "test-stat-key-16"),
              "awfDqDe1utIFEUIvkKVPuNdnG/43nCT/aAXZh8C84VM=");
    // A block's worth of text still gains a whole block of padding.
    EXPECT_EQ(Base64Decode(StatReporter::EncryptReportBody(std::string(16, 'x'), "test-stat-key-16")).size(), 32u);
    // A key shorter than the 16 bytes used above yields an empty result instead of ciphertext.
    EXPECT_EQ(StatReporter::EncryptReportBody("x", "short"), "");
}

TEST_F(Stat, ActionReportTextHasItsKeysInByteOrder) {
    // AppApiId appears as 1 although SetUp never sets it. The expected text pins the key order,
    // indentation and trailing newline.
    EXPECT_EQ(reporter_.ActionReportText(3),
              "{\n"
              "   \"AdId\" : \"ad9\",\n"
              "   \"AppApiId\" : 1,\n"
              "   \"AppId\" : 54,\n"
              "   \"ChannelCode\" : \"p1\",\n"
              "   \"MachineCode\" : \"0123456789ABCDEF\",\n"
              "   \"Os\" : \"Windows7\",\n"
              "   \"OsBit\" : 32,\n"
              "   \"TypeId\" : 3,\n"
              "   \"Version\" : \"1.2.3.4\"\n"
              "}\n");
}

TEST_F(Stat, EveryReportPassesTheServiceChecks) {
    EXPECT_TRUE(reporter_.SendActionReport(2, false));
    EXPECT_TRUE(reporter_.SendErrorReport(L"disk full", false));
    EXPECT_TRUE(reporter_.SendSuggestion(L"more colours", L"ann@example.com"));
    EXPECT_FALSE(reporter_.SendEventLog(false));  // nothing recorded
    reporter_.AddEvent(L"open", 2, true, L"png");
    reporter_.AddEvent(nullptr, 1, false, nullptr);
    EXPECT_TRUE(reporter_.SendEventLog(false));
    EXPECT_FALSE(reporter_.SendEventLog(false));  // the events went with the report

    // Wait(true) must follow, so that the asynchronous report has arrived before the requests are
    // counted.
    ASSERT_TRUE(reporter_.SendActionReport(3, true));
    EXPECT_FALSE(reporter_.Wait(true));
    const auto requests = Requests("stat");
    ASSERT_EQ(requests.size(), 5u);
    for (const Json::Value& request : requests) {
        EXPECT_EQ(ErrorsOf(request), "") << request["target"].asString();
        EXPECT_NE(RawOf(request).find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    }
}

TEST_F(Stat, StartUpFillsTheCommonFields) {
    // InitServerUrls resets the addresses, so UseStandIns runs again before InitStatReporterFields
    // copies StatHost into the global reporter.
    InitServerUrls();
    UseStandIns();
    InitStatReporterFields();
    StatReporter& reporter = g_StatReporter;
    EXPECT_EQ(reporter.host, ServerUrls.StatHost);
    EXPECT_EQ(reporter.appId, 54u);
    EXPECT_EQ(reporter.appApiId, 1u);
    EXPECT_EQ(reporter.osBit, IsWow64() ? 64u : 32u);
    EXPECT_TRUE(std::regex_match(reporter.machineCode, std::regex("[0-9A-F]{16}"))) << reporter.machineCode;
    EXPECT_EQ(reporter.os, ToUtf8(OsName));
    EXPECT_EQ(reporter.adId, ToUtf8(InstallAdId));
    EXPECT_EQ(reporter.userName, "");
    EXPECT_TRUE(reporter.SendActionReport(3, false));
    EXPECT_EQ(ErrorsOf(RequestsTo("action.ashx").at(0)), "");
}

TEST_F(Stat, ReplyCountsWhenItReadsAsAPositiveNumber) {
    const struct {
        const char* reply;
        bool succeeds;
    } cases[] = {{"1", true}, {"2", true}, {"1\r\n", true}, {" 7 apples", true},
                 {"0", false}, {"abc", false}, {"-1", false}, {"", false}};
    // Each pass queues exactly one reply for the next action request. A reply succeeds only when
    // it reads as a number above zero after optional leading blanks: " 7 apples" counts, while
    // "0", "-1", "abc" and "" do not.
    for (const auto& c : cases) {
        Script("stat", "/action.ashx", {BodyReply(c.reply)});
        EXPECT_EQ(reporter_.SendActionReport(4, false), c.succeeds) << '"' << c.reply << '"';
    }
}

TEST_F(Stat, AsyncReportDuringAnUploadSendsNothing) {
    const std::wstring dump = folder_.file(L"Error.tmp");
    ASSERT_TRUE(testing_support::WriteFileBytes(dump, "MDMP dump bytes"));
    // The 3 s stall keeps the upload running while the asynchronous report and a second upload are
    // tried, and both are refused.
    Script("stat", "/errorfile.ashx", {StalledReply(3, "1")});
    ASSERT_TRUE(reporter_.StartErrorFileUpload(dump, true));
    EXPECT_TRUE(reporter_.IsUploading());
    EXPECT_GE(core::CountOneShotThreads(), 1u);  // the exit waits for it
    EXPECT_FALSE(reporter_.SendActionReport(3, true));
    EXPECT_FALSE(reporter_.StartErrorFileUpload(dump, true));
    reporter_.WaitAndClose();
    EXPECT_FALSE(reporter_.IsUploading());
    EXPECT_TRUE(RequestsTo("action.ashx").empty());
    EXPECT_EQ(RequestsTo("errorfile.ashx").size(), 1u);
}

// libcurl gives up after 10 s; WinInet sends the report again.
TEST_F(Stat, SlowHostReceivesTheReportTwiceAndTheCallSucceeds) {
    Script("stat", "/action.ashx", {StalledReply(12, "1")});
    EXPECT_TRUE(reporter_.SendActionReport(3, false));
    EXPECT_EQ(RequestsTo("action.ashx").size(), 2u);
}

// libcurl's 10 s and WinInet's 20 s end a host that never answers.
TEST_F(Stat, StalledHostFails) {
    // There is one 60 s stall for each of the two attempts, longer than both limits.
    Script("stat", "/action.ashx", {StalledReply(60, "1"), StalledReply(60, "1")});
    EXPECT_FALSE(reporter_.SendActionReport(3, false));
}

TEST_F(Stat, UploadBodyIsOneFilePart) {
    std::string dump = "MDMP";
    // Multiplying by 7, which shares no factor with 256, cycles through every byte value, zero, CR
    // and LF included. The body comparison below therefore checks binary content byte for byte.
    for (int i = 0; i < 3000; ++i) dump += static_cast<char>(i * 7);
    const std::wstring path = folder_.file(L"Error.tmp");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, dump));
    EXPECT_TRUE(reporter_.UploadErrorFile(path));

    const auto requests = RequestsTo("errorfile.ashx");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(ErrorsOf(requests[0]), "");
    EXPECT_NE(requests[0]["target"].asString().find("/errorfile.ashx?aid=54&v=1.2.3.4&os=Windows7"),
              std::string::npos);
    const std::string raw = RawOf(requests[0]);
    std::smatch match;
    // The boundary is taken from the request header and must end in 32 lowercase hex digits and a
    // '-'. The body must then hold exactly one part carrying the file path as its filename.
    ASSERT_TRUE(std::regex_search(raw, match, std::regex("boundary=(----TARKU-[0-9a-f]{32}-)\r\n")));
    const std::string boundary = match[1];
    EXPECT_NE(raw.find("User-Agent: Pelno HTTP Client Class\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(requests[0]), "--" + boundary + "\r\n" +
                                       "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                                       ToUtf8(path) + "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n" +
                                       dump + "\r\n--" + boundary + "--\r\n");
}

TEST_F(Stat, UploadSucceedsOnlyOnStatus200TextAndOne) {
    const std::wstring path = folder_.file(L"Error.tmp");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, "MDMP dump"));
    auto reply = [](int status, const char* type, const std::string& body) {
        Json::Value r = BodyReply(body, status);
        r["content_type"] = type;
        return r;
    };
    const struct {
        const char* name;
        Json::Value reply;
        bool succeeds;
    } cases[] = {
        {"text-plain-capitals", reply(200, "TEXT/plain", "1"), true},
        {"line-break", reply(200, "text/plain", "1\r\n"), false},
        {"status-500", reply(500, "text/plain", "1"), false},
        {"json", reply(200, "application/json", "1"), false},
        {"two", reply(200, "text/plain", "2"), false},
        {"closed", CloseReply(), false},
    };
    for (const auto& c : cases) {
        Script("stat", "/errorfile.ashx", {c.reply});
        // The result starts as the opposite of the expected one, so a call that throws also fails
        // the EXPECT_EQ.
        bool result = !c.succeeds;
        EXPECT_NO_THROW(result = reporter_.UploadErrorFile(path)) << c.name;
        EXPECT_EQ(result, c.succeeds) << c.name;
    }
    // A dump of 1.5 MB is still going out when the service resets.
    const std::wstring large = folder_.file(L"Large.tmp");
    ASSERT_TRUE(testing_support::WriteFileBytes(large, std::string(1536 * 1024, 'd')));
    Json::Value reset;
    reset["reset_after_head"] = true;
    Script("stat", "/errorfile.ashx", {reset});
    bool result = true;
    EXPECT_NO_THROW(result = reporter_.UploadErrorFile(large));
    EXPECT_FALSE(result);

    // A refused host and a missing file must both return false without throwing.
    reporter_.host = RefusedHost();
    EXPECT_FALSE(reporter_.UploadErrorFile(path));
    EXPECT_FALSE(reporter_.UploadErrorFile(folder_.file(L"missing.tmp")));
}

// The library's exceptions end the worker's upload, not the process.
TEST_F(Stat, WorkerUploadToARefusedHostEndsQuietly) {
    // A missing file sent to a refused host, then a real one, must each end the worker. Afterwards
    // Wait(false) reports false.
    reporter_.host = RefusedHost();
    ASSERT_TRUE(reporter_.StartErrorFileUpload(folder_.file(L"missing.tmp"), true));
    reporter_.WaitAndClose();
    const std::wstring path = folder_.file(L"Error.tmp");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, "MDMP dump"));
    ASSERT_TRUE(reporter_.StartErrorFileUpload(path, true));
    reporter_.WaitAndClose();
    EXPECT_FALSE(reporter_.Wait(false));
}

}  // namespace
}  // namespace services_test
