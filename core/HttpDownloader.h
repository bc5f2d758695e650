// File downloads over WinInet with an observer. The body goes to the target
// path with ".upd" appended and is moved onto the target only when all of it
// arrived, so an interrupted download never replaces the previous file; a
// failed download deletes its ".upd" file. Each use caps the size it
// accepts. Used by the update engine and dialog, the toolbox and the account
// code, usually with the downloader on the calling thread's stack; the
// callbacks run on that thread.
//
// A download can be given up from another thread (Abort) wherever it waits.
// Closing WinInet handles from another thread does not end a wait under
// Wine, so the two calls that wait on the network (sending the request and
// reading the body) run on a helper thread of the transfer while the calling
// thread waits for them or for the abort. An aborted transfer returns at
// once; the helper ends with its call (bounded by the time-out), then closes
// the transfer's handles. The file and the callbacks stay on the calling
// thread.
#pragma once

#include "core/UrlParts.h"

#include <windows.h>
#include <wininet.h>

#include "core/Handles.h"

#include <atomic>
#include <memory>
#include <string>

// Observer of a download. Every operation gets the downloader's owner value
// last; only OnProgress's result is used.
class IDownLoadCallBack {
public:
    // The reply's HTTP status; then 500 when the download failed for any reason.
    virtual int OnStatus(int status, INT_PTR owner) = 0;
    // Once, for status 200: the request's URL path and its Content-Length.
    virtual int OnLength(const wchar_t* urlPath, DWORD length, INT_PTR owner) = 0;
    // After every read: failed is 1 when the read or the file write failed;
    // reserved is 0. Returning 1 stops the transfer.
    virtual int OnProgress(int failed, int reserved, DWORD received, DWORD total, INT_PTR owner) = 0;
    // Once, when the whole body was written.
    virtual int OnDone(INT_PTR owner) = 0;

protected:
    ~IDownLoadCallBack() = default;
};

class HttpDownloader {
public:
    HttpDownloader();
    ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    INT_PTR owner = 0;                      // handed back to every callback
    IDownLoadCallBack* callback = nullptr;  // not owned; null downloads silently
    std::atomic<BYTE> cancel{0};            // non-zero (set from any thread) stops before the next read
    // The connect, the sending of the request and every wait for data fail
    // after this long without progress.
    DWORD timeoutMs = 30000;
    // A reply that announces more bytes fails before its body is read. The
    // default suits programs (installers, the code patch); smaller files
    // set their own.
    DWORD maxBytes = kMaxProgramFileBytes;
    static constexpr DWORD kMaxProgramFileBytes = 256 * 1024 * 1024;

    // Fetches url (status 200 and a Content-Length of at most maxBytes
    // required) into path; disposition is CreateFileW's for the ".upd" file.
    // S_OK, or E_FAIL on any failure, which leaves no ".upd" file. Clears
    // cancel and an abort.
    [[nodiscard]] HRESULT DownloadFile(const wchar_t* url, const wchar_t* path, DWORD disposition);

    // From any thread, at any time: a running DownloadFile fails at once
    // wherever it waits; one that has not started yet fails when it starts.
    void Abort() noexcept;

    class Transfer;  // the handles and the helper thread of one download

private:
    // The HTTP exchange writing the body to filePath: 0 on success.
    [[nodiscard]] int Request(const core::UrlParts& url, const std::wstring& filePath, DWORD disposition);
    // Reads the body into filePath in blocks of at most 8192 bytes: 1 when
    // exactly total bytes were written, else 0.
    [[nodiscard]] int SaveBody(Transfer& transfer, const std::wstring& filePath, DWORD total, DWORD disposition);
    void ReportStatus(int status);

    core::UniqueHandle aborted_;  // manual-reset event, set by Abort
};
