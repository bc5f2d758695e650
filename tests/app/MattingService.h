// Helpers of the tests that talk to the stand-in matting service.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace matting_test {

// A unique tag for this test's requests.
std::string UniqueTag();

// The service address for one test: reply `replyCase`, requests marked `tag`.
std::string ServiceUrl(const std::string& replyCase, const std::string& tag, const std::string& extra = {});

// The recorded requests whose target carries `tag`.
Json::Value RequestsTagged(const std::string& tag);

// The decoded form fields of a recorded request.
Json::Value FormOf(const Json::Value& request);

// The widths of the pictures the requests sent, in the order the service
// got them (0 for one that does not decode): the tests tell their pictures
// apart by width.
std::vector<int> RequestedWidths(const Json::Value& requests);

// A small PNG picture (w x h, opaque) written to `path`.
bool WriteTestPicture(const std::wstring& path, int width, int height);

// Width, height and whether some pixels are transparent and some opaque.
struct PictureInfo {
    int width = 0;
    int height = 0;
    bool hasTransparent = false;
    bool hasOpaque = false;
};
bool ReadPictureInfo(const std::wstring& path, PictureInfo& info);

}  // namespace matting_test
