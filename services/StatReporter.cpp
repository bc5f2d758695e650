/*
 * Each report is built as a jsoncpp object, written as styled text, encrypted with the 16-byte
 * key, base64-encoded and posted; a reply counts when it reads as an integer of at least 1. An
 * asynchronous request stores the encrypted body or the file path together with a request kind,
 * then starts one worker thread. Under workerLock, a new worker starts only once the previous one
 * has ended. RunRequest picks the endpoint from the stored kind. InitStatReporterFields fills the
 * common fields from the session, the server URL table, the OEM settings and the update version.
 */
#include "services/StatReporter.h"

#include "core/Aes.h"
#include "core/AppContext.h"
#include "core/Base64.h"
#include "core/HttpPostForm.h"
#include "core/Log.h"
#include "core/MachineCode.h"
#include "core/OemConfig.h"
#include "core/OneShotThreads.h"
#include "core/TextConvert.h"
#include "core/Utilities.h"
#include "httpclient/HttpClient.h"
#include "services/ServerUrls.h"
#include "services/Update.h"
#include "services/UserSession.h"

#include <json/writer.h>
#include <process.h>

#include <cstdlib>
#include <cwchar>
#include <memory>

StatReporter g_StatReporter;

namespace {

// The statistics service's key, from the key file named at configure time.
constexpr unsigned char kStatKey[] = {
#include "StatKey.inc"
};
// AES-128 needs exactly 16 key bytes; a key file of any other size fails the build.
static_assert(sizeof(kStatKey) == 16);

// requestKind holds either an action type id or one of these kinds, so they must stay distinct
// from the action ids 1 to 4 that RunRequest's default branch sends to action.ashx.
constexpr int kEventRequest = 5;
constexpr int kErrorRequest = 6;
constexpr int kUploadRequest = 7;

// A reply counts when it reads as a decimal integer of at least 1 (leading
// blanks skipped, the rest after the digits ignored).
bool IsCountReply(const std::wstring& reply) { return std::wcstol(reply.c_str(), nullptr, 10) >= 1; }

// The service reads jsoncpp's classic styled text: members one per line,
// three blanks of indentation, " : " after a name, a final line break.
std::string StyledText(const Json::Value& root) {
    Json::StreamWriterBuilder builder;
    // The builder's other settings stay at their defaults; the final line break is added by hand
    // below.
    builder["indentation"] = "   ";
    return Json::writeString(builder, root) + "\n";
}

// Four fields shared by the event, error and suggestion reports; each caller adds its own members.
Json::Value CommonFields(const StatReporter& reporter) {
    Json::Value root(Json::objectValue);
    root["AppId"] = Json::UInt(reporter.appId);
    root["OsBit"] = Json::UInt(reporter.osBit);
    root["Version"] = reporter.version;
    root["ChannelCode"] = reporter.channelCode;
    return root;
}

}  // namespace

// appApiId is taken from productId when the global reporter is constructed.
StatReporter::StatReporter() : appApiId(static_cast<uint32_t>(::productId)) {}

std::string StatReporter::EncryptReportBody(const std::string& text) {
    return EncryptReportBody(text, std::string(reinterpret_cast<const char*>(kStatKey), sizeof(kStatKey)));
}

std::string StatReporter::EncryptReportBody(const std::string& text, const std::string& key) {
    if (key.size() != 16) return {};
    uint8_t* cipher = nullptr;
    size_t length = 0;
    if (AesEncryptBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cipher, &length,
                         reinterpret_cast<const uint8_t*>(key.data())) != 0 ||
        !cipher)
        return {};
    // The cipher buffer is released with std::free once it is encoded, including when encoding
    // throws.
    const std::unique_ptr<uint8_t, decltype(&std::free)> owned(cipher, &std::free);
    return Base64EncodeBytes(cipher, static_cast<uint32_t>(length));
}

std::string StatReporter::ActionReportText(int typeId) const {
    // A jsoncpp object keeps its members sorted by name, so the order of these assignments does
    // not change the text.
    Json::Value root(Json::objectValue);
    root["AppId"] = Json::UInt(appId);
    root["TypeId"] = Json::Int(typeId);
    root["OsBit"] = Json::UInt(osBit);
    root["ChannelCode"] = channelCode;
    root["Version"] = version;
    root["MachineCode"] = machineCode;
    root["Os"] = os;
    root["AdId"] = adId;
    root["AppApiId"] = Json::UInt(appApiId);
    return StyledText(root);
}

bool StatReporter::Send(const char* endpoint, const std::string& body) const {
    // `host` may carry a path; the endpoint is appended after a "/".
    const std::wstring url = L"http://" + host + L"/" + StringToWide(endpoint, CP_ACP);
    std::wstring reply;
    if (!HttpPostForm(url.c_str(), body.data(), static_cast<int>(body.size()), &reply, true, true)) return false;
    // For example "1" or " 3abc" counts, while "0", "ok" or an empty reply does not.
    return IsCountReply(reply);
}

bool StatReporter::WorkerIdle() {
    if (!workerThread) return true;
    // A zero timeout only polls; a finished thread's handle is closed so that the next worker can
    // take its place.
    if (WaitForSingleObject(workerThread.get(), 0) == WAIT_TIMEOUT) return false;
    workerThread.reset();
    return true;
}

bool StatReporter::StartWorker(int kind) {
    // Set before the thread starts, so ThreadProc reads the kind of this request; if the thread
    // fails to start, the value remains.
    requestKind = kind;
    const uintptr_t thread = _beginthreadex(nullptr, 0, &StatReporter::ThreadProc, this, 0, nullptr);
    if (!thread) return false;
    workerThread.reset(reinterpret_cast<HANDLE>(thread));
    core::TrackOneShotThread(workerThread.get());
    return true;
}

bool StatReporter::SendOrQueue(const char* endpoint, int kind, const std::string& text, bool async) {
    // The synchronous path takes no lock and leaves the worker alone, so it can run beside a
    // worker.
    if (!async) return Send(endpoint, EncryptReportBody(text));
    const std::lock_guard<std::mutex> lock(workerLock);
    if (!WorkerIdle()) return false;
    // pendingBody is written only while no worker runs and the lock is held.
    pendingBody = EncryptReportBody(text);
    return StartWorker(kind);
}

bool StatReporter::SendActionReport(int typeId, bool async) {
    return SendOrQueue("action.ashx", typeId, ActionReportText(typeId), async);
}

bool StatReporter::SendEventLog(bool async) {
    // The events are cleared before the send, so they are gone even when the worker refuses the
    // request or the send fails.
    if (events.empty()) return false;
    Json::Value root = CommonFields(*this);
    root["MachineCode"] = machineCode;
    root["Username"] = userName;
    Json::Value logs(Json::arrayValue);
    for (const StatEvent& event : events) {
        Json::Value entry(Json::objectValue);
        entry["Code"] = event.code;
        entry["Value"] = event.value;
        entry["Times"] = Json::UInt(event.times);
        entry["Mode"] = Json::UInt(event.mode);
        logs.append(entry);
    }
    root["Logs"] = logs;
    const std::string text = StyledText(root);
    events.clear();
    return SendOrQueue("event.ashx", kEventRequest, text, async);
}

bool StatReporter::SendErrorReport(const std::wstring& text, bool async) {
    Json::Value root = CommonFields(*this);
    // Error text goes out in the ANSI code page, while a suggestion is sent in UTF-8.
    root["Content"] = WideToString(text, CP_ACP);
    return SendOrQueue("error.ashx", kErrorRequest, StyledText(root), async);
}

bool StatReporter::SendSuggestion(const std::wstring& content, const std::wstring& contact) {
    Json::Value root = CommonFields(*this);
    // When conversion yields nothing, the member is left out of the report.
    if (const auto utf8 = WideToUtf8Buffer(content)) root["Content"] = utf8.get();
    if (const auto utf8 = WideToUtf8Buffer(contact)) root["Contact"] = utf8.get();
    return Send("suggest.ashx", EncryptReportBody(StyledText(root)));
}

bool StatReporter::StartErrorFileUpload(const std::wstring& path, bool async) {
    if (!async) return UploadErrorFile(path);
    const std::lock_guard<std::mutex> lock(workerLock);
    if (!WorkerIdle()) return false;
    uploadPath = path;
    return StartWorker(kUploadRequest);
}

bool StatReporter::UploadErrorFile(const std::wstring& path) noexcept {
    // The library reports every failure (a refused host, a lost connection,
    // a file that cannot be read) by throwing; each is a failed upload.
    try {
        const std::wstring url = L"http://" + host + L"/errorfile.ashx?aid=" + std::to_wstring(appId) +
                                 L"&v=" + StringToWide(version, CP_ACP) + L"&os=" + StringToWide(os, CP_ACP);
        Pelno::CHttpClientW client;
        Pelno::CHttpPostStatW progress;
        client.AddParam(L"file", path.c_str(), Pelno::kParamFile);
        client.BeginUpload(url.c_str(), FALSE);
        Pelno::CHttpClientW::ResponsePtr response;
        while (!(response = client.Proceed(1024))) client.QueryPostStat(progress);
        if (response->GetStatus() != 200) return false;
        const wchar_t* type = response->GetHeader(L"Content-Type");
        if (!type || _wcsnicmp(type, L"text/", 5) != 0) return false;
        BYTE buffer[1024] = {};
        // Only a body of exactly the single byte "1" counts; "1\n" or "11" fails.
        const DWORD read = response->ReadContent(buffer, sizeof(buffer) - 1);
        return read == 1 && buffer[0] == '1';
    } catch (...) {
        LogCurrentException(L"StatReporter::UploadErrorFile");
        return false;
    }
}

void StatReporter::AddEvent(const wchar_t* code, uint32_t times, bool flag, const wchar_t* value) {
    StatEvent event;
    if (code) event.code = WideToString(code, CP_ACP);
    if (value) event.value = WideToString(value, CP_ACP);
    event.times = times;
    event.mode = flag ? 2 : 1;
    events.push_back(std::move(event));
}

void StatReporter::ClearEvents() { events.clear(); }

bool StatReporter::IsUploading() {
    const std::lock_guard<std::mutex> lock(workerLock);
    // requestKind tells whether the running worker is an upload.
    return workerThread && requestKind == kUploadRequest &&
           WaitForSingleObject(workerThread.get(), 0) == WAIT_TIMEOUT;
}

bool StatReporter::Wait(bool untilDone) {
    const std::lock_guard<std::mutex> lock(workerLock);
    if (!workerThread) return false;
    // When WaitForSingleObject returns anything other than WAIT_TIMEOUT, including a failed wait,
    // the handle is closed. Waiting until done holds workerLock for the whole wait, so
    // asynchronous requests and IsUploading block until the worker ends.
    if (WaitForSingleObject(workerThread.get(), untilDone ? INFINITE : 0) == WAIT_TIMEOUT) return true;
    workerThread.reset();
    return false;
}

void StatReporter::WaitAndClose() { (void)Wait(true); }

unsigned __stdcall StatReporter::ThreadProc(void* parameter) noexcept {
    try {
        // Any exception is logged here so that none escapes the thread function.
        static_cast<StatReporter*>(parameter)->RunRequest();
    } catch (...) {
        LogCurrentException(L"StatReporter::ThreadProc");  // a lost report
    }
    return 0;
}

void StatReporter::RunRequest() {
    switch (requestKind) {
    case kUploadRequest: (void)UploadErrorFile(uploadPath); break;
    case kEventRequest: (void)Send("event.ashx", pendingBody); break;
    case kErrorRequest: (void)Send("error.ashx", pendingBody); break;
    // Action reports arrive here, since their kind is the action type id itself.
    default: (void)Send("action.ashx", pendingBody); break;
    }
}

void InitStatReporterFields() {
    const UserSession session = CopyUserSession();
    std::wstring machineCode = session.machineCode;
    // Without a session machine code, one is computed; if that fails too, the field stays empty.
    if (machineCode.empty()) {
        wchar_t buffer[256] = {};
        if (GetMachineCode(buffer, static_cast<int>(std::size(buffer)))) machineCode = buffer;
    }
    StatReporter& reporter = g_StatReporter;
    reporter.host = ServerUrls.StatHost;
    reporter.appId = static_cast<uint32_t>(::statAppId);
    reporter.adId = WideToString(InstallAdId, CP_ACP);
    reporter.channelCode = WideToString(OemConfig.partnerId, CP_ACP);
    reporter.version = WideToString(g_Update.GetVersion(), CP_ACP);
    reporter.machineCode = WideToString(machineCode, CP_ACP);
    reporter.os = WideToString(OsName, CP_ACP);
    // The reported bitness follows IsWow64 only, as 64 or 32.
    reporter.osBit = IsWow64() ? 64 : 32;
}
