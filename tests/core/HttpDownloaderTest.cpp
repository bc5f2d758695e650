// The file downloader: what the observer hears, and that only a whole body
// ever replaces the target file.
#include "TestSupport.h"
#include "TransportFixture.h"

#include "core/Handles.h"
#include "core/HttpDownloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

using namespace transport_test;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// Note compares every owner value a callback receives with this one, and any other value adds to
// wrongOwners.
constexpr INT_PTR kOwner = 0x5A5A;

// A path exists when its attributes can be read. This is used for the target and for the .upd file
// beside it.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Writes down every call as text; can stop or cancel the transfer.
class Recorder : public IDownLoadCallBack {
public:
    std::vector<std::string> events;
    std::vector<std::pair<DWORD, DWORD>> progress;  // received, total
    // This is compared with the number of progress calls so far, counting the current one, so 1
    // stops on the first block and 0 never matches.
    int stopAfterBlocks = 0;                         // OnProgress answers 1 at this block
    HttpDownloader* cancelOnLength = nullptr;
    int wrongOwners = 0;

    int OnStatus(int status, INT_PTR owner) override {
        Note(owner, "status " + std::to_string(status));
        return 0;
    }
    int OnLength(const wchar_t* urlPath, DWORD length, INT_PTR owner) override {
        Note(owner, "length " + testing_support::ToUtf8(urlPath) + " " + std::to_string(length));
        if (cancelOnLength) cancelOnLength->cancel = 1;
        return 0;
    }
    int OnProgress(int failed, int reserved, DWORD received, DWORD total, INT_PTR owner) override {
        Note(owner, failed || reserved ? "progress failed" : "progress");
        progress.emplace_back(received, total);
        // A nonzero answer asks the downloader to stop. The Progress case below shows that such a
        // stop fails the download.
        return static_cast<int>(progress.size()) == stopAfterBlocks ? 1 : 0;
    }
    int OnDone(INT_PTR owner) override {
        Note(owner, "done");
        return 0;
    }

    // The events without the progress ones.
    std::vector<std::string> Milestones() const {
        std::vector<std::string> kept;
        for (const std::string& event : events) {
            // rfind at position 0 tests only for the prefix, so both "progress" and "progress
            // failed" are dropped.
            if (event.rfind("progress", 0) != 0) kept.push_back(event);
        }
        return kept;
    }

private:
    void Note(INT_PTR owner, std::string event) {
        if (owner != kOwner) ++wrongOwners;
        events.push_back(std::move(event));
    }
};

// Pairs a downloader with its recorder and sets the owner value that every callback must pass
// back. Run always asks for CREATE_ALWAYS.
struct Download {
    Recorder recorder;
    HttpDownloader downloader;
    Download() {
        downloader.owner = kOwner;
        downloader.callback = &recorder;
    }
    HRESULT Run(const std::string& path, const std::wstring& target) {
        return downloader.DownloadFile(Url(path).c_str(), target.c_str(), CREATE_ALWAYS);
    }
};

using Events = std::vector<std::string>;

// The 404 is reported as a status and then a final status 500 marks the failure. Neither the
// target nor the .upd file is created.
TEST(HttpDownloader, AStatusOtherThan200FailsWithoutAFile) {
    TempFolder folder;
    const std::wstring target = folder.file(L"setup.exe");
    const std::string path = TestPath("missing");
    Script(path, {BodyReply("no such file", 404)});
    Download download;
    EXPECT_EQ(download.Run(path, target), E_FAIL);
    EXPECT_EQ(download.recorder.events, (Events{"status 404", "status 500"}));
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(Exists(target + L".upd"));
}

// The plain fixture port closes on a TLS hello: the https download fails
// rather than travelling in clear text.
TEST(HttpDownloader, AnHttpsUrlNeverTravelsInClearText) {
    TempFolder folder;
    const std::wstring target = folder.file(L"setup.exe");
    const std::string path = TestPath("secure");
    Script(path, {BodyReply("plain")});
    std::wstring url = Url(path);
    // Replacing the first four characters, http, with https keeps the host, the port and the path.
    url.replace(0, 4, L"https");
    Download download;
    EXPECT_EQ(download.downloader.DownloadFile(url.c_str(), target.c_str(), CREATE_ALWAYS), E_FAIL);
    EXPECT_EQ(download.recorder.events, (Events{"status 500"}));
    // An empty log shows that no plain request reached the server.
    EXPECT_TRUE(Requests(path).empty());
    EXPECT_FALSE(Exists(target));
}

TEST(HttpDownloader, AnEmptyBodyMakesAnEmptyFile) {
    TempFolder folder;
    const std::wstring target = folder.file(L"empty.dat");
    const std::string path = TestPath("empty");
    Script(path, {BodyReply("")});
    Download download;
    EXPECT_EQ(download.Run(path, target), S_OK);
    // An empty body still produces a length event of 0 and a done event, and it creates a
    // zero-byte file.
    EXPECT_EQ(download.recorder.events, (Events{"status 200", "length " + path + " 0", "done"}));
    EXPECT_TRUE(Exists(target));
    EXPECT_EQ(ReadFileBytes(target), "");
    EXPECT_FALSE(Exists(target + L".upd"));
}

TEST(HttpDownloader, ReportsEachBlockOfAtMost8192Bytes) {
    TempFolder folder;
    const std::wstring target = folder.file(L"package.zip");
    // The earlier content must be replaced, not appended to.
    ASSERT_TRUE(WriteFileBytes(target, "previous"));
    // The /bytes route answers with n bytes of Pattern without any script. With 20000 bytes and
    // blocks of at most 8192, the transfer needs at least three blocks.
    const std::string path = "/bytes" + TestPath("body") + "?n=20000";
    Download download;
    EXPECT_EQ(download.Run(path, target), S_OK);
    EXPECT_EQ(ReadFileBytes(target), Pattern(20000));
    EXPECT_FALSE(Exists(target + L".upd"));
    EXPECT_EQ(download.recorder.Milestones(), (Events{"status 200", "length " + path + " 20000", "done"}));
    EXPECT_EQ(download.recorder.events.back(), "done");
    EXPECT_EQ(download.recorder.wrongOwners, 0);

    const auto& progress = download.recorder.progress;
    ASSERT_GE(progress.size(), 3u);
    DWORD before = 0;
    // Every report must advance by 1 to 8192 bytes against a fixed total. For 20000 bytes that
    // could be 8192, 16384, 20000, which ends at the total.
    for (const auto& [received, total] : progress) {
        EXPECT_GT(received, before);
        EXPECT_LE(received - before, 8192u);
        EXPECT_EQ(total, 20000u);
        before = received;
    }
    EXPECT_EQ(before, 20000u);
}

// A reply that announces more than the downloader's cap fails before its
// body is read (no length or progress is reported, no file is made); one of
// exactly the cap goes through.
TEST(HttpDownloader, AReplyOverTheCapFailsBeforeItsBody) {
    // maxBytes is set to 10000 below. The first case sits exactly at the cap. The others exceed it
    // by one byte, by announcing 0xFFFFFFFF with a one-byte body, or by a Content-Length too large
    // for 32 bits.
    const struct {
        const char* name;
        Json::Value reply;
        bool ok;
    } cases[] = {
        {"at-the-cap", BodyReply(Pattern(10000)), true},
        {"one-byte-over", BodyReply(Pattern(10001)), false},
        {"announced-4-GB", ShortReply("x", 0xFFFFFFFFu), false},
        {"announced-past-32-bits", RawReply("HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\nx"), false},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::wstring target = folder.file(L"cd.dat");
        ASSERT_TRUE(WriteFileBytes(target, "previous"));
        const std::string path = TestPath(c.name);
        Script(path, {c.reply});
        Download download;
        download.downloader.maxBytes = 10000;
        EXPECT_EQ(download.Run(path, target), c.ok ? S_OK : E_FAIL) << c.name;
        // A rejected reply leaves the earlier content in place, so the cap is checked before the
        // target is touched.
        EXPECT_EQ(ReadFileBytes(target), c.ok ? Pattern(10000) : "previous") << c.name;
        EXPECT_FALSE(Exists(target + L".upd")) << c.name;
        if (!c.ok) {
            // There is no length or progress event, only the status and the failure, so the cap is
            // checked from the headers.
            EXPECT_EQ(download.recorder.events, (Events{"status 200", "status 500"})) << c.name;
        }
    }
}

TEST(HttpDownloader, AnUnfinishedTransferLeavesThePreviousFile) {
    // The cases are three ways a transfer stops short: the observer stops on the first block,
    // cancel is set on the length event, or the server closes after 5000 of the 20000 announced
    // bytes.
    enum class Stop { Progress, Cancel, ServerCloses };
    struct Case {
        const char* name;
        Stop stop;
    };
    const Case cases[] = {
        {"progress", Stop::Progress},
        {"cancel", Stop::Cancel},
        {"closes", Stop::ServerCloses},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::wstring target = folder.file(L"tool.exe");
        ASSERT_TRUE(WriteFileBytes(target, "previous"));
        std::string path = "/bytes" + TestPath(c.name) + "?n=20000";
        Download download;
        if (c.stop == Stop::Progress) download.recorder.stopAfterBlocks = 1;
        if (c.stop == Stop::Cancel) download.recorder.cancelOnLength = &download.downloader;
        if (c.stop == Stop::ServerCloses) {
            path = TestPath(c.name);
            Script(path, {ShortReply(Pattern(5000), 20000)});
        }
        EXPECT_EQ(download.Run(path, target), E_FAIL) << c.name;
        EXPECT_EQ(ReadFileBytes(target), "previous") << c.name;
        EXPECT_FALSE(Exists(target + L".upd")) << c.name;
        const Events milestones = download.recorder.Milestones();
        ASSERT_FALSE(milestones.empty()) << c.name;
        EXPECT_EQ(milestones.back(), "status 500") << c.name;
        EXPECT_EQ(std::count(milestones.begin(), milestones.end(), "done"), 0) << c.name;
        // cancel is back at 0 after the call, even in the case that set it, so the same object can
        // run again.
        EXPECT_EQ(download.downloader.cancel, 0) << c.name;
        if (c.stop == Stop::Progress) {
            EXPECT_EQ(download.recorder.progress.size(), 1u);
        }
        if (c.stop == Stop::Cancel) {
            // Cancel set during OnLength stops the transfer before any block is reported.
            EXPECT_TRUE(download.recorder.progress.empty());
        }
    }
}

// No callback is set here, so the download runs with no observer and still writes the whole body.
TEST(HttpDownloader, DownloadsSilentlyWithoutAnObserver) {
    TempFolder folder;
    const std::wstring target = folder.file(L"head.png");
    HttpDownloader downloader;
    EXPECT_EQ(downloader.DownloadFile(Url("/bytes" + TestPath("quiet") + "?n=9000").c_str(), target.c_str(),
                                      CREATE_ALWAYS),
              S_OK);
    EXPECT_EQ(ReadFileBytes(target), Pattern(9000));
}

// The ".upd" path is longer than MAX_PATH. Where the platform's file
// functions take such paths (Wine does), the body lands at exactly the target;
// where they do not, the download fails cleanly.
TEST(HttpDownloader, ALongTargetPathIsNeverCut) {
    TempFolder folder;
    std::wstring deep = folder.path();
    for (const wchar_t letter : {L'a', L'b'}) {
        deep += L"\\" + std::wstring(120, letter);
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    }
    const std::wstring target = deep + L"\\setup.exe";
    // Adding the four characters of .upd must take the path past MAX_PATH.
    ASSERT_GT(target.size() + 4, static_cast<size_t>(MAX_PATH));
    // A plain write into the deep folder shows whether this platform accepts long paths without
    // the prefix, and that decides which outcome is expected.
    const bool platformTakesLongPaths = WriteFileBytes(deep + L"\\probe", "x");

    Download download;
    const HRESULT result = download.Run("/bytes" + TestPath("long") + "?n=3000", target);
    if (platformTakesLongPaths) {
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(ReadFileBytes(target), Pattern(3000));
        EXPECT_FALSE(Exists(target + L".upd"));
    } else {
        EXPECT_EQ(result, E_FAIL);
        EXPECT_EQ(download.recorder.events.back(), "status 500");
    }
}

}  // namespace

namespace {

// A stall: the server waits `seconds` before it sends anything.
Json::Value StallReply(double seconds, const std::string& body) {
    // The stall field tells the server how many seconds to wait before it sends anything.
    Json::Value reply = BodyReply(body);
    reply["stall"] = seconds;
    return reply;
}

// Runs the download on a thread of its own; the test aborts it from here.
class Background {
public:
    // result is declared before thread_, so it is initialized before the thread can write it.
    // download is captured by reference and must outlive the thread.
    Background(Download& download, std::string path, std::wstring target)
        : thread_([&download, this, path = std::move(path), target = std::move(target)] {
              result = download.Run(path, target);
          }) {}
    // Joins when Join was not called, for example after a failed assertion, because destroying a
    // joinable std::thread calls std::terminate.
    ~Background() {
        if (thread_.joinable()) thread_.join();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    void Join() { thread_.join(); }

    HRESULT result = S_OK;

private:
    std::thread thread_;
};

// Waits until the server has the request under `path`: the transfer is
// then under way.
void AwaitRequest(const std::string& path) {
    while (Requests(path).empty()) Sleep(10);
}

}  // namespace

// A host that never answers, or stops sending, fails the download once the
// time-out passes without progress, like any other failure.
TEST(HttpDownloader, StallsFailAfterTheTimeOut) {
    const struct {
        const char* name;
        Json::Value reply;
    } cases[] = {
        {"before headers", StallReply(30, "late")},
        {"mid-body", PiecesReply({std::string(9000, 'a'), std::string(9000, 'b')}, 30)},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::wstring target = folder.file(L"setup.exe");
        ASSERT_TRUE(WriteFileBytes(target, "previous"));
        const std::string path = TestPath(c.name[0] == 'b' ? "before" : "mid");
        Script(path, {c.reply});
        Download download;
        // A 1 s time-out against a 30 s stall means only the time-out can end the call quickly.
        download.downloader.timeoutMs = 1000;
        EXPECT_EQ(download.Run(path, target), E_FAIL) << c.name;
        EXPECT_EQ(download.recorder.Milestones().back(), "status 500") << c.name;
        EXPECT_EQ(ReadFileBytes(target), "previous") << c.name;
        EXPECT_FALSE(Exists(target + L".upd")) << c.name;
    }
}

// Abort ends a transfer wherever it waits: the time-out is long and the
// stand-in stalls for a minute, so only the abort can end these downloads
// within the test's limit.
TEST(HttpDownloader, AbortEndsAWaitingTransfer) {
    const struct {
        const char* name;
        Json::Value reply;
    } cases[] = {
        {"headers", StallReply(60, "late")},
        {"body", PiecesReply({std::string(9000, 'a'), std::string(9000, 'b')}, 60)},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::wstring target = folder.file(L"setup.exe");
        ASSERT_TRUE(WriteFileBytes(target, "previous"));
        const std::string path = TestPath(c.name);
        Script(path, {c.reply});
        Download download;
        // A 120 s time-out against a 60 s stall means neither the time-out nor the server ends the
        // transfer before the abort does.
        download.downloader.timeoutMs = 120000;
        {
            Background running(download, path, target);
            // Aborting after the server has logged the request makes the abort hit a waiting
            // transfer rather than the start.
            AwaitRequest(path);
            download.downloader.Abort();
            running.Join();
            EXPECT_EQ(running.result, E_FAIL) << c.name;
        }
        EXPECT_EQ(ReadFileBytes(target), "previous") << c.name;
        EXPECT_FALSE(Exists(target + L".upd")) << c.name;
        EXPECT_EQ(download.recorder.Milestones().back(), "status 500") << c.name;
        // A later download on the same object is not affected.
        EXPECT_EQ(download.Run("/bytes" + TestPath(std::string(c.name) + "-again") + "?n=100", target), S_OK);
    }
}

TEST(HttpDownloader, AbortBeforeTheStartIsNotLost) {
    TempFolder folder;
    const std::wstring target = folder.file(L"setup.exe");
    const std::string path = "/bytes" + TestPath("early") + "?n=100";
    Download download;
    download.downloader.Abort();
    // The earlier Abort is kept until Run, which fails without sending any request.
    EXPECT_EQ(download.Run(path, target), E_FAIL);
    EXPECT_TRUE(Requests(path).empty());
    EXPECT_FALSE(Exists(target));
    download.downloader.Abort();  // after the end, and twice: harmless
    download.downloader.Abort();
}

// Aborts at random moments of many transfers (before the start, at a random
// block, after the end): every call ends, no crash, and the process keeps
// no handle of them.
TEST(HttpDownloader, RandomAbortsLeakNothing) {
    TempFolder folder;
    const std::wstring target = folder.file(L"tool.exe");
    DWORD handlesBefore = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    srand(12345);
    for (int i = 0; i < 50; ++i) {
        // Moment 0 aborts before Run, moments 1 to 4 abort once that many blocks have been
        // reported, and moment 5 aborts after Run returns. A whole body of 40000 bytes needs at
        // least five blocks of 8192.
        const int moment = rand() % 6;  // 0 before, 1..4 at that block, 5 after
        Download download;
        core::UniqueHandle reached(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        struct AtBlock : Recorder {
            int block = 0;
            HANDLE reached = nullptr;
            int OnProgress(int failed, int reserved, DWORD received, DWORD total, INT_PTR owner) override {
                const int answer = Recorder::OnProgress(failed, reserved, received, total, owner);
                // The aborter thread waits on this event, so its abort races with whatever step
                // the download takes next.
                if (static_cast<int>(progress.size()) == block) SetEvent(reached);
                return answer;
            }
        } recorder;
        recorder.block = moment;
        recorder.reached = reached.get();
        download.downloader.callback = &recorder;
        if (moment == 0) download.downloader.Abort();
        std::thread aborter([&] {
            if (moment >= 1) WaitForSingleObject(reached.get(), INFINITE);
            if (moment != 0) download.downloader.Abort();
        });
        const std::string path = "/bytes" + TestPath("random" + std::to_string(i)) + "?n=40000";
        const HRESULT result = download.Run(path, target);
        // For moment 5 the event is set only after Run returns, so the abort lands after the end.
        if (moment == 5) SetEvent(reached.get());
        aborter.join();
        if (moment == 0) {
            EXPECT_EQ(result, E_FAIL) << i;
        }
    }
    DWORD handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    // The margin of 5 is far below the 50 transfers, so a handle kept by each transfer would
    // exceed it.
    EXPECT_LE(handlesAfter, handlesBefore + 5);
}
