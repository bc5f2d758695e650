/*
 * Reads page content and HTTP values for the engine. ReadHtml feeds the tokenizer into
 * TextExtractor. TextExtractor tracks whether the head is open, lays visible text out through a
 * LineBuilder, keeps the first title and gathers native-call <meta> elements. FindMetaCharset runs
 * the same tokenizer into MetaCharsetFinder, whose Finished stops the pass at the first label
 * found. The remaining free functions parse plain text, Content-Type values, header lines and
 * address schemes.
 */
#include "webengine/PageText.h"

#include "webengine/HtmlTokenizer.h"

#include <algorithm>
#include <array>

namespace webengine {
namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f'; }
bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
               return lower(x) == lower(y);
           });
}

// Layout ends the current line at the start or end of any of these elements.
constexpr std::array<std::wstring_view, 41> kBlockElements = {
    L"address", L"article", L"aside",   L"blockquote", L"body",    L"caption", L"center",   L"dd",
    L"details", L"dialog",  L"dir",     L"div",        L"dl",      L"dt",      L"fieldset", L"figcaption",
    L"figure",  L"footer",  L"form",    L"h1",         L"h2",      L"h3",      L"h4",       L"h5",
    L"h6",      L"header",  L"hr",      L"html",       L"legend",  L"li",      L"main",     L"menu",
    L"nav",     L"ol",      L"p",       L"pre",        L"section", L"summary", L"table",    L"tr",
    L"ul",
};

// Elements that may stand in the head; any other start tag ends it.
constexpr std::array<std::wstring_view, 9> kHeadElements = {
    L"base", L"link", L"meta", L"noscript", L"script", L"style", L"template", L"title", L"head",
};

template <size_t N>
bool IsOneOf(std::wstring_view name, const std::array<std::wstring_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The tokenizer has already lowered attribute names, so an exact match finds "data-method" however
// the page wrote it. When a name repeats, the first one wins.
const std::wstring* FindAttribute(const std::vector<HtmlAttribute>& attributes, std::wstring_view name) {
    for (const HtmlAttribute& a : attributes) {
        if (a.name == name) return &a.value;
    }
    return nullptr;
}

// Lines of visible text, blanks collapsed as a browser collapses them.
class LineBuilder {
public:
    // Blanks only set pendingSpace_, and only once the line has text, so leading blanks vanish and
    // each run collapses: "  a \t b" gives "a b". Other control characters are dropped without
    // breaking a run of blanks.
    void Add(std::wstring_view text) {
        for (const wchar_t c : text) {
            if (IsSpace(c)) {
                pendingSpace_ = !current_.empty();
            } else if (c >= 0x20 && c != 0x7F) {
                if (pendingSpace_) current_ += L' ';
                pendingSpace_ = false;
                current_ += c;
            }
        }
    }
    // Used between table cells, so that cells on one row stay on one line separated by a space.
    void Space() { pendingSpace_ = !current_.empty(); }
    // Ends a line that has text (block boundaries never make empty lines).
    void SoftBreak() {
        if (!current_.empty()) lines_.push_back(std::move(current_));
        current_.clear();
        // Dropping the pending space keeps trailing blanks out of every line.
        pendingSpace_ = false;
    }
    // <br>: ends the line even when it is empty.
    void HardBreak() {
        // Pushes the line even when it is empty, so "a<br><br>b" gives "a", "" and "b".
        lines_.push_back(std::move(current_));
        current_.clear();
        pendingSpace_ = false;
    }
    std::vector<std::wstring> Take() {
        SoftBreak();
        return std::move(lines_);
    }

private:
    std::vector<std::wstring> lines_;
    std::wstring current_;
    bool pendingSpace_ = false;
};

// inHead_ is set only by a <head> start tag, so a document without one is laid out from its start.
class TextExtractor : public HtmlHandler {
public:
    void Text(std::wstring_view text) override {
        if (inHead_) {
            // Whitespace between head elements is ignored; any other text closes the head.
            if (std::all_of(text.begin(), text.end(), IsSpace)) return;
            inHead_ = false;  // text ends the head, as it does in a browser
        }
        // Text arrives undecoded. "&nbsp;" becomes U+00A0, which Add does not treat as a blank, so
        // it survives the collapsing.
        lines_.Add(DecodeReferences(text));
    }
    void StartTag(std::wstring_view name, const std::vector<HtmlAttribute>& attributes) override {
        // This check comes before the head logic, so a native-call <meta> counts whether it stands
        // in the head or not.
        if (name == L"meta") Meta(attributes);
        if (name == L"head") {
            inHead_ = true;
            return;
        }
        if (inHead_) {
            // Head elements inside the head add nothing. Any other start tag closes the head and
            // is then laid out.
            if (IsOneOf(name, kHeadElements)) return;
            inHead_ = false;
        }
        Layout(name);
        if (name == L"br") lines_.HardBreak();
    }
    void EndTag(std::wstring_view name) override {
        if (name == L"head") inHead_ = false;
        if (inHead_) return;
        Layout(name);
    }
    // Script and style content also arrives here and is dropped, which keeps it out of the text.
    // Only the first title counts, even one that stands outside the head.
    void RawText(std::wstring_view name, std::wstring_view text) override {
        if (name != L"title" || haveTitle_) return;
        haveTitle_ = true;
        LineBuilder title;
        title.Add(DecodeReferences(text));
        // Add never breaks a line, so Take yields at most one line; a title made only of blanks
        // yields none and leaves the title empty.
        const std::vector<std::wstring> lines = title.Take();
        if (!lines.empty()) result_.title = lines.front();
    }

    HtmlText Take() {
        result_.lines = lines_.Take();
        return std::move(result_);
    }

private:
    void Layout(std::wstring_view name) {
        if (IsOneOf(name, kBlockElements)) {
            lines_.SoftBreak();
        } else if (name == L"td" || name == L"th") {
            lines_.Space();
        }
    }
    void Meta(const std::vector<HtmlAttribute>& attributes) {
        const std::wstring* name = FindAttribute(attributes, L"name");
        // Collecting stops at kMaxNativeCalls, and a call without data-method does not count
        // toward that limit.
        if (!name || !EqualsNoCase(*name, L"native-call") || result_.calls.size() >= kMaxNativeCalls) return;
        const std::wstring* method = FindAttribute(attributes, L"data-method");
        if (!method) return;
        const std::wstring* content = FindAttribute(attributes, L"data-content");
        result_.calls.push_back({*method, content ? *content : std::wstring()});
    }

    HtmlText result_;
    LineBuilder lines_;
    bool inHead_ = false;
    bool haveTitle_ = false;
};

class MetaCharsetFinder : public HtmlHandler {
public:
    void Text(std::wstring_view) override {}
    void EndTag(std::wstring_view) override {}
    void RawText(std::wstring_view, std::wstring_view) override {}
    void StartTag(std::wstring_view name, const std::vector<HtmlAttribute>& attributes) override {
        if (name != L"meta") return;
        // A charset attribute decides for its tag even when it is empty. An empty one leaves
        // label_ empty, so reading goes on to the next <meta>.
        if (const std::wstring* charset = FindAttribute(attributes, L"charset")) {
            Found(*charset);
            return;
        }
        const std::wstring* equiv = FindAttribute(attributes, L"http-equiv");
        const std::wstring* content = FindAttribute(attributes, L"content");
        if (equiv && content && EqualsNoCase(*equiv, L"content-type")) {
            const std::string narrow(content->begin(), content->end());  // Latin-1 in, Latin-1 out
            const std::string charset = CharsetOfContentType(narrow);
            if (!charset.empty()) label_ = charset;
        }
    }
    // Stops TokenizeHtml after the first tag that yields a label.
    bool Finished() const override { return !label_.empty(); }
    std::string Take() { return std::move(label_); }

private:
    void Found(const std::wstring& label) {
        for (const wchar_t c : label) label_ += static_cast<char>(c);  // each was one byte
    }
    std::string label_;
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

HtmlText ReadHtml(std::wstring_view html) {
    TextExtractor extractor;
    TokenizeHtml(html, extractor);
    return extractor.Take();
}

std::vector<std::wstring> ReadPlainText(std::wstring_view text) {
    std::vector<std::wstring> lines;
    std::wstring current;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // CRLF counts as one break, and a last line left empty is not kept: "a\r\n\r\nb\n" gives
        // "a", "" and "b".
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            lines.push_back(std::move(current));
            current.clear();
        } else if (c == L'\t') {
            current += L"    ";
        } else if (c >= 0x20 && c != 0x7F) {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

std::string FindMetaCharset(std::string_view bytes) {
    // Each byte is widened to the code point of the same value, so the tokenizer can read the page
    // before its charset is known.
    std::wstring latin1(bytes.size(), L'\0');
    std::transform(bytes.begin(), bytes.end(), latin1.begin(),
                   [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
    MetaCharsetFinder finder;
    TokenizeHtml(latin1, finder);
    return finder.Take();
}

std::string CharsetOfContentType(std::string_view contentType) {
    // The text before the first ";" is the media type and is never read as a parameter.
    size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        const size_t next = contentType.find(';', at + 1);
        const std::string_view parameter = contentType.substr(at + 1, next == std::string_view::npos
                                                                           ? std::string_view::npos
                                                                           : next - at - 1);
        at = next;
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = Trim(parameter.substr(0, equals));
        if (name.size() != 7 || !std::equal(name.begin(), name.end(), "charset",
                                            [](char a, char b) { return LowerByte(a) == b; })) {
            continue;
        }
        // For example, "text/html; Charset = \"UTF-8\"" gives the name "Charset" and the value
        // "UTF-8". The first charset parameter decides, even when its value is empty.
        std::string_view value = Trim(parameter.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(Trim(value));
    }
    return {};
}

bool HeaderValue(std::string_view line, std::string_view name, std::string& value) {
    const size_t colon = line.find(':');
    // The colon must follow the name directly, so "Content-Type : x" is rejected. Checking the
    // length first lets the compare run over equal lengths.
    if (colon == std::string_view::npos || colon != name.size()) return false;
    if (!std::equal(name.begin(), name.end(), line.begin(),
                    [](char a, char b) { return LowerByte(a) == LowerByte(b); })) {
        return false;
    }
    // Trim also removes the trailing CR and LF.
    value = std::string(Trim(line.substr(colon + 1)));
    return true;
}

std::string SchemeOf(std::string_view address) {
    address = Trim(address);
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (address.empty() || !isLetter(address.front())) return {};
    for (size_t i = 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') {
            std::string scheme(address.substr(0, i));
            std::transform(scheme.begin(), scheme.end(), scheme.begin(), LowerByte);
            return scheme;
        }
        // A character other than a letter, digit, "+", "-" or "." before the first ":" means there
        // is no scheme, so "a/b:c" and "//host" give an empty result.
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

std::string MediaTypeOf(std::string_view contentType) {
    // With no ";", find returns npos and substr keeps the whole value.
    std::string type(Trim(contentType.substr(0, contentType.find(';'))));
    std::transform(type.begin(), type.end(), type.begin(), LowerByte);
    return type;
}

}  // namespace webengine
