/*
 * Tests SystemHelpers against the test executable's own resources and against the system. Resource
 * 301 holds kResource301, 302 is an empty resource and 303 exists only under the type "BLOB".
 * These show how GetResourceData reports size and failure and when ExtractResourceToFile writes a
 * file. The test also checks that the ChangeWindowMessageFilter forwarder gives the same answers
 * as user32, and that RunAsDesktopUser starts a process only when a desktop shell exists.
 */
#include "core/base/SystemHelpers.h"

#include "TestSupport.h"
#include "core/base/Handles.h"
#include "core/config/AppContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempFolder;

const std::string kResource301 = "resource bytes for the helpers";

TEST(SystemHelpers, ResourceData) {
    HMODULE self = GetModuleHandleW(nullptr);
    DWORD size = 0;
    const void* data = GetResourceData(self, 301, &size, "DATA");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), kResource301);
    // A null size pointer is allowed and returns the same data pointer.
    EXPECT_EQ(GetResourceData(self, 301, nullptr, "DATA"), data);  // no size asked for

    size = 77;
    // An empty resource is still found: the pointer is not null and the size is set to zero.
    EXPECT_NE(GetResourceData(self, 302, &size, "DATA"), nullptr);
    EXPECT_EQ(size, 0u);
    // Lookups that fail must leave the caller's size untouched, so 77 survives both the missing id
    // and the wrong type.
    size = 77;
    EXPECT_EQ(GetResourceData(self, 399, &size, "DATA"), nullptr);
    EXPECT_EQ(GetResourceData(self, 303, &size, "DATA"), nullptr);  // right id, other type
    EXPECT_EQ(size, 77u);
    EXPECT_NE(GetResourceData(self, 303, nullptr, "BLOB"), nullptr);
}

TEST(SystemHelpers, ExtractResourceToFile) {
    TempFolder folder;
    HMODULE self = GetModuleHandleW(nullptr);
    const std::wstring path = folder.file(L"out.bin");
    ASSERT_TRUE(ExtractResourceToFile(self, 301, path.c_str(), "DATA"));
    EXPECT_EQ(ReadFileBytes(path), kResource301);

    const std::wstring untouched = folder.file(L"none.bin");
    // An empty resource counts as failure like a missing one, and neither may create the target
    // file.
    EXPECT_FALSE(ExtractResourceToFile(self, 302, untouched.c_str(), "DATA"));  // empty
    EXPECT_FALSE(ExtractResourceToFile(self, 399, untouched.c_str(), "DATA"));  // missing
    EXPECT_EQ(GetFileAttributesW(untouched.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ExtractResourceToFile(self, 301, folder.file(L"no\\such\\folder.bin").c_str(), "DATA"));
}

TEST(SystemHelpers, MessageFilterForwarderGivesTheSystemAnswer) {
    using Fn = BOOL(WINAPI*)(UINT, DWORD);
    const auto system = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilter")));
    ASSERT_NE(system, nullptr);
    // Both calls use the same message and action, so the forwarder must return exactly the system
    // function's result for each of the three messages.
    for (UINT message : {0x233u, 0x4Au, 0x49u}) {
        EXPECT_EQ(ChangeWindowMessageFilterForwarder(message, 1), system(message, 1)) << message;
    }
}

TEST(SystemHelpers, RunAsDesktopUser) {
    TempFolder folder;
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    // The command line is passed as a writable buffer through data(), not as a constant text.
    std::wstring commandLine = L"cmd.exe /c exit 7";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started =
        RunAsDesktopUser(cmd.c_str(), commandLine.data(), folder.path().c_str(), &startup, &process);
    // GetShellWindow returns null when no shell window exists, and then RunAsDesktopUser must fail
    // without filling process.
    if (!GetShellWindow()) {
        // No desktop shell (a service session, or Wine without a desktop): nothing starts.
        EXPECT_FALSE(started);
        EXPECT_EQ(process.hProcess, nullptr);
        return;
    }
    ASSERT_TRUE(started);
    // These objects hold both returned handles for the rest of the test.
    core::UniqueHandle processHandle(process.hProcess);
    core::UniqueHandle threadHandle(process.hThread);
    // The wait is limited to 30 seconds, and exit code 7 comes from "exit 7" in the command line.
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 7u);
}

}  // namespace
