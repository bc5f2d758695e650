/*
 * Helpers for the tests that talk to the matting service: they build the service address with a
 * per-test tag, pick the recorded requests carrying that tag, decode their url-encoded form bodies
 * and read back the width of each picture sent. Further helpers write opaque PNG test pictures and
 * report a picture's size and whether it has fully transparent and fully opaque pixels.
 */
#include "MattingService.h"

#include "TestSupport.h"
#include "app/imaging/GdiplusImaging.h"
#include "core/base/Base64.h"
#include "core/base/GdiplusHandles.h"

#include <shlwapi.h>

#include <atomic>

namespace matting_test {
namespace {

// Turns each "%XY" into the byte with hex value XY and copies everything else, '+' included,
// unchanged; a '%' with fewer than two characters after it is copied as is.
std::string UrlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// The process id keeps tags apart across processes and the counter keeps them apart within one,
// even inside the same tick, giving tags like "t1234x5678x0".
std::string UniqueTag() {
    static std::atomic<unsigned> counter{0};
    return "t" + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(GetTickCount()) + "x" +
           std::to_string(counter.fetch_add(1));
}

// `extra` is appended verbatim after the tag, so further query fields go in as "&name=value".
std::string ServiceUrl(const std::string& replyCase, const std::string& tag, const std::string& extra) {
    return testing_support::ToUtf8(testing_support::FixtureUrl("matting")) + "/snipvera/cutout.py?case=" +
           replyCase + "&tag=" + tag + extra;
}

Json::Value RequestsTagged(const std::string& tag) {
    return testing_support::FixtureRequests(
        "matting", [&](const std::string& target) { return target.find("tag=" + tag) != std::string::npos; });
}

// Splits the Base64-decoded body on '&' and each pair on its first '='. For example, "a=1&b=x%2Fy"
// gives {"a":"1","b":"x/y"}; a pair without '=' maps its key to "", and an empty body gives an
// empty object.
Json::Value FormOf(const Json::Value& request) {
    const std::string body = Base64Decode(request["body"].asString());
    Json::Value form(Json::objectValue);
    size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        form[UrlDecode(pair.substr(0, eq))] = eq == std::string::npos ? "" : UrlDecode(pair.substr(eq + 1));
        start = end + 1;
    }
    return form;
}

// Each request's "image" field is decoded from Base64 and opened from a memory stream; the width
// stays 0 when the stream or the GDI+ decode fails.
std::vector<int> RequestedWidths(const Json::Value& requests) {
    core::GdiplusSession session;
    std::vector<int> widths;
    for (const Json::Value& request : requests) {
        const std::string image = Base64Decode(FormOf(request)["image"].asString());
        int width = 0;
        if (IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(image.data()),
                                                static_cast<UINT>(image.size()))) {
            Gdiplus::Bitmap bitmap(stream);
            if (bitmap.GetLastStatus() == Gdiplus::Ok) width = static_cast<int>(bitmap.GetWidth());
            stream->Release();
        }
        widths.push_back(width);
    }
    return widths;
}

// Channels are x*7%256 and y*5%256 with alpha 255, so neighbouring pixels differ and every pixel
// is opaque.
bool WriteTestPicture(const std::wstring& path, int width, int height) {
    core::GdiplusSession session;
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(255, x * 7 % 256, y * 5 % 256, 128));
    return imaging::SavePng(&bitmap, path.c_str());
}

// Semi-transparent pixels count toward neither flag. The flags are only ever set, never cleared,
// so pass a fresh PictureInfo.
bool ReadPictureInfo(const std::wstring& path, PictureInfo& info) {
    core::GdiplusSession session;
    Gdiplus::Bitmap bitmap(path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
    info.width = static_cast<int>(bitmap.GetWidth());
    info.height = static_cast<int>(bitmap.GetHeight());
    for (int y = 0; y < info.height; ++y) {
        for (int x = 0; x < info.width; ++x) {
            Gdiplus::Color c;
            bitmap.GetPixel(x, y, &c);
            if (c.GetA() == 0) info.hasTransparent = true;
            if (c.GetA() == 255) info.hasOpaque = true;
        }
    }
    return true;
}

}  // namespace matting_test
