// The reply reader of the plain-socket route of the text fetch: whole raw
// replies, head and body, plain and chunked, damaged.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "core/SocketReply.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace fuzz {
namespace {

std::vector<Seed> SocketReplySeeds() {
    return SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/socket"), L"*.txt"), TextNumberFields);
}

void RunSocketReply(std::string_view input) {
    const std::string reply(input);
    // Everything hinges on the first blank line. A reply without one must give no object at all.
    const size_t headEnd = reply.find("\r\n\r\n");
    const std::optional<std::string> object = JsonObjectOf(reply);
    if (headEnd == std::string::npos) {
        Check(!object, "a reply without the end of its head gave an object");
        return;
    }
    // The head keeps the CRLF of its last header line but not the blank line that follows.
    const std::string head = reply.substr(0, headEnd + 2);
    const bool chunked = HeadSaysChunked(head);
    std::string upper = head;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Upper-casing every byte of the head must not change whether it is read as chunked.
    Check(HeadSaysChunked(upper) == chunked, "the chunked coding depends on the case of the head");
    if (!object) return;
    Check(object->size() >= 2 && object->front() == '{' && object->back() == '}',
          "an object does not run from \"{\" to \"}\"");
    // The body starts at headEnd + 4, and the object may be no longer than it.
    Check(object->size() <= reply.size() - headEnd - 4, "an object is larger than the body");
    if (!chunked) {
        const std::string body = reply.substr(headEnd + 4);
        // For a body that is not chunked, the object must be exactly the body from its first '{'
        // to its last '}'.
        Check(body.compare(body.find('{'), object->size(), *object) == 0,
              "an object is not the body from its first \"{\"");
        Check(body.rfind('}') == body.find('{') + object->size() - 1, "an object does not end at the last \"}\"");
    }
}

}  // namespace

const Target kSocketReplyTarget{
    "socket-reply",
    "raw replies of the plain-socket text route: JsonObjectOf, HeadSaysChunked",
    2000000,
    SocketReplySeeds,
    nullptr,
    RunSocketReply,
};

}  // namespace fuzz
