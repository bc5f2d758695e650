// Pictures named by skins: each is decoded once per archive, whether that
// works or not, and the pictures of an archive the program was handed (a
// download) are measured before anything decodes them. The same skin is
// read from a skin folder (the program's own) and from an archive on the
// heap (handed), its pictures made here.
#include "DuiTestSupport.h"

#include "GdiplusDecodeCounter.h"
#include "PngFile.h"
#include "core/picture/PictureHeaderCheck.h"
#include "fuzz/GifWriter.h"
#include "fuzz/JpegWriter.h"
#include "TestSupport.h"
#include "ZipFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

using namespace DuiLib;

namespace {

constexpr DWORD kGreen = 0x00FF00;  // the layout's background: no picture drawn
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kBlack = 0x000000;

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Zlib(const std::string& raw) {
    std::string packed(compressBound(uLong(raw.size())), '\0');
    uLongf size = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 1);
    packed.resize(size);
    return packed;
}

// A 4 x 4 red picture, 8-bit RGB; `extra` zero bytes inflate after its rows.
std::string RedPng(size_t extra = 0) {
    std::string raw;
    for (int y = 0; y < 4; ++y) {
        raw += '\0';
        for (int x = 0; x < 4; ++x) raw += std::string("\xFF\0\0", 3);
    }
    raw += std::string(extra, '\0');
    return testing_support::PngStart(4, 4, 8, 2) + testing_support::PngChunk("IDAT", Zlib(raw)) +
           testing_support::PngChunk("IEND", "");
}

// A black picture of 1-bit grey: sound, and left to GDI+.
std::string BlackPng(uint32_t width, uint32_t height) {
    const std::string raw(size_t(height) * ((width + 7) / 8 + 1), '\0');
    return testing_support::PngStart(width, height, 1, 0) + testing_support::PngChunk("IDAT", Zlib(raw)) +
           testing_support::PngChunk("IEND", "");
}

// A 64 x 64 picture of four quadrants: red, blue above; white, black below.
std::string QuadrantsPng() {
    std::string raw;
    for (int y = 0; y < 64; ++y) {
        raw += '\0';
        for (int x = 0; x < 64; ++x) {
            const char* rgb = y < 32 ? (x < 32 ? "\xFF\0\0" : "\0\0\xFF") : (x < 32 ? "\xFF\xFF\xFF" : "\0\0\0");
            raw.append(rgb, 3);
        }
    }
    return testing_support::PngStart(64, 64, 8, 2) + testing_support::PngChunk("IDAT", Zlib(raw)) +
           testing_support::PngChunk("IEND", "");
}

// A palette picture without its palette: sound as a file, but GDI+ cannot
// decode it.
std::string PaletteWithoutPalette() {
    return testing_support::PngStart(4, 4, 8, 3) + testing_support::PngChunk("IDAT", Zlib(std::string(4 * 5, '\0'))) +
           testing_support::PngChunk("IEND", "");
}

// A red enhanced metafile: a picture GDI+ draws whose header names no size
// in pixels.
std::string RedMetafile() {
    const RECT frame{0, 0, 400, 400};  // 0.01 mm
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    const RECT all{0, 0, 40, 40};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::string bytes(GetEnhMetaFileBits(metafile, 0, nullptr), '\0');
    GetEnhMetaFileBits(metafile, UINT(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
    DeleteEnhMetaFile(metafile);
    return bytes;
}

// A 40 x 40 window of controls 10 pixels high, one per picture name, on green.
std::string Skin(const std::vector<std::string>& pictures) {
    std::string skin = "<Window size=\"40,40\"><VerticalLayout bkcolor=\"#FF00FF00\">";
    for (const std::string& name : pictures) skin += "<Control height=\"10\" bkimage=\"" + name + "\"/>";
    return skin + "</VerticalLayout></Window>";
}

// The colour of each control's middle.
std::vector<DWORD> Colours(HWND wnd, size_t controls) {
    const testing_support::ClientPicture picture(wnd);
    std::vector<DWORD> colours;
    for (size_t i = 0; i < controls; ++i) colours.push_back(picture.At(20, 5 + 10 * int(i)));
    return colours;
}

class SkinPictures : public testing::Test {
protected:
    void SetUp() override {
        duitest::UseTestSkins();
        CPaintManagerUI::SetSkinPath(folder_.path() + L"\\");
    }
    void TearDown() override {
        (void)CPaintManagerUI::SetResourceZip(nullptr, 0);
        CPaintManagerUI::Shutdown();  // the cached pictures go
    }

    // The files as the skin folder (the program's own skin) or, `handed`,
    // as an archive on the heap made current (a download).
    void Use(const Files& files, bool handed) {
        if (handed) {
            archive_ = testing_support::StoredZip(files);
            ASSERT_TRUE(CPaintManagerUI::SetResourceZip(archive_.data(), static_cast<unsigned>(archive_.size())));
            return;
        }
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(nullptr, 0));
        for (const auto& [name, bytes] : files) {
            ASSERT_TRUE(testing_support::WriteFileBytes(folder_.file(testing_support::FromUtf8(name)), bytes));
        }
    }

    testing_support::TempFolder folder_;
    std::string archive_;
};

// Four controls name a picture GDI+ cannot decode and the window paints
// three times: GDI+ is asked once, from a skin folder and from an archive;
// the same bytes made current again are another archive, asked once more.
TEST_F(SkinPictures, APictureThatFailsIsDecodedOncePerArchive) {
    const std::vector<std::string> names(4, "broken.png");
    for (const bool handed : {false, true}) {
        SCOPED_TRACE(handed ? "handed archive" : "skin folder");
        Use({{"window.xml", Skin(names)}, {"broken.png", PaletteWithoutPalette()}}, handed);
        const testing_support::GdiplusDecodeCounter gdiplus(L"duikitu.dll");
        ASSERT_TRUE(gdiplus.Hooked());
        duitest::TestWindow w(L"window.xml");
        ASSERT_NE(w.Open(), nullptr);
        for (int paint = 0; paint < 3; ++paint) EXPECT_EQ(Colours(w.GetHWND(), 4), std::vector<DWORD>(4, kGreen));
        EXPECT_EQ(gdiplus.Count(), 1);
        DestroyWindow(w.GetHWND());
        if (handed) {
            ASSERT_TRUE(CPaintManagerUI::SetResourceZip(archive_.data(), static_cast<unsigned>(archive_.size())));
        }
        duitest::TestWindow again(L"window.xml");
        ASSERT_NE(again.Open(), nullptr);
        (void)Colours(again.GetHWND(), 4);
        EXPECT_EQ(gdiplus.Count(), handed ? 2 : 1);
        DestroyWindow(again.GetHWND());
    }
}

// What a downloaded archive's pictures may cost is settled before anything
// decodes them; the program's own skin draws the same pictures as before,
// but for the GIF and the JPEG whose parts no decoder is handed.
TEST_F(SkinPictures, DownloadedPicturesAreMeasuredBeforeTheyAreDecoded) {
    struct Case {
        const char* what;
        Files pictures;             // named in this order by the window's controls
        std::vector<DWORD> own;     // the colours the skin folder shows
        std::vector<DWORD> handed;  // and the archive
        int decodes[2];             // pictures GDI+ is handed: from the folder, from the archive
    };
    const Case cases[] = {
        {"a damaged PNG GDI+ still takes: its data inflates past its rows",
         {{"extra.png", RedPng(4096)}}, {kRed}, {kGreen}, {1, 0}},
        {"a stream that inflates far past the rows, without IEND",
         {{"far.png", testing_support::InflatingPng(64, false, false)}}, {kGreen}, {kGreen}, {1, 0}},
        {"a sound picture of more pixels than one may have",
         {{"over.png", BlackPng(4097, 4096)}}, {kBlack}, {kGreen}, {1, 0}},
        // GDI+ under Wine makes no bitmap of a metafile: nothing to see.
        {"a picture whose size cannot be read from its header",
         {{"red.emf", RedMetafile()}}, {kGreen}, {kGreen}, {1, 0}},
        {"two pictures of the most pixels one may have spend what the archive's pictures may have",
         {{"one.png", BlackPng(4096, 4096)}, {"two.png", BlackPng(4096, 4096)}, {"red.png", RedPng()}},
         {kBlack, kBlack, kRed}, {kBlack, kBlack, kGreen}, {2, 2}},
        // GDI+ walks every frame and every scan, whatever the size.
        {"a GIF of more frames than a picture may have, and a JPEG of more scans",
         {{"frames.gif", fuzz::GifOfFrames(40, 10, uint32_t(kMaxGifFrames) + 1, 40, 10)},
          {"scans.jpg", fuzz::ProgressiveJpeg(40, 10, uint32_t(kMaxJpegScans) + 1)}},
         {kGreen, kGreen}, {kGreen, kGreen}, {0, 0}},
        // What PNG readers let pass: decoded here (red) or by GDI+ (black).
        {"PNGs with bytes after their image data's stream, or a text chunk failing its checksum",
         {{"after.png", testing_support::WithBytesAfterStream(RedPng(), "\1\2\3\4")},
          {"padded.png", testing_support::WithBytesAfterStream(BlackPng(40, 10), std::string(4096, '\0'))},
          {"more.png", testing_support::WithIdatAfterStream(BlackPng(40, 10), "more")},
          {"text.png", testing_support::WithDamagedChunk(RedPng(), "tEXt", std::string("Title\0x", 7), false)}},
         {kRed, kBlack, kBlack, kRed}, {kRed, kBlack, kBlack, kRed}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool handed : {false, true}) {
            SCOPED_TRACE(handed ? "handed archive" : "skin folder");
            std::vector<std::string> names;
            for (const auto& [name, bytes] : c.pictures) names.push_back(name);
            Files files = c.pictures;
            files.emplace_back("window.xml", Skin(names));
            Use(files, handed);
            const testing_support::GdiplusDecodeCounter gdiplus(L"duikitu.dll");
            ASSERT_TRUE(gdiplus.Hooked());
            duitest::TestWindow w(L"window.xml");
            ASSERT_NE(w.Open(), nullptr);
            EXPECT_EQ(Colours(w.GetHWND(), names.size()), handed ? c.handed : c.own);
            EXPECT_EQ(gdiplus.Count(), c.decodes[handed ? 1 : 0]);
            DestroyWindow(w.GetHWND());
            CPaintManagerUI::Shutdown();
        }
    }
}

// A downloaded picture is drawn from reduced copies where its place is far
// smaller than its part, and only as far as its place shows: it shows what
// the program's own picture shows, pixel for pixel where the place is only
// cut by the window.
TEST_F(SkinPictures, DownloadedPicturesShowWhereTheProgramsOwnDo) {
    constexpr DWORD kBlue = 0x0000FF, kWhite = 0xFFFFFF;
    struct Case {
        const char* what;
        const char* control;  // attributes of the one control of a 100 x 100 window
        POINT at[4];          // where the red, blue, white and black quadrants show
        bool same;            // the whole window as the skin folder shows it
    };
    const Case cases[] = {
        {"a quarter of its size", "float=\"true\" pos=\"0,0,16,16\" bkimage=\"quad.png\"",
         {{3, 3}, {12, 3}, {3, 12}, {12, 12}}, false},
        {"enlarged far past the window", "float=\"true\" pos=\"-150,-150,250,250\" bkimage=\"quad.png\"",
         {{25, 25}, {75, 25}, {25, 75}, {75, 75}}, true},
        {"in nine slices, each corner smaller than its part",
         "float=\"true\" pos=\"0,0,12,12\" bkimage=\"file='quad.png' corner='16,16,16,16'\"",
         {{2, 2}, {9, 2}, {2, 9}, {9, 9}}, false},
        {"a part of it in nine slices, past the window",
         "float=\"true\" pos=\"-20,-20,80,80\" bkimage=\"file='quad.png' source='16,16,48,48' corner='8,8,8,8'\"",
         {{10, 10}, {50, 10}, {10, 50}, {76, 76}}, true},
    };
    const DWORD colours[] = {kRed, kBlue, kWhite, kBlack};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string skin = std::string("<Window size=\"100,100\"><VerticalLayout bkcolor=\"#FF00FF00\">") +
                                 "<Control " + c.control + "/></VerticalLayout></Window>";
        std::vector<DWORD> shown[2];
        for (const bool handed : {false, true}) {
            SCOPED_TRACE(handed ? "handed archive" : "skin folder");
            Use({{"window.xml", skin}, {"quad.png", QuadrantsPng()}}, handed);
            duitest::TestWindow w(L"window.xml");
            ASSERT_NE(w.Open(), nullptr);
            const testing_support::ClientPicture picture(w.GetHWND());
            for (int i = 0; i < 4; ++i) EXPECT_EQ(picture.At(c.at[i].x, c.at[i].y), colours[i]) << i;
            for (int y = 0; y < 100; ++y) {
                for (int x = 0; x < 100; ++x) shown[handed].push_back(picture.At(x, y));
            }
            DestroyWindow(w.GetHWND());
            CPaintManagerUI::Shutdown();
        }
        if (c.same) {
            EXPECT_TRUE(shown[0] == shown[1]);
        }
    }
}

// The reduced copies of a downloaded archive's pictures are paid for like
// decoded pixels: once one picture drawn far narrower than it is tall has
// made copies of almost as many pixels as a picture may have, the next
// picture drawn small is not drawn. The skin folder draws both.
TEST_F(SkinPictures, ReducedCopiesOfDownloadedPicturesAreCounted) {
    const std::vector<std::string> names = {"file='tall.png' source='0,0,40,4096'", "small.png"};
    for (const bool handed : {false, true}) {
        SCOPED_TRACE(handed ? "handed archive" : "skin folder");
        Use({{"window.xml", Skin(names)}, {"tall.png", BlackPng(4096, 4096)}, {"small.png", BlackPng(4096, 4096)}},
            handed);
        duitest::TestWindow w(L"window.xml");
        ASSERT_NE(w.Open(), nullptr);
        EXPECT_EQ(Colours(w.GetHWND(), 2), (std::vector<DWORD>{kBlack, handed ? kGreen : kBlack}));
        DestroyWindow(w.GetHWND());
        CPaintManagerUI::Shutdown();
    }
}

}  // namespace
