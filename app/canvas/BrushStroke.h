// The brush strokes of the cut-out correction: vector records in pixels of
// the full-size picture, grouped into numbered steps (one per button press)
// so that undo and redo only flip a flag per record.
#pragma once

#include <cstdint>
#include <vector>

struct BrushStroke {
    float x1 = 0;  // first point (a dot's centre)
    float y1 = 0;
    float x2 = 0;  // second point; 0 for a dot
    float y2 = 0;
    int32_t size = 0;   // brush diameter in picture pixels
    int32_t kind = 0;   // kLine or kDot
    int32_t step = 0;   // the button press that made it, from 0
    uint8_t add = 0;    // 1 restores from the source picture, 0 erases
    uint8_t visible = 0;  // 0 once undone

    static constexpr int32_t kDot = 0;
    static constexpr int32_t kLine = 1;
};

// The records in the order drawn. Growing never throws: a record that
// cannot be stored (no memory) is dropped.
class BrushStrokes {
public:
    void Append(const BrushStroke& stroke) noexcept;
    // Removes every record of step `firstStep` or later, keeping the order.
    void RemoveFromStep(int firstStep) noexcept;
    // Records of a step below `visibleSteps` count, the others are undone.
    void ShowSteps(int visibleSteps) noexcept;

    [[nodiscard]] const std::vector<BrushStroke>& records() const noexcept { return records_; }
    [[nodiscard]] size_t size() const noexcept { return records_.size(); }

private:
    std::vector<BrushStroke> records_;
};
