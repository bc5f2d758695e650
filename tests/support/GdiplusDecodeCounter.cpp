/*
 * Counts one module's calls to GdipCreateBitmapFromStream by patching its import to
 * CountingFromStream. That function increments an atomic counter and forwards to the real GDI+
 * function. The counter and real pointer are globals, reset by each constructor.
 */
#include "GdiplusDecodeCounter.h"

#include <windows.h>

#include <objidl.h>

#include <atomic>

namespace testing_support {
namespace {

// GpStatus WINGDIPAPI GdipCreateBitmapFromStream(IStream*, GpBitmap**).
using FromStreamProc = int(WINAPI*)(IStream*, void**);

FromStreamProc g_real = nullptr;
std::atomic<int> g_count{0};

int WINAPI CountingFromStream(IStream* stream, void** bitmap) {
    ++g_count;
    return g_real(stream, bitmap);
}

}  // namespace

GdiplusDecodeCounter::GdiplusDecodeCounter(const wchar_t* module) {
    // g_real is set before the patch goes in, so the hook never calls through a null pointer.
    g_real = reinterpret_cast<FromStreamProc>(SystemFunction(L"gdiplus.dll", "GdipCreateBitmapFromStream"));
    g_count = 0;
    patch_ = std::make_unique<ImportPatch>(module, reinterpret_cast<void*>(g_real),
                                           reinterpret_cast<void*>(&CountingFromStream));
}

GdiplusDecodeCounter::~GdiplusDecodeCounter() = default;

int GdiplusDecodeCounter::Count() const { return g_count; }

}  // namespace testing_support
