// When views go away: mid-load, inside their own callbacks, with their parent;
// and what a message box inside a callback lets through.
#include "EngineTestSupport.h"
#include "TestSupport.h"
#include "TransportFixture.h"

#include "core/WinSock.h"

#include <gtest/gtest.h>

using namespace engine_test;
using transport_test::Script;
using transport_test::TestPath;
using transport_test::Url;

namespace {

class EngineLifetime : public EngineTest {
protected:
    // Pumps until another view has loaded a page: whatever a view freed
    // before would still have reported has arrived by then.
    void Settle() {
        RecordedView other(host);
        ASSERT_TRUE(other.LoadAndWait(L"about:blank"));
    }
};

// A listening socket standing for a server that never answers, so the test
// sees the connection of the engine itself close.
class SilentServer {
public:
    SilentServer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_.get(), 1) != 0 ||
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    std::wstring Url() const { return L"http://127.0.0.1:" + std::to_wstring(port_) + L"/silent"; }
    // True once a client connected (without waiting).
    bool Accept() {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_.get(), &readable);
        timeval now{0, 0};
        if (select(0, &readable, nullptr, nullptr, &now) != 1) return false;
        client_.reset(accept(listener_.get(), nullptr, nullptr));
        const DWORD timeout = 10000;
        setsockopt(client_.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        return static_cast<bool>(client_);
    }
    // Reads the request head.
    bool ReadRequest() {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const int got = recv(client_.get(), buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            head.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }
    // True when the client closed its end (orderly or by reset) before the
    // receive time-out.
    bool ClientClosed() {
        char byte = 0;
        const int got = recv(client_.get(), &byte, 1, 0);
        return got == 0 || (got < 0 && WSAGetLastError() == WSAECONNRESET);
    }

private:
    core::WinsockSession winsock_;
    core::UniqueSocket listener_{socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
    core::UniqueSocket client_;
    int port_ = 0;
};

TEST_F(EngineLifetime, AViewDestroyedMidLoadReportsNothingMoreAndItsConnectionCloses) {
    SilentServer server;
    RecordedView view(host);
    view.Load(server.Url());
    ASSERT_TRUE(PumpUntil([&] { return server.Accept(); }));
    ASSERT_TRUE(server.ReadRequest());
    HWND wnd = view.Window();
    const std::vector<std::wstring> before = view.events;
    view.Destroy();
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_TRUE(server.ClientClosed());
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(view.events, before);
    EXPECT_EQ(before, std::vector<std::wstring>{L"navigation:5," + server.Url()});
}

// A load that never ends, replaced by another: once the view is gone no
// worker of either is left running. A stopped worker that was let go is
// often gone by itself a moment later, so the test takes ten views.
TEST_F(EngineLifetime, AViewTakesItsLoadWorkersWithIt) {
    for (int round = 0; round < 10; ++round) {
        SilentServer first;
        SilentServer second;
        const int threadsBefore = testing_support::ThreadCount();
        RecordedView view(host);
        view.Load(first.Url());
        ASSERT_TRUE(PumpUntil([&] { return first.Accept(); })) << round;
        view.Load(second.Url());
        ASSERT_TRUE(PumpUntil([&] { return second.Accept(); })) << round;
        EXPECT_GT(testing_support::ThreadCount(), threadsBefore) << round;
        view.Destroy();
        EXPECT_EQ(testing_support::ThreadCount(), threadsBefore) << round;
    }
}

TEST_F(EngineLifetime, AScriptCallThatDestroysItsViewStopsTheRest) {
    const std::string path = TestPath("calls");
    Json::Value reply = transport_test::BodyReply(
        "<title>Calls</title><meta name=native-call data-method=one><meta name=native-call data-method=two>"
        "<meta name=native-call data-method=three>");
    reply["content_type"] = "text/html";
    Script(path, {reply});
    RecordedView view(host);
    view.after = [&](const std::wstring& line) {
        if (line.rfind(L"js:", 0) == 0) view.Destroy();
    };
    HWND wnd = view.Window();
    view.Load(Url(path));
    ASSERT_TRUE(PumpUntil([&] { return view.Count(L"js:") > 0; }));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(view.events, (std::vector<std::wstring>{L"navigation:5," + Url(path), L"url:" + Url(path), L"title:Calls",
                                                      L"ready", L"js:one|"}));
    EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(EngineLifetime, AViewWhoseParentWentFirstIsStillReleased) {
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, host, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(parent, nullptr);
    RecordedView view(parent);
    ASSERT_NE(view.get(), nullptr);
    view.Load(L"about:blank");  // queued; the window goes before it comes up
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(view.Window()));
    view.Destroy();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(view.events.empty());
}

// Closes the message box of this thread from the box's own loop: a timer
// comes only when no posted message waits, so every event the engine posted
// before has been through the loop by then.
BOOL CALLBACK PressOk(HWND wnd, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(wnd, name, 16);
    if (std::wstring(name) == L"#32770") PostMessageW(wnd, WM_COMMAND, IDOK, 0);
    return TRUE;
}

VOID CALLBACK CloseBox(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), &PressOk, 0); }

TEST_F(EngineLifetime, AMessageBoxInACallbackLetsNoFurtherEventOfTheViewIn) {
    const std::string path = TestPath("box");
    Json::Value reply = transport_test::BodyReply("<title>Box</title><meta name=native-call data-method=after>");
    reply["content_type"] = "text/html";
    Script(path, {reply});
    RecordedView view(host);
    view.after = [&](const std::wstring& line) {
        if (line != L"title:Box") return;
        Entry<wkeTestRaiseAlertProc>("wkeTestRaiseAlert")(view.get(), L"raised inside");
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, &CloseBox);
        MessageBoxW(host, L"A callback's box", L"Box", MB_OK);
        KillTimer(nullptr, timer);
        view.events.push_back(L"box closed");
    };
    view.Load(Url(path));
    ASSERT_TRUE(PumpUntil([&] { return view.Count(L"alert:") == 1; }));
    EXPECT_EQ(view.events, (std::vector<std::wstring>{
                               L"navigation:5," + Url(path),
                               L"url:" + Url(path),
                               L"title:Box",
                               L"box closed",
                               L"ready",
                               L"js:after|",
                               L"finish:" + Url(path) + L",0,-",
                               L"alert:raised inside",
                           }));
}

}  // namespace
