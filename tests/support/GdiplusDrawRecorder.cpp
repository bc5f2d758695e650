/*
 * Records the place and source rectangle of each GdipDrawImageRectRect and GdipDrawImageRectRectI
 * call made by one module. Both imports are patched to functions that append a RecordedDraw under
 * a mutex and then call the real GDI+ function with unchanged arguments. Take hands over and
 * empties the shared list, so each draw is returned once.
 */
#include "GdiplusDrawRecorder.h"

#include <windows.h>

#include <mutex>

namespace testing_support {
namespace {

// GpStatus WINGDIPAPI GdipDrawImageRectRect(GpGraphics*, GpImage*, the place's x, y, width and height, the
// source's x, y, width and height, GpUnit, const GpImageAttributes*, DrawImageAbort, VOID*): REAL, or INT in
// GdipDrawImageRectRectI.
template <typename T>
using DrawProc = int(WINAPI*)(void*, void*, T, T, T, T, T, T, T, T, int, const void*, void*, void*);

DrawProc<float> g_real = nullptr;
DrawProc<int> g_whole = nullptr;
std::mutex g_lock;
std::vector<RecordedDraw> g_draws;

// The float and integer coordinates are both widened to double, so callers compare one type
// whichever function the module used.
void Record(double x, double y, double w, double h, double sx, double sy, double sw, double sh) {
    std::lock_guard guard(g_lock);
    g_draws.push_back({x, y, w, h, sx, sy, sw, sh});
}

int WINAPI RecordReal(void* graphics, void* image, float x, float y, float w, float h, float sx, float sy, float sw,
                      float sh, int unit, const void* attributes, void* abort, void* data) {
    Record(x, y, w, h, sx, sy, sw, sh);
    return g_real(graphics, image, x, y, w, h, sx, sy, sw, sh, unit, attributes, abort, data);
}

int WINAPI RecordWhole(void* graphics, void* image, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                       int unit, const void* attributes, void* abort, void* data) {
    Record(x, y, w, h, sx, sy, sw, sh);
    return g_whole(graphics, image, x, y, w, h, sx, sy, sw, sh, unit, attributes, abort, data);
}

}  // namespace

GdiplusDrawRecorder::GdiplusDrawRecorder(const wchar_t* module) {
    g_real = reinterpret_cast<DrawProc<float>>(SystemFunction(L"gdiplus.dll", "GdipDrawImageRectRect"));
    g_whole = reinterpret_cast<DrawProc<int>>(SystemFunction(L"gdiplus.dll", "GdipDrawImageRectRectI"));
    (void)Take();
    // The Take call above empties draws left by an earlier recorder, and both real pointers are
    // set before these patches can route calls to the recorders.
    real_ = std::make_unique<ImportPatch>(module, reinterpret_cast<void*>(g_real),
                                          reinterpret_cast<void*>(&RecordReal));
    whole_ = std::make_unique<ImportPatch>(module, reinterpret_cast<void*>(g_whole),
                                           reinterpret_cast<void*>(&RecordWhole));
}

GdiplusDrawRecorder::~GdiplusDrawRecorder() = default;

std::vector<RecordedDraw> GdiplusDrawRecorder::Take() {
    std::lock_guard guard(g_lock);
    std::vector<RecordedDraw> draws;
    // Swapping under the lock leaves the shared list empty. A draw that arrives during the call
    // goes either into this result or into the next one, never both.
    draws.swap(g_draws);
    return draws;
}

}  // namespace testing_support
