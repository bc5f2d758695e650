#include "webengine/CookieJar.h"

#include "core/Handles.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace webengine {
namespace {

// Guards every jar and every cookie file of the process.
std::mutex g_cookieLock;

constexpr wchar_t kFileName[] = L"node_cookies.txt";
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

std::wstring FilePath(const std::wstring& folder) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + kFileName;
}

// The file's text, or of a file over the limit its last lines that fit.
std::string ReadCookieFile(const std::wstring& path) {
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return {};
    constexpr auto kLimit = static_cast<LONGLONG>(kMaxCookieFileBytes);
    const bool over = size.QuadPart > kLimit;
    if (over) {
        // One byte more than the limit: the line break before the first
        // whole line, if it starts the tail.
        LARGE_INTEGER tail{};
        tail.QuadPart = size.QuadPart - kLimit - 1;
        if (!SetFilePointerEx(file.get(), tail, nullptr, FILE_BEGIN)) return {};
    }
    std::string bytes(static_cast<size_t>(over ? kLimit + 1 : size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return {};
    bytes.resize(read);
    if (over) {
        // The first line read is the end of a longer one, whose fields would
        // name another cookie.
        const size_t lineBreak = bytes.find('\n');
        bytes.erase(0, lineBreak == std::string::npos ? bytes.size() : lineBreak + 1);
    }
    return bytes;
}

// Written beside the old file and moved over it, so that a reader never
// sees half a file.
void WriteCookieFile(const std::wstring& path, const std::vector<std::string>& lines) {
    std::string text = "# Netscape HTTP Cookie File\n";
    for (const std::string& line : lines) text += line + "\n";
    const std::wstring temporary = path + L".new";
    {
        core::UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size()) {
            file.reset();
            DeleteFileW(temporary.c_str());
            return;
        }
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFileW(temporary.c_str());
}

// Domain, path and name: what makes two lines the same cookie.
std::string KeyOf(std::string_view line) {
    if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) line.remove_prefix(kHttpOnlyPrefix.size());
    std::string key;
    size_t field = 0, start = 0;
    for (size_t i = 0; i <= line.size() && field < 6; ++i) {
        if (i < line.size() && line[i] != '\t') continue;
        if (field == 0 || field == 2 || field == 5) {
            key.append(line.substr(start, i - start));
            key += '\t';
        }
        ++field;
        start = i + 1;
    }
    return key;
}

// The domain a line is for, in lower case, without the "#HttpOnly_"
// prefix and a leading dot.
std::string HostOf(std::string_view line) {
    if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) line.remove_prefix(kHttpOnlyPrefix.size());
    line = line.substr(0, line.find('\t'));
    if (!line.empty() && line.front() == '.') line.remove_prefix(1);
    std::string host(line);
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return host;
}

// The newest lines (the last ones) within the limits, in their order.
std::vector<std::string> KeepNewest(std::vector<std::string> lines) {
    std::map<std::string, size_t> perHost;
    std::vector<bool> keep(lines.size(), false);
    size_t kept = 0;
    for (size_t i = lines.size(); i-- > 0 && kept < kMaxCookies;) {
        size_t& count = perHost[HostOf(lines[i])];
        if (count >= kMaxCookiesPerHost) continue;
        ++count;
        ++kept;
        keep[i] = true;
    }
    std::vector<std::string> newest;
    newest.reserve(kept);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (keep[i]) newest.push_back(std::move(lines[i]));
    }
    return newest;
}

bool IsCookieLine(std::string_view line) {
    if (line.empty()) return false;
    if (line.front() == '#' && line.substr(0, kHttpOnlyPrefix.size()) != kHttpOnlyPrefix) return false;
    if (std::any_of(line.begin(), line.end(), [](char c) { return c != '\t' && static_cast<unsigned char>(c) < 0x20; })) {
        return false;
    }
    return std::count(line.begin(), line.end(), '\t') >= 6;
}

}  // namespace

void CookieJar::SetFolder(const std::wstring& folder) {
    std::lock_guard lock(g_cookieLock);
    folder_ = folder;
}

std::vector<std::string> CookieJar::BeforeLoad() {
    std::lock_guard lock(g_cookieLock);
    if (folder_.empty()) return lines_;
    return ParseCookieLines(ReadCookieFile(FilePath(folder_)));
}

void CookieJar::AfterLoad(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::lock_guard lock(g_cookieLock);
    if (folder_.empty()) {
        lines_ = MergeCookieLines(lines_, before, after);
        return;
    }
    const std::wstring path = FilePath(folder_);
    WriteCookieFile(path, MergeCookieLines(ParseCookieLines(ReadCookieFile(path)), before, after));
}

std::vector<std::string> ParseCookieLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsCookieLine(line)) lines.emplace_back(line);
        start = end + 1;
    }
    return KeepNewest(std::move(lines));
}

std::vector<std::string> MergeCookieLines(const std::vector<std::string>& current,
                                          const std::vector<std::string>& before,
                                          const std::vector<std::string>& after) {
    std::map<std::string, const std::string*> was, is;
    for (const std::string& line : before) was[KeyOf(line)] = &line;
    for (const std::string& line : after) is[KeyOf(line)] = &line;
    std::map<std::string, std::string> merged;  // key -> line; a later line of one key wins
    std::vector<std::string> order;
    const auto put = [&](const std::string& line) {
        const std::string key = KeyOf(line);
        if (merged.find(key) == merged.end()) order.push_back(key);
        merged[key] = line;
    };
    for (const std::string& line : current) put(line);
    for (const auto& [key, line] : was) {
        if (is.find(key) == is.end()) merged.erase(key);
    }
    for (const auto& [key, line] : is) {
        const auto old = was.find(key);
        if (old == was.end() || *old->second != *line) put(*line);
    }
    std::vector<std::string> lines;
    for (const std::string& key : order) {
        const auto it = merged.find(key);
        if (it == merged.end()) continue;
        lines.push_back(std::move(it->second));
        merged.erase(it);  // a key removed and set again stands in `order` twice
    }
    return KeepNewest(std::move(lines));
}

}  // namespace webengine
