// A view's cookies. libcurl's cookie engine reads and writes them during a
// load as lines of the Netscape cookie-file format; between loads they live
// here: in memory, or, once the view has a cookie folder, in the file
// "node_cookies.txt" there, which views in one folder share. The file is read
// before and written after each load under one process-wide lock; the write
// merges what the load changed into what the file holds then, so two views
// loading at once keep each other's cookies.
//
// Pages set cookies at will, so a jar is bounded: at most kMaxCookiesPerHost
// cookies of one domain and kMaxCookies in all, the newest kept (the lines
// last in the file: a merge appends the cookies a load adds). A cookie file
// larger than kMaxCookieFileBytes is read from its end, so it too keeps its
// newest cookies.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace webengine {

inline constexpr size_t kMaxCookiesPerHost = 50;
inline constexpr size_t kMaxCookies = 500;
inline constexpr size_t kMaxCookieFileBytes = 4 * 1024 * 1024;

class CookieJar {
public:
    // An empty folder keeps the cookies in memory.
    void SetFolder(const std::wstring& folder);

    // The cookie lines to give the load (from the file when there is a
    // folder).
    [[nodiscard]] std::vector<std::string> BeforeLoad();
    // Stores what the load ended with; `before` is what BeforeLoad gave it.
    void AfterLoad(const std::vector<std::string>& before, const std::vector<std::string>& after);

private:
    std::wstring folder_;
    std::vector<std::string> lines_;  // without a folder
};

// The cookie lines of a cookie file's text: comment lines ("#", but not the
// "#HttpOnly_" prefix of a cookie), blank lines and lines without the
// format's seven tab-separated fields are left out; then the limits above.
[[nodiscard]] std::vector<std::string> ParseCookieLines(std::string_view text);

// `current` with what a load changed from `before` to `after`: cookies the
// load removed are removed, cookies it set or changed replace those of the
// same domain, path and name; then the limits above.
[[nodiscard]] std::vector<std::string> MergeCookieLines(const std::vector<std::string>& current,
                                                        const std::vector<std::string>& before,
                                                        const std::vector<std::string>& after);

}  // namespace webengine
