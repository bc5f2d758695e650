// A reply turned into what a view shows: the title, the lines of text, and
// the native calls the page makes. HTML (or a reply without a type) shows its
// visible text, text/plain its lines, any other type one line with the type
// and the size; a failed load shows its address and the reason.
#pragma once

#include "webengine/PageText.h"

#include <string>
#include <vector>

namespace webengine {

struct PageContent {
    std::wstring title;               // shown in bold above the text; empty for a blank page
    std::vector<std::wstring> lines;  // the text, one entry per line (wrapped when shown)
    long status = 0;                  // the HTTP status of the reply, 0 when none
};

// A transfer's result as the engine reads it.
struct Reply {
    std::wstring finalUrl;    // after redirects
    long status = 0;
    std::string contentType;  // the Content-Type header's value, empty when none
    std::string body;         // at most the body limit
    bool cut = false;         // the body was longer than the limit
    bool redirected = false;  // finalUrl came from a redirect
};

// How a load ended, as the view's events report it.
struct LoadOutcome {
    bool failed = false;
    std::wstring reason;    // of a failure
    std::wstring finalUrl;  // of a reply
    bool redirected = false;
    PageContent page;
    std::vector<NativeCall> calls;
};

// The line below a body that the limit cut.
inline constexpr wchar_t kCutLine[] = L"[The page is larger than 4 MB; the rest was not loaded.]";

[[nodiscard]] LoadOutcome ReadReply(const Reply& reply);
[[nodiscard]] LoadOutcome FailedLoad(const std::wstring& url, const std::wstring& reason);

}  // namespace webengine
