// CDrawPanel: the editing canvas of the main window. A child window that
// shows one photograph and its cut-out result, lets the user correct the
// cut-out with an add/erase brush on page 0, and previews and exports the
// finished picture (background, shadow, border, filter and toning, size
// frame) on pages 1 to 4.
//
// The main window owns the object, creates its window with Create, gives it
// pictures (LoadPicture, then LoadCutoutResult when the service answered),
// chooses the page (SelectPage) and forwards its tool controls to the
// setters. Everything runs on the UI thread. GDI+ must be started before
// the object is constructed (it loads its pictures then).
//
// Pictures are kept as 32-bit ARGB pixels: the photograph, the result and
// the brush mask at full size; everything drawn on screen at the page's
// scale, each in a buffer kept from one paint or setter to the next while
// its size holds. The effects run when a setting changes, never per paint,
// and the window paints from a back buffer.
//
// The class is split by concern: DrawPanelModel.cpp (state, pictures,
// setters, geometry), DrawPanelCompose.cpp (the screen's layers and the
// effect chains), DrawPanelExport.cpp (the PNG file), DrawPanelStrokes.cpp
// (brush strokes, mask, undo) and DrawPanelInput.cpp (window, mouse, timer,
// tool window).
#pragma once

#include "app/canvas/BrushStroke.h"
#include "app/canvas/CanvasPixels.h"
#include "app/imaging/PixelBuffer.h"
#include "app/ui/GdiPlusBitmap.h"
#include "app/ui/MouseCapture.h"
#include "core/base/GdiHandles.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>

class CDrawPanelTool;

namespace canvas {

// The tool pages of the main window, in its order.
enum Page : int {
    kPageCutout = 0,        // brush correction, zoom and pan
    kPageShadowBorder = 1,
    kPageFilterToning = 2,
    kPageBackground = 3,    // plus the subject frame
    kPageSize = 4,          // plus the size frame
};
inline constexpr int kPageCount = 5;
inline constexpr int kAllPages = 5;  // CenterImage's target for every page at once

inline constexpr UINT_PTR kAnimationTimer = 100;  // advances the loading animation
inline constexpr UINT kAnimationPeriod = 50;      // milliseconds
inline constexpr int kMaxBorderThickness = 50;
inline constexpr int kMaxSharpen = 50;
inline constexpr float kZoomStep = 0.1f;
inline constexpr float kMaxZoom = 2.0f;

// The system cursors the canvas shows.
enum CursorShape : int {
    kCursorArrow = 32512,
    kCursorHand = 32649,
    kCursorSizeAll = 32646,
    kCursorSizeNwse = 32642,
    kCursorSizeNesw = 32643,
};

// Loading state: nothing loaded, waiting for the cut-out, result shown.
enum LoadingState : int { kLoadingNone = -1, kLoadingResult = 0, kLoadingWaiting = 1 };

// Background kinds.
enum BackgroundKind : int { kBackgroundChecker = 0, kBackgroundColour = 1, kBackgroundImage = 2 };

// The undo operations of StrokeUndoRedo.
enum StrokeOperation : int { kUndo = 0, kRedo = 1, kClear = 2 };

// Bits of the key-state word the main window keeps for OnUndoRedoKey.
inline constexpr int kKeyCtrl = 0x1;
inline constexpr int kKeyZ = 0x10;
inline constexpr int kKeyY = 0x100;

// Colours are 0xAARRGGBB; an alpha of 0 means "none" for the shadow and
// border. Opacity floats are their percent / 100 (1.0 from 100 up).
struct ShadowSettings {
    int distance = 20;  // picture pixels
    int angle = 30;     // degrees, y downwards; the angle its control starts at
    int blur = 20;      // picture pixels
    int opacityPercent = 50;
    float opacity = 0.5f;
    Gdiplus::ARGB colour = 0;
};

struct BorderSettings {
    int thickness = 2;  // picture pixels, 0..50
    int opacityPercent = 100;
    float opacity = 1.0f;
    Gdiplus::ARGB colour = 0;
};

struct ToningSettings {
    int preset = 0;  // filter preset, see imaging::FilterPresetMatrix
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int sharpen = 0;  // 0..50; the sharpen amount is twice it
    int blur = 0;     // picture pixels
    int opacityPercent = 100;
    float opacity = 1.0f;

    bool operator==(const ToningSettings&) const = default;
};

// Everything a new picture puts back to its default.
struct CanvasSettings {
    ShadowSettings shadow;
    BorderSettings border;
    ToningSettings toning;
    int brushSize = 20;                    // picture pixels
    Gdiplus::ARGB cutoutColour = 0x00FF0000;  // its alpha is never used
    int backgroundKind = kBackgroundChecker;
    Gdiplus::ARGB backgroundColour = 0x00FF0000;  // always drawn opaque
};

// How often each effect chain ran, for the tests of the setters' rules.
struct EffectRuns {
    int toning = 0;
    int shadow = 0;
    int border = 0;
};

// A full-size picture scaled to the view. On page 0 only the part around
// the visible area is made, so that a zoomed picture costs no more than the
// window shows.
struct ScaledPart {
    PixelStore pixels;
    float scale = 0;
    RECT region{};         // in pixels of the picture scaled by `scale`
    bool whole = false;    // the region is the whole picture
    uint64_t madeFrom = 0;  // version of the full-size picture
    uint64_t version = 0;
};

// An effect image made from the scaled result.
struct EffectLayer {
    PixelStore pixels;
    bool present = false;   // false: nothing to draw
    uint64_t madeFrom = 0;  // version of the scaled result
    uint64_t version = 0;
};

}  // namespace canvas

class CDrawPanel {
public:
    CDrawPanel() noexcept;
    virtual ~CDrawPanel();
    CDrawPanel(const CDrawPanel&) = delete;
    CDrawPanel& operator=(const CDrawPanel&) = delete;

    // The canvas window, a child of `parent` at `rect`; null on failure.
    [[nodiscard]] HWND Create(HWND parent, const RECT& rect, DWORD style = WS_CHILD | WS_VISIBLE) noexcept;
    [[nodiscard]] HWND GetHWND() const noexcept { return wnd_; }

    // --- Pictures (DrawPanelModel.cpp) ---
    // A new photograph: forgets every effect and, when asked, the strokes;
    // scale 0 fits it to the window. False, the canvas as it was, when the
    // path is empty or missing or the file cannot be decoded.
    [[nodiscard]] bool LoadPicture(const wchar_t* path, float scale, bool resetStrokes) noexcept;
    // The cut-out of the photograph; shows the result view.
    [[nodiscard]] bool LoadCutoutResult(const wchar_t* path) noexcept;
    // Deletes every picture, forgets their paths and puts every setting
    // back to its default.
    void ResetCanvas() noexcept;

    // --- Pages and views ---
    void SelectPage(int page) noexcept;
    [[nodiscard]] int GetPage() const noexcept { return page_; }
    // True shows the composed result, false the photograph with the strokes.
    void SetEditMode(bool resultView) noexcept;
    [[nodiscard]] bool IsResultView() const noexcept { return resultView_; }
    // Brush off and the arrow cursor (another page was chosen).
    void ResetToolState() noexcept;

    // --- Settings: colours as COLORREF; "clear" removes the colour ---
    void SetBackgroundColor(COLORREF colour, bool clear) noexcept;
    // Background kind 2 with the picture of `path`; an empty path gives
    // kind 2 without a picture (the checker shows). False, the background
    // staying as it was, when the file cannot be decoded.
    [[nodiscard]] bool SetBackgroundImage(const wchar_t* path) noexcept;
    void SetCutoutColor(COLORREF colour) noexcept;
    void SetShadowColor(COLORREF colour, bool clear) noexcept;
    void SetBorderColor(COLORREF colour, bool clear) noexcept;
    void SetShadowDistance(int distance) noexcept;
    void SetShadowAngle(int angle) noexcept;
    void SetShadowBlur(int blur) noexcept;
    void SetShadowTransparency(int percent) noexcept;
    void SetBorderTransparency(int percent) noexcept;
    void SetBorderThickness(int thickness) noexcept;  // clamped to 0..50
    void SetToningBrightness(int value) noexcept;
    void SetToningContrast(int value) noexcept;
    void SetToningSaturation(int value) noexcept;
    void SetToningBlurry(int value) noexcept;
    void SetToningSharpen(int value) noexcept;  // clamped to 0..50
    void SetToningTransparency(int percent) noexcept;
    void SetFilterPreset(int preset) noexcept;
    [[nodiscard]] const canvas::CanvasSettings& Settings() const noexcept { return settings_; }

    // --- Brush (page 0) ---
    void SetBrushActive(bool active) noexcept { brushActive_ = active; }
    [[nodiscard]] bool IsBrushActive() const noexcept { return brushActive_; }
    void SetBrushMode(int mode) noexcept { brushMode_ = mode; }  // 0 add, 1 erase
    [[nodiscard]] int GetBrushMode() const noexcept { return brushMode_; }
    void SetBrushSize(int size) noexcept { settings_.brushSize = size; }
    [[nodiscard]] int GetBrushSize() const noexcept { return settings_.brushSize; }
    // Pan mode on turns the brush off (and back on when pan mode ends), and
    // checks or unchecks the tool window's optMover to match without a
    // notification (the Space key of the main window).
    void SetPanMode(bool on) noexcept;
    [[nodiscard]] bool IsPanMode() const noexcept { return panMode_; }

    // --- Size frame (page 4) ---
    // The frame of a size preset (see imaging::PresetAspect) over the whole
    // picture; un-applies an applied size.
    void SetSizePreset(int preset) noexcept;
    // Pages 1 to 4 show only the frame's part of the picture, and every
    // export saves only it, until a preset is chosen or the picture is
    // replaced; a new window size keeps it.
    void ApplySizeChange() noexcept;
    [[nodiscard]] int GetSizePreset() const noexcept { return sizePreset_; }
    [[nodiscard]] bool IsSizeApplied() const noexcept { return sizeApplied_; }
    [[nodiscard]] bool IsSizeFrameShown() const noexcept { return sizeFrameShown_; }
    // Relative to page 4's placement.
    [[nodiscard]] const Gdiplus::RectF& GetSizeFrame() const noexcept { return sizeFrame_; }
    // The picture's rectangle inside the placement on pages 3 and 4.
    [[nodiscard]] const Gdiplus::RectF& GetSubjectRect() const noexcept { return subject_; }

    // --- Geometry ---
    // min(client / picture) truncated to hundredths, never below 0.01.
    [[nodiscard]] float GetFitScale(int width, int height) const noexcept;
    // Centres the picture at the current page's scale; target 0..4 stores
    // the placement of that page, 5 of every page (and resets the subject
    // rectangle and the size frame).
    void CenterImage(int width, int height, int target) noexcept;
    [[nodiscard]] bool ClientToImage(POINT client, Gdiplus::PointF& image) const noexcept;
    [[nodiscard]] Gdiplus::PointF ImageToClient(Gdiplus::PointF image) const noexcept;
    [[nodiscard]] float GetPageScale(int page) const noexcept;
    [[nodiscard]] Gdiplus::RectF GetPagePlacement(int page) const noexcept;
    // Zoom of page 0 in steps of 0.1 (refused out from below 0.1 and in from
    // 2.0 up); Fit goes back to the fit scale. False when refused.
    bool ZoomIn() noexcept;
    bool ZoomOut() noexcept;
    bool ZoomToFit() noexcept;
    // The frame zone under a client point on pages 3 and 4 (0 elsewhere).
    [[nodiscard]] int HitTestFrame(int x, int y) const noexcept;

    // --- Strokes (DrawPanelStrokes.cpp) ---
    // 0 undo, 1 redo, 2 clear after asking ("SureReset").
    void StrokeUndoRedo(int operation) noexcept;
    // The main window's key word: with kKeyCtrl on page 0, kKeyZ undoes,
    // otherwise kKeyY redoes.
    void OnUndoRedoKey(int flags) noexcept;
    // Frees the strokes and starts an empty list.
    void ResetStrokes() noexcept;
    // Applies the strokes to the result when they changed (re-reading the
    // result file after an undo, redo or clear); false without a result or
    // when the file cannot be read again.
    [[nodiscard]] bool RebuildForeground() noexcept;
    [[nodiscard]] const BrushStrokes* GetStrokes() const noexcept { return strokes_.get(); }
    [[nodiscard]] int GetStepCount() const noexcept { return stepCount_; }
    [[nodiscard]] int GetVisibleSteps() const noexcept { return visibleSteps_; }

    // --- Drawing (DrawPanelCompose.cpp) ---
    // Draws the canvas into `dc`, or into the window without one.
    void Redraw(HDC dc = nullptr) noexcept;
    // The floating tool window, shown on page 0 only, over the canvas's
    // bottom right. It is a child of the canvas's parent window, above the
    // canvas among its siblings, and so drawn as part of that window: a
    // top-level window of its own would fall behind the main window on
    // screen whenever Wine, run without a window manager, raises the main
    // window for a focus change inside it (a pointer over the canvas, a
    // click on a tab), which it does without a message to answer.
    void ShowToolWindow(bool show) noexcept;
    [[nodiscard]] CDrawPanelTool* GetToolWindow() const noexcept { return tool_.get(); }

    // --- Export (DrawPanelExport.cpp) ---
    // The composed picture at full size as a PNG file (the size frame's part
    // at the preset's size while a size is applied). False when a layer it
    // must draw cannot be made or the file cannot be written.
    [[nodiscard]] bool ExportPng(const wchar_t* path) noexcept;

    // --- Window (DrawPanelInput.cpp) ---
    // The message map: true when the message was handled (`result` then
    // holds the answer); map ids other than 0 are not handled.
    BOOL ProcessWindowMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) noexcept;

    // --- State the tests and the main window read ---
    [[nodiscard]] int GetLoadingState() const noexcept { return loadingState_; }
    [[nodiscard]] UINT GetCurrentFrame() const noexcept { return currentFrame_; }
    [[nodiscard]] const std::wstring& GetSourcePath() const noexcept { return sourcePath_; }
    [[nodiscard]] const std::wstring& GetResultPath() const noexcept { return resultPath_; }
    [[nodiscard]] bool HasSource() const noexcept { return !source_.pixels().empty(); }
    [[nodiscard]] bool HasResult() const noexcept { return !result_.pixels().empty(); }
    [[nodiscard]] const canvas::EffectRuns& GetEffectRuns() const noexcept { return runs_; }
    // The screen's effect images (null when there is none), to tell whether
    // a step reused them.
    [[nodiscard]] const uint32_t* TonedPixels() const noexcept { return LayerPixels(toned_); }
    [[nodiscard]] const uint32_t* ShadowPixels() const noexcept { return LayerPixels(shadow_); }
    [[nodiscard]] const uint32_t* BorderPixels() const noexcept { return LayerPixels(border_); }

protected:
    // Makes one full-size layer (or the composite, or the cropped picture)
    // of an export; false when the memory cannot be had. Virtual so that a
    // test can make one fail.
    [[nodiscard]] virtual bool ReserveExportLayer(imaging::PixelBuffer& layer, int width, int height) noexcept;

private:
    friend class CDrawPanelTool;
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

    // Where a composite lands: composite pixel (x, y), relative to the
    // placement's top-left, is pixel (x - originX, y - originY) of `view`.
    struct ComposeTarget {
        imaging::PixelView view;
        int originX = 0;
        int originY = 0;
    };
    // Where the layers go, in composite pixels.
    struct LayerRects {
        Gdiplus::RectF shadow;
        Gdiplus::RectF border;
        Gdiplus::RectF picture;
    };
    // The geometry a composite is drawn with: the screen's page view, or
    // the export's full size at scale 1.
    struct View {
        float scale = 1.0f;
        Gdiplus::RectF placement;
        Gdiplus::RectF subject;
    };

    // DrawPanelModel.cpp
    void ClearPictures() noexcept;
    [[nodiscard]] bool StorePath(std::wstring& field, const wchar_t* path) noexcept;
    void SetPageScales(float scale) noexcept;
    // The picture fitted to a new window size on every page, which forgets
    // the zoom and pan of page 0. The subject rectangle and the size frame
    // are laid out again at the new scale: where the user put the subject,
    // the frame and an applied size are choices about the picture, and a
    // window size is none.
    void RefitPicture() noexcept;
    bool Zoom(float step) noexcept;
    void ApplyZoom() noexcept;
    [[nodiscard]] uint64_t NextVersion() noexcept { return ++versionCounter_; }
    [[nodiscard]] View ScreenView() const noexcept;
    // Pages 3 and 4 draw the picture into the subject rectangle.
    [[nodiscard]] bool UsesSubjectRect() const noexcept {
        return page_ == canvas::kPageBackground || page_ == canvas::kPageSize;
    }
    void Invalidate(bool erase = false) noexcept;

    // DrawPanelCompose.cpp
    [[nodiscard]] bool CreateBackBuffer(int width, int height) noexcept;
    void ClearBackBuffer() noexcept;
    [[nodiscard]] RECT NeededRegion(int pictureWidth, int pictureHeight) const noexcept;
    [[nodiscard]] bool EnsureScaled(canvas::ScaledPart& part, const imaging::PixelBuffer& full, uint64_t fullVersion,
                                    float scale, const RECT& needed, bool whole) noexcept;
    [[nodiscard]] bool EnsureScaledResult() noexcept;
    void RefreshEffects() noexcept;
    void ApplyToningEffects() noexcept;
    void ApplyBlurTint() noexcept;
    void ApplyColorMatrix() noexcept;
    // The shadow's or the border's colour; `clear` turns the effect off and
    // drops its layer, a new colour makes the layer again through `apply`.
    void SetEffectColor(Gdiplus::ARGB& current, canvas::EffectLayer& layer, canvas::StretchCache& stretch,
                        void (CDrawPanel::*apply)() noexcept, COLORREF colour, bool clear) noexcept;
    // The toning chain in its order, `scale` screen pixels to a picture
    // pixel: everything before the blur, then the blur; `ok` turns false
    // when a step cannot get its working memory.
    void RunToningBase(const imaging::PixelView& pixels, float scale, bool& ok) const noexcept;
    void RunToningBlur(const imaging::PixelView& pixels, float scale, bool& ok) const noexcept;
    [[nodiscard]] bool ToningIsPlain() const noexcept;
    [[nodiscard]] LayerRects Rects(const View& view) const noexcept;
    [[nodiscard]] ComposeTarget ScreenTarget(const RECT& region) noexcept;
    void DrawSourceView(const View& view) noexcept;
    void DrawResultView(const View& view) noexcept;
    void DrawBackground(const ComposeTarget& target, const View& view) noexcept;
    void DrawScreenLayers(const ComposeTarget& target, const View& view) noexcept;
    void DrawStrokeOverlay(const ComposeTarget& target, const View& view) noexcept;
    void DrawSubjectFrame(const ComposeTarget& target) const noexcept;
    void DrawCropFrame(const ComposeTarget& target) const noexcept;
    void DrawLoadingFrame(const ComposeTarget& target, const View& view) const noexcept;
    [[nodiscard]] Gdiplus::PointF ShadowOffset(float scale) const noexcept;
    static void DrawLayer(const ComposeTarget& target, const imaging::PixelView& layer, const Gdiplus::RectF& rect,
                          canvas::StretchCache& cache, uint64_t version) noexcept;
    static const uint32_t* LayerPixels(const canvas::EffectLayer& layer) noexcept {
        return layer.present ? layer.pixels.data() : nullptr;
    }

    // DrawPanelExport.cpp
    [[nodiscard]] bool ExportComposite(imaging::PixelBuffer& composite) noexcept;

    // DrawPanelStrokes.cpp
    void PaintStrokes(const imaging::PixelView& target, uint32_t addColour, bool paintAdd, float scale, float offsetX,
                      float offsetY, size_t first) const noexcept;
    void TrimUndoneSteps() noexcept;
    void StrokeMove(POINT at) noexcept;
    void StrokeButtonUp(POINT at) noexcept;

    // DrawPanelInput.cpp
    void OnCreate() noexcept;
    void OnDestroy() noexcept;
    void OnPaint() noexcept;
    void OnLButtonDown(POINT at) noexcept;
    void OnLButtonUp(POINT at) noexcept;
    void OnMouseMove(POINT at) noexcept;
    void OnMouseWheel(int delta) noexcept;
    void OnSize(int width, int height) noexcept;
    void OnTimer(UINT_PTR id) noexcept;
    void ApplyPanMode(bool on) noexcept;
    void StartDrag(POINT at) noexcept;
    void SizeFrameDrag(float dx, float dy) noexcept;
    void SubjectDrag(float dx, float dy) noexcept;
    [[nodiscard]] bool UpdateLoadingFrame() noexcept;
    // The animation plays while the picture waits for its cut-out; input is
    // ignored from a reset until the result is shown.
    [[nodiscard]] bool AnimationPlays() noexcept { return loadingState_ == canvas::kLoadingWaiting && HasAnimation(); }
    [[nodiscard]] bool IgnoresInput() noexcept { return loadingState_ != canvas::kLoadingResult && HasAnimation(); }
    // The program's own pictures, decoded at their first use rather than
    // with the main window, whose first page shows no canvas.
    [[nodiscard]] bool HasAnimation() noexcept;
    [[nodiscard]] imaging::PixelBuffer& Tile() noexcept;
    void RewindAnimation() noexcept;
    static void SetCursorShape(int id) noexcept;

    // Window and input.
    HWND wnd_ = nullptr;  // the canvas window while it exists (destroyed by its parent)
    CMouseCapture capture_;
    std::unique_ptr<CDrawPanelTool> tool_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool brushActive_ = false;
    bool panMode_ = false;
    int brushMode_ = 0;
    bool buttonDown_ = false;
    POINT downPoint_{};
    POINT lastPoint_{};
    int dragZone_ = 0;
    int sizeFrameZone_ = 0;

    // Strokes.
    std::unique_ptr<BrushStrokes> strokes_;  // null after a reset: brush input is ignored
    int stepCount_ = 0;
    int visibleSteps_ = 0;
    bool reloadResult_ = false;
    bool maskDirty_ = false;
    bool strokesApplied_ = false;  // the result holds strokes; false once read from its file
    uint64_t strokesRevision_ = 0;  // changes whenever records are removed or hidden

    // Full-size pictures.
    imaging::PixelBuffer source_;
    imaging::PixelBuffer result_;  // the strokes applied in place
    imaging::PixelBuffer mask_;
    imaging::PixelBuffer backgroundImage_;
    std::wstring sourcePath_;
    std::wstring resultPath_;
    uint64_t sourceVersion_ = 0;
    uint64_t resultVersion_ = 0;
    uint64_t backgroundVersion_ = 0;
    uint64_t versionCounter_ = 0;

    // Resources of the program, through Tile() and HasAnimation().
    imaging::PixelBuffer tile_;  // the 16 x 16 transparency checker
    bool tileRead_ = false;
    CGdiPlusBitmapResource animation_;
    bool animationRead_ = false;
    UINT frameCount_ = 0;
    UINT currentFrame_ = 0;
    imaging::PixelBuffer loadingFrame_;  // the animation's frame on show

    // View.
    int page_ = canvas::kPageCutout;
    bool resultView_ = false;
    int loadingState_ = canvas::kLoadingNone;
    float pageScales_[canvas::kPageCount] = {1, 1, 1, 1, 1};
    Gdiplus::RectF pagePlacements_[canvas::kPageCount];
    Gdiplus::RectF previousPlacement_;  // where the picture was before a zoom or pan; cleared by the next draw
    Gdiplus::PointF fallbackOrigin_;
    Gdiplus::RectF subject_;
    Gdiplus::RectF sizeFrame_;
    bool sizeApplied_ = false;
    bool sizeFrameShown_ = false;
    int sizePreset_ = 0;

    canvas::CanvasSettings settings_;
    canvas::EffectRuns runs_;

    // Screen buffers.
    canvas::ScaledPart display_;  // the photograph
    canvas::ScaledPart scaled_;   // the result
    canvas::EffectLayer toned_;
    canvas::EffectLayer shadow_;
    canvas::EffectLayer border_;
    bool tonedIsPlain_ = true;  // the toning changes nothing: the scaled result is drawn
    struct ToningBase {
        canvas::PixelStore pixels;  // the toned picture before its blur
        uint64_t madeFrom = 0;      // version of the scaled result; 0: nothing kept
        canvas::ToningSettings settings;  // what it was made with (blur 0)
    } tonedBase_;
    canvas::PixelStore overlay_;  // the stroke overlay of page 0, over scaled_.region
    uint64_t overlayBase_ = 0;      // version of scaled_ it was made from
    Gdiplus::ARGB overlayColour_ = 0;
    uint64_t overlayRevision_ = 0;
    size_t overlayStrokes_ = 0;  // records painted on it
    canvas::StretchCache backgroundStretch_;
    canvas::StretchCache tonedStretch_;
    canvas::StretchCache shadowStretch_;
    canvas::StretchCache borderStretch_;

    // Back buffer: a 32-bit top-down DIB section of the client's size.
    core::UniqueMemoryDc backDc_;
    core::UniqueBitmap backBitmap_;
    std::unique_ptr<core::SelectedObject> backSelection_;
    imaging::PixelView backPixels_;
};
