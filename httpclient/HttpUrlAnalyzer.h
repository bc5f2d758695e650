// Splits a URL into scheme, host, port, path, query and fragment as offsets
// and lengths in characters; the text itself stays with the caller.
//
//   scheme "://" host [":" port] [path] ["?" query] ["#" fragment]
//
// The query and fragment lengths include their "?" and "#". An absent piece
// has length 0 and the offset where it would start. The narrow twin steps
// over double-byte characters of the code page, so a trail byte is never
// taken for a separator.
#pragma once

#include "httpclient/HttpText.h"
#include "httpclient/HttpTool.h"

#include <string>

namespace Pelno {

template <typename HttpTool>
class CHttpUrlAnalyzerT {
public:
    using CharT = typename HttpTool::CharType;

    CHttpUrlAnalyzerT(const CharT* url, UINT codePage) { Analyze(url, codePage); }

    void Analyze(const CharT* url, UINT codePage) {
        HttpTool::CheckCodePage(codePage, "CHttpUrlAnalyzerT::Analyze");
        *this = CHttpUrlAnalyzerT();
        const DWORD length = HttpTool::SafeLength(detail::Length(url));
        if (length == 0) return;
        // The position after the character at i; a double-byte character of
        // the narrow twin is stepped over whole, never past the end.
        auto Next = [&](DWORD i) -> DWORD {
            if constexpr (std::is_same_v<CharT, char>) {
                if (::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(url[i])) && i + 1 < length) return i + 2;
            }
            return i + 1;
        };

        // A scheme ends at the first "://"; it cannot follow a path, query or fragment.
        DWORD host = 0;
        for (DWORD i = 0; i < length && !IsStop(url[i]); i = Next(i)) {
            if (url[i] == ':' && i + 2 < length && url[i + 1] == '/' && url[i + 2] == '/') {
                schemeLength_ = i;
                host = i + 3;
                break;
            }
        }
        hostOffset_ = host;
        DWORD i = host;
        while (i < length && !IsStop(url[i]) && url[i] != ':') i = Next(i);
        hostLength_ = i - host;
        portOffset_ = i;
        if (i < length && url[i] == ':') {
            portOffset_ = ++i;
            while (i < length && !IsStop(url[i])) i = Next(i);
            portLength_ = i - portOffset_;
        }
        pathOffset_ = i;
        while (i < length && url[i] != '?' && url[i] != '#') i = Next(i);
        pathLength_ = i - pathOffset_;
        queryOffset_ = i;
        while (i < length && url[i] != '#') i = Next(i);
        queryLength_ = i - queryOffset_;
        fragmentOffset_ = i;
        fragmentLength_ = length - i;
    }

    [[nodiscard]] DWORD GetSchemeOffset() const { return 0; }
    [[nodiscard]] DWORD GetSchemeLength() const { return schemeLength_; }
    [[nodiscard]] DWORD GetHostOffset() const { return hostOffset_; }
    [[nodiscard]] DWORD GetHostLength() const { return hostLength_; }
    [[nodiscard]] DWORD GetPortOffset() const { return portOffset_; }
    [[nodiscard]] DWORD GetPortLength() const { return portLength_; }
    [[nodiscard]] DWORD GetPathOffset() const { return pathOffset_; }
    [[nodiscard]] DWORD GetPathLength() const { return pathLength_; }
    [[nodiscard]] DWORD GetQueryOffset() const { return queryOffset_; }
    [[nodiscard]] DWORD GetQueryLength() const { return queryLength_; }
    [[nodiscard]] DWORD GetFragmentOffset() const { return fragmentOffset_; }
    [[nodiscard]] DWORD GetFragmentLength() const { return fragmentLength_; }

private:
    CHttpUrlAnalyzerT() = default;

    static bool IsStop(CharT c) { return c == '/' || c == '?' || c == '#'; }

    DWORD schemeLength_ = 0;
    DWORD hostOffset_ = 0;
    DWORD hostLength_ = 0;
    DWORD portOffset_ = 0;
    DWORD portLength_ = 0;
    DWORD pathOffset_ = 0;
    DWORD pathLength_ = 0;
    DWORD queryOffset_ = 0;
    DWORD queryLength_ = 0;
    DWORD fragmentOffset_ = 0;
    DWORD fragmentLength_ = 0;
};

}  // namespace Pelno
