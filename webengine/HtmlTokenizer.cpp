/*
 * Splits a wide-character HTML document into tokens in one forward pass, reports them to an
 * HtmlHandler, and decodes character references for attribute values and for callers. Reader::Run
 * looks for each "<". Markup reads the markup there into a pending token (token_, name_,
 * attributes_). Flush then hands that token to the handler, after any text that came before it, so
 * text, tags and raw text reach the handler in document order. Comments, doctypes and processing
 * instructions are read past without producing a token. The handler's Finished is asked before
 * each piece of markup and again after each start tag.
 */
#include "webengine/HtmlTokenizer.h"

#include <cstdint>
#include <utility>

namespace webengine {
namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f'; }
bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Folds ASCII letters only; every other character is returned unchanged.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Returns -1 for a non-hex character, so DecodeOne can use this one function both to test a digit
// and to convert it.
int HexValue(wchar_t c) {
    if (IsDigit(c)) return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

std::wstring LowerCopy(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = Lower(c);
    return out;
}

// This is case-insensitive only when prefix is already lower case, because only the text side is
// folded. Flush passes "</" plus the lowered tag name. The caller must keep at no greater than
// text.size().
bool StartsWithNoCase(std::wstring_view text, size_t at, std::wstring_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

// These three elements have their content handed over whole by Flush instead of being tokenized,
// so a "<" inside a script never starts a tag.
bool IsRawTextElement(std::wstring_view name) { return name == L"script" || name == L"style" || name == L"title"; }

struct NamedReference {
    std::wstring_view name;
    wchar_t value;
};
// These are the only named references recognised, and DecodeOne accepts each one only when a ";"
// follows it.
constexpr NamedReference kNamed[] = {{L"amp", L'&'},   {L"lt", L'<'},    {L"gt", L'>'},
                                     {L"quot", L'"'},  {L"apos", L'\''}, {L"nbsp", 0x00A0}};

// Writes one code point as UTF-16. For example, 0x1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is
// 0x3D, giving high 0xD83D; 0xF600 & 0x3FF is 0x200, giving low 0xDE00. Zero, surrogate values and
// values above U+10FFFF are written as U+FFFD.
void AppendCodePoint(std::wstring& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out += static_cast<wchar_t>(0xFFFD);
    } else if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

// The reference at text[at] ("&..."): appends what it stands for and
// returns the characters it takes, or 0 when it is no reference.
size_t DecodeOne(std::wstring_view text, size_t at, std::wstring& out) {
    // i starts just after the "&".
    size_t i = at + 1;
    if (i < text.size() && text[i] == L'#') {
        ++i;
        // "&#x" or "&#X" selects hex; "&#" followed by digits is decimal.
        const bool hex = i < text.size() && (text[i] == L'x' || text[i] == L'X');
        if (hex) ++i;
        const size_t digits = i;
        uint32_t value = 0;
        // The largest step taken from a value still within range is 0x10FFFF * 16 + 15 =
        // 0x10FFFFF, so the uint32_t never wraps.
        while (i < text.size() && (hex ? HexValue(text[i]) >= 0 : IsDigit(text[i]))) {
            const uint32_t digit = static_cast<uint32_t>(hex ? HexValue(text[i]) : text[i] - L'0');
            // Past U+10FFFF the value stays out of range, however long.
            value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + digit;
            ++i;
        }
        // "&#" or "&#x" with no digit after it is not a reference, and DecodeReferences keeps the
        // "&" as it stands.
        if (i == digits) return 0;
        // The ";" is optional for numeric references. "&#65x" gives "A", takes 4 characters, and
        // leaves the "x" as text.
        if (i < text.size() && text[i] == L';') ++i;
        AppendCodePoint(out, value);
        return i - at;
    }
    // A named reference needs its ";". "&amp;" takes name.size() + 2 = 5 characters (the "&", the
    // name and the ";"), while "&amp" or "&ampx;" returns 0.
    for (const NamedReference& named : kNamed) {
        if (text.substr(i, named.name.size()) == named.name && i + named.name.size() < text.size() &&
            text[i + named.name.size()] == L';') {
            out += named.value;
            return named.name.size() + 2;
        }
    }
    return 0;
}

// Holds a view of html and a reference to handler, so both must outlive Run.
class Reader {
public:
    Reader(std::wstring_view html, HtmlHandler& handler) : html_(html), handler_(handler) {}

    void Run() {
        // textStart moves only past markup that was consumed, so a "<" that starts no markup stays
        // inside the pending text.
        size_t textStart = 0;
        while (pos_ < html_.size() && !handler_.Finished()) {
            const size_t lt = html_.find(L'<', pos_);
            if (lt == std::wstring_view::npos) {
                pos_ = html_.size();
                break;
            }
            pos_ = lt;
            const size_t before = lt;
            if (!Markup()) {
                ++pos_;  // a "<" that starts nothing is text
                continue;
            }
            // The text before the markup goes out before the token itself. Comments and doctypes
            // also cut the text, so "a<!--x-->b" reaches the handler as two Text calls, "a" and
            // "b".
            if (before > textStart) handler_.Text(html_.substr(textStart, before - textStart));
            Flush();
            textStart = pos_;
        }
        // This is the text after the last markup, or the whole document when there is no markup.
        if (html_.size() > textStart && !handler_.Finished()) {
            handler_.Text(html_.substr(textStart));
        }
    }

private:
    // None marks markup that produced no token (a comment, doctype, processing instruction or
    // cut-off tag); Flush skips it.
    enum class Token { None, Start, End };

    // The markup at pos_ ("<..."): read into the pending token, pos_ after
    // it. False when the "<" starts no markup.
    bool Markup() {
        const size_t at = pos_;
        // A comment with no "-->" swallows the rest of the document.
        if (html_.substr(at, 4) == L"<!--") {
            const size_t end = html_.find(L"-->", at + 4);
            pos_ = end == std::wstring_view::npos ? html_.size() : end + 3;
            return true;
        }
        // "<!" and "<?" are skipped up to the next ">", and quote marks are not taken into
        // account.
        if (at + 1 < html_.size() && (html_[at + 1] == L'!' || html_[at + 1] == L'?')) {
            const size_t end = html_.find(L'>', at + 2);
            pos_ = end == std::wstring_view::npos ? html_.size() : end + 1;
            return true;
        }
        const bool closing = at + 1 < html_.size() && html_[at + 1] == L'/';
        const size_t nameStart = at + (closing ? 2 : 1);
        // An ASCII letter must follow "<" or "</", so "< b" or "</ 3" return false and remain
        // text.
        if (nameStart >= html_.size() || !IsLetter(html_[nameStart])) return false;
        size_t i = nameStart;
        while (i < html_.size() && !IsSpace(html_[i]) && html_[i] != L'/' && html_[i] != L'>') ++i;
        // The name is lowered here so that handlers and the raw-text end search can compare names
        // exactly.
        name_ = LowerCopy(html_.substr(nameStart, i - nameStart));
        attributes_.clear();
        token_ = closing ? Token::End : Token::Start;
        pos_ = i;
        if (!Attributes(closing)) {
            token_ = Token::None;  // cut off by the end of the document: dropped
            pos_ = html_.size();
        }
        return true;
    }

    // Reads attributes up to the tag's ">"; an end tag's are read and
    // dropped. False when the document ends first.
    bool Attributes(bool drop) {
        // Each round skips blanks and stray "/" (so "<br/>" and "<a / b>" read alike), then reads
        // one attribute.
        while (true) {
            while (pos_ < html_.size() && (IsSpace(html_[pos_]) || html_[pos_] == L'/')) ++pos_;
            if (pos_ >= html_.size()) return false;
            if (html_[pos_] == L'>') {
                ++pos_;
                return true;
            }
            const size_t nameStart = pos_;
            // A "=" ends a name only after its first character, so this loop always moves at least
            // one character. "a=1" gives the name "a", and "=x" is read as a name.
            while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != L'/' && html_[pos_] != L'>' &&
                   (html_[pos_] != L'=' || pos_ == nameStart)) {
                ++pos_;
            }
            HtmlAttribute attribute;
            if (!drop) attribute.name = LowerCopy(html_.substr(nameStart, pos_ - nameStart));
            // Blanks before "=" are looked past without moving pos_. So "a b" gives two attributes
            // without values, while "a = 1" gives a="1".
            size_t look = pos_;
            while (look < html_.size() && IsSpace(html_[look])) ++look;
            if (look < html_.size() && html_[look] == L'=') {
                pos_ = look + 1;
                while (pos_ < html_.size() && IsSpace(html_[pos_])) ++pos_;
                if (pos_ >= html_.size()) return false;
                std::wstring_view value;
                if (html_[pos_] == L'"' || html_[pos_] == L'\'') {
                    // A quoted value runs to the matching quote mark, with any ">" inside it
                    // included. With no closing quote the tag counts as cut off and is dropped.
                    const size_t end = html_.find(html_[pos_], pos_ + 1);
                    if (end == std::wstring_view::npos) return false;
                    value = html_.substr(pos_ + 1, end - pos_ - 1);
                    pos_ = end + 1;
                } else {
                    const size_t start = pos_;
                    while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != L'>') ++pos_;
                    value = html_.substr(start, pos_ - start);
                }
                if (!drop) attribute.value = DecodeReferences(value);
            }
            if (!drop) attributes_.push_back(std::move(attribute));
        }
    }

    // Hands the pending token to the handler; a script, style or title
    // start tag takes everything up to its end tag with it.
    void Flush() {
        // exchange leaves token_ at None, so markup that sets no token never sends an earlier one
        // a second time.
        const Token token = std::exchange(token_, Token::None);
        if (token == Token::End) {
            handler_.EndTag(name_);
            return;
        }
        if (token != Token::Start) return;
        handler_.StartTag(name_, attributes_);
        // A handler that finishes on this start tag gets no raw text.
        if (!IsRawTextElement(name_) || handler_.Finished()) return;
        // Because name_ is lower case, "</SCRIPT" matches too. The character after the name must
        // end it, so "</scripts>" does not close a script.
        const std::wstring closing = L"</" + name_;
        size_t end = pos_;
        while ((end = html_.find(L"</", end)) != std::wstring_view::npos) {
            const size_t after = end + closing.size();
            if (StartsWithNoCase(html_, end, closing) &&
                (after >= html_.size() || IsSpace(html_[after]) || html_[after] == L'/' || html_[after] == L'>')) {
                break;
            }
            // Steps over this "</" and searches on.
            end += 2;
        }
        if (end == std::wstring_view::npos) end = html_.size();
        // pos_ stops at the end tag, which Run then reads as ordinary markup and reports through
        // EndTag.
        handler_.RawText(name_, html_.substr(pos_, end - pos_));
        pos_ = end;
    }

    std::wstring_view html_;
    HtmlHandler& handler_;
    size_t pos_ = 0;
    Token token_ = Token::None;
    std::wstring name_;
    std::vector<HtmlAttribute> attributes_;
};

}  // namespace

void TokenizeHtml(std::wstring_view html, HtmlHandler& handler) { Reader(html, handler).Run(); }

// Copies the text up to each "&". An "&" that starts no known reference is kept and the scan
// resumes right after it, so "a & b &lt;" gives "a & b <".
std::wstring DecodeReferences(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find(L'&', i);
        if (amp == std::wstring_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const size_t taken = DecodeOne(text, amp, out);
        if (taken == 0) {
            out += L'&';
            i = amp + 1;
        } else {
            i = amp + taken;
        }
    }
    return out;
}

}  // namespace webengine
