// Replies of the online services: the matting reply as the stand-in
// service gives it, damaged.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "app/CutoutClient.h"

namespace fuzz {
namespace {

std::vector<Seed> ReplySeeds() { return SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/replies"), L"*.json"), TextNumberFields); }

void RunCutoutReply(std::string_view input) {
    std::string image;
    if (ParseCutoutReply(std::string(input), image)) Check(!image.empty(), "a reply without an image was accepted");
}

}  // namespace

const Target kCutoutReplyTarget{
    "cutout-reply",
    "the matting reply: ParseCutoutReply",
    50000,
    ReplySeeds,
    nullptr,
    RunCutoutReply,
};

}  // namespace fuzz
