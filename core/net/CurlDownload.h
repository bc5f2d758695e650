// Whole-body downloads over libcurl, following up to five redirects. The
// HTTP status is not examined: an error page is a body like any other.
#pragma once

#include "core/base/Handles.h"

#include <objidl.h>

#include <string>

// The body in a growable memory stream (CreateMemoryStream; its position at
// the end); null when the transfer failed.
core::ComPtr<IStream> CurlDownloadToStream(const std::string& url);

// The body written to path (created or truncated). True when the transfer
// succeeded; a failed transfer leaves what arrived in the file.
[[nodiscard]] bool CurlDownloadFile(const std::string& url, const std::wstring& path);
