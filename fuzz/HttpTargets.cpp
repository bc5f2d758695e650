// The URL analyzer and the encoders of the HTTP client library, and the
// core URL helpers the text fetch uses. The library reports bad input by
// throwing its own exception type; that is its documented failure, not an
// escape. Anything else leaving it is.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "core/base/TextConvert.h"
#include "core/net/UrlEscape.h"
#include "core/net/UrlParts.h"
#include "httpclient/HttpEncoder.h"
#include "httpclient/HttpUrlAnalyzer.h"

#include <array>
#include <cstring>
#include <cwchar>

namespace fuzz {
namespace {

std::vector<Seed> UrlSeeds() { return SeedsFromLines(SourcePath(L"fuzz/seeds/urls.txt"), TextNumberFields); }

// The pieces follow each other inside the text, as the analyzer's header
// draws them.
template <typename Analyzer>
void CheckPieces(const Analyzer& a, size_t length) {
    Check(a.GetSchemeLength() <= a.GetHostOffset() && a.GetHostOffset() + a.GetHostLength() <= a.GetPortOffset() &&
              a.GetPortOffset() + a.GetPortLength() <= a.GetPathOffset() &&
              a.GetPathOffset() + a.GetPathLength() == a.GetQueryOffset() &&
              a.GetQueryOffset() + a.GetQueryLength() == a.GetFragmentOffset() &&
              (length == 0 || a.GetFragmentOffset() + a.GetFragmentLength() == length),
          "the URL's pieces do not follow each other inside the text");
}

void RunUrl(std::string_view input) {
    const std::string narrow(input);
    const size_t narrowLength = std::strlen(narrow.c_str());
    for (const UINT codePage : std::array<UINT, 3>{CP_ACP, 936, 932}) {
        CheckPieces(Pelno::CHttpUrlAnalyzerT<Pelno::CHttpToolA>(narrow.c_str(), codePage), narrowLength);
    }
    const std::wstring wide = StringToWide(narrow, CP_UTF8);
    CheckPieces(Pelno::CHttpUrlAnalyzerT<Pelno::CHttpToolW>(wide.c_str(), CP_ACP), std::wcslen(wide.c_str()));
    if (const std::optional<core::UrlParts> parts = core::CrackUrl(wide)) {
        Check(!parts->host.empty() && !parts->path.empty() && parts->path.front() == L'/',
              "a cracked URL lacks its host or its path");
    }
    const std::string escaped = UrlEscape(narrow);
    for (const char c : escaped) Check(c > 0x20 && c < 0x7F, "the escaped URL keeps an unsafe byte");
}

// Runs one operation; the library's own exception is its refusal.
template <typename Operation>
void Library(Operation operation) {
    try {
        operation();
    } catch (const Pelno::httpclientexceptionA&) {
    } catch (const Pelno::httpclientexceptionW&) {
    }
}

template <typename Encoder, typename CharT>
void Encoders(const CharT* text, const std::basic_string<CharT>& whole, UINT codePage) {
    Library([&] { (void)Encoder::AnsiEncode(text, codePage); });
    Library([&] { (void)Encoder::Utf8Encode(text, codePage); });
    for (const BOOL utf8 : {FALSE, TRUE}) {
        Library([&] { (void)Encoder::UrlEncodeW(text, utf8, codePage); });
        Library([&] { (void)Encoder::UrlDecodeA(text, utf8, codePage); });
        Library([&] { (void)Encoder::UrlDecodeW(text, utf8, codePage); });
    }
    // Percent-encoding in the code page keeps every byte; decoding gives
    // them back whenever it accepts the bytes.
    Library([&] {
        const std::string encoded = Encoder::UrlEncodeA(text, FALSE, codePage);
        const std::basic_string<CharT> upToZero(whole.c_str());
        const std::string decoded = Pelno::CHttpEncoderA::UrlDecodeA(encoded.c_str(), FALSE, codePage);
        Check(decoded == Encoder::WireBytes(upToZero, FALSE, codePage), "percent-encoding lost bytes");
    });
}

void RunEncoder(std::string_view input) {
    const std::string narrow(input);
    for (const UINT codePage : std::array<UINT, 2>{CP_ACP, 936}) {
        Encoders<Pelno::CHttpEncoderA>(narrow.c_str(), narrow, codePage);
        Library([&] { (void)Pelno::CHttpEncoderA::AnsiDecode(narrow.c_str(), codePage); });
        Library([&] { (void)Pelno::CHttpEncoderA::Utf8Decode(narrow.c_str(), codePage); });
        Library([&] { (void)Pelno::CHttpEncoderW::Utf8Decode(narrow.c_str(), codePage); });
    }
    const std::wstring wide = StringToWide(narrow, CP_UTF8);
    Encoders<Pelno::CHttpEncoderW>(wide.c_str(), wide, CP_ACP);
}

}  // namespace

const Target kUrlTarget{
    "url",
    "CHttpUrlAnalyzerT (narrow in three code pages, wide), core::CrackUrl, UrlEscape",
    2000000,
    UrlSeeds,
    nullptr,
    RunUrl,
};

const Target kEncoderTarget{
    "encoder",
    "CHttpEncoderA/W: code-page, UTF-8 and percent encoding and decoding, with a round trip",
    400000,
    UrlSeeds,
    nullptr,
    RunEncoder,
};

}  // namespace fuzz
