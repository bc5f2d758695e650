// The exception classes, the error-code texts and the throw helpers.
#include "HttpTestSupport.h"

#include "httpclient/HttpErrorText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Pelno::CHttpToolA;
using Pelno::CHttpToolW;
using httptest::CatchA;
using httptest::CatchW;

// GetConstMessage maps each code to a fixed text that is the same in both twins. The gap codes 0,
// 99, 115, 411 and 607 give "Not specified", 200 gives an empty text, and 1000 and 0xFFFFFFFF give
// the user-defined message. Some texts keep a %s for a path.
TEST(ErrorTexts, EveryCodeHasItsTextInBothTwins) {
    const struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {0, "Not specified"},
        {99, "Not specified"},
        {100, "Unexpected error occurred."},
        {103, "The requested URL is not a valid URL."},
        {105, "Couldn't read expected bytes from a file."},
        {112, "An arithmetic overflow error has been occurred."},
        {113, "An interger divide by zero exception has been occurred."},
        {114, "The file (%s) aleady exists."},
        {115, "Not specified"},
        {200, ""},
        {400, "::HttpQueryInfo failed."},
        {407, "::HttpSendRequestEx failed."},
        {410, "::InternetSetOption failed."},
        {411, "Not specified"},
        {600, "::WideCharToMultiByte failed."},
        {603, "OpenFile (::CreateFile) failed (\"%s\")."},
        {606, "::WriteFile failed (\"%s\")."},
        {607, "Not specified"},
        {1000, "user-defined error message"},
        {0xFFFFFFFF, "user-defined error message"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CHttpToolA::GetConstMessage(c.code), c.text) << c.code;
        // The wide text is converted to UTF-8 so that one narrow expectation serves both twins.
        EXPECT_EQ(testing_support::ToUtf8(CHttpToolW::GetConstMessage(c.code)), c.text) << c.code;
    }
}

TEST(ThrowException, CarriesCodeLastErrorAndTheFormattedPath) {
    // The path fills the %s of code 603's template, and its backslashes and spaces pass through
    // unchanged. The last error is stored as given.
    const auto wide = CatchW([] { CHttpToolW::ThrowException(603, ERROR_FILE_NOT_FOUND, L"C:\\a b\\dump.dmp"); });
    EXPECT_STREQ(wide.GetErrorMessage(), L"OpenFile (::CreateFile) failed (\"C:\\a b\\dump.dmp\").");
    EXPECT_EQ(wide.ErrorCode(), 603u);
    EXPECT_EQ(wide.LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // what() of a wide exception returns its class name, because what() yields narrow text. The
    // narrow exception returns its message instead.
    EXPECT_STREQ(wide.what(), "httpclientexceptionW");

    // The path is inserted as an argument, not used as a format, so the "%s" inside it stays
    // literal.
    const auto narrow = CatchA([] { CHttpToolA::ThrowException(114, 0, "100%s.txt"); });
    EXPECT_STREQ(narrow.GetErrorMessage(), "The file (100%s.txt) aleady exists.");
    EXPECT_STREQ(narrow.what(), narrow.GetErrorMessage());

    // With only a code, the fixed text is used and LastError defaults to 0.
    const auto plain = CatchA([] { CHttpToolA::ThrowException(409); });
    EXPECT_STREQ(plain.GetErrorMessage(), "::HttpEndRequest failed.");
    EXPECT_EQ(plain.LastError(), 0u);
}

// The message keeps at most 511 characters. The 23-character prefix "::GetFileSize failed (\"" is
// followed by 488 x's, and the closing quote, parenthesis and period are cut off.
TEST(ThrowException, CutsFormattedTextAt511Characters) {
    const std::wstring longPath(600, L'x');
    const auto e = CatchW([&] { CHttpToolW::ThrowException(605, 5, longPath.c_str()); });
    const std::wstring expected = (L"::GetFileSize failed (\"" + longPath).substr(0, 511);
    EXPECT_EQ(std::wstring(e.GetErrorMessage()), expected);
}

// A narrow message given to the wide twin is converted. A wide exception given to the narrow twin
// is thrown again as narrow with the same text, code and last error.
TEST(ThrowException, ConvertsBetweenTwins) {
    const auto fromNarrow = CatchW([] { CHttpToolW::ThrowException("narrow text", 1001, 7); });
    EXPECT_STREQ(fromNarrow.GetErrorMessage(), L"narrow text");
    EXPECT_EQ(fromNarrow.ErrorCode(), 1001u);
    EXPECT_EQ(fromNarrow.LastError(), 7u);

    const Pelno::httpclientexceptionW original(L"wide text", 408, 12030);
    const auto converted = CatchA([&] { CHttpToolA::ThrowException(original); });
    EXPECT_STREQ(converted.GetErrorMessage(), "wide text");
    EXPECT_EQ(converted.ErrorCode(), 408u);
    EXPECT_EQ(converted.LastError(), 12030u);
}

TEST(ThrowException, ArithmeticOverflowIsCode112) {
    // 0xFFFFFFF0 + 0x20 passes 0xFFFFFFFF by 0x10 and throws 112. Adding 0x0F reaches exactly
    // 0xFFFFFFFF and is returned.
    const auto e = CatchW([] { CHttpToolW::SafeAdd(0xFFFFFFF0u, 0x20u); });
    EXPECT_EQ(e.ErrorCode(), 112u);
    EXPECT_STREQ(e.GetErrorMessage(), L"An arithmetic overflow error has been occurred.");
    EXPECT_EQ(CHttpToolW::SafeAdd(0xFFFFFFF0u, 0x0Fu), 0xFFFFFFFFu);
}

// A missing message reads back as "NULL". The constructor copies the text, so changing the source
// to "Xirst" does not show, and the copy keeps "first" after the original's message is reset.
TEST(Exceptions, MessagesAreCopiedAndMayBeAbsent) {
    Pelno::httpclientexceptionA empty;
    EXPECT_STREQ(empty.GetErrorMessage(), "NULL");
    EXPECT_EQ(empty.ErrorCode(), 0u);

    std::string text = "first";
    Pelno::httpclientexceptionA e(text.c_str(), 101, 2);
    text[0] = 'X';
    const Pelno::httpclientexceptionA copy = e;
    e.SetErrorMessage(nullptr);
    EXPECT_STREQ(e.GetErrorMessage(), "NULL");
    EXPECT_STREQ(copy.GetErrorMessage(), "first");
    EXPECT_EQ(copy.ErrorCode(), 101u);
    EXPECT_EQ(copy.LastError(), 2u);

    Pelno::errmsg_exceptionW base(L"base");
    EXPECT_STREQ(base.what(), "errmsg_exceptionW");
}

// The printf-style constructor and SetErrorMessageF both cut at 511 characters, and a null format
// gives "NULL".
TEST(Exceptions, FormattedMessagesKeep511Characters) {
    Pelno::varerrmsg_exceptionA narrow("%s-%d", "code", 42);
    EXPECT_STREQ(narrow.GetErrorMessage(), "code-42");
    const std::string longText(700, 'n');
    narrow.SetErrorMessageF("%s", longText.c_str());
    EXPECT_EQ(std::string(narrow.GetErrorMessage()), longText.substr(0, 511));

    // The wide format takes %ls for wide string arguments.
    Pelno::varerrmsg_exceptionW wide(L"%ls=%u", L"size", 7u);
    EXPECT_STREQ(wide.GetErrorMessage(), L"size=7");
    EXPECT_STREQ(wide.what(), "varerrmsg_exceptionW");
    const std::wstring longWide(700, L'w');
    wide.SetErrorMessageF(L"%ls", longWide.c_str());
    EXPECT_EQ(std::wstring(wide.GetErrorMessage()), longWide.substr(0, 511));
    wide.SetErrorMessageF(nullptr);
    EXPECT_STREQ(wide.GetErrorMessage(), L"NULL");
}

// Argument checks throw before any WinInet call, with code 0 and last error 0. Each message names
// the class and the offending parameter.
TEST(ArgumentChecks, CarryCodeZeroAndTheirOwnMessage) {
    const auto e = CatchW([] { CHttpToolW::OpenConnection(nullptr, L"host", 80, nullptr, nullptr); });
    EXPECT_STREQ(e.GetErrorMessage(), L"CHttpToolW::OpenConnection: hInternet can not be NULL.");
    EXPECT_EQ(e.ErrorCode(), 0u);
    EXPECT_EQ(e.LastError(), 0u);

    // A non-null dummy handle passes the handle check, so that the empty-server, code-page and
    // zero-length checks after it are reached.
    HINTERNET fake = reinterpret_cast<HINTERNET>(1);
    const auto empty = CatchA([&] { CHttpToolA::OpenConnection(fake, "", 80, nullptr, nullptr); });
    EXPECT_STREQ(empty.GetErrorMessage(), "CHttpToolA::OpenConnection: szServerAddr can not be an empty string.");
    const auto codePage = CatchW([&] { CHttpToolW::AddHeader(fake, L"a", L"b", CP_UTF8); });
    EXPECT_STREQ(codePage.GetErrorMessage(),
                 L"CHttpToolW::AddHeader: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    const auto zero = CatchW([&] { CHttpToolW::InternetWriteFile(fake, "x", 0); });
    EXPECT_STREQ(zero.GetErrorMessage(), L"CHttpToolW::InternetWriteFile: dwNumberOfBytesToWrite can not be zero.");
}

TEST(ErrorText, SystemMessagesWithPrefix) {
    wchar_t wide[256];
    // The result is the prefix followed by the system text, and the return value is its character
    // count.
    const int n = Pelno::FormatErrorMessageW(wide, 256, ERROR_FILE_NOT_FOUND, L"open: ");
    EXPECT_EQ(n, static_cast<int>(wcslen(wide)));
    EXPECT_EQ(std::wstring(wide).rfind(L"open: ", 0), 0u);
    EXPECT_GT(n, 6);

    char narrow[8];
    // An 8-character buffer holds 7 characters and the terminator, so "a long prefix" is cut to "a
    // long " and 7 is returned. A 1-character buffer holds only the terminator, so 0 is returned.
    EXPECT_EQ(Pelno::FormatErrorMessageA(narrow, 8, ERROR_FILE_NOT_FOUND, "a long prefix"), 7);
    EXPECT_STREQ(narrow, "a long ");
    EXPECT_EQ(Pelno::FormatErrorMessageA(narrow, 1, ERROR_FILE_NOT_FOUND, "p"), 0);
    EXPECT_STREQ(narrow, "");

    // The overload without a code reads GetLastError, so it must match the explicit
    // ERROR_ACCESS_DENIED call. No call may run in between that would change the last error.
    SetLastError(ERROR_ACCESS_DENIED);
    wchar_t fromLast[256];
    Pelno::FormatErrorMessageW(fromLast, 256, L"");
    Pelno::FormatErrorMessageW(wide, 256, ERROR_ACCESS_DENIED, L"");
    EXPECT_STREQ(fromLast, wide);

    // A code no message table knows gets the numbers instead.
    char unknown[128];
    // 0x2FFFFFFF is 805306367 in decimal. For a code no table knows, the text holds that decimal
    // code followed by FormatMessage's own failure code.
    Pelno::FormatWinInetErrorMessageA(unknown, 128, 0x2FFFFFFF, "x ");
    EXPECT_EQ(std::string(unknown).rfind("x Error Code is 805306367, FormatMessage Error Code is ", 0), 0u) << unknown;
}

TEST(ErrorText, ComErrorDescriptionInBothTwins) {
    // The description is set through ICreateErrorInfo and read back through IErrorInfo. A return
    // of 1 means a description was found.
    core::ComPtr<ICreateErrorInfo> create;
    ASSERT_TRUE(SUCCEEDED(CreateErrorInfo(create.put())));
    create->SetDescription(const_cast<wchar_t*>(L"caf\u00e9 failed"));
    core::ComPtr<IErrorInfo> info;
    ASSERT_TRUE(SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put()))));
    wchar_t wide[64];
    EXPECT_EQ(Pelno::FormatComErrorMessageW(wide, 64, info.get(), L"COM: "), 1);
    EXPECT_STREQ(wide, L"COM: caf\u00e9 failed");
    char narrow[8];
    // The 8-character buffer holds "> " plus five characters. é becomes the one byte \xE9, so ">
    // café " fills it exactly.
    EXPECT_EQ(Pelno::FormatComErrorMessageA(narrow, 8, info.get(), "> "), 1);
    EXPECT_STREQ(narrow, "> caf\xE9 ");

    // The thread's own error object, taken when none is passed.
    SetErrorInfo(0, info.get());
    // With a null pointer, the error object set on the thread by SetErrorInfo is used.
    EXPECT_EQ(Pelno::FormatComErrorMessageW(wide, 64, nullptr, L""), 1);
    EXPECT_STREQ(wide, L"caf\u00e9 failed");
}

TEST(ErrorText, ComErrorWithoutAnErrorObject) {
    // Clearing the thread's error object leaves nothing to read, so the function returns 0 and
    // writes a fixed explanation after the prefix.
    SetErrorInfo(0, nullptr);
    wchar_t text[128];
    EXPECT_EQ(Pelno::FormatComErrorMessageW(text, 128, nullptr, L"COM: "), 0);
    EXPECT_STREQ(text, L"COM: Object does not support the ISupportErrorInfo interface.");
}

}  // namespace
