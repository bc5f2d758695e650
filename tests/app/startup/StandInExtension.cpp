// Stands in for the user's ext.dll in the program tests: loaded into a
// process, it writes the process's id to "ext.loaded" beside itself.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    std::wstring marker(path, length);
    marker = marker.substr(0, marker.rfind(L'\\') + 1) + L"ext.loaded";
    const HANDLE file =
        CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return TRUE;
    const DWORD id = GetCurrentProcessId();
    DWORD written = 0;
    WriteFile(file, &id, sizeof(id), &written, nullptr);
    CloseHandle(file);
    return TRUE;
}
