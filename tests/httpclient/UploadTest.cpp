// Multipart uploads: the exact body on the wire, checked again by Python's
// MIME parser on the server; step-wise progress; files that are missing,
// change while they are sent, or a server that hangs up.
#include "HttpTestSupport.h"

#include "core/base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using httptest::CatchA;
using httptest::CatchW;
using httptest::RequestBody;
using httptest::RequestHeader;
using httptest::UniquePath;
using testing_support::FixtureCall;
using testing_support::ToUtf8;

// sizeof counts the terminating NUL, hence sizeof - 1 when BoundaryOf cuts the prefix off.
constexpr char kMultipartPrefix[] = "multipart/form-data; boundary=";

// The exact text part the client writes: the boundary line, the Content-Disposition line, a blank
// line, then the value and CRLF.
std::string TextPart(const std::string& boundary, const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// Like TextPart, but with a filename attribute and a Content-Type line. `path` is written exactly
// as given, full path included.
std::string FilePart(const std::string& boundary, const std::string& name, const std::string& path,
                     const std::string& mime, const std::string& data) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + path +
           "\"\r\nContent-Type: " + mime + "\r\n\r\n" + data + "\r\n";
}

// The boundary the request announced in its Content-Type header.
std::string BoundaryOf(const std::string& path) {
    const std::string type = RequestHeader(path, "Content-Type");
    EXPECT_EQ(type.rfind(kMultipartPrefix, 0), 0u) << type;
    // std::min keeps substr in range when the header is shorter than the prefix, a case the EXPECT
    // above has already reported; the boundary is then empty.
    return type.substr(std::min(type.size(), sizeof(kMultipartPrefix) - 1));
}

// Every byte value from 0 to 255 in order, `rounds` times, NUL, CR and LF included. AllBytes(300)
// is 76800 bytes.
std::string AllBytes(int rounds) {
    std::string bytes;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    }
    return bytes;
}

// The length 29 is given outright because the literal holds NUL bytes, where the const char*
// constructor would stop.
const std::string kPngStart("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);

TEST(RequestUpload, TwoFilesAndTextFieldsGoOutByteForByte) {
    testing_support::TempFolder folder;
    const std::wstring binary = folder.file(L"data.bin");
    // A non-ASCII file name checks that the path goes out as UTF-8 in the filename attribute.
    const std::wstring picture = folder.file(L"picture \u00e9.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(binary, AllBytes(300)));
    ASSERT_TRUE(testing_support::WriteFileBytes(picture, kPngStart + AllBytes(1)));

    const std::string path = UniquePath("multipart");
    Pelno::CHttpClientW client;
    client.SetUseUtf8(TRUE);
    // "file" and "File" are separate entries. The case-insensitive order puts them side by side in
    // the order they were added, after "empty" and before "note".
    client.AddParam(L"file", binary.c_str(), Pelno::kParamFile);
    client.AddParam(L"note", L"h\u00e9llo \"w\u00f6rld\"\r\nline two");
    client.AddParam(L"File", picture.c_str(), Pelno::kParamFile);
    client.AddParam(L"empty", L"");
    auto response = client.RequestUpload(httptest::UrlW(path).c_str(), FALSE);
    ASSERT_EQ(response->GetStatus(), 200u);

    const std::string boundary = BoundaryOf(path);
    EXPECT_EQ(boundary.size(), 43u);
    EXPECT_EQ(boundary.rfind("----TARKU-", 0), 0u) << boundary;
    // The note value as UTF-8 bytes under SetUseUtf8; its quotes and CRLF go into the part
    // unescaped.
    const std::string note = "h\xC3\xA9llo \"w\xC3\xB6rld\"\r\nline two";
    // Parts go out in map order (empty, file, File, note), not in the order of the AddParam calls,
    // and the body ends with the closing boundary line.
    const std::string expected = TextPart(boundary, "empty", "") +
                                 FilePart(boundary, "file", ToUtf8(binary), "application/octet-stream", AllBytes(300)) +
                                 FilePart(boundary, "File", ToUtf8(picture), "image/x-png", kPngStart + AllBytes(1)) +
                                 TextPart(boundary, "note", note) + "--" + boundary + "--\r\n";
    const std::string body = RequestBody(path);
    EXPECT_EQ(body.size(), expected.size());
    EXPECT_TRUE(body == expected);
    EXPECT_EQ(RequestHeader(path, "Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(RequestHeader(path, "Cache-Control"), "no-cache");

    // What a MIME parser makes of it.
    Json::Value parsed;
    // The fixture replies with JSON describing its own MIME parse of the body, with each part's
    // data in Base64.
    ASSERT_TRUE(Json::Reader().parse(httptest::ReadAll(*response), parsed));
    EXPECT_TRUE(parsed["multipart"].asBool());
    EXPECT_EQ(parsed["defects"].size(), 0u);
    ASSERT_EQ(parsed["parts"].size(), 4u);
    // (It reads backslashes in the quoted file names as escapes, so the
    // paths are compared on the wire above, not here.)
    const struct {
        const char* name;
        const char* contentType;
        std::string data;
    } parts[] = {
        {"empty", "", ""},
        {"file", "application/octet-stream", AllBytes(300)},
        {"File", "image/x-png", kPngStart + AllBytes(1)},
        {"note", "", note},
    };
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        const Json::Value& part = parsed["parts"][i];
        EXPECT_EQ(part["name"].asString(), parts[i].name);
        EXPECT_EQ(part["content_type"].asString(), parts[i].contentType);
        // A part has a filename exactly when it is a file part, and only the file parts carry a
        // content type.
        EXPECT_EQ(part["filename"].isNull(), *parts[i].contentType == 0);
        EXPECT_TRUE(Base64Decode(part["data"].asString()) == parts[i].data) << parts[i].name;
    }
}

TEST(RequestUpload, NarrowTwinWritesTheCodePage) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"n.txt");
    ASSERT_TRUE(testing_support::WriteFileBytes(file, "plain text content\r\n"));
    // The path converted to code page 1252 is what goes into the filename attribute, byte for
    // byte.
    const std::string fileA = Pelno::CHttpToolW::Unicode2Ansi(file.c_str(), 1252);
    const std::string path = UniquePath("multipart");
    Pelno::CHttpClientA client;
    client.SetAnsiCodePage(1252);
    // The name and value bytes go into the part unchanged as code page 1252 bytes.
    client.AddParam("caf\xE9", "cr\xE8me");
    client.AddParam("doc", fileA.c_str(), Pelno::kParamFile);
    ASSERT_EQ(client.RequestUpload(httptest::UrlA(path).c_str(), TRUE)->GetStatus(), 200u);
    const std::string boundary = BoundaryOf(path);
    EXPECT_EQ(RequestBody(path), TextPart(boundary, "caf\xE9", "cr\xE8me") +
                                     FilePart(boundary, "doc", fileA, "text/plain", "plain text content\r\n") +
                                     "--" + boundary + "--\r\n");
}

TEST(RequestUpload, WithoutParametersOnlyTheClosingLine) {
    const std::string path = UniquePath("multipart");
    Pelno::CHttpClientW client;
    client.BeginUpload(httptest::UrlW(path).c_str(), FALSE);
    // Without parameters, the first Proceed sends only the closing line, which here starts with
    // its own CRLF. The second Proceed returns the response.
    EXPECT_FALSE(client.Proceed(1024));
    auto response = client.Proceed(1024);
    ASSERT_TRUE(response);
    const std::string boundary = BoundaryOf(path);
    EXPECT_EQ(RequestBody(path), "\r\n--" + boundary + "--\r\n");
}

TEST(Proceed, StatisticsRiseStepByStepToTheTotal) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"dump.dmp");
    // 3000 bytes cut from 3072, so the last data step carries 952 bytes (3000 - 2 x 1024).
    ASSERT_TRUE(testing_support::WriteFileBytes(file, AllBytes(12).substr(0, 3000)));
    const std::string path = UniquePath("multipart");
    Pelno::CHttpClientW client;
    client.AddParam(L"file", file.c_str(), Pelno::kParamFile);
    client.BeginUpload(httptest::UrlW(path).c_str(), FALSE);

    Pelno::CHttpPostStatW stat;
    // Before any Proceed, the single file already counts as the current, posted parameter, with
    // none of its bytes sent.
    client.QueryPostStat(stat);
    EXPECT_EQ(stat.TotalCount(), 1u);
    EXPECT_EQ(stat.PostedCount(), 1u);
    EXPECT_EQ(stat.FileCount(), 1u);
    EXPECT_EQ(stat.PostedFileCount(), 1u);
    EXPECT_STREQ(stat.CurrParam(), L"file");
    EXPECT_EQ(std::wstring(stat.CurrFile()), file);
    EXPECT_TRUE(stat.CurrParamIsFile());
    EXPECT_EQ(stat.CurrParamTotalByte(), 3000u);
    EXPECT_EQ(stat.CurrParamPostedByte(), 0u);
    EXPECT_EQ(stat.TotalByte(), 3000u);
    EXPECT_EQ(stat.ActualPostedByte(), 0u);
    const DWORD total = stat.ActualTotalByte();

    // Part header alone, then 1024, 1024 and 952 data bytes (the last with
    // the part's CRLF), then the closing line.
    DWORD header = 0;
    // Step 0 sends the part header alone, so its ActualPostedByte is the header size. Steps 1 to 3
    // add data, and step 3 also adds the part's trailing CRLF (+2). Step 4 sends the closing line,
    // which brings the count to the total.
    const DWORD postedAfterStep[] = {0, 1024, 2048, 3000, 3000};
    for (size_t step = 0; step < 5; ++step) {
        ASSERT_FALSE(client.Proceed(1024)) << step;
        client.QueryPostStat(stat);
        EXPECT_EQ(stat.PostedByte(), postedAfterStep[step]) << step;
        EXPECT_EQ(stat.CurrParamRemainByte(), 3000u - postedAfterStep[step]);
        if (step == 0) header = stat.ActualPostedByte();
        if (step > 0 && step < 4) {
            EXPECT_EQ(stat.ActualPostedByte(), header + postedAfterStep[step] + (step == 3 ? 2 : 0)) << step;
        }
    }
    // With the closing line sent, everything is out. The next Proceed returns the response, and
    // the recorded body length equals ActualTotalByte.
    EXPECT_EQ(stat.ActualPostedByte(), total);
    EXPECT_TRUE(stat.IsComplete());
    auto response = client.Proceed(1024);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->GetStatus(), 200u);
    EXPECT_EQ(RequestBody(path).size(), total);
}

TEST(Proceed, EmptyTextValueGoesInOneStep) {
    const std::string path = UniquePath("multipart");
    Pelno::CHttpClientW client;
    client.AddParam(L"a", L"");
    client.AddParam(L"b", L"xyz");
    client.BeginUpload(httptest::UrlW(path).c_str(), FALSE);
    EXPECT_FALSE(client.Proceed(1));
    Pelno::CHttpPostStatW stat;
    client.QueryPostStat(stat);
    // 91 bytes. First come "--", the 43-character boundary and CRLF (47). Then the
    // Content-Disposition line for name "a" and the blank line after it (44). The empty value's
    // CRLF adds 2, and all of it goes out in one Proceed(1), although only 1 byte was asked for.
    const DWORD headerA = 43 + 4 + 43 + 1;
    EXPECT_EQ(stat.ActualPostedByte(), headerA + 2);
    EXPECT_TRUE(stat.CurrParamIsComplete());
    EXPECT_FALSE(stat.CurrParamIsFile());
    // With no current file, CurrFile gives the text "NULL", not a null pointer.
    EXPECT_STREQ(stat.CurrFile(), L"NULL");
    // Single-byte steps until the response comes back.
    while (!client.Proceed(1)) {
    }
    const std::string boundary = BoundaryOf(path);
    EXPECT_EQ(RequestBody(path),
              TextPart(boundary, "a", "") + TextPart(boundary, "b", "xyz") + "--" + boundary + "--\r\n");
}

TEST(RequestUpload, MissingFile) {
    testing_support::TempFolder folder;
    const std::wstring missing = folder.file(L"missing.dmp");
    Pelno::CHttpClientW client;
    client.AddParam(L"file", missing.c_str(), Pelno::kParamFile);

    // By default a file that cannot be opened fails the upload.
    const std::string strictPath = UniquePath("strict");
    // The strict check fails inside BeginUpload, before anything reaches the server. No context is
    // left (Proceed throws 104), and no request is recorded.
    const auto e = CatchW([&] { client.BeginUpload(httptest::UrlW(strictPath).c_str(), FALSE); });
    EXPECT_EQ(e.ErrorCode(), 603u);
    EXPECT_EQ(e.LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(std::wstring(e.GetErrorMessage()), L"OpenFile (::CreateFile) failed (\"" + missing + L"\").");
    EXPECT_EQ(CatchW([&] { client.Proceed(1); }).ErrorCode(), 104u);
    EXPECT_EQ(httptest::Recorded(strictPath).size(), 0u);

    // A caller that asks for it sends an empty part instead.
    EXPECT_EQ(client.SetStrictFileCheck(FALSE), TRUE);
    const std::string path = UniquePath("multipart");
    ASSERT_EQ(client.RequestUpload(httptest::UrlW(path).c_str(), FALSE)->GetStatus(), 200u);
    const std::string boundary = BoundaryOf(path);
    EXPECT_EQ(RequestBody(path),
              FilePart(boundary, "file", ToUtf8(missing), "application/octet-stream", "") + "--" + boundary + "--\r\n");
}

TEST(RequestUpload, FilesOf4GiBAndMoreAreRefused) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"huge.bin");
    {
        // Sparse: it takes no room on disk.
        core::UniqueFile handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(handle);
        LARGE_INTEGER size;
        // 0x100000010 is 16 bytes past 4 GiB, a size too large for a DWORD.
        size.QuadPart = 0x100000010LL;
        ASSERT_TRUE(SetFilePointerEx(handle.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(handle.get()));
    }
    const std::string path = UniquePath("multipart");
    Pelno::CHttpClientW client;
    client.AddParam(L"file", file.c_str(), Pelno::kParamFile);
    // BeginUpload refuses the file with 112 before connecting, so no context remains to cancel and
    // no request is recorded.
    EXPECT_EQ(CatchW([&] { client.BeginUpload(httptest::UrlW(path).c_str(), FALSE); }).ErrorCode(), 112u);
    EXPECT_FALSE(client.Cancel());
    EXPECT_EQ(httptest::Recorded(path).size(), 0u);
}

// A file in the servers' folder, which the server resizes half-way.
void ResizeMidUpload(DWORD newSize, DWORD expectedCode) {
    // substr(3) drops the leading "/x/", leaving "<suite>.<test>" as a plain file name in the
    // fixture folder.
    const std::string name = UniquePath("x").substr(3) + ".bin";
    const std::wstring file = httptest::FixtureFolderFile(name);
    ASSERT_TRUE(testing_support::WriteFileBytes(file, AllBytes(8)));
    const std::string path = UniquePath("multipart");
    {
        Pelno::CHttpClientW client;
        client.AddParam(L"file", file.c_str(), Pelno::kParamFile);
        client.BeginUpload(httptest::UrlW(path).c_str(), FALSE);
        // The file is 2048 bytes (AllBytes(8)). These two steps send the part header and then the
        // first 1024 bytes, so the resize happens with the file half sent.
        EXPECT_FALSE(client.Proceed(1024));
        EXPECT_FALSE(client.Proceed(1024));
        // Whether the file shrinks to 1500 or grows to 4096, the remaining steps throw code 105.
        FixtureCall("httpclient", "POST", "/resize/?name=" + name + "&size=" + std::to_string(newSize));
        const auto e = CatchW([&] {
            while (!client.Proceed(1024)) {
            }
        });
        EXPECT_EQ(e.ErrorCode(), expectedCode);
        // After the failure the context is still active, so Cancel returns true.
        EXPECT_TRUE(client.Cancel());
    }
    // The file lives in the fixture folder, not in a TempFolder, so it is deleted by hand once the
    // client's scope has released it.
    DeleteFileW(file.c_str());
}

TEST(RequestUpload, FileThatShrinksWhileSentFails) { ResizeMidUpload(1500, 105); }

TEST(RequestUpload, FileThatGrowsWhileSentFails) { ResizeMidUpload(4096, 105); }

TEST(RequestUpload, ServerClosingMidUploadFails) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"big.bin");
    ASSERT_TRUE(testing_support::WriteFileBytes(file, AllBytes(16 * 1024)));
    Pelno::CHttpClientW client;
    client.AddParam(L"file", file.c_str(), Pelno::kParamFile);
    // The server hangs up after 1000 bytes of a 4 MiB body. Either 408 or 409 is accepted,
    // depending on where the client notices the break.
    const auto e =
        CatchW([&] { client.RequestUpload(httptest::UrlW(UniquePath("early-close") + "?after=1000").c_str(), FALSE); });
    EXPECT_TRUE(e.ErrorCode() == 408 || e.ErrorCode() == 409) << e.ErrorCode();
    EXPECT_NE(e.LastError(), 0u);
    // The failed request leaves its context active until the first Cancel; the second Cancel finds
    // nothing.
    EXPECT_TRUE(client.Cancel());
    EXPECT_FALSE(client.Cancel());
}

// True when nobody holds the file open any more.
bool IsClosed(const std::wstring& file) {
    // Opening with share mode 0 fails while any other handle is open on the file. The temporary
    // closes the new handle again at once.
    return core::UniqueFile(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))
        ? true
        : false;
}

TEST(PostContext, FailuresReleaseTheFiles) {
    testing_support::TempFolder folder;
    const std::wstring first = folder.file(L"a.bin");
    ASSERT_TRUE(testing_support::WriteFileBytes(first, AllBytes(1)));
    Pelno::CHttpClientW client;
    client.AddParam(L"a", first.c_str(), Pelno::kParamFile);

    // Nothing listens on port 1: the request cannot start.
    const auto refused = CatchW([&] { client.BeginUpload(L"http://127.0.0.1:1/x", FALSE); });
    // Connecting to the unused port fails inside BeginUpload with 407, and the file that was
    // already opened is closed again.
    EXPECT_EQ(refused.ErrorCode(), 407u);
    EXPECT_EQ(refused.LastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    EXPECT_TRUE(IsClosed(first));

    // A second file that is missing: the strict check refuses it.
    client.AddParam(L"b", folder.file(L"missing.bin").c_str(), Pelno::kParamFile);
    // The first file opens and the second does not. The 603 failure still closes the first.
    EXPECT_EQ(CatchW([&] { client.BeginUpload(httptest::UrlW(UniquePath("multipart")).c_str(), FALSE); }).ErrorCode(),
              603u);
    EXPECT_TRUE(IsClosed(first));

    // A context that is under way holds its file until it ends.
    client.RemoveAllParam(L"b");
    // A successful BeginUpload keeps the file open until Cancel ends the context.
    client.BeginUpload(httptest::UrlW(UniquePath("multipart")).c_str(), FALSE);
    EXPECT_FALSE(IsClosed(first));
    EXPECT_TRUE(client.Cancel());
    EXPECT_TRUE(IsClosed(first));

    // So does a client that is destroyed half-way.
    {
        Pelno::CHttpClientW other;
        other.AddParam(L"a", first.c_str(), Pelno::kParamFile);
        // Destroying the client in mid-upload also closes the file.
        other.BeginUpload(httptest::UrlW(UniquePath("multipart") + "/other").c_str(), FALSE);
        EXPECT_FALSE(other.Proceed(10));
        EXPECT_FALSE(IsClosed(first));
    }
    EXPECT_TRUE(IsClosed(first));
}

TEST(PostContext, RefusesChangesWhileActive) {
    Pelno::CHttpClientW client;
    // Proceed without an active context throws 104.
    EXPECT_EQ(CatchW([&] { client.Proceed(1); }).ErrorCode(), 104u);
    client.AddParam(L"a", L"1");
    client.BeginUpload(httptest::UrlW(UniquePath("multipart")).c_str(), FALSE);
    const struct {
        const char* operation;
        std::function<void()> call;
    } refused[] = {
        {"AddParam", [&] { client.AddParam(L"b", L"2"); }},
        {"SetParam", [&] { client.SetParam(L"a", L"2", 0, 0); }},
        {"RemoveParam", [&] { client.RemoveParam(L"a", 0); }},
        {"RemoveAllParam", [&] { client.RemoveAllParam(L"a"); }},
        {"ClearParam", [&] { client.ClearParam(); }},
        {"SetUseUtf8", [&] { client.SetUseUtf8(TRUE); }},
        {"SetAnsiCodePage", [&] { client.SetAnsiCodePage(1252); }},
    };
    // Each call that would change the parameters or their encoding throws with code 0 while a
    // context is active.
    for (const auto& r : refused) {
        const auto e = CatchW(r.call);
        EXPECT_EQ(ToUtf8(e.GetErrorMessage()),
                  std::string("CHttpClientT::") + r.operation +
                      ": It is not allowed to call this method if the POST context is active.");
        EXPECT_EQ(e.ErrorCode(), 0u);
    }
    // A zero step size fails its argument check.
    EXPECT_STREQ(CatchW([&] { client.Proceed(0); }).GetErrorMessage(),
                 L"CHttpClientT::_ProceedUploadContext: nDesired can not be zero.");
    // A GET ends the context.
    EXPECT_EQ(client.RequestGet(httptest::UrlW(UniquePath("get")).c_str(), FALSE)->GetStatus(), 200u);
    EXPECT_FALSE(client.Cancel());
    client.AddParam(L"b", L"2");
    // Once the context has ended, edits are allowed again: "a" plus the new "b" makes 2.
    EXPECT_EQ(client.GetParamCount(), 2u);
}

TEST(MimeType, SniffsTheFirstBytesAndRewinds) {
    testing_support::TempFolder folder;
    const struct {
        std::string content;
        const char* mime;
    } cases[] = {
        {kPngStart + AllBytes(2), "image/x-png"},
        {"plain words in a file\r\n", "text/plain"},
        {std::string(300, '\0'), "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    // Each case rewrites the same file. 300 NUL bytes and an empty file both fall back to
    // application/octet-stream.
    for (const auto& c : cases) {
        const std::wstring file = folder.file(L"sniff.bin");
        ASSERT_TRUE(testing_support::WriteFileBytes(file, c.content));
        // The pointer is moved to offset 5 before sniffing, yet afterwards it sits at 0, not back
        // at 5.
        core::UniqueFile handle = Pelno::CHttpToolW::OpenFile(file.c_str());
        ASSERT_TRUE(handle);
        SetFilePointer(handle.get(), 5, nullptr, FILE_BEGIN);
        EXPECT_EQ(Pelno::CHttpToolW::GetMimeType(handle.get(), 0), c.mime);
        EXPECT_EQ(SetFilePointer(handle.get(), 0, nullptr, FILE_CURRENT), 0u);
    }
    // INVALID_HANDLE_VALUE yields the fallback type, while a null handle is an argument error.
    EXPECT_EQ(Pelno::CHttpToolA::GetMimeType(INVALID_HANDLE_VALUE, 0), "application/octet-stream");
    EXPECT_STREQ(CatchA([] { Pelno::CHttpToolA::GetMimeType(nullptr, 0); }).GetErrorMessage(),
                 "CHttpToolA::GetMimeType: hFile can not be NULL.");
}

}  // namespace
