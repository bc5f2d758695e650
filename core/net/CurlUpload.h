// Multipart upload of files over libcurl.
#pragma once

#include <string>
#include <vector>

// POSTs one part named "file" per path (ANSI paths; the part's file name is
// the path's last component in UTF-8). True when the transfer succeeded; then
// reply receives the reply's bytes. No time limit.
[[nodiscard]] bool CurlUploadFile(const std::string& url, const std::vector<std::string>& paths, std::string& reply);
