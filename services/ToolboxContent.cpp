/*
 * Keeps the toolbox archive in the user data folder current. The archive counts as ready only when
 * the cd.dat switch is 1 and the file exists. An update downloads to a temporary file, swaps it
 * in, and only then records the version and the day.
 */
#include "services/ToolboxContent.h"

#include "core/AppContext.h"
#include "core/HttpDownloader.h"
#include "core/HttpText.h"
#include "core/Utilities.h"
#include "services/ServerUrls.h"
#include "services/Update.h"

#include <shlwapi.h>

namespace {

std::wstring ArchivePath() { return UserDataPath(L"toolbox.dat"); }

std::wstring SiteAddress(const std::wstring& productKey, const wchar_t* file) {
    return L"http://" + ServerUrls.ToolSiteHost + L"/" + productKey + L"/" + file;
}

}  // namespace

bool IsToolboxReady() { return GetToolboxSwitch() == 1 && PathFileExistsW(ArchivePath().c_str()) != FALSE; }

bool LoadToolboxData(std::string& bytes) {
    return ReadFileBytes(ArchivePath().c_str(), bytes, kMaxToolboxBytes) && !bytes.empty();
}

// Only the day number is compared. A stored 0 (never checked) matches no day, so the first check
// is always due.
bool ToolboxCheckDue() { return GetToolboxDay() != TodayDayOfMonth(); }

void UpdateToolboxContent(const ToolboxUpdateJob& job, HttpDownloader& downloader) {
    const std::wstring published = ReadVersionDocument(HttpGetText(SiteAddress(job.productKey, L"version.html"), false, false));
    // Taken before the archive can change, so the window is told only when no ready archive
    // existed before this update.
    const bool hadToolbox = IsToolboxReady();
    if (published.empty() || CompareVersions(published, GetToolboxVersion()) <= 0) return;
    const std::wstring archive = ArchivePath();
    const std::wstring download = archive + L".tmp";
    DeleteFileW(download.c_str());
    // No larger than the program will read.
    downloader.maxBytes = static_cast<DWORD>(kMaxToolboxBytes);
    if (downloader.DownloadFile(SiteAddress(job.productKey, L"toolbox.zip").c_str(), download.c_str(),
                                CREATE_ALWAYS) != S_OK)
        return;
    // The working archive stays until the new one can take its place.
    if (!MoveFileExW(download.c_str(), archive.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(download.c_str());
        return;
    }
    // Written only after the swap, so a failed download leaves the check due and it runs again.
    SetToolboxVersion(published);
    SetToolboxDayToday();
    if (!hadToolbox && IsWindow(job.window)) PostMessageW(job.window, job.message, 0, 0);
}
