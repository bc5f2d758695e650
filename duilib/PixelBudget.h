// PixelBudget: the pixels the pictures of one downloaded archive may still
// cost, in pictures decoded or in reduced copies made. Pictures of several
// windows and threads draw on one budget at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace DuiLib {

class PixelBudget {
public:
    explicit PixelBudget(uint64_t pixels) noexcept : left_(pixels) {}
    PixelBudget(const PixelBudget&) = delete;
    PixelBudget& operator=(const PixelBudget&) = delete;

    // Takes `pixels` from what is left; false (nothing taken) when less is.
    [[nodiscard]] bool Take(uint64_t pixels) noexcept {
        uint64_t left = left_.load();
        do {
            if (pixels > left) return false;
        } while (!left_.compare_exchange_weak(left, left - pixels));
        return true;
    }

private:
    std::atomic<uint64_t> left_;
};

}  // namespace DuiLib
