// The one client of the statistics service: small JSON reports (actions,
// events, error texts, suggestions), each encrypted with the service's AES
// key and sent base64-encoded as the whole body of a form POST to
// "http://" + host + "/" + endpoint, and the upload of a crash dump as
// multipart form data.
//
// A report goes out on the calling thread or on the reporter's one worker
// thread; an asynchronous request while the worker runs is refused (false,
// nothing sent). The worker is registered as a one-shot thread, so the exit
// never frees the reporter under it. The common fields are filled once at
// start-up (InitStatReporterFields) before the first report.
//
// Every failure ends quietly with false: no message, no retry.
#pragma once

#include "core/base/Handles.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

struct StatEvent {
    std::string code;
    std::string value;
    uint32_t times = 0;
    uint32_t mode = 1;  // 2 when recorded with the flag set
};

class StatReporter {
public:
    StatReporter();
    StatReporter(const StatReporter&) = delete;
    StatReporter& operator=(const StatReporter&) = delete;

    // Action type ids: 1 first start after installation, 2 uninstallation,
    // 3 program start, 4 installer downloaded.
    [[nodiscard]] bool SendActionReport(int typeId, bool async);
    // Nothing, and false, while no event is recorded; otherwise sends the
    // events and forgets them.
    [[nodiscard]] bool SendEventLog(bool async);
    [[nodiscard]] bool SendErrorReport(const std::wstring& text, bool async);
    // Always on the calling thread.
    [[nodiscard]] bool SendSuggestion(const std::wstring& content, const std::wstring& contact);
    // async: starts the worker on the upload; otherwise uploads at once.
    [[nodiscard]] bool StartErrorFileUpload(const std::wstring& path, bool async);
    // Uploads the file to "errorfile.ashx"; true only when the service
    // answered status 200, a "text/" content type and the body "1". Never
    // throws.
    [[nodiscard]] bool UploadErrorFile(const std::wstring& path) noexcept;

    // A null text leaves the field empty.
    void AddEvent(const wchar_t* code, uint32_t times, bool flag, const wchar_t* value);
    void ClearEvents();
    // True while the worker uploads a file.
    [[nodiscard]] bool IsUploading();
    // untilDone: waits for the worker to end; otherwise only looks. True
    // while it still runs; else its handle is closed and false returned.
    [[nodiscard]] bool Wait(bool untilDone);
    void WaitAndClose();

    // AES-128-ECB (PKCS#7) of the text's bytes, base64; empty when the
    // encryption fails. The key is the statistics service's unless given.
    [[nodiscard]] static std::string EncryptReportBody(const std::string& text);
    [[nodiscard]] static std::string EncryptReportBody(const std::string& text, const std::string& key);

    // The styled JSON text of an action report (what EncryptReportBody
    // encrypts).
    [[nodiscard]] std::string ActionReportText(int typeId) const;

    // The common fields; written at start-up before the first report.
    std::wstring host;  // "host[:port]" and an optional path, no scheme
    uint32_t appId = 0;
    uint32_t osBit = 32;
    std::string channelCode;
    std::string version;
    std::string machineCode;
    std::string os;
    std::string userName;  // nothing fills it
    std::string adId;
    uint32_t appApiId = 0;

private:
    static unsigned __stdcall ThreadProc(void* parameter) noexcept;
    void RunRequest();
    // Step 1 of every asynchronous request: false while the worker runs,
    // else the finished worker's handle is closed.
    bool WorkerIdle();
    bool StartWorker(int kind);
    bool Send(const char* endpoint, const std::string& body) const;
    bool SendOrQueue(const char* endpoint, int kind, const std::string& text, bool async);

    std::string pendingBody;
    std::wstring uploadPath;
    int32_t requestKind = 0;
    std::mutex workerLock;  // workerThread
    core::UniqueHandle workerThread;
    std::list<StatEvent> events;
};

extern StatReporter g_StatReporter;

// Start-up step F: host, application id, ad id, channel (the partner id),
// version, machine code, OS name and bitness, all in the ANSI code page.
void InitStatReporterFields();
