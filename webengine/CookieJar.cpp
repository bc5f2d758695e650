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
constexpr DWORD kMaxFileBytes = 4 * 1024 * 1024;
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

std::wstring FilePath(const std::wstring& folder) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + kFileName;
}

std::string ReadCookieFile(const std::wstring& path) {
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFileBytes) return {};
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return {};
    bytes.resize(read);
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
    return lines;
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
    return lines;
}

}  // namespace webengine
