/*
 * Turns a finished transfer into what the view shows, with the decoding chosen by media type, and
 * builds the outcome of a failed load.
 */
#include "webengine/Page.h"

#include "webengine/Charset.h"

namespace webengine {

LoadOutcome ReadReply(const Reply& reply) {
    LoadOutcome outcome;
    outcome.finalUrl = reply.finalUrl;
    outcome.redirected = reply.redirected;
    outcome.page.status = reply.status;
    PageContent& page = outcome.page;
    const std::string type = MediaTypeOf(reply.contentType);
    // A charset from the header wins; a code page of 0 counts as no charset.
    UINT codePage = CodePageOfCharset(CharsetOfContentType(reply.contentType));
    if (type.empty() || type == "text/html" || type == "application/xhtml+xml") {
        // Only HTML is searched for a <meta> charset, and only when the header gave none; UTF-8 is
        // the last fallback.
        if (codePage == 0) codePage = CodePageOfCharset(FindMetaCharset(reply.body));
        HtmlText html = ReadHtml(DecodeText(reply.body, codePage == 0 ? CP_UTF8 : codePage));
        // A page without a title shows its address instead.
        page.title = html.title.empty() ? reply.finalUrl : std::move(html.title);
        page.lines = std::move(html.lines);
        outcome.calls = std::move(html.calls);
    } else if (type == "text/plain") {
        page.title = reply.finalUrl;
        page.lines = ReadPlainText(DecodeText(reply.body, codePage == 0 ? CP_UTF8 : codePage));
    } else {
        page.title = reply.finalUrl;
        // Any other type gives one line such as "image/png, 1234 bytes", and native calls come
        // only from HTML.
        page.lines.push_back(DecodeText(type, 1252) + L", " + std::to_wstring(reply.body.size()) + L" bytes");
    }
    if (reply.cut) page.lines.emplace_back(kCutLine);
    return outcome;
}

LoadOutcome FailedLoad(const std::wstring& url, const std::wstring& reason) {
    LoadOutcome outcome;
    outcome.failed = true;
    outcome.reason = reason;
    outcome.page.title = url;
    outcome.page.lines.push_back(reason);
    return outcome;
}

}  // namespace webengine
