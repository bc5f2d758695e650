// The [Hosts] section of the program folder's Config.ini: the damaged file
// is written into a program folder of the worker's own, then every host key
// is read.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "core/base/Handles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include <cwchar>

namespace fuzz {
namespace {

std::vector<Seed> HostsSeeds() { return SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/hosts"), L"*.ini"), TextNumberFields); }

bool PrepareProgramFolder() {
    const std::wstring folder = ScratchFolder() + L"\\program";
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (folder.size() >= MAX_PATH) return false;
    std::wcscpy(AppFolder, folder.c_str());
    return true;
}

// Wine keeps recently read profile files and reads one again only when its
// time of change differs; files written within one tick of the clock would
// share it. Every input gets a time of its own.
void StampUniqueTime(const std::wstring& path) {
    static ULONGLONG next = 0x01D0000000000000ull;
    next += 10000000;
    const FILETIME time{static_cast<DWORD>(next), static_cast<DWORD>(next >> 32)};
    core::UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    Check(file && SetFileTime(file.get(), nullptr, nullptr, &time), "the time of Config.ini could not be set");
}

void RunHosts(std::string_view input) {
    const std::wstring path = AppPath(L"Config.ini");
    Check(WriteFileBytes(path, input), "Config.ini could not be written");
    StampUniqueTime(path);
    for (const wchar_t* key : {L"Stat", L"Update", L"Service", L"Client", L"ToolSite", L"Feedback", L"Matting", L"Absent"}) {
        const std::wstring value = ReadHostSetting(key);
        Check(value.size() < 32768, "a host value is longer than the reader's largest buffer");
    }
}

}  // namespace

const Target kHostsTarget{
    "hosts",
    "the [Hosts] section of Config.ini: ReadHostSetting for every host key (Wine's profile reader)",
    40000,
    HostsSeeds,
    PrepareProgramFolder,
    RunHosts,
};

}  // namespace fuzz
