// The toolbox's content: the archive "toolbox.dat" in the user data folder,
// from which the toolbox window is drawn, kept current from the tool site
// at most once a day. The tool site's documents are
//   "http://" + tool site + "/" + product key + "/version.html"  ("version=" + version)
//   "http://" + tool site + "/" + product key + "/toolbox.zip"   (the archive)
// A new archive arrives as "toolbox.dat.tmp" and replaces the working one
// only when complete; only then are "ToolboxVersion" and "ToolboxDay"
// written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class HttpDownloader;

// An archive over this size is not read.
inline constexpr uint64_t kMaxToolboxBytes = 64u << 20;

// The toolbox is offered (cd.dat "Toolbox" 1) and its archive is there.
bool IsToolboxReady();

// toolbox.dat whole; false when it is missing, empty, over the limit or
// cannot be read.
bool LoadToolboxData(std::string& bytes);

// "ToolboxDay" is not today's day of month.
bool ToolboxCheckDue();

struct ToolboxUpdateJob {
    std::wstring productKey;
    HWND window = nullptr;  // told with `message` when a first archive arrived
    UINT message = 0;
};

// The content update, on the calling thread; `downloader` is the transfer's,
// so that another thread may abort it.
void UpdateToolboxContent(const ToolboxUpdateJob& job, HttpDownloader& downloader);
