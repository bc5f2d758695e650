// Picture decoding from memory: LoadHBitmapFit with a box smaller than the
// seeds (they are shrunk; the JPEG seeds are decoded reduced, by
// libjpeg-turbo) and one larger (they are kept); and the plain PNG decoder
// that reads the skins' pictures. Now and then the input is instead a
// picture whose parts cost far more than its size says (LayeredPicture).
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/SkinShapes.h"
#include "fuzz/Target.h"

#include "core/base/GdiHandles.h"
#include "core/base/GdiplusHandles.h"
#include "core/picture/ImageLoad.h"
#include "core/picture/PngDecode.h"

namespace fuzz {
namespace {

std::vector<Seed> PictureSeeds() {
    std::vector<std::wstring> paths = FilesIn(SourcePath(L"fuzz/seeds/pictures"), L"*");
    for (const wchar_t* folder : {L"skin/control", L"skin/icon"}) {
        const std::vector<std::wstring> more = FilesIn(SourcePath(folder), L"*.png");
        paths.insert(paths.end(), more.begin(), more.end());
    }
    return SeedsFromFiles(paths, PictureFields);
}

std::string GrowPicture(Random& random, const std::vector<Seed>&, std::string_view& shape) {
    return LayeredPicture(random, shape).bytes;
}

bool StartGdiplus() {
    static const core::GdiplusSession session;
    return session.ok();
}

void RunPicture(std::string_view input) {
    for (const int box : {8, 4096}) {
        HBITMAP bitmap = nullptr;
        int width = 0;
        int height = 0;
        if (!LoadHBitmapFit(input.data(), input.size(), box, box, &bitmap, &width, &height)) {
            Check(bitmap == nullptr, "a failed load left a bitmap");
            continue;
        }
        const core::UniqueBitmap owned(bitmap);
        Check(bitmap != nullptr, "a load succeeded without a bitmap");
        Check(width >= 1 && height >= 1 && width <= box && height <= box, "the picture does not fit its box");
    }
    PngPixels png;
    if (DecodePlainPng(input.data(), input.size(), png) == PngVerdict::Decoded) {
        Check(png.width >= 1 && png.height >= 1 && png.width <= kMaxPlainPngSide && png.height <= kMaxPlainPngSide &&
                  png.pixels.size() == size_t(png.width) * size_t(png.height),
              "a decoded PNG's pixels do not match its size");
    } else {
        Check(png.pixels.empty() && png.width == 0 && png.height == 0, "a refused PNG left pixels");
    }
}

}  // namespace

const Target kPictureTarget{
    "picture",
    "picture decoding from memory: LoadHBitmapFit (GDI+, libjpeg-turbo) into an 8 x 8 and a 4096 x 4096 box, "
    "DecodePlainPng",
    100000,
    PictureSeeds,
    StartGdiplus,
    RunPicture,
    100,
    GrowPicture,
};

}  // namespace fuzz
