// The engine's readers of outside input: page text, charsets, header values
// and cookie files, each fed well-formed and damaged input.
#include "webengine/Charset.h"
#include "webengine/CookieJar.h"
#include "webengine/Page.h"
#include "webengine/PageText.h"

#include <gtest/gtest.h>

namespace webengine {
namespace {

// One parameterized case; `name` labels the test instance and is all PrintTo shows.
struct HtmlCase {
    const char* name;
    std::wstring html;
    std::wstring title;
    std::vector<std::wstring> lines;
};

// Used by gtest to print a parameter on failure, so the name is shown instead of the struct's
// bytes.
void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }

const HtmlCase kHtmlCases[] = {
    {"Document",
     L"<!doctype html><html><head><title> Fish &amp; Chips &#x263A; </title><style>p { color: red }</style>"
     L"<script>var s = \"<p>no</p>\";</script></head><body><h1>Menu</h1>"
     L"<p>Cod&nbsp;and   chips,\n  &lt;hot&gt; &#169;</p><!-- <p>hidden</p> -->"
     L"<div>line<br>break<br><br>after</div></body></html>",
     L"Fish & Chips \u263A",
     {L"Menu", L"Cod\u00A0and chips, <hot> \u00A9", L"line", L"break", L"", L"after"}},
    {"HeadWithoutItsEnd", L"<head><title>T</title><meta charset=utf-8><p>Body text", L"T", {L"Body text"}},
    {"TextInTheHeadEndsIt", L"<head>  <link rel=x> Shown", L"", {L"Shown"}},
    {"TagCutOffByTheEnd", L"<p>open <b class=\"never closed", L"", {L"open"}},
    {"LessThanThatStartsNoTag", L"a < b and c<3 <", L"", {L"a < b and c<3 <"}},
    {"CommentWithoutItsEnd", L"x<!-- never closed <p>y</p>", L"", {L"x"}},
    {"ScriptWithoutItsEnd", L"<p>before</p><script>never closed</p>", L"", {L"before"}},
    {"ScriptEndInAString", L"<script>a = '</scripts>';</script><p>after</p>", L"", {L"after"}},
    {"References",
     L"&#0; &#xD800; &#x110000; &#99999999999999; &unknown; &amp &#65&#x42; &apos;&quot;",
     L"",
     {L"\uFFFD \uFFFD \uFFFD \uFFFD &unknown; &amp AB '\""}},
    {"AstralReference", L"&#x1F600;", L"", {L"\U0001F600"}},
    {"TableCells", L"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", L"", {L"a b", L"c"}},
    {"UpperCaseTags", L"<P>One<BR>Two</P><SCRIPT>x</SCRIPT><Title>Late</Title>", L"Late", {L"One", L"Two"}},
    {"ControlCharacters", std::wstring(L"a\u0001b\u0000c\td", 7), L"", {L"abc d"}},
    {"OnlyTheFirstTitle", L"<title>One</title><title>Two</title>", L"One", {}},
    {"EmptyDocument", L"", L"", {}},
};

// Title and lines are compared exactly, so line order and empty lines count.
class ReadHtmlOf : public testing::TestWithParam<HtmlCase> {};

TEST_P(ReadHtmlOf, GivesTitleAndVisibleLines) {
    const HtmlText text = ReadHtml(GetParam().html);
    EXPECT_EQ(text.title, GetParam().title);
    EXPECT_EQ(text.lines, GetParam().lines);
}

// Each case's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, ReadHtmlOf, testing::ValuesIn(kHtmlCases),
                         [](const testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.name); });

// Of the nine metas, four must count: quoted, upper-case inside a paragraph, unquoted, and one
// with an empty method. Those in a comment or a script string, without data-method, with another
// name, or cut off at the end must not. Entities in attribute values are expected decoded.
TEST(ReadHtml, FindsNativeCallsWhereverTheyStandAndOnlyThere) {
    const HtmlText text = ReadHtml(
        L"<meta name=\"native-call\" data-method=\"a &amp; b\" data-content=\"&lt;x&gt;\">"
        L"<!-- <meta name=\"native-call\" data-method=\"in a comment\"> -->"
        L"<script>\"<meta name='native-call' data-method='in a script'>\"</script>"
        L"<p><META NAME='Native-Call' DATA-METHOD='m2' data-content='c2'></p>"
        L"<meta name=native-call data-method=m3>"
        L"<meta name=\"native-call\" data-content=\"no method\">"
        L"<meta name=\"other\" data-method=\"not a call\">"
        L"<meta name=\"native-call\" data-method=\"\" data-content=empty-method>"
        L"<meta name=\"native-call\" data-method=\"cut off");
    // ASSERT rather than EXPECT, so the indexing below never runs past a shorter result.
    ASSERT_EQ(text.calls.size(), 4u);
    EXPECT_EQ(text.calls[0].method, L"a & b");
    EXPECT_EQ(text.calls[0].content, L"<x>");
    EXPECT_EQ(text.calls[1].method, L"m2");
    EXPECT_EQ(text.calls[1].content, L"c2");
    EXPECT_EQ(text.calls[2].method, L"m3");
    // A call without data-content is expected to give empty content.
    EXPECT_EQ(text.calls[2].content, L"");
    EXPECT_EQ(text.calls[3].method, L"");
    EXPECT_EQ(text.calls[3].content, L"empty-method");
}

// The first naming meta wins, a commented one is skipped, and a refresh meta's "charset=" inside
// its content is not taken. Non-ASCII bytes alone or an unterminated quote must give an empty
// result.
TEST(FindMetaCharset, TakesTheFirstMetaThatNamesOne) {
    EXPECT_EQ(FindMetaCharset("<head><meta charset=\"iso-8859-1\"><meta charset=gbk>"), "iso-8859-1");
    EXPECT_EQ(FindMetaCharset("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"), "gbk");
    EXPECT_EQ(FindMetaCharset("<!-- <meta charset=\"big5\"> --><meta charset=shift_jis>"), "shift_jis");
    EXPECT_EQ(FindMetaCharset("<meta http-equiv=refresh content=\"5; charset=x\"><meta charset=euc-kr>"), "euc-kr");
    EXPECT_EQ(FindMetaCharset("<p>\xE9\xFF\x00</p>"), "");
    EXPECT_EQ(FindMetaCharset("<meta charset=\"utf-8"), "");
}

// The media type is expected trimmed and lower-cased, while the charset keeps its case and loses
// quotes of either kind; parameters before the charset are skipped, and an empty value gives an
// empty result.
TEST(ContentType, SplitsTypeAndCharset) {
    EXPECT_EQ(MediaTypeOf("text/html; charset=ISO-8859-1"), "text/html");
    EXPECT_EQ(CharsetOfContentType("text/html; charset=ISO-8859-1"), "ISO-8859-1");
    EXPECT_EQ(MediaTypeOf(" Text/HTML ;Charset=\"gbk\""), "text/html");
    EXPECT_EQ(CharsetOfContentType(" Text/HTML ;Charset=\"gbk\""), "gbk");
    EXPECT_EQ(CharsetOfContentType("text/plain; format=flowed; charset='big5'"), "big5");
    EXPECT_EQ(CharsetOfContentType("text/plain"), "");
    EXPECT_EQ(CharsetOfContentType(";;charset=;\""), "");
    EXPECT_EQ(MediaTypeOf(""), "");
}

// The header name must match whole and without regard to case ("Locations" is no "Location"), and
// the value is expected trimmed of spaces and the line end. SchemeOf must lower-case the scheme
// and reject one starting with a digit or a colon that comes after a slash.
TEST(HeaderValue, ReadsOnlyTheNamedHeader) {
    std::string value;
    EXPECT_TRUE(HeaderValue("location:  file:///c:/x \r\n", "Location", value));
    EXPECT_EQ(value, "file:///c:/x");
    EXPECT_FALSE(HeaderValue("Locations: x\r\n", "Location", value));
    EXPECT_FALSE(HeaderValue("HTTP/1.1 302 Found\r\n", "Location", value));
    EXPECT_FALSE(HeaderValue("", "Location", value));
    EXPECT_EQ(SchemeOf("HTTPS://host/"), "https");
    EXPECT_EQ(SchemeOf("file:///c:/x"), "file");
    EXPECT_EQ(SchemeOf("/relative?to=file:x"), "");
    EXPECT_EQ(SchemeOf("1http://x"), "");
    EXPECT_EQ(SchemeOf("no-colon"), "");
}

// CRLF, a lone CR and a lone LF each end a line; a final newline adds no empty line, while "\n\n"
// inside does. A tab must become four spaces here, against one space in ReadHtml's
// "ControlCharacters".
TEST(ReadPlainText, SplitsLinesAndDropsControls) {
    EXPECT_EQ(ReadPlainText(L"a\r\nb\rc\n\nd\te\u0001"),
              (std::vector<std::wstring>{L"a", L"b", L"c", L"", L"d    e"}));
    EXPECT_EQ(ReadPlainText(L"x\n"), std::vector<std::wstring>{L"x"});
    EXPECT_TRUE(ReadPlainText(L"").empty());
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    const char* charset;
    std::wstring text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Bad input must be replaced, never dropped: "Utf8Overlong" yields two replacements for two bytes
// and "Utf8Surrogate" three for three, while "Utf8CutSequence" yields one for its cut sequence. A
// leading byte-order mark is expected removed.
const DecodeCase kDecodeCases[] = {
    {"Utf8WithMark", "\xEF\xBB\xBFOK", "utf-8", L"OK"},
    {"Utf8BadBytes", "a\xFF" "b\xC3", "UTF8", L"a\uFFFDb\uFFFD"},
    {"Utf8Overlong", "\xC0\xAF", "utf-8", L"\uFFFD\uFFFD"},
    {"Utf8Surrogate", "\xED\xA0\x80", "utf-8", L"\uFFFD\uFFFD\uFFFD"},
    {"Utf8CutSequence", "\xE2\x82", "utf-8", L"\uFFFD"},
    {"Utf8Astral", "\xF0\x9F\x98\x80", "utf-8", L"\U0001F600"},
    {"Latin1IsWindows1252", "\xE9\x80", "ISO-8859-1", L"\u00E9\u20AC"},
    {"Gbk", "\xC4\xE3\xBA\xC3", "gb2312", L"\u4F60\u597D"},
    {"GbkBadTrail", "\x81\x20x", "GBK", L"\uFFFD x"},
    {"GbkLeadAtTheEnd", "a\xC4", "gbk", L"a\uFFFD"},
    {"ShiftJis", "\x82\xA0", "Shift_JIS", L"\u3042"},
    {"Big5", "\xA4\xA4", "big5", L"\u4E2D"},
    {"UnknownIsUtf8", "caf\xC3\xA9", "x-no-such-charset", L"caf\u00E9"},
};

class DecodeTextOf : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextOf, GivesTheTextWithBadBytesReplaced) {
    const DecodeCase& c = GetParam();
    const UINT codePage = CodePageOfCharset(c.charset);
    // An unknown label gives 0 and is decoded as UTF-8 here, which "UnknownIsUtf8" depends on.
    EXPECT_EQ(DecodeText(c.bytes, codePage == 0 ? CP_UTF8 : codePage), c.text);
}

INSTANTIATE_TEST_SUITE_P(Charsets, DecodeTextOf, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Labels are expected trimmed and matched without case; unknown or empty labels give 0.
TEST(CodePageOfCharset, KnowsLabelsInAnyCaseAndNothingElse) {
    EXPECT_EQ(CodePageOfCharset(" UTF-8 "), static_cast<UINT>(CP_UTF8));
    EXPECT_EQ(CodePageOfCharset("latin1"), 1252u);
    EXPECT_EQ(CodePageOfCharset("GBK"), 936u);
    EXPECT_EQ(CodePageOfCharset("windows-1251"), 1251u);
    EXPECT_EQ(CodePageOfCharset("x-unknown"), 0u);
    EXPECT_EQ(CodePageOfCharset(""), 0u);
    // The six-character view with its NUL must not match "utf-8": the whole view counts, not a C
    // string.
    EXPECT_EQ(CodePageOfCharset(std::string_view("utf-8\0", 6)), 0u);
}

// An HTML reply without a title is titled with its address, and one with an empty type is still
// read as HTML. The picture reply gives a "<type>, <size> bytes" summary followed by kCutLine.
TEST(ReadReply, ShowsEachKindOfReply) {
    Reply html{L"http://h/p", 200, "text/html", "<p>x</p>", false, false};
    LoadOutcome outcome = ReadReply(html);
    EXPECT_EQ(outcome.page.title, L"http://h/p");  // no <title>: the address
    EXPECT_EQ(outcome.page.lines, std::vector<std::wstring>{L"x"});

    Reply untyped{L"http://h/p", 200, "", "<title>T</title>", false, false};
    EXPECT_EQ(ReadReply(untyped).page.title, L"T");

    Reply picture{L"http://h/a.png", 200, "image/png", std::string(10, '\0'), true, false};
    outcome = ReadReply(picture);
    EXPECT_EQ(outcome.page.lines, (std::vector<std::wstring>{L"image/png, 10 bytes", kCutLine}));

    // The damaged type's bytes must show as the same code points, the charset part is left out of
    // the summary, and with its fifth field false no kCutLine follows.
    Reply damagedType{L"http://h/", 200, "\xFF\xFE/\x01; charset=\xFF", "data", false, false};
    outcome = ReadReply(damagedType);
    ASSERT_EQ(outcome.page.lines.size(), 1u);
    EXPECT_EQ(outcome.page.lines[0], L"\u00FF\u00FE/\u0001, 4 bytes");
}

// Of eight input lines three must remain: the "#HttpOnly_" line is kept while the plain comment
// goes, CRLF is stripped, lines without the full tab-separated fields or with a control character
// in the value are dropped, and a last line without a newline is kept.
TEST(CookieLines, ReadsOnlyCookiesFromAFile) {
    const std::vector<std::string> lines = ParseCookieLines(
        "# Netscape HTTP Cookie File\n"
        "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tv1\n"
        "127.0.0.1\tFALSE\t/\tFALSE\t0\tid\t42\r\n"
        "broken line without tabs\n"
        "\n"
        "a\tb\tc\n"
        "127.0.0.1\tFALSE\t/\tFALSE\t0\tbad\tva\x01lue\n"
        "127.0.0.1\tFALSE\t/\tFALSE\t0\tlast\tno newline");
    EXPECT_EQ(lines, (std::vector<std::string>{"#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tv1",
                                               "127.0.0.1\tFALSE\t/\tFALSE\t0\tid\t42",
                                               "127.0.0.1\tFALSE\t/\tFALSE\t0\tlast\tno newline"}));
}

TEST(CookieLines, MergeKeepsWhatOthersWroteMeanwhile) {
    const auto line = [](const char* name, const char* value) {
        return std::string("h\tFALSE\t/\tFALSE\t0\t") + name + "\t" + value;
    };
    // The file now: another view wrote "other" and kept "gone"; this load
    // began with "keep", "change" and "gone" and ended with "gone" deleted,
    // "change" changed and "new" set.
    const std::vector<std::string> current = {line("other", "1"), line("keep", "1"), line("change", "1"),
                                              line("gone", "1")};
    const std::vector<std::string> before = {line("keep", "1"), line("change", "1"), line("gone", "1")};
    const std::vector<std::string> after = {line("keep", "1"), line("change", "2"), line("new", "1")};
    // The current file's order is kept: "change" is updated in place, "new" is appended, "gone" is
    // removed although the file still has it, and "other", which neither snapshot holds, stays.
    EXPECT_EQ(MergeCookieLines(current, before, after),
              (std::vector<std::string>{line("other", "1"), line("keep", "1"), line("change", "2"), line("new", "1")}));
    // A cookie deleted and set again in one merge stands once.
    EXPECT_EQ(MergeCookieLines({line("a", "1")}, {line("a", "1")}, {line("a", "2")}),
              std::vector<std::string>{line("a", "2")});
    // A "#HttpOnly_" line and a plain line of the same name are one cookie: the file's marked line
    // is replaced, not kept beside the new one.
    EXPECT_EQ(MergeCookieLines({"#HttpOnly_" + line("a", "1")}, {}, {line("a", "2")}),
              std::vector<std::string>{line("a", "2")});
}

}  // namespace
}  // namespace webengine
