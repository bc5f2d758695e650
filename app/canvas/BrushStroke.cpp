/*
 * Keeps stroke records in drawing order; undo, redo and trimming work on each record's step
 * number, and a record that cannot be stored is dropped instead of throwing.
 */
#include "app/canvas/BrushStroke.h"

#include <algorithm>
#include <new>
#include <stdexcept>

void BrushStrokes::Append(const BrushStroke& stroke) noexcept {
    try {
        records_.push_back(stroke);
    } catch (const std::bad_alloc&) {
        // The stroke is lost; the ones before it stay.
    } catch (const std::length_error&) {
    }
}

void BrushStrokes::RemoveFromStep(int firstStep) noexcept {
    std::erase_if(records_, [firstStep](const BrushStroke& s) { return s.step >= firstStep; });
}

void BrushStrokes::ShowSteps(int visibleSteps) noexcept {
    for (BrushStroke& s : records_) s.visible = s.step < visibleSteps ? 1 : 0;
}
