// The web engine's readers of a reply: the charset a <meta> names, the body
// in that code page, the page's title, visible text and native-call
// elements; and, over the same bytes, the readers of header values and of
// the cookie file.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "webengine/Charset.h"
#include "webengine/CookieJar.h"
#include "webengine/Page.h"
#include "webengine/PageText.h"

#include <algorithm>

namespace fuzz {
namespace {

// Pages come first and cookie files after them, both from one folder; the first inputs of a run
// are the seeds in index order, so every .html seed runs before any .txt one.
std::vector<Seed> PageSeeds() {
    std::vector<Seed> seeds = SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/pages"), L"*.html"), TextNumberFields);
    std::vector<Seed> cookies = SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/pages"), L"*.txt"), TextNumberFields);
    seeds.insert(seeds.end(), std::make_move_iterator(cookies.begin()), std::make_move_iterator(cookies.end()));
    return seeds;
}

// Each high surrogate (D800–DBFF) must be followed by a low one (DC00–DFFF), and the pair is
// skipped together. A low surrogate on its own fails, and so does a high one at the end or before
// anything else: D83D DE00 passes, DE00 alone fails, and the empty string passes.
bool WellFormedUtf16(const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

// Text as the engine shows it: blanks collapsed, none at either end, no
// control characters.
bool Collapsed(const std::wstring& line) {
    // An empty line passes, while a lone space fails here. Tabs and line breaks fail below, since
    // they are under 0x20.
    if (!line.empty() && (line.front() == L' ' || line.back() == L' ')) return false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] < 0x20 || line[i] == 0x7F) return false;
        if (line[i] == L' ' && i + 1 < line.size() && line[i + 1] == L' ') return false;
    }
    return true;
}

// Counts each '<' whose next four characters fold to "meta". OR-ing 0x20 lowercases ASCII letters,
// so "<META" counts, and so does "<metadata", since only four characters are compared. A '<' near
// the end gives a shorter name, which never matches.
size_t MetaTags(const std::wstring& text) {
    size_t count = 0;
    for (size_t at = text.find(L'<'); at != std::wstring::npos; at = text.find(L'<', at + 1)) {
        std::wstring name = text.substr(at + 1, 4);
        std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return c | 0x20; });
        if (name == L"meta") ++count;
    }
    return count;
}

void RunWebPage(std::string_view input) {
    using namespace webengine;
    const UINT codePage = CodePageOfCharset(FindMetaCharset(input));
    // A code page of 0 is decoded as UTF-8, and only UTF-8 decoding is held to well-formed UTF-16.
    const std::wstring text = DecodeText(input, codePage == 0 ? CP_UTF8 : codePage);
    if (codePage == 0 || codePage == CP_UTF8) Check(WellFormedUtf16(text), "UTF-8 decoding made a lone surrogate");
    const HtmlText page = ReadHtml(text);
    Check(Collapsed(page.title), "the title keeps blanks or control characters");
    for (const std::wstring& line : page.lines) Check(Collapsed(line), "a line keeps blanks or control characters");
    // ReadHtml may report at most one native call per <meta> tag found in the decoded text.
    Check(page.calls.size() <= MetaTags(text), "more native calls than <meta> tags");

    Reply reply;
    reply.finalUrl = L"http://127.0.0.1/page";
    // The first line, or the whole input when it has no '\n', becomes the content type, so the
    // same bytes also reach the header path.
    reply.contentType = std::string(input.substr(0, input.find('\n')));
    reply.body = std::string(input);
    const LoadOutcome outcome = ReadReply(reply);
    Check(!outcome.page.title.empty(), "a reply's page has no title");

    for (const std::string& line : ParseCookieLines(input)) {
        // At least six tabs means seven tab-separated fields.
        Check(std::count(line.begin(), line.end(), '\t') >= 6, "a cookie line without its seven fields");
        Check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos,
              "a cookie line keeps a line break");
    }
    std::string value;
    (void)HeaderValue(input, "Location", value);
    const std::string scheme = SchemeOf(input);
    // A non-empty scheme as long as the whole input fails.
    Check(scheme.size() < input.size() || scheme.empty(), "a scheme longer than its address");
}

}  // namespace

const Target kWebPageTarget{
    "web-page",
    "the web engine's readers: FindMetaCharset, DecodeText, ReadHtml (text and native calls), ReadReply, "
    "ParseCookieLines, HeaderValue, SchemeOf",
    1000000,
    PageSeeds,
    nullptr,
    RunWebPage,
};

}  // namespace fuzz
