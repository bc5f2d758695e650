/*
 * Counts a skin build's attribute pairs and value characters against fixed bounds; the first
 * charge that would pass either bound spends the budget for good and writes the log line once.
 */
#include "duilib/BuildBudget.h"

#include "core/base/Log.h"

namespace DuiLib {

bool BuildBudget::Charge(uint64_t pairs, uint64_t valueChars) noexcept try {
    if (spent_) return false;
    // Each charge is compared with the room left instead of summed, so nothing can overflow:
    // pairs_ and valueChars_ never pass their bounds, and the subtraction never wraps.
    if (pairs <= kMaxPairs - pairs_ && valueChars <= kMaxValueChars - valueChars_) {
        pairs_ += pairs;
        valueChars_ += valueChars;
        return true;
    }
    spent_ = true;
    WriteLogLine(L"CDialogBuilder: the skin asks more attribute work than a build takes (%lu pairs, %lu characters)",
                 static_cast<unsigned long>(kMaxPairs), static_cast<unsigned long>(kMaxValueChars));
    return false;
} catch (...) {
    LogCurrentException(L"BuildBudget::Charge");
    return false;
}

}  // namespace DuiLib
