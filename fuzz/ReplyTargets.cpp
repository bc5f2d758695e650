// Replies of the online services: the matting reply as the stand-in
// service gives it, the JSON helper every reply goes through, the account
// and configuration replies with every member the program reads, and the
// chunked bodies of the plain-socket route, damaged.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "app/CutoutClient.h"
#include "core/Dechunk.h"
#include "core/JsonReply.h"
#include "core/ReplyText.h"
#include "core/TextConvert.h"
#include "services/ServiceReply.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace fuzz {
namespace {

// The seeds are the JSON files of fuzz/seeds/replies, with the fields TextNumberFields finds in
// each. The cutout-reply target reuses this loader too.
std::vector<Seed> ReplySeeds() { return SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/replies"), L"*.json"), TextNumberFields); }

void RunCutoutReply(std::string_view input) {
    Json::Value parsed;
    std::string_view image;
    // A refused reply is not examined further. An accepted one must have set `image` to some
    // bytes.
    if (ParseCutoutReply(std::string(input), parsed, image)) Check(!image.empty(), "a reply without an image was accepted");
}

// Depth of the deepest array or object, without recursion: the point is to
// check a parser that must not recurse without bound either.
int Depth(const Json::Value& root) {
    // Levels count from 1 at the root, and scalars add none: `{"a":[1]}` gives 1 for the object
    // and 2 for the array, while a bare number at the root leaves 0. The explicit stack only
    // changes the visiting order, which does not matter for a maximum.
    int deepest = 0;
    std::vector<std::pair<const Json::Value*, int>> pending = {{&root, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->isArray() && !value->isObject()) continue;
        deepest = std::max(deepest, depth);
        for (const Json::Value& child : *value) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

void RunJsonReply(std::string_view input) {
    Json::Value root;
    // A refused reply must leave `root` null, so a caller that ignores the result still reads no
    // half-built value.
    if (!ParseJsonReply(input, root)) {
        Check(root.isNull(), "a reply that was not parsed left a value");
        return;
    }
    // An accepted reply must contain no zero byte anywhere. Its nesting, measured by Depth, must
    // also stay within kJsonReplyDepthLimit.
    Check(input.find('\0') == std::string_view::npos, "a reply with a zero byte was parsed");
    Check(Depth(root) <= kJsonReplyDepthLimit, "a reply nested beyond the limit was parsed");
}

std::vector<Seed> ServiceSeeds() {
    return SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/service"), L"*.json"), TextNumberFields);
}

void RunServiceReply(std::string_view input) {
    // The bytes are decoded as UTF-8 into wide text, since ReadServiceReply reads wide text.
    const std::wstring text = StringToWide(std::string(input), CP_UTF8);
    Json::Value root;
    const std::wstring untouched = L"untouched";
    std::wstring message = untouched;
    if (ReadServiceReply(text, root, message))
        Check(JsonUInt(JsonMember(root, "code")) == 1, "a reply whose code is not 1 was accepted");
    // Text that is empty or does not start with '{' must leave `message` as the "untouched"
    // sentinel.
    if (text.empty() || text.front() != L'{') Check(message == untouched, "a reply that is no object gave a message");
    // These reads run whether or not the reply was accepted, so they also see a null or partly
    // filled root. Their values are discarded, so only a crash or an exception from them becomes a
    // finding.
    const Json::Value& data = JsonMember(root, "data");
    for (const char* key : {"user_type", "id", "open", "batchCount", "fileSize", "activity_bind", "activity_bind_day"})
        (void)JsonUInt(JsonMember(data, key));
    for (const char* key : {"user", "level", "invite_code", "head_pic", "url", "jwt"})
        (void)JsonText(JsonMember(data, key));
    (void)JsonText(JsonMember(root, "time"));
}

std::vector<Seed> ChunkedSeeds() { return SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/chunked"), L"*.txt"), TextNumberFields); }

void RunDechunk(std::string_view input) {
    // The dechunked data may not be longer than the body it came from, nor longer than
    // kMaxTextReplyBytes.
    if (const std::optional<std::string> data = Dechunk(input)) {
        Check(data->size() <= input.size() && data->size() <= kMaxTextReplyBytes,
              "the data of a chunked body is larger than the body or the reply limit");
    }
}

}  // namespace

const Target kJsonReplyTarget{
    "json-reply",
    "the JSON helper of every service reply: ParseJsonReply",
    2000000,
    ReplySeeds,
    nullptr,
    RunJsonReply,
};

const Target kServiceReplyTarget{
    "service-reply",
    "account and configuration replies: ReadServiceReply and the member reads of every request",
    2000000,
    ServiceSeeds,
    nullptr,
    RunServiceReply,
};

const Target kDechunkTarget{
    "dechunk",
    "chunked bodies of the plain-socket route: Dechunk",
    2000000,
    ChunkedSeeds,
    nullptr,
    RunDechunk,
};

// This target shares ReplySeeds with json-reply but feeds the inputs to ParseCutoutReply.
const Target kCutoutReplyTarget{
    "cutout-reply",
    "the matting reply: ParseCutoutReply",
    2000000,
    ReplySeeds,
    nullptr,
    RunCutoutReply,
};

}  // namespace fuzz
