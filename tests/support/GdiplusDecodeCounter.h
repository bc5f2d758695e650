// Counts the pictures one module hands GDI+ to decode from a stream
// (GdipCreateBitmapFromStream) while alive; GDI+ still decodes them. One
// counter at a time.
#pragma once

#include "ImportPatch.h"

#include <memory>

namespace testing_support {

class GdiplusDecodeCounter {
public:
    // `module`: a loaded module's name, such as L"duikitu.dll".
    explicit GdiplusDecodeCounter(const wchar_t* module);
    ~GdiplusDecodeCounter();
    GdiplusDecodeCounter(const GdiplusDecodeCounter&) = delete;
    GdiplusDecodeCounter& operator=(const GdiplusDecodeCounter&) = delete;

    // False when the module does not import the function.
    bool Hooked() const { return patch_->Patched(); }
    int Count() const;

private:
    std::unique_ptr<ImportPatch> patch_;
};

}  // namespace testing_support
