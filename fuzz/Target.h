// A fuzz target: one parser of outside input, its seeds (valid inputs the
// project itself makes) and how one input is fed to it. The worker runs
// `run` once per input; what `run` lets escape is counted, what it checks
// itself is reported through CheckFailure.
#pragma once

#include "fuzz/Mutator.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A result that breaks what the parser's header promises (output beyond its
// buffer, a documented refusal that did not come, a round trip that lost
// bytes). Not a std::exception, so that it is never counted as escaped.
struct CheckFailure {
    std::string what;
};

// Throws CheckFailure{what} unless `condition` holds.
void Check(bool condition, std::string_view what);

struct Target {
    std::string_view name;
    std::string_view about;  // what one input goes through
    uint32_t count;          // inputs of a full run
    std::vector<Seed> (*seeds)();
    // Once per worker before the first input (GDI+, folders); false stops
    // the worker. May be null.
    bool (*prepare)();
    void (*run)(std::string_view input);
    // Inputs of the shapes that cost the parser most for their size, which
    // damage to small seeds hardly ever makes (a style of a million pairs
    // used by thousands of controls): one input in `growOneIn` is made by
    // `grow` instead, from the seeds, and `shape` names what it made. Rare,
    // as most of them take seconds where the parser does not bound them.
    uint32_t growOneIn = 0;
    std::string (*grow)(Random& random, const std::vector<Seed>& seeds, std::string_view& shape) = nullptr;
};

std::span<const Target* const> AllTargets();
const Target* FindTarget(std::string_view name);

// The groups of targets, one file each.
extern const Target kSkinArchiveTarget;
extern const Target kSkinXmlTarget;
extern const Target kCutoutReplyTarget;
extern const Target kJsonReplyTarget;
extern const Target kServiceReplyTarget;
extern const Target kDechunkTarget;
extern const Target kPictureTarget;
extern const Target kCompoundCheckTarget;
extern const Target kLangFileTarget;
extern const Target kAesTarget;
extern const Target kBase64Target;
extern const Target kTextTarget;
extern const Target kUrlTarget;
extern const Target kEncoderTarget;
extern const Target kHostsTarget;
extern const Target kWebPageTarget;
extern const Target kUpdateDocumentsTarget;
extern const Target kReleaseListTarget;
extern const Target kSocketReplyTarget;
extern const Target kToolboxArchiveTarget;
extern const Target kImageMarkupTarget;
extern const Target kArchivePngTarget;

}  // namespace fuzz
