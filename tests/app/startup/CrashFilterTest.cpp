// The crash filter and the restart called directly, with the box answered
// and program starts recorded (SystemCalls): never does a test start a
// program here.
#include "app/CrashHandling.h"
#include "app/ui/SystemCalls.h"
#include "core/AppContext.h"
#include "duilib/PaintManagerUI.h"

#include "LanguageFiles.h"
#include "Probe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempFolder;

// For its lifetime this swaps the SystemCalls message box and process start for recorders. The
// static vectors are cleared on construction so each test and each table case starts empty. The
// destructor restores the table, clears the restart switch source and sets NoRestartAfterCrash
// back to 0, so nothing leaks into the next case. Copying is deleted because a copy would restore
// the table a second time.
class FakeCrashCalls {
public:
    struct Box {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT type;
    };
    struct Start {
        std::wstring application;
        std::wstring commandLine;
        BOOL inherit;
        DWORD flags;
        bool hasEnvironment;
        bool hasFolder;
    };

    FakeCrashCalls() : saved_(SystemCalls) {
        boxes.clear();
        starts.clear();
        SystemCalls.messageBox = &MessageBox;
        SystemCalls.createProcess = &CreateProcess;
    }
    ~FakeCrashCalls() {
        SystemCalls = saved_;
        SetExcepRunAutoSource(nullptr);
        NoRestartAfterCrash = 0;
    }
    FakeCrashCalls(const FakeCrashCalls&) = delete;
    FakeCrashCalls& operator=(const FakeCrashCalls&) = delete;

    static inline std::vector<Box> boxes;
    static inline std::vector<Start> starts;

private:
    // This answers IDOK as if the user pressed OK. A null text or caption is kept as empty, since
    // a std::wstring cannot be built from null.
    static int WINAPI MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
        boxes.push_back({owner, text ? text : L"", caption ? caption : L"", type});
        return IDOK;
    }
    // This records only whether an environment and a folder were passed. It zeroes the process
    // information, so the caller sees no handles, and reports success.
    static BOOL WINAPI CreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                     LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID environment,
                                     LPCWSTR folder, LPSTARTUPINFOW, LPPROCESS_INFORMATION started) {
        starts.push_back({application ? application : L"", commandLine ? commandLine : L"", inherit, flags,
                          environment != nullptr, folder != nullptr});
        *started = {};
        return TRUE;
    }

    SystemCallTable saved_;
};

// A program folder with the English language file.
struct ProgramFolder {
    TempFolder folder;
    // The test executable's own language\en.dat is copied into a temporary program folder, and
    // AppFolder is pointed there. The filter writes its dump, Error.tmp, into AppFolder.
    ProgramFolder() {
        wchar_t module[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, module, MAX_PATH);
        std::wstring bin = module;
        // This cuts the executable's file name off at the last backslash, leaving its folder.
        bin.erase(bin.rfind(L'\\'));
        CreateDirectoryW(folder.file(L"language").c_str(), nullptr);
        EXPECT_TRUE(CopyFileW((bin + L"\\language\\en.dat").c_str(), folder.file(L"language\\en.dat").c_str(), FALSE));
        lstrcpynW(AppFolder, folder.path().c_str(), MAX_PATH);
        LanguageCode = 0;
    }
};

// A restart must start this same executable. The tests expect its full path as the application and
// the quoted path as the whole command line.
std::wstring OwnPath() {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    return module;
}

// These are sources for the restart switch. The table in
// RestartOnlyWhenTheSwitchIsOneAndRestartIsAllowed shows that only an answer of 1 can restart.
int AnswerOne() noexcept { return 1; }
int AnswerZero() noexcept { return 0; }
int AnswerTwo() noexcept { return 2; }

// An access violation as the system would hand it to the filter.
struct Fault {
    EXCEPTION_RECORD record{};
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};
    Fault() {
        record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        // This is a fixed address so the expected box text can contain it as 0x00401234.
        record.ExceptionAddress = reinterpret_cast<void*>(0x00401234);
        // The context is captured on the calling thread, so the dump's exception thread is this
        // test's thread.
        RtlCaptureContext(&context);
    }
};

// The language file's text is outside input, and the process is already in
// trouble: the code and the address go only to number conversions.
TEST(CrashFilter, TextTakesTheNumbersOnlyWhereNumberConversionsStand) {
    // Each pair is a language text and the text shown for it. Only %X conversions receive the code
    // and then the address: "%nError 0x%08X at 0x%08X." becomes "Error 0xC0000005 at 0x00401234.",
    // %s stays literal, and the third %X of "%X %X %X" is left as is.
    testing_support::ExpectShownLanguageTexts(
        L"UI", L"ExceptInfo",
        {{L"Error %s at %s.", L"Error %s at %s."},
         {L"%nError 0x%08X at 0x%08X.", L"%nError 0xC0000005 at 0x00401234."},
         {L"Error 0x%X.", L"Error 0xC0000005."},
         {L"Sorry.", L"Sorry."},
         {L"%X %X %X", L"C0000005 401234 %X"}},
        [] {
            FakeCrashCalls calls;
            Fault fault;
            EXPECT_EQ(UnhandledExceptionFilterProc(&fault.pointers), EXCEPTION_EXECUTE_HANDLER);
            // A missing or extra box yields "(no box)", so the failure shows as a text mismatch.
            return FakeCrashCalls::boxes.size() == 1 ? FakeCrashCalls::boxes[0].text : L"(no box)";
        });
}

// The box has no owner, the caption "except" and only an OK button.
TEST(CrashFilter, TellsTheUserWritesTheDumpAndEndsTheProcess) {
    FakeCrashCalls calls;
    ProgramFolder program;
    Fault fault;
    EXPECT_EQ(UnhandledExceptionFilterProc(&fault.pointers), EXCEPTION_EXECUTE_HANDLER);

    ASSERT_EQ(FakeCrashCalls::boxes.size(), 1u);
    const FakeCrashCalls::Box& box = FakeCrashCalls::boxes[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, L"except");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(box.text,
              L"Sorry, Snipvera ran into an unexpected error and has to close (error code 0xC0000005 at address "
              L"0x00401234).");

    // The exception information is this thread's and the filter's pointers.
    const std::string dump = ReadFileBytes(program.folder.file(L"Error.tmp"));
    // "MDMP" is the minidump file signature.
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    const probe::DumpException exception = probe::ReadDumpException(dump);
    EXPECT_TRUE(exception.found);
    EXPECT_EQ(exception.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(exception.threadId, GetCurrentThreadId());
    // No restart source was set, and a null source never restarts.
    EXPECT_TRUE(FakeCrashCalls::starts.empty());
}

TEST(CrashFilter, ReplacesTheOldDump) {
    FakeCrashCalls calls;
    ProgramFolder program;
    // A 300000-byte file of 'x' is already there. Finding no run of x afterwards shows the file
    // was replaced, not written over in place.
    ASSERT_TRUE(testing_support::WriteFileBytes(program.folder.file(L"Error.tmp"), std::string(300000, 'x')));
    Fault fault;
    (void)UnhandledExceptionFilterProc(&fault.pointers);
    const std::string dump = ReadFileBytes(program.folder.file(L"Error.tmp"));
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_EQ(dump.find("xxxxxxxx"), std::string::npos);
}

// A program folder the user may not write to: no dump, but the box and the
// restart all the same.
TEST(CrashFilter, WithoutAWritableFolderThereIsNoDump) {
    FakeCrashCalls calls;
    ProgramFolder program;
    // AppFolder now names a folder that does not exist, so the dump cannot be created there.
    lstrcpynW(AppFolder, program.folder.file(L"missing").c_str(), MAX_PATH);
    SetExcepRunAutoSource(&AnswerOne);
    Fault fault;
    EXPECT_EQ(UnhandledExceptionFilterProc(&fault.pointers), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(FakeCrashCalls::boxes.size(), 1u);
    EXPECT_EQ(GetFileAttributesW(program.folder.file(L"missing\\Error.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FakeCrashCalls::starts.size(), 1u);
}

TEST(CrashFilter, RestartOnlyWhenTheSwitchIsOneAndRestartIsAllowed) {
    struct Case {
        ExcepRunAutoSource source;
        int32_t noRestart;
        bool restarts;
    };
    // Only a source answering 1, together with a NoRestartAfterCrash other than 1, leads to a
    // start. Any other answer or a null source does not.
    const Case cases[] = {
        {nullptr, 0, false},     // before the online services exist
        {&AnswerZero, 0, false}, // cd.dat without the key
        {&AnswerOne, 0, true},
        {&AnswerTwo, 0, false},
        {&AnswerOne, 1, false},  // the main window saw a logged error
        {&AnswerOne, 2, true},   // only 1 stops it
    };
    for (const Case& c : cases) {
        FakeCrashCalls calls;
        SetExcepRunAutoSource(c.source);
        NoRestartAfterCrash = c.noRestart;
        RestartIfExcepRunAuto();
        // The message shows noRestart to tell apart cases with the same source.
        ASSERT_EQ(FakeCrashCalls::starts.size(), c.restarts ? 1u : 0u) << c.noRestart;
        if (!c.restarts) continue;
        const FakeCrashCalls::Start& start = FakeCrashCalls::starts[0];
        EXPECT_EQ(start.application, OwnPath());
        // The command line is only the quoted own path, started with no inheritance, flags 0, and
        // no environment or folder of its own.
        EXPECT_EQ(start.commandLine, L"\"" + OwnPath() + L"\"");
        EXPECT_FALSE(start.inherit);
        EXPECT_EQ(start.flags, 0u);
        EXPECT_FALSE(start.hasEnvironment);
        EXPECT_FALSE(start.hasFolder);
    }
}

// The filter itself calls the restart once the switch answers 1.
TEST(CrashFilter, TheFilterRestartsWhenTheSwitchIsOne) {
    FakeCrashCalls calls;
    ProgramFolder program;
    SetExcepRunAutoSource(&AnswerOne);
    Fault fault;
    (void)UnhandledExceptionFilterProc(&fault.pointers);
    ASSERT_EQ(FakeCrashCalls::starts.size(), 1u);
    EXPECT_EQ(FakeCrashCalls::starts[0].commandLine, L"\"" + OwnPath() + L"\"");
}

// These handlers are only distinct addresses to set and compare; the test never calls them.
void OtherHandler() { std::abort(); }
void LibraryHandler() { std::abort(); }

// Step A sets the filter and the terminate handler of both runtimes: the
// program's and duikitu.dll's own, which keeps a handler of its own.
TEST(CrashHandling, StepAInstallsTheFilterAndBothTerminateHandlers) {
    const std::terminate_handler savedProgram = std::set_terminate(&OtherHandler);
    const std::terminate_handler savedLibrary = DuiLib::CPaintManagerUI::SetTerminateHandler(&LibraryHandler);
    EXPECT_EQ(std::get_terminate(), &OtherHandler);
    // SetTerminateHandler returns the previous handler, so setting the same one again shows it was
    // held.
    EXPECT_EQ(DuiLib::CPaintManagerUI::SetTerminateHandler(&LibraryHandler), &LibraryHandler);

    // The current filter is cleared and kept. Restoring it then returns the filter that
    // InstallCrashHandling set.
    const LPTOP_LEVEL_EXCEPTION_FILTER savedFilter = SetUnhandledExceptionFilter(nullptr);
    InstallCrashHandling();
    EXPECT_EQ(SetUnhandledExceptionFilter(savedFilter), &UnhandledExceptionFilterProc);
    EXPECT_EQ(std::get_terminate(), &RaiseOnTerminate);
    // This one call both restores the library's saved handler and shows that step A had set
    // RaiseOnTerminate there.
    EXPECT_EQ(DuiLib::CPaintManagerUI::SetTerminateHandler(savedLibrary), &RaiseOnTerminate);
    std::set_terminate(savedProgram);
}

}  // namespace
