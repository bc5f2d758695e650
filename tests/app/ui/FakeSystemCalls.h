// Stands in for the system dialogs and program starts of the windows
// (app/ui/SystemCalls.h) during one test: the open-file dialog answers the
// folder and names set here, the folder picker the folder set here, and
// program starts are recorded. The table is put back on destruction.
#pragma once

#include "app/ui/SystemCalls.h"

#include <shlobj.h>

#include <string>
#include <vector>

class FakeSystemCalls {
public:
    struct OpenCall {
        HWND owner;
        DWORD flags;
        DWORD maxFile;
        std::wstring title;
        std::wstring filter;  // the whole list, its NULs kept
    };
    struct Start {
        HWND owner;
        std::wstring verb;
        std::wstring file;
        std::wstring parameters;
        int show;
    };

    FakeSystemCalls() : saved_(SystemCalls) {
        folder.clear();
        names.clear();
        opens.clear();
        starts.clear();
        startResults.clear();
        chosenFolder.clear();
        browses.clear();
        onOpen = nullptr;
        SystemCalls.getOpenFileName = &OpenFile;
        SystemCalls.browseForFolder = &Browse;
        SystemCalls.shellExecute = &Execute;
        processes.clear();
        elevated.clear();
        SystemCalls.createProcess = &StartProcess;
        SystemCalls.shellExecuteEx = &ExecuteEx;
    }
    ~FakeSystemCalls() { SystemCalls = saved_; }
    FakeSystemCalls(const FakeSystemCalls&) = delete;
    FakeSystemCalls& operator=(const FakeSystemCalls&) = delete;

    // The open-file dialog's answer: no names cancels it. One name fills the
    // buffer as "<folder>\<name>", several as "<folder>\0<name>\0...\0\0",
    // as the system dialog does; an answer longer than the buffer fails.
    static inline std::wstring folder;
    static inline std::vector<std::wstring> names;
    static inline std::vector<OpenCall> opens;
    // Runs when the open-file dialog is asked, before it answers.
    static inline void (*onOpen)() = nullptr;

    // The folder picker's answer; empty cancels.
    static inline std::wstring chosenFolder;
    static inline std::vector<BROWSEINFOW> browses;

    // Program starts; each answers the next of startResults (42, success,
    // once they are used up).
    static inline std::vector<Start> starts;
    static inline std::vector<INT_PTR> startResults;

    // Processes started with CreateProcessW (program, command line); they
    // really start. Starts as administrator are recorded and refused.
    struct Process {
        std::wstring application;
        std::wstring commandLine;
    };
    static inline std::vector<Process> processes;
    static inline std::vector<Start> elevated;

private:
    static BOOL WINAPI OpenFile(LPOPENFILENAMEW dialog) {
        std::wstring filter;
        for (const wchar_t* at = dialog->lpstrFilter; at && *at; at += wcslen(at) + 1) {
            filter += at;
            filter += L'\0';
        }
        opens.push_back({dialog->hwndOwner, dialog->Flags, dialog->nMaxFile,
                         dialog->lpstrTitle ? dialog->lpstrTitle : L"", filter});
        if (onOpen) onOpen();
        if (names.empty()) return FALSE;
        std::wstring answer;
        WORD offset = 0;
        if (names.size() == 1) {
            answer = folder + (folder.ends_with(L'\\') ? L"" : L"\\");
            offset = static_cast<WORD>(answer.size());
            answer += names[0];
            answer += L'\0';
        } else {
            answer = folder + L'\0';
            offset = static_cast<WORD>(answer.size());
            for (const std::wstring& name : names) answer += name + L'\0';
        }
        answer += L'\0';
        if (answer.size() > dialog->nMaxFile) return FALSE;
        std::copy(answer.begin(), answer.end(), dialog->lpstrFile);
        dialog->nFileOffset = offset;
        return TRUE;
    }

    static PIDLIST_ABSOLUTE WINAPI Browse(LPBROWSEINFOW info) {
        browses.push_back(*info);
        if (chosenFolder.empty()) return nullptr;
        PIDLIST_ABSOLUTE item = nullptr;
        if (FAILED(SHParseDisplayName(chosenFolder.c_str(), nullptr, &item, 0, nullptr))) return nullptr;
        return item;
    }

    static HINSTANCE WINAPI Execute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT show) {
        starts.push_back({owner, verb ? verb : L"", file ? file : L"", parameters ? parameters : L"", show});
        INT_PTR result = 42;
        if (starts.size() <= startResults.size()) result = startResults[starts.size() - 1];
        return reinterpret_cast<HINSTANCE>(result);
    }

    static BOOL WINAPI StartProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                                    LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                                    LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information) {
        processes.push_back({application ? application : L"", commandLine ? commandLine : L""});
        return CreateProcessW(application, commandLine, process, thread, inherit, flags, environment, folder, startup,
                              information);
    }

    static BOOL WINAPI ExecuteEx(SHELLEXECUTEINFOW* info) {
        elevated.push_back({info->hwnd, info->lpVerb ? info->lpVerb : L"", info->lpFile ? info->lpFile : L"",
                            info->lpParameters ? info->lpParameters : L"", info->nShow});
        return FALSE;
    }

    SystemCallTable saved_;
};
