// The engine's HTML reader: splits a document into text, start tags with
// their attributes, end tags and the raw text of script, style and title.
// It builds no tree and never fails: whatever the markup, it reads to the end
// (a tag cut off by the end of the document is dropped, a "<" that starts no
// tag is text, a comment without its end runs to the end).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace webengine {

struct HtmlAttribute {
    std::wstring name;   // in lower case
    std::wstring value;  // character references decoded
};

class HtmlHandler {
public:
    // Text between tags as it stands (references not decoded).
    virtual void Text(std::wstring_view text) = 0;
    // `name` in lower case.
    virtual void StartTag(std::wstring_view name, const std::vector<HtmlAttribute>& attributes) = 0;
    virtual void EndTag(std::wstring_view name) = 0;
    // The whole content of a script, style or title element (`name`), up to
    // its end tag or the end of the document.
    virtual void RawText(std::wstring_view name, std::wstring_view text) = 0;
    // True stops the reading after the current token.
    virtual bool Finished() const { return false; }

protected:
    ~HtmlHandler() = default;
};

void TokenizeHtml(std::wstring_view html, HtmlHandler& handler);

// Numeric references and amp, lt, gt, quot, apos and nbsp decoded; other
// "&" texts stay as they are. A number that names no character (0,
// surrogates, beyond U+10FFFF) becomes U+FFFD.
std::wstring DecodeReferences(std::wstring_view text);

}  // namespace webengine
