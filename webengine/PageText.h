// What the engine takes from a page: the title, the visible text as lines,
// the script bridge's native-call elements, and the charset a <meta> names.
// Pages are outside input: every function here reads any text to the end
// without failing (only memory running out throws).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace webengine {

// <meta name="native-call" data-method="..." data-content="...">: the page's
// one way to call the program.
struct NativeCall {
    std::wstring method;
    std::wstring content;
};

// The most native calls a page makes: the bridge's pages need a few, and a
// page must not flood the program with them.
inline constexpr size_t kMaxNativeCalls = 16;

struct HtmlText {
    std::wstring title;               // the first <title>, blanks collapsed; empty when none
    std::vector<std::wstring> lines;  // the visible text, one entry per line
    std::vector<NativeCall> calls;    // in document order, the first kMaxNativeCalls
};

// The visible text drops tags, comments, script, style and the head; block
// elements and <br> break lines; runs of blanks become one space; numeric
// references and amp, lt, gt, quot, apos, nbsp are decoded. A native-call
// element counts wherever it stands (its name compared ignoring case); one
// without data-method is skipped, a missing data-content is empty, and those
// after the first kMaxNativeCalls are dropped.
[[nodiscard]] HtmlText ReadHtml(std::wstring_view html);

// The lines of a text/plain body: split at CR, LF or CRLF, tabs as four
// spaces, other control characters dropped.
[[nodiscard]] std::vector<std::wstring> ReadPlainText(std::wstring_view text);

// The charset label of the first <meta> that names one (charset="...", or
// http-equiv="Content-Type" with "charset=" in its content), the bytes read
// as Latin-1; empty when none does.
[[nodiscard]] std::string FindMetaCharset(std::string_view bytes);

// The charset parameter of a Content-Type value ("text/html; charset=gbk"),
// quotes removed; empty when there is none.
[[nodiscard]] std::string CharsetOfContentType(std::string_view contentType);

// The value of a header line ("Name: value\r\n") when its name is `name`
// (letter case ignored), blanks around it removed; false for another name
// or a line that is no header.
[[nodiscard]] bool HeaderValue(std::string_view line, std::string_view name, std::string& value);

// The scheme of an address in lower case ("http" of "HTTP://host/"); empty
// when it has none (a relative address).
[[nodiscard]] std::string SchemeOf(std::string_view address);

// The media type of a Content-Type value in lower case, without parameters
// and blanks ("text/html").
[[nodiscard]] std::string MediaTypeOf(std::string_view contentType);

}  // namespace webengine
