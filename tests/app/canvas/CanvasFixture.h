// The canvas in a plain test window: small pictures made in code and saved
// as PNG files, input as window messages, the screen read back through
// CDrawPanel::Redraw into a memory DC and exports read back through GDI+.
#pragma once

#include "app/canvas/DrawPanel.h"
#include "app/canvas/DrawPanelTool.h"
#include "app/imaging/PixelBuffer.h"
#include "core/base/GdiplusHandles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace canvas_test {

// An opaque photograph: smooth colour ramps with a pattern of squares, so
// that every pixel is told from its neighbours.
imaging::PixelBuffer Photo(int width, int height);

// The cut-out of a photograph: its pixels inside a centred ellipse that
// fills `fraction` of each side, transparent black outside.
imaging::PixelBuffer Cutout(const imaging::PixelBuffer& photo, double fraction = 0.6);

// A picture of one colour.
imaging::PixelBuffer Plain(int width, int height, uint32_t colour);

// Reads a PNG file straight through GDI+ (not through the canvas's reader).
imaging::PixelBuffer ReadPng(const std::wstring& path);

// The largest difference of one channel (alpha included) between two
// pictures of the same size; 256 when the sizes differ.
int MaxDifference(const imaging::PixelBuffer& a, const imaging::PixelBuffer& b);

// The mean difference of a channel (alpha included) between two pictures
// of the same size; 256 when the sizes differ.
double MeanDifference(const imaging::PixelBuffer& a, const imaging::PixelBuffer& b);

// The picture scaled down by an integer factor, as an area average on
// premultiplied colours (how the screen makes its smaller copies).
imaging::PixelBuffer Shrink(const imaging::PixelBuffer& picture, int factor);

// A part of a picture.
imaging::PixelBuffer Crop(const imaging::PixelBuffer& picture, int x, int y, int width, int height);

// The canvas exposes its export hook here, so that a test can make one
// full-size layer fail.
class TestCanvas : public CDrawPanel {
public:
    // Call number (from 1) of ReserveExportLayer that fails; 0: none.
    int failingLayer = 0;
    int layersAsked = 0;

protected:
    bool ReserveExportLayer(imaging::PixelBuffer& layer, int width, int height) noexcept override;
};

class CanvasTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host window and the canvas window, `width` x `height` client.
    void MakeCanvas(int width, int height);
    std::wstring Save(const std::wstring& name, const imaging::PixelBuffer& picture);
    // Loads the photograph (fitted) and its cut-out, result view on.
    void LoadPair(const imaging::PixelBuffer& photo, const imaging::PixelBuffer& cutout, float scale = 0);

    // The canvas window's pixels as Redraw draws them.
    imaging::PixelBuffer Screen();
    // The part of the screen the picture covers on the current page.
    imaging::PixelBuffer ScreenPicture();
    imaging::PixelBuffer Export();

    // Input as the window receives it.
    void Press(int x, int y);
    void Move(int x, int y);
    void Release(int x, int y);
    void Drag(int fromX, int fromY, int toX, int toY);
    // Runs the thread's messages that are waiting.
    static void Pump();

    core::GdiplusSession gdiplus_;
    testing_support::TempFolder folder_;
    HWND host_ = nullptr;
    std::unique_ptr<TestCanvas> canvas_;
    HWND wnd_ = nullptr;
};

}  // namespace canvas_test
