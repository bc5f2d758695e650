// PNGs from a downloaded archive, drawn as GDI+ draws them: each input is a
// PNG, one of the seeds or one changed in the ways PNG readers let pass
// (LenientPng, once or more). When GDI+ decodes it, it is the picture of a
// skin in a plain archive made current as the downloaded toolbox is, and
// the control that names it, exactly the picture's size, paints it into a
// memory DC: every pixel must be the one GDI+ decoded over the control's
// background. A picture GDI+ draws but the archive's reader refuses shows
// the background instead.
#include "fuzz/Fields.h"
#include "fuzz/PaintSurface.h"
#include "fuzz/Seeds.h"
#include "fuzz/SkinShapes.h"
#include "fuzz/Target.h"
#include "fuzz/ZipWriter.h"

#include "core/base/GdiplusHandles.h"
#include "core/base/Handles.h"
#include "core/base/MemoryStream.h"
#include "duilib/DialogBuilder.h"
#include "duilib/PaintManagerUI.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {
namespace {

constexpr uint32_t kBackground = 0x123456;

// Straight alpha over the background and the premultiplied colours the
// library draws from round apart by a level or two.
constexpr int kRoundingLevels = 2;

std::vector<Seed> PngSeeds() {
    std::vector<std::wstring> paths = FilesIn(SourcePath(L"fuzz/seeds/pictures"), L"*.png");
    for (const wchar_t* folder : {L"fuzz/seeds/toolbox", L"skin/control", L"skin/icon"}) {
        const std::vector<std::wstring> more = FilesIn(SourcePath(folder), L"*.png");
        paths.insert(paths.end(), more.begin(), more.end());
    }
    return SeedsFromFiles(paths, PictureFields);
}

bool Prepare() {
    static const core::GdiplusSession session;
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    return session.ok();
}

std::string GrowPng(Random& random, const std::vector<Seed>& seeds, std::string_view& shape) {
    shape = "a PNG with bytes after its image data or an ancillary chunk whose checksum fails";
    std::string png = seeds[random.Below(seeds.size())].bytes;
    for (size_t changes = 1 + random.Below(3); changes > 0; --changes) png = LenientPng(random, png);
    return png;
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // straight alpha, rows from the top
};

// The picture as GDI+ decodes it; empty when it does not.
Decoded DecodeWithGdiplus(std::string_view png) {
    Decoded decoded;
    const core::ComPtr<IStream> stream = CreateMemoryStream(png.data(), png.size());
    if (!stream) return decoded;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream.get(), &bitmap) != Gdiplus::Ok) return decoded;
    const core::UniqueGdiplusImage image(bitmap);
    UINT width = 0, height = 0;
    Gdiplus::DllExports::GdipGetImageWidth(bitmap, &width);
    Gdiplus::DllExports::GdipGetImageHeight(bitmap, &height);
    std::vector<uint32_t> argb(size_t(width) * height);
    Gdiplus::BitmapData data{};
    data.Width = width;
    data.Height = height;
    data.Stride = INT(width * 4);
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = argb.data();
    const Gdiplus::GpRect all(0, 0, INT(width), INT(height));
    if (argb.empty() || Gdiplus::DllExports::GdipBitmapLockBits(
                            bitmap, &all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                            PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return decoded;
    Gdiplus::DllExports::GdipBitmapUnlockBits(bitmap, &data);
    decoded = {int(width), int(height), std::move(argb)};
    return decoded;
}

// The skin the archive holds with the picture: one control of its size.
std::string Skin(int width, int height) {
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    return "<Window size=\"" + size + "\"><Control bkcolor=\"#FF123456\" bkimage=\"picture.png\"/></Window>";
}

// The control's pixels (0xRRGGBB, rows from the top) as the archive's
// skin paints it; empty when the skin does not build.
std::vector<uint32_t> PaintFromArchive(std::string_view png, int width, int height) {
    ZipWriter writer;
    writer.Add("skin.xml", Skin(width, height), false);
    writer.Add("picture.png", png, false);
    const std::string archive = writer.Finish();
    std::vector<uint32_t> painted;
    if (!DuiLib::CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size())))
        return painted;
    {
        DuiLib::CPaintManagerUI manager;
        manager.Init(nullptr);
        DuiLib::CDialogBuilder builder;
        // Made by the library and not attached: ours to delete, or the
        // manager's once attached.
        std::unique_ptr<DuiLib::CControlUI> root(builder.Create(L"skin.xml", nullptr, &manager));
        if (root && manager.AttachDialog(root.get())) {
            DuiLib::CControlUI& control = *root.release();
            const PaintSurface surface(width, height);
            const RECT all{0, 0, width, height};
            control.SetPos(all);
            control.DoPaint(surface.dc(), all);
            painted.assign(surface.pixels(), surface.pixels() + size_t(width) * height);
            for (uint32_t& pixel : painted) pixel &= 0xFFFFFF;
        }
    }
    (void)DuiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
    return painted;
}

// Straight ARGB over the background.
uint32_t OverBackground(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t colour = (argb >> shift) & 0xFF;
        const uint32_t under = (kBackground >> shift) & 0xFF;
        out |= ((colour * alpha + under * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kRoundingLevels) return false;
    }
    return true;
}

void RunArchivePng(std::string_view input) {
    const Decoded decoded = DecodeWithGdiplus(input);
    if (decoded.argb.empty()) return;
    const std::vector<uint32_t> painted = PaintFromArchive(input, decoded.width, decoded.height);
    Check(painted.size() == decoded.argb.size(), "the archive's skin of one picture did not paint");
    for (size_t i = 0; i < painted.size(); ++i) {
        Check(Near(painted[i], OverBackground(decoded.argb[i])),
              "a PNG GDI+ decodes is not drawn from a downloaded archive as GDI+ decodes it");
    }
}

}  // namespace

const Target kArchivePngTarget{
    "archive-png",
    "PNGs as a downloaded archive holds them (sound ones, and ones with bytes after their image data or an ancillary "
    "chunk whose checksum fails): each that GDI+ decodes is drawn by a control of its size as GDI+ decodes it",
    20000,
    PngSeeds,
    Prepare,
    RunArchivePng,
    1,
    GrowPng,
};

}  // namespace fuzz
