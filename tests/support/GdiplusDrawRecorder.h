// Records the pictures one module asks GDI+ to draw (GdipDrawImageRectRect
// and GdipDrawImageRectRectI) while alive: the place in device pixels and
// the part of the source, whose pixels GDI+ reads whatever the place's size.
// GDI+ still draws them. One recorder at a time.
#pragma once

#include "ImportPatch.h"

#include <memory>
#include <vector>

namespace testing_support {

struct RecordedDraw {
    double x, y, width, height;                          // the place
    double sourceX, sourceY, sourceWidth, sourceHeight;  // the part of the source
};

class GdiplusDrawRecorder {
public:
    // `module`: a loaded module's name, such as L"duikitu.dll".
    explicit GdiplusDrawRecorder(const wchar_t* module);
    ~GdiplusDrawRecorder();
    GdiplusDrawRecorder(const GdiplusDrawRecorder&) = delete;
    GdiplusDrawRecorder& operator=(const GdiplusDrawRecorder&) = delete;

    // False when the module imports neither function.
    bool Hooked() const { return real_->Patched() || whole_->Patched(); }
    // The draws since the last call, oldest first.
    std::vector<RecordedDraw> Take();

private:
    std::unique_ptr<ImportPatch> real_;   // GdipDrawImageRectRect
    std::unique_ptr<ImportPatch> whole_;  // GdipDrawImageRectRectI
};

}  // namespace testing_support
