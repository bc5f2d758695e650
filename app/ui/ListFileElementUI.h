// CListFileElementUI: a row of the batch list, one picture of a batch job,
// drawn by the row itself. It shows a loading animation while the cut-out
// runs, then the cut-out over the chosen background; in picture mode the
// user moves and resizes the picture, in crop mode a crop box whose shape
// follows a size preset. A bar at its foot, shown while the mouse is over
// it, offers delete and save ("clickbottom_deletebtn",
// "clickbottom_downloadbtn", sent through the paint manager with the row
// as sender). The bar lies over the picture's lower part: where a corner
// handle on show lies under it, the handle takes the press and the bar
// gives way. The main window makes the rows in code and adds them to its
// list; ask a control for the row with GetInterface(L"ListFileElement").
//
// The row keeps a screen-size copy of its result and the picture's size;
// saving reads the full-size result again (ListFileSave.h), from a snapshot
// the row takes on the UI thread. A background picture is decoded once and
// shared by the rows that show it, so saving does not depend on its file.
#pragma once

#include "app/ui/DecodedPicture.h"
#include "app/ui/GuardedControl.h"
#include "app/ui/ListFileSave.h"
#include "app/ui/ScreenSizePicture.h"
#include "duilib/UIlib.h"

#include <memory>
#include <string>

class CListFileElementUI : public CGuardedControl<DuiLib::CListElementUI> {
public:
    static constexpr int kPictureMode = 3;
    static constexpr int kCropMode = 4;

    CListFileElementUI() noexcept : CGuardedControl(L"CListFileElementUI") {}

    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    // The picture the row stands for: when the file exists its path is kept
    // and the loading animation starts.
    void LoadSourceFile(const wchar_t* path) noexcept;
    // The cut-out: decoded, its size becomes the picture size and the
    // animation stops. A missing or undecodable file (the job failed: "")
    // puts the row in the failed state.
    void SetResultFile(const wchar_t* path) noexcept;
    // An opaque colour behind the picture.
    void SetBackgroundColor(COLORREF color) noexcept;
    // A picture stretched behind the picture; an empty path shows none.
    // False, leaving the background as it was, when the file cannot be
    // decoded.
    [[nodiscard]] bool SetBackgroundFile(const wchar_t* path) noexcept;
    // The same with a picture decoded already, shared with other rows; null
    // shows none.
    void SetBackgroundPicture(std::shared_ptr<const DecodedPicture> picture) noexcept;
    // Activates the crop with a size preset (1 to 17, see CropGeometry.h):
    // the box becomes the largest of the preset's shape, centred; a number
    // without a shape (9, ...) makes it the whole picture.
    void SetCropRatio(int preset) noexcept;
    // kPictureMode (the start) or kCropMode.
    void SetMode(int mode) noexcept;
    [[nodiscard]] int GetMode() const noexcept { return mode_; }
    // The source path; empty when none was kept (or the copy failed).
    [[nodiscard]] std::wstring GetFilePath() const noexcept;

    // What saving depends on, for ComposeAndSave (ListFileSave.h) on any
    // thread. False when the copy cannot be made.
    [[nodiscard]] bool TakeSnapshot(ListFileSnapshot& snapshot) const noexcept;
    // Both steps at once: the picture as shown, at full resolution, to a PNG
    // file. False without a result or when it cannot be written.
    [[nodiscard]] bool SaveToFile(const wchar_t* path) noexcept;

    // State.
    [[nodiscard]] bool IsLoading() const noexcept { return loading_; }
    [[nodiscard]] bool IsFailed() const noexcept { return !resultReady_; }
    // A result to show and save: not loading, not failed. Until then the
    // bar's save does nothing and is drawn dimmed.
    [[nodiscard]] bool HasResult() const noexcept;
    [[nodiscard]] int GetLoadingFrame() const noexcept { return static_cast<int>(frame_); }
    [[nodiscard]] SIZE GetPictureSize() const noexcept { return {width_, height_}; }
    // Zoom, drawing origin and picture rectangle, in pixels of the row
    // (from its top-left corner).
    [[nodiscard]] float GetZoom() const noexcept { return zoom_; }
    [[nodiscard]] Gdiplus::PointF GetOrigin() const noexcept { return origin_; }
    [[nodiscard]] Gdiplus::RectF GetPictureRect() const noexcept { return pictureRect_; }
    [[nodiscard]] bool IsCropActive() const noexcept { return cropActive_; }
    [[nodiscard]] int GetCropPreset() const noexcept { return preset_; }
    // In picture pixels.
    [[nodiscard]] Gdiplus::RectF GetCropBox() const noexcept { return cropBox_; }
    // Pixels of the picture copies the row holds (not those of the shared
    // background picture).
    [[nodiscard]] size_t GetKeptPixels() const noexcept;

protected:
    void OnSetManager(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent, bool init) override;
    void OnSetPos(RECT rc) override;
    void OnPaint(HDC dc, const RECT& rcPaint) override;
    void OnEvent(DuiLib::TEventUI& event) override;

private:
    struct Hover {
        bool bar = false;
        bool left = false;
        bool right = false;
        bool operator==(const Hover&) const = default;
    };

    // Layout.
    void Refit(bool keepPictureRect) noexcept;
    [[nodiscard]] SIZE PlacementSize() const noexcept;
    [[nodiscard]] float DpiScale() const noexcept;
    [[nodiscard]] Gdiplus::RectF FootBar() const noexcept;
    // A picture size and a row size to place it in.
    [[nodiscard]] bool IsPlaced() const noexcept;
    [[nodiscard]] bool CanDrag() const noexcept;
    [[nodiscard]] Gdiplus::RectF CropBoxOnRow() const noexcept;
    [[nodiscard]] int ZoneAt(POINT local) const noexcept;
    // The corner under `local` of a frame whose handles are on show (the
    // crop box; the picture of a selected row in picture mode), else none.
    [[nodiscard]] int HandleAt(POINT local) const noexcept;
    // Whether a press at `local` is the foot bar's: the bar lies over the
    // picture's lower part, and a handle on show there takes the press.
    [[nodiscard]] bool OnFootBar(POINT local) const noexcept;
    // The zone a press at `local` would grab (none on the foot bar).
    [[nodiscard]] int PressZoneAt(POINT local) const noexcept;
    [[nodiscard]] POINT Local(POINT client) const noexcept;

    // Input.
    [[nodiscard]] bool OnButtonDown(POINT local) noexcept;
    void OnMouseMove(POINT local) noexcept;
    void DragTo(POINT local) noexcept;
    void SetZoneCursor(int zone) noexcept;

    // Loading animation.
    void StartAnimation() noexcept;
    void StopAnimation() noexcept;
    void OnAnimationTimer() noexcept;
    [[nodiscard]] bool LoadAnimation() noexcept;

    // Painting, in row pixels.
    void Paint(HDC dc, const RECT& clip);
    void PaintLoading(Gdiplus::Graphics& g);
    void PaintPicture(Gdiplus::Graphics& g);
    void PaintFailure(Gdiplus::Graphics& g);
    void PaintSelection(Gdiplus::Graphics& g);
    void PaintCropBox(Gdiplus::Graphics& g);
    void PaintFootBar(Gdiplus::Graphics& g);

    int mode_ = kPictureMode;
    // The picture: size in picture pixels, where it is placed whole (picture
    // pixel p at origin_ + p x zoom_) and where background and result are
    // drawn (the picture rectangle, which picture mode moves and resizes).
    int width_ = 0;
    int height_ = 0;
    float zoom_ = 1.0f;
    Gdiplus::PointF origin_;
    Gdiplus::RectF pictureRect_;
    SIZE fittedTo_{};  // the row size the placement was made for

    bool resultReady_ = true;  // clear: the failed state
    Hover hover_;
    bool held_ = false;
    POINT last_{};  // where the last drag step was applied (row pixels)
    int zone_ = 0;

    int backgroundKind_ = 0;
    COLORREF backgroundColor_ = 0;
    ScreenSizePicture background_;
    ScreenSizePicture result_;
    std::wstring sourcePath_;

    bool cropActive_ = false;
    int preset_ = 0;
    Gdiplus::RectF cropBox_;  // picture pixels

    bool loading_ = true;
    CGdiPlusBitmapResource animation_;  // loaded on the first frame, freed when loading ends
    UINT frameCount_ = 0;
    UINT frame_ = 0;
    CGdiPlusBitmapResource checker_;  // loaded when first drawn
};
