// BuildBudget: the attribute work one skin build may cause. Every attribute
// pair the build reads (a Style's or a class Default's list, a control's own
// attributes) or applies (each control taking its class default and its
// style, each scroll bar taking the ScrollBar default) counts, with the
// characters of its value. A skin whose controls take a huge style again and
// again would otherwise cost the window's thread minutes and its memory
// gigabytes; past either bound the build fails like a damaged skin. The
// bounds lie far above what the program's own skins need (duilib/README.md).
#pragma once

#include "duilib/AttributeList.h"

#include <cstdint>

namespace DuiLib {

class BuildBudget {
public:
    static constexpr uint64_t kMaxPairs = 1u << 16;
    static constexpr uint64_t kMaxValueChars = 4u << 20;

    // Counts work about to be done; false, and from then on spent, when it
    // would pass a bound (the first such charge writes the log line).
    [[nodiscard]] bool Charge(uint64_t pairs, uint64_t valueChars) noexcept;
    [[nodiscard]] bool Charge(const AttributeList& list) noexcept { return Charge(list.pairs.size(), list.valueChars); }
    bool Spent() const noexcept { return spent_; }
    // Pairs a list may still hold: one more than that spends the budget.
    uint64_t PairsLeft() const noexcept { return kMaxPairs - pairs_; }

private:
    uint64_t pairs_ = 0;
    uint64_t valueChars_ = 0;
    bool spent_ = false;
};

}  // namespace DuiLib
