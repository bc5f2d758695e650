/*
 * A memory DC with a top-down 32-bit DIB section selected into it, whose pixels the CPU reads.
 */
#include "fuzz/PaintSurface.h"

#include "fuzz/Target.h"

#include "core/base/DibHeader.h"

namespace fuzz {

// Members start in declaration order, so bits_ and info_ are ready before CreateDIBSection runs.
PaintSurface::PaintSurface(int width, int height)
    : info_(core::TopDownDib32(width, height)),
      surface_(CreateDIBSection(nullptr, &info_, DIB_RGB_COLORS, &bits_, nullptr, 0)),
      dc_(core::CreateMemoryDc(nullptr)),
      selected_(dc_.get(), surface_.get()) {
    Check(surface_ && bits_ && dc_ && selected_, "no memory DC to paint into");
}

uint32_t* PaintSurface::pixels() const {
    // Completes batched GDI drawing before the pixels are read.
    GdiFlush();
    return static_cast<uint32_t*>(bits_);
}

}  // namespace fuzz
