// Saving a batch row's picture, in two steps. The row (CListFileElementUI,
// on the UI thread) fills a ListFileSnapshot with everything the file
// depends on; ComposeAndSave then reads the result file, composes it over
// the background as the row shows them and writes the PNG, touching no row,
// so the batch save runs it on a worker thread. The row keeps only a
// screen-size copy of its result: the full-size one is read here. A
// background picture is the decoded one the rows share.
#pragma once

#include "app/ui/DecodedPicture.h"

#include <windows.h>
#include <objidl.h>  // PROPID, which the lean Windows headers leave out
#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Background kinds of a row.
inline constexpr int kRowBackgroundColor = 1;
inline constexpr int kRowBackgroundPicture = 2;  // anything else: transparent

struct ListFileSnapshot {
    std::wstring sourcePath;
    std::wstring resultPath;  // empty when the row has no result to save
    // The picture of kRowBackgroundPicture, shared with the rows; null: none.
    std::shared_ptr<const DecodedPicture> background;
    int width = 0;  // picture size in picture pixels: the size of the file
    int height = 0;
    int backgroundKind = 0;
    COLORREF backgroundColor = 0;
    // Where the row draws background and result, and how it places the
    // whole picture, in row pixels: picture pixel p shows at origin + p x zoom.
    Gdiplus::RectF pictureRect;
    Gdiplus::PointF origin;
    float zoom = 1.0f;
    // Crop mode with an active crop: the file is the box (picture pixels),
    // saved at the preset's pixel size (presets 10 to 17) or its own.
    bool crop = false;
    int preset = 0;
    Gdiplus::RectF cropBox;
};

// Working memory of ComposeAndSave kept from one picture to the next, so
// that saving a batch of pictures of one size does not take a fresh large
// buffer for every picture. One per thread.
struct ComposeBuffers {
    std::vector<uint32_t> composed;  // the picture being composed
    std::vector<uint32_t> scaled;    // the result at the picture rectangle's size
};

// How a save ended, so that the user can be told why one failed.
enum class ListFileSaveOutcome {
    kSaved,
    kNoResult,    // no cut-out to save, or its file cannot be read or decoded
    kNotWritten,  // composed, but the PNG could not be written to the path
    kFailed,      // memory ran out, or the picture could not be composed
};

// Composes the snapshot's picture: a width x height picture, transparent,
// with the background (colour or picture) and then the result filling the
// picture rectangle mapped to picture pixels ((rectangle - origin) / zoom),
// so the file is the screen at full resolution; then cropped when the
// snapshot says so. Saves it as PNG to `path`. False when there is no
// result, its file cannot be read or decoded, memory runs out or the PNG
// cannot be written. GDI+ must be started; any thread.
[[nodiscard]] bool ComposeAndSave(const ListFileSnapshot& snapshot, const wchar_t* path) noexcept;
// The same with working memory kept in `buffers` for the next picture, and
// why it failed.
[[nodiscard]] ListFileSaveOutcome ComposeAndSave(const ListFileSnapshot& snapshot, const wchar_t* path,
                                                 ComposeBuffers& buffers) noexcept;
