// The start-up (app/StartUp.h) run inside the test process with every
// online service and every system call that reaches beyond the process
// answered and recorded in one list, in the order they happened.
//
// The run has a program folder and a user data folder of its own (the
// registry sandbox points the roaming folder at it), English texts, and
// the registry sandbox for "UpDumpDay". Every step records, beside its
// name, which of the start-up's globals were filled when it ran, so that a
// test sees each step find what the steps before it made.
#pragma once

#include "app/ui/OnlineServices.h"
#include "app/ui/SystemCalls.h"
#include "core/config/AppContext.h"

#include "TestSupport.h"

#include <exception>
#include <string>
#include <vector>

namespace start_test {

// Which globals were filled when a step ran.
struct Filled {
    bool crashFilter = false;   // step A
    bool shadowClass = false;   // step B
    bool serverUrls = false;    // step C
    bool userData = false;      // the user data folder is the run's own
    bool settings = false;      // the user's Config.ini was read
    bool productName = false;   // LoadProductNames
    bool log = false;           // the log is the user data folder's run.dat
};

struct Event {
    std::wstring name;  // a letter for a service step, else the system call
    Filled filled;
    std::wstring detail;  // the box's text, the file started, the report's kind
    DWORD threadId = 0;
};

// The services the start-up reaches: records each step, answers as set.
class RecordingServices final : public CPlaceholderServices {
public:
    void LoadSavedSession() override;
    void StartRemoteConfig() override;
    void InitStatReporterFields() override;
    void SendEventLog() override;
    void SendActionReport(int typeId, bool async) override;
    bool StartErrorFileUpload(const std::wstring& path, bool async) override;
    bool HasPendingInstaller() override;
    bool AskRunInstaller(HWND owner) override;
    bool IsUpdateChecking() override;
    void StartDailyCheck(HWND mainWindow) override;
    int GetExcepRunAuto() override { return excepRunAuto; }

    int excepRunAuto = 0;
    bool pendingInstaller = false;
    bool installerStarted = false;
    bool updateChecking = false;
};

class StartRun {
public:
    StartRun();
    ~StartRun();
    StartRun(const StartRun&) = delete;
    StartRun& operator=(const StartRun&) = delete;

    // The user's Config.ini [Setting] SendAction.
    void SetSendAction(int value);
    // A crash dump from the last run in the program folder.
    void PutDump();
    // A file ext.dll in the user data folder (never really loaded here).
    void PutExtension();

    // RunStartUp with `arguments`; the main window, when made, is closed as
    // soon as it is. Returns its exit code.
    int Run(const std::wstring& arguments);

    // The names of the recorded events, in order.
    std::vector<std::wstring> Names() const;
    const Event* Find(const std::wstring& name) const;

    RecordingServices services;
    // What FindWindowW answers (a "running" instance).
    static inline HWND runningWindow = nullptr;
    static inline std::vector<Event> events;
    // The main window the run made, when it made one.
    static inline HWND mainWindow = nullptr;
    // The run under way, for the records.
    static inline StartRun* current = nullptr;

    std::wstring appFolder() const { return program_.path(); }
    std::wstring userFolder() const { return userData_.path() + L"\\Snipvera"; }

private:
    testing_support::RegistrySandbox registry_;
    testing_support::TempFolder program_;
    testing_support::TempFolder userData_;
    SystemCallTable savedCalls_;
    IOnlineServices* savedServices_ = nullptr;
    wchar_t savedAppFolder_[MAX_PATH] = {};
    std::terminate_handler savedTerminate_ = nullptr;
    LPTOP_LEVEL_EXCEPTION_FILTER savedFilter_ = nullptr;
};

// Records a step with what is filled now.
void Note(const std::wstring& name, const std::wstring& detail = {});

}  // namespace start_test
