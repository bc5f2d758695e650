/*
 * Registry of every fuzz target: AllTargets returns a fixed array of 22 pointers to the targets
 * defined in the other target files, FindTarget searches it by name, and Check turns a false
 * condition into a thrown CheckFailure that the worker reports.
 */
#include "fuzz/Target.h"

#include <array>

namespace fuzz {

void Check(bool condition, std::string_view what) {
    if (!condition) throw CheckFailure{std::string(what)};
}

std::span<const Target* const> AllTargets() {
    static const std::array<const Target*, 22> targets = {
        &kSkinArchiveTarget, &kSkinXmlTarget,       &kCutoutReplyTarget, &kJsonReplyTarget, &kServiceReplyTarget,
        &kDechunkTarget,     &kPictureTarget,       &kCompoundCheckTarget, &kLangFileTarget, &kAesTarget,
        &kBase64Target,      &kTextTarget,          &kUrlTarget,         &kEncoderTarget,   &kHostsTarget,
        &kWebPageTarget,     &kUpdateDocumentsTarget, &kReleaseListTarget, &kSocketReplyTarget,
        &kToolboxArchiveTarget, &kImageMarkupTarget, &kArchivePngTarget,
    };
    return targets;
}

// Linear search by exact name; gives the first match, or null when no target has that name.
const Target* FindTarget(std::string_view name) {
    for (const Target* target : AllTargets()) {
        if (target->name == name) return target;
    }
    return nullptr;
}

}  // namespace fuzz
